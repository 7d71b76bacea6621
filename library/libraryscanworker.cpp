#include "library/libraryscanworker.h"

#include "library/folderscanner.h"
#include "library/gamelibrary.h"
#include "library/romimport.h"

namespace vesmira {

namespace {

constexpr int scanStep = 40;
constexpr int copyStep = 8;

// Emits `report` with a rising count at most once per `step` units. The
// count may restart per folder or source; `last` carries over, so the values
// emitted never go down.
template <typename Report> auto throttled(int step, int& last, Report report)
{
    return [step, &last, report](int count) {
        if (count - last >= step) {
            last = count;
            report(count);
        }
    };
}

} // namespace

LibraryScanWorker::LibraryScanWorker(QObject* parent) : QObject(parent) {}

void LibraryScanWorker::cancel()
{
    m_cancel.store(true);
}

void LibraryScanWorker::scan(const QString& dbPath, const QStringList& folders)
{
    m_cancel.store(false);
    GameLibrary library;
    if (!library.open(dbPath, QStringLiteral("vesmira-scan"))) {
        library.close();
        emit finished(0);
        return;
    }
    int total = 0;
    {
        FolderScanner scanner(library);
        scanner.setStopFlag(&m_cancel);
        int lastReported = 0;
        scanner.setProgress(throttled(scanStep, lastReported, [this](int n) { emit progress(n); }));
        for (const QString& folder : folders) {
            if (m_cancel.load())
                break;
            total += scanner.scanFolder(folder, true);
        }
        if (!m_cancel.load())
            library.removeMissingFiles();
    }
    library.close();
    emit finished(total);
}

void LibraryScanWorker::importSources(const QString& dbPath, const QString& libraryRoot,
                                      const QStringList& sources)
{
    m_cancel.store(false);
    int copied = 0;
    int lastCopyReported = 0;
    QStringList problems;
    for (const QString& source : sources) {
        if (m_cancel.load())
            break;
        const int base = copied;
        auto report = throttled(copyStep, lastCopyReported, [this](int n) { emit copyProgress(n); });
        copied += importRomsFromPath(
            source, libraryRoot, &m_cancel, [&](int n) { report(base + n); }, &problems);
    }
    emit copyProgress(copied);
    if (!problems.isEmpty())
        emit problemsFound(problems);

    GameLibrary library;
    if (!library.open(dbPath, QStringLiteral("vesmira-import"))) {
        library.close();
        emit importFinished(copied, 0);
        return;
    }
    int found = 0;
    {
        FolderScanner scanner(library);
        scanner.setStopFlag(&m_cancel);
        int lastReported = 0;
        scanner.setProgress(throttled(scanStep, lastReported, [this](int n) { emit progress(n); }));
        found = scanner.scanFolder(libraryRoot, true);
    }
    library.close();
    emit importFinished(copied, found);
}

} // namespace vesmira
