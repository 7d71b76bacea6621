/*
 * Turns one library record into the strings, flags and counts that the details pane binds to.
 * load() copies the stored fields, looks up the core and BIOS tables, then reads the file's facts
 * and its save-state folders from disk. It announces the whole result with one changed signal, and
 * clear() does the same for the empty state. Nothing is refreshed between calls, so a state saved
 * later shows up only after another load().
 */
#include "library/selectedgame.h"

#include "core/coreregistry.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "library/bios.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vesmira {

SelectedGame::SelectedGame(QObject* parent) : QObject(parent) {}

// Emits nothing, so that clear() can announce the change once. A new member needs its line here,
// or it would keep the previous game's value after clear().
void SelectedGame::reset()
{
    m_path.clear();
    m_title.clear();
    m_system.clear();
    m_systemName.clear();
    m_coreId.clear();
    m_coverPath.clear();
    m_favorite = false;
    m_lastPlayedText.clear();
    m_biosMissing = false;
    m_biosNote.clear();
    m_hasCover = false;
    m_year.clear();
    m_genre.clear();
    m_developer.clear();
    m_publisher.clear();
    m_franchise.clear();
    m_players.clear();
    m_rating.clear();
    m_fileName.clear();
    m_folder.clear();
    m_extension.clear();
    m_fileSizeText.clear();
    m_coreName.clear();
    m_coreFile.clear();
    m_region.clear();
    m_saveCount = 0;
    m_lastSaveText.clear();
}

void SelectedGame::clear()
{
    // The path doubles as the mark that a game is held, because load() never stores an empty one.
    if (m_path.isEmpty())
        return;
    reset();
    emit changed();
}

void SelectedGame::load(const GameRecord& game)
{
    if (game.path.isEmpty()) {
        clear();
        return;
    }
    // Null when the id is not in the core table; the names below then fall back to the record's
    // own system and core ids.
    const CoreDescriptor* core = CoreRegistry::byId(game.coreId);
    const bool biosMissing = bios::find(game.system) && !bios::present(game.system);

    m_path = game.path;
    m_title = game.title;
    m_system = game.system;
    m_systemName = core ? core->systemName : game.system;
    m_coreId = game.coreId;
    // An empty cover path stays an empty string instead of going through the URL conversion.
    m_coverPath = game.coverPath.isEmpty() ? QString() : QUrl::fromLocalFile(game.coverPath).toString();
    m_favorite = game.favorite;
    m_lastPlayedText =
        game.lastPlayed.isValid() ? format::shortDate(game.lastPlayed) : QStringLiteral("Never");
    m_biosMissing = biosMissing;
    m_biosNote = biosMissing ? bios::warning(game.system) : QStringLiteral("No BIOS required");
    m_hasCover = !game.coverPath.isEmpty();
    m_year = game.year;
    m_genre = game.genre;
    m_developer = game.developer;
    m_publisher = game.publisher;
    m_franchise = game.franchise;
    m_players = game.players;
    m_rating = game.rating;

    const QFileInfo file(game.path);
    m_fileName = file.fileName();
    m_folder = QDir::toNativeSeparators(file.absolutePath());
    // Only the last extension counts: "game.v1.sfc" gives "SFC".
    m_extension = file.suffix().toUpper();
    m_fileSizeText = format::fileSize(file.exists() ? file.size() : 0);
    m_coreName = core ? core->name : game.coreId;
    m_coreFile = core ? CoreRegistry::coreFileName(*core) : QString();
    m_region = format::regionFromTitle(m_title);

    // Slot and automatic states of the game live in its system's folder
    // named after the ROM file without its last extension, one sub-folder
    // per core that played it; the pane counts them all.
    const QDir gameStates(paths::gameStatesDir(game.system, file.completeBaseName()));
    m_saveCount = 0;
    QDateTime newest;
    for (const QFileInfo& core : gameStates.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // QDir::Time sorts newest first, so the first entry is enough to compare this folder with
        // the others.
        const QFileInfoList saves =
            QDir(core.filePath()).entryInfoList({QStringLiteral("*.state")}, QDir::Files, QDir::Time);
        m_saveCount += int(saves.size());
        if (!saves.isEmpty() && (!newest.isValid() || saves.first().lastModified() > newest))
            newest = saves.first().lastModified();
    }
    // Two core folders with 3 and 2 states give a count of 5 and the date of the newest of the
    // five; without states the text is empty.
    m_lastSaveText = newest.isValid() ? format::shortDate(newest) : QString();

    emit changed();
}

} // namespace vesmira
