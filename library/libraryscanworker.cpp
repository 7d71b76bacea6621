/*
 * Runs each library job from start to end on the calling thread: open the database, do the work,
 * close it, then send the final signal. Scans and imports go through a FolderScanner, which is
 * gone before the library is read back or closed. The jobs share one piece of state, m_cancel:
 * scan(), importSources() and lookUpCovers() clear it at their start and then heed it, while
 * readAllGames() and importGame() ignore it. A database that does not open still brings the job's
 * final signal, except from lookUpCovers(), which speaks only when it has stored covers.
 */
#include "library/libraryscanworker.h"

#include "core/coreregistry.h"
#include "foundation/memoryrelease.h"
#include "library/coverfinder.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"
#include "library/romimport.h"

#include <QDir>
#include <QFileInfo>

namespace vesmira {

namespace {

constexpr int scanStep = 40;
constexpr int copyStep = 8;

// Emits `report` with a rising count at most once per `step` units. The
// count may restart per folder or source; `last` carries over, so the values
// emitted never go down.
template <typename Report> auto throttled(int step, int& last, Report report)
{
    // Holds `last` by reference, so that variable must outlive every call. With step 40 and `last`
    // at 80, a folder whose count restarts at 1 stays silent until it reaches 120.
    return [step, &last, report](int count) {
        if (count - last >= step) {
            last = count;
            report(count);
        }
    };
}

QString unopenedText(const QString& dbPath, const GameLibrary& library)
{
    // One arg() call fills both markers, so a path that itself contains "%2" is left as it is.
    return QStringLiteral("The game library %1 could not be opened (%2).")
        .arg(QDir::toNativeSeparators(dbPath), library.lastError());
}

QString scanStoppedText(const FolderScanner& scanner, int stored)
{
    switch (scanner.failure()) {
    case GameLibrary::Failure::DiskFull:
        return QStringLiteral(
                   "The disk is full: the library scan stopped after storing %1 game(s). Free some "
                   "space, then scan again.")
            .arg(stored);
    case GameLibrary::Failure::Damaged:
        return QStringLiteral("The game library file is damaged: the library scan stopped after storing %1 "
                              "game(s). Start the program again to set it aside.")
            .arg(stored);
    default:
        // arg() fills the lowest marker first: the count goes to %1 and the error to %2, although
        // %2 stands first in the sentence.
        return QStringLiteral("The game library could not be written (%2): the library scan stopped after "
                              "storing %1 game(s).")
            .arg(stored)
            .arg(scanner.errorString());
    }
}

} // namespace

LibraryScanWorker::LibraryScanWorker(QObject* parent) : QObject(parent) {}

void LibraryScanWorker::cancel()
{
    m_cancel.store(true);
}

void LibraryScanWorker::readAllGames(const QString& dbPath)
{
    GameLibrary library;
    // A database that does not open gives the empty list a read on the GUI
    // thread would have given; the list must not wait for it forever.
    QList<GameRecord> games;
    // Stays true when the database does not open, so that case sends the empty list and no
    // integrityFailed.
    bool intact = true;
    bool damaged = false;
    QString reason;
    if (library.open(dbPath, QStringLiteral("vesmira-read"))) {
        intact = library.checkIntegrity();
        // A passed check sends only the list, a damaged file only integrityFailed, and a check
        // that failed for another reason sends both.
        damaged = !intact && library.lastFailure() == GameLibrary::Failure::Damaged;
        reason = library.lastError();
        if (!damaged)
            games = library.allGames(GameLibrary::Order::Stored);
    }
    library.close();
    if (!intact)
        emit integrityFailed(reason, damaged);
    if (!damaged)
        emit allGamesRead(GameList(std::move(games)));
}

void LibraryScanWorker::scan(const QString& dbPath, const QStringList& folders)
{
    // Drops a cancel meant for an earlier job; only one that comes after this point stops the
    // scan.
    m_cancel.store(false);
    GameLibrary library;
    if (!library.open(dbPath, QStringLiteral("vesmira-scan"))) {
        emit failed(unopenedText(dbPath, library));
        library.close();
        emit finished(0);
        return;
    }
    library.setSyncEachCommit(false);
    int total = 0;
    bool changed = false;
    {
        FolderScanner scanner(library);
        scanner.setStopFlag(&m_cancel);
        int lastReported = 0;
        scanner.setProgress(throttled(scanStep, lastReported, [this](int n) { emit progress(n); }));
        for (const QString& folder : folders) {
            if (m_cancel.load() || scanner.failed())
                break;
            total += scanner.scanFolder(folder, true);
        }
        // Vanished games are removed only after every folder was scanned without failure or
        // cancel: a scan cut short has not seen all files and could take the rest for gone.
        if (scanner.failed())
            emit failed(scanStoppedText(scanner, total));
        else if (!m_cancel.load())
            scanner.removeVanished();
        if (const QStringList problems = scanner.problems(); !problems.isEmpty())
            emit problemsFound(problems);
        // A scan that changed nothing leaves the list as the controller has it.
        changed = scanner.changedAnything();
    }
    // A failed scan still sends the list if it changed something before it stopped; a cancelled
    // one does not.
    if (changed && !m_cancel.load())
        emit gamesRead(GameList(library.allGames(GameLibrary::Order::Stored)));
    library.close();
    releaseFreedMemory();
    emit finished(total);
}

void LibraryScanWorker::importSources(const QString& dbPath, const QString& libraryRoot,
                                      const QStringList& sources)
{
    m_cancel.store(false);
    int copied = 0;
    int lastCopyReported = 0;
    RomImporter importer(libraryRoot);
    importer.setStopFlag(&m_cancel);
    for (const QString& source : sources) {
        if (m_cancel.load() || importer.writeFailed())
            break;
        // The importer counts from 1 for each source. If the first brought 10 games, the second's
        // sixth is reported as 16, which is the next step after 8.
        const int base = copied;
        auto report = throttled(copyStep, lastCopyReported, [this](int n) { emit copyProgress(n); });
        // Refers to this round's `base` and `report`. The next round replaces it before importing,
        // and finish() does not call it.
        importer.setProgress([&](int n) { report(base + n); });
        copied += importer.importPath(source);
    }
    // Done only once the copies are on the disk.
    const bool synced = importer.finish();
    emit copyProgress(copied);
    if (!importer.problems().isEmpty())
        emit problemsFound(importer.problems());
    // Does not end the job: the games copied before the failure are still scanned into the
    // database below.
    if (!synced || importer.writeFailed())
        emit failed(importer.writeFailureText(copied));

    GameLibrary library;
    if (!library.open(dbPath, QStringLiteral("vesmira-import"))) {
        emit failed(unopenedText(dbPath, library));
        library.close();
        emit importFinished(copied, 0);
        return;
    }
    library.setSyncEachCommit(false);
    int found = 0;
    bool changed = false;
    {
        FolderScanner scanner(library);
        // The same flag as the importer's, so a cancel during copying also reaches this scan.
        scanner.setStopFlag(&m_cancel);
        int lastReported = 0;
        scanner.setProgress(throttled(scanStep, lastReported, [this](int n) { emit progress(n); }));
        // Only the library folder is visited. That says nothing about games in other folders, so
        // removeVanished() is not called here.
        found = scanner.scanFolder(libraryRoot, true);
        if (scanner.failed())
            emit failed(scanStoppedText(scanner, found));
        if (const QStringList problems = scanner.problems(); !problems.isEmpty())
            emit problemsFound(problems);
        changed = scanner.changedAnything();
    }
    if (changed && !m_cancel.load())
        emit gamesRead(GameList(library.allGames(GameLibrary::Order::Stored)));
    library.close();
    releaseFreedMemory();
    emit importFinished(copied, found);
}

void LibraryScanWorker::importGame(const QString& dbPath, const QString& libraryRoot, const QString& source)
{
    QStringList problems;
    const QString copied = copyRomIntoLibrary(source, libraryRoot, &problems);
    if (!copied.isEmpty()) {
        GameLibrary library;
        if (library.open(dbPath, QStringLiteral("vesmira-import"))) {
            library.addFolder(libraryRoot);
            FolderScanner scanner(library);
            // Scans the folder holding the game, which for a source already inside the library is
            // the source's own folder.
            const int stored = scanner.scanFolder(QFileInfo(copied).absolutePath(), false);
            if (scanner.failed())
                problems << scanStoppedText(scanner, stored);
            problems << scanner.problems();
        } else {
            problems << unopenedText(dbPath, library);
        }
        library.close();
    }
    // The path is sent even when the database did not open or the scan failed; `problems` then
    // tells that the game may not be stored.
    emit gameImported(copied, problems);
}

void LibraryScanWorker::lookUpCovers(const QString& dbPath)
{
    m_cancel.store(false);
    GameLibrary library;
    if (!library.open(dbPath, QStringLiteral("vesmira-covers"))) {
        library.close();
        return;
    }
    library.setSyncEachCommit(false);
    CoverFinder finder;
    QList<QPair<QString, QString>> found;
    for (const auto& [path, stored] : library.coverPaths()) {
        if (m_cancel.load())
            break;
        if (!stored.isEmpty() && finder.exists(stored))
            continue;
        const QFileInfo rom(path);
        const QString cover =
            finder.coverFor(rom.absolutePath(), rom.completeBaseName(), CoreRegistry::coreForRom(path));
        // When no cover turns up, a stored path that names no file is kept, and the next look-up
        // tries that game again.
        if (!cover.isEmpty() && cover != stored)
            found.append({path, cover});
    }
    // Written in one go; a failure leaves the games as they were, to be
    // looked up again at the next start.
    const bool stored = !m_cancel.load() && library.setCoverPaths(found);
    library.close();
    releaseFreedMemory();
    if (stored && !found.isEmpty())
        emit coversFound(found);
}

} // namespace vesmira
