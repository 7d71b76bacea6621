// Zip extraction on an archive from outside (a downloaded core or update):
// whatever the bytes, the extraction ends, and every file it writes lands
// inside the target folder.
#include "foundation/zip.h"

#include "quietmessages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Work folder of the whole run; in /dev/shm when there, as every extraction
// syncs what it wrote.
const QString& workFolder()
{
    static QTemporaryDir dir(QDir("/dev/shm").exists() ? QStringLiteral("/dev/shm/vesmira-fuzz-zip-XXXXXX")
                                                       : QDir::tempPath() + "/vesmira-fuzz-zip-XXXXXX");
    static const QString path = dir.path();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    silenceQtMessages();
    const QString work = workFolder();
    const QString archive = work + "/archive.zip";
    const QString target = work + "/out/";
    QFile file(archive);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
        std::abort();
    file.close();

    vesmira::extractZip(archive, target);

    // The work folder holds the archive and the target folder, nothing that
    // an entry name could have put beside them.
    const QStringList left =
        QDir(work).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& name : left) {
        if (name != QLatin1String("archive.zip") && name != QLatin1String("out")) {
            std::fprintf(stderr, "extraction wrote outside its folder: %s\n", qPrintable(name));
            std::abort();
        }
    }
    QDir(target).removeRecursively();
    return 0;
}
