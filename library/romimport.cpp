#include "library/romimport.h"

#include "core/coreregistry.h"
#include "foundation/regularfile.h"
#include "library/discfiles.h"
#include "library/filecopy.h"
#include "library/folderwalk.h"
#include "library/parallelparts.h"
#include "library/writefailure.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace vesmira {

namespace {

// A playlist may name cue sheets, which name tracks; deeper nesting is not
// something disc dumps do, and the bound keeps a sheet naming itself finite.
constexpr int maxSheetDepth = 2;

// Small games are copied in groups of at most this many files and bytes, at
// least eight files to a thread; a large game is copied on its own, by the
// importing thread, so a disk reads one large file at a time.
constexpr qsizetype queueFiles = 64;
constexpr qint64 queueBytes = 16 << 20;
constexpr qsizetype filesPerThread = 8;

// Inside the root folder itself, not merely sharing its first characters
// ("roms-old/x" is not inside "roms"). Exact comparison: this file system
// tells names apart by letter case.
bool liesInside(const QString& cleanPath, const QString& cleanRoot)
{
    if (cleanPath == cleanRoot)
        return true;
    const QString prefix = cleanRoot.endsWith(QLatin1Char('/')) ? cleanRoot : cleanRoot + QLatin1Char('/');
    return cleanPath.startsWith(prefix);
}

// Strictly inside: the folder itself is no file of it.
bool liesBelow(const QString& cleanPath, const QString& cleanRoot)
{
    return cleanPath != cleanRoot && liesInside(cleanPath, cleanRoot);
}

// Of a clean absolute path.
QString folderOf(const QString& cleanPath)
{
    return cleanPath.left(cleanPath.lastIndexOf(QLatin1Char('/')));
}

bool hasSuffix(const QString& path, const char* suffix)
{
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

bool isSheet(const QString& path)
{
    return hasSuffix(path, "cue") || hasSuffix(path, "m3u");
}

QByteArray sheetText(const QString& path)
{
    QFile file;
    return openRegularFile(file, path) ? file.read(maxDiscSheetBytes) : QByteArray();
}

} // namespace

RomImporter::RomImporter(const QString& libraryRoot) : m_root(QDir::cleanPath(libraryRoot)) {}

RomImporter::Target RomImporter::targetState(const QString& target)
{
    // Each target folder is listed once per import instead of a test per
    // file; copies made since are added to the listing.
    const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
    const QString folder = target.left(slash);
    auto names = m_targetNames.find(folder);
    if (names == m_targetNames.end()) {
        QSet<QString> listed;
        const QDir dir(folder);
        for (const QString& name :
             dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            listed.insert(name);
        names = m_targetNames.insert(folder, listed);
    }
    if (!names->contains(target.mid(slash + 1)))
        return Target::Free;
    // A link, a folder or a file with data is the user's.
    struct stat info
    {
    };
    return ::lstat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
                   info.st_size == 0
               ? Target::Empty
               : Target::Taken;
}

bool RomImporter::copyOne(const QString& source, const QString& target)
{
    if (writeFailed())
        return false;
    const Target state = targetState(target);
    if (state == Target::Taken)
        return true;
    return recordCopy(target, copyFileAtomically(source, target, &m_batch, state == Target::Empty));
}

bool RomImporter::recordCopy(const QString& target, const FileCopyResult& copy)
{
    switch (copy.outcome) {
    case FileCopyResult::Copied: {
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        m_targetNames[target.left(slash)].insert(target.mid(slash + 1));
        return true;
    }
    case FileCopyResult::TargetExists: // one came meanwhile: it stands for the copy
        return true;
    case FileCopyResult::SourceFailed:
        m_problems << copy.error + QLatin1Char('.');
        return false;
    case FileCopyResult::TargetFailed:
        if (m_writeError.isEmpty()) { // the first failure is the one to tell
            m_writeError = copy.error;
            m_diskFull = meansDiskFull(copy.systemError);
        }
        return false;
    }
    return false;
}

// The files a sheet names keep their place relative to it, so the copied
// sheet finds them as the original did. Whatever the names' spelling, the
// paths read and written are the ones judged: each clean, the source inside
// the sheet's own folder, the copy inside the system folder, at every level.
void RomImporter::copyNamedFiles(const QString& sheet, const QString& sourceFolder,
                                 const QString& targetFolder, const QString& systemFolder, int depth)
{
    const QString sheetName = QFileInfo(sheet).fileName();
    const auto refuse = [&](const QString& name) {
        m_problems << QStringLiteral(
                          "%1 names \u201c%2\u201d, which lies outside its folder; it was not copied.")
                          .arg(sheetName, name);
    };
    const QByteArray text = sheetText(sheet);
    const DiscFileNames names = hasSuffix(sheet, "cue") ? cueSheetFiles(text) : playlistFiles(text);
    for (const QString& refused : names.refused)
        refuse(refused);
    for (const QString& name : names.files) {
        const QString source = QDir::cleanPath(sourceFolder + QLatin1Char('/') + name);
        const QString target = QDir::cleanPath(targetFolder + QLatin1Char('/') + name);
        if (!liesBelow(source, sourceFolder) || !liesBelow(target, systemFolder)) {
            refuse(name);
            continue;
        }
        if (!QFileInfo(source).isFile()) {
            m_problems << QStringLiteral(
                              "%1 names \u201c%2\u201d, which is not in its folder; the game may not "
                              "start.")
                              .arg(sheetName, name);
            continue;
        }
        if (!copyOne(source, target))
            continue;
        if (depth < maxSheetDepth && isSheet(source))
            copyNamedFiles(source, folderOf(source), folderOf(target), systemFolder, depth + 1);
    }
}

// Files sharing a cue sheet's base name (Game.cue: Game.bin, GAME.SUB) go
// with it even when the sheet does not name them, as subchannel data does.
// The name match ignores case because the tools that write them disagree on it.
void RomImporter::copyBaseNameCompanions(const QString& cue, const QString& targetFolder)
{
    const QFileInfo sheet(cue);
    const QString base = sheet.completeBaseName();
    QDirIterator it(sheet.absolutePath(), QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo companion = it.fileInfo();
        if (companion.absoluteFilePath() == sheet.absoluteFilePath() ||
            companion.completeBaseName().compare(base, Qt::CaseInsensitive) != 0 || !companion.isFile())
            continue;
        copyOne(path, targetFolder + QLatin1Char('/') + companion.fileName());
    }
}

QStringList RomImporter::problems() const
{
    if (m_undecodable.isEmpty())
        return m_problems;
    return m_problems +
           QStringList(m_undecodable.text(QStringLiteral("Did not import"), QStringLiteral("import again")));
}

// A dropped file or one named on the command line whose name is not valid
// UTF-8 reaches here under another name, with U+FFFD for the bytes that are
// not; no file has that name.
void RomImporter::noteMissingSource(const QString& sourcePath)
{
    const QString quoted = QStringLiteral("\u201c%1\u201d").arg(QDir::toNativeSeparators(sourcePath));
    if (sourcePath.contains(QChar::ReplacementCharacter))
        m_problems << quoted + QStringLiteral(
                                   " could not be found: its name is not valid UTF-8, which the program "
                                   "cannot open. Rename it, then import it again.");
    else
        m_problems << quoted + QStringLiteral(" could not be found, so it was not imported.");
}

QString RomImporter::importFile(const QString& sourcePath)
{
    const QFileInfo source(sourcePath);
    if (!source.isFile()) {
        if (!source.exists())
            noteMissingSource(sourcePath);
        else if (!source.isDir())
            m_problems
                << QStringLiteral("%1 is not a regular file, so it was not imported.").arg(source.fileName());
        return {};
    }
    const QString cleanSource = QDir::cleanPath(source.absoluteFilePath());
    // A file the user named that brings no game is told, not passed over
    // as the other files of a folder are.
    if (!CoreRegistry::coreForRom(cleanSource)) {
        m_problems << QStringLiteral("No core plays %1.").arg(source.fileName());
        return {};
    }
    return importRegularFile(cleanSource);
}

QString RomImporter::importRegularFile(const QString& cleanSource)
{
    const CoreDescriptor* core = CoreRegistry::coreForRom(cleanSource);
    if (!core)
        return {};
    if (liesInside(cleanSource, m_root))
        return cleanSource;

    const qsizetype slash = cleanSource.lastIndexOf(QLatin1Char('/'));
    const QString sourceFolder = cleanSource.left(slash);
    const QString targetFolder = QDir::cleanPath(m_root + QLatin1Char('/') + core->system);
    const QString target = targetFolder + cleanSource.mid(slash);
    if (!copyOne(cleanSource, target))
        return {};
    if (isSheet(cleanSource))
        copyNamedFiles(cleanSource, sourceFolder, targetFolder, targetFolder, 1);
    if (hasSuffix(cleanSource, "cue"))
        copyBaseNameCompanions(cleanSource, targetFolder);
    return target;
}

int RomImporter::importPath(const QString& sourcePath)
{
    const QFileInfo source(sourcePath);
    if (!source.exists()) {
        noteMissingSource(sourcePath);
        return 0;
    }
    if (!source.isDir()) {
        if (importFile(source.absoluteFilePath()).isEmpty())
            return 0;
        if (m_progress)
            m_progress(1);
        return 1;
    }
    m_pathCount = 0;
    const qsizetype problemsBefore = m_problems.size() + m_undecodable.total();
    const QString folder = QDir::cleanPath(source.absoluteFilePath());
    const QList<UnreadFolder> unread = walkFolders(
        folder, true, [this] { return stopped(); },
        [&](const FolderListing& folder) {
            m_undecodable.count(folder, true);
            const QString prefix = childPath(folder.path, {});
            for (const QByteArray& name : folder.files) {
                if (stopped())
                    break;
                importFromFolder(prefix + QFile::decodeName(name));
            }
            copyQueued();
        });
    for (const UnreadFolder& missed : unread)
        m_problems << QStringLiteral("The folder %1 could not be read (%2), so its games were not imported. "
                                     "Make it readable, then import it again.")
                          .arg(QDir::toNativeSeparators(missed.path), missed.reason);
    // A folder the user chose that brings nothing would otherwise end in a
    // count of none that the downloads after it soon replace.
    if (m_pathCount == 0 && !stopped() && m_problems.size() + m_undecodable.total() == problemsBefore)
        m_problems << QStringLiteral("%1 holds no game that a core plays, so nothing was imported from it.")
                          .arg(folder == QLatin1String("/") ? folder : QFileInfo(folder).fileName());
    return m_pathCount;
}

void RomImporter::gameImported()
{
    ++m_pathCount;
    if (m_progress)
        m_progress(m_pathCount);
}

void RomImporter::importFromFolder(const QString& cleanSource)
{
    const auto importAlone = [&] {
        copyQueued();
        if (!stopped() && !importRegularFile(cleanSource).isEmpty())
            gameImported();
    };
    // A sheet brings other files: it goes in the order it was found.
    if (isSheet(cleanSource))
        return importAlone();
    const CoreDescriptor* core = CoreRegistry::coreForRom(cleanSource);
    if (!core)
        return;
    if (liesInside(cleanSource, m_root))
        return gameImported();
    const QString target =
        m_root + QLatin1Char('/') + core->system + cleanSource.mid(cleanSource.lastIndexOf(QLatin1Char('/')));
    // A second game of the same name waits for the first: whichever copy
    // is made first stands for both, as when they go one by one.
    if (m_queuedTargets.contains(target))
        copyQueued();
    if (stopped())
        return;
    const Target state = targetState(target);
    if (state == Target::Taken)
        return gameImported();
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(cleanSource).constData(), &info) != 0 || info.st_size >= queueBytes)
        return importAlone();
    m_queue.append({cleanSource, target, state == Target::Empty});
    m_queuedTargets.insert(target);
    m_queuedBytes += info.st_size;
    if (m_queue.size() >= queueFiles || m_queuedBytes >= queueBytes)
        copyQueued();
}

void RomImporter::copyQueued()
{
    const QList<PendingCopy> queue = std::exchange(m_queue, {});
    m_queuedTargets.clear();
    m_queuedBytes = 0;
    if (queue.isEmpty())
        return;
    // Threads only copy; what a copy means for the import (names, problems,
    // counts, progress) is settled here, in the order the games were found.
    std::vector<std::optional<FileCopyResult>> results(size_t(queue.size()));
    std::atomic<qsizetype> next{0};
    std::atomic<bool> writeFailedHere{false};
    runInParts(partsFor(queue.size(), filesPerThread), [&](int) {
        for (qsizetype i = next++; i < queue.size(); i = next++) {
            if (writeFailedHere.load() || (m_stop && m_stop->load()))
                continue;
            results[size_t(i)] =
                copyFileAtomically(queue[i].source, queue[i].target, &m_batch, queue[i].replace);
            if (results[size_t(i)]->outcome == FileCopyResult::TargetFailed)
                writeFailedHere.store(true);
        }
    });
    for (qsizetype i = 0; i < queue.size(); ++i) {
        if (results[size_t(i)] && recordCopy(queue[i].target, *results[size_t(i)]))
            gameImported();
    }
}

bool RomImporter::finish()
{
    if (m_batch.finish())
        return true;
    if (m_writeError.isEmpty())
        m_writeError = m_batch.errorString();
    return false;
}

QString RomImporter::writeFailureText(int copied) const
{
    return m_diskFull ? QStringLiteral("The disk is full: the import stopped after copying %1 file(s). "
                                       "Free some space, then import again.")
                            .arg(copied)
                      : QStringLiteral("Could not write into the ROM library (%2): the import stopped "
                                       "after copying %1 file(s).")
                            .arg(copied)
                            .arg(m_writeError);
}

QString copyRomIntoLibrary(const QString& sourcePath, const QString& libraryRoot, QStringList* problems)
{
    RomImporter importer(libraryRoot);
    QString target = importer.importFile(sourcePath);
    if (!importer.finish())
        target.clear();
    if (problems) {
        *problems << importer.problems();
        if (importer.writeFailed()) {
            *problems << (importer.diskFull()
                              ? QStringLiteral("The disk is full: %1 could not be copied into "
                                               "the ROM library.")
                                    .arg(QFileInfo(sourcePath).fileName())
                              : QStringLiteral("Could not copy %1 into the ROM library: %2")
                                    .arg(QFileInfo(sourcePath).fileName(), importer.writeError()));
        }
    }
    return target;
}

int importRomsFromPath(const QString& sourcePath, const QString& libraryRoot, std::atomic<bool>* stop,
                       const std::function<void(int)>& progress, QStringList* problems)
{
    RomImporter importer(libraryRoot);
    importer.setStopFlag(stop);
    importer.setProgress(progress);
    const int count = importer.importPath(sourcePath);
    const bool synced = importer.finish();
    if (problems) {
        *problems << importer.problems();
        if (!synced || importer.writeFailed())
            *problems << importer.writeFailureText(count);
    }
    return count;
}

} // namespace vesmira
