#include "foundation/settingsfile.h"

#include "foundation/atomicfile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>

namespace vesmira::settingsfile {

namespace {

// A write cut short by a full disk or a file-size limit ends inside a line or
// loses whole lines; QSettings still reports no error and keeps the cut file.
// Every line it writes ends with a line break, one key to a line, so a whole
// copy ends with one and holds every key. Names and values are not compared:
// a file edited by hand may hold a key QSettings reads one way and writes
// another, and that must not stop every later change from being saved.
bool isWhole(const QByteArray& text, const QSettings& file, const Content& content)
{
    return text.endsWith('\n') && file.allKeys().size() == content.size();
}

qint64 msecsOf(const timespec& time)
{
    return qint64(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// QSettings reads its file again only when the file's size or its time of
// change (to the millisecond) is not what it last saw; a rewrite of the same
// size within that millisecond would go unseen. Its time is then moved on,
// far enough for file systems that keep coarser times (FAT: two seconds).
void markChanged(const QByteArray& file, const struct stat& before)
{
    for (const qint64 stepMs : {1, 1000, 2000}) {
        struct stat after
        {
        };
        if (::stat(file.constData(), &after) != 0 || after.st_size != before.st_size ||
            msecsOf(after.st_mtim) != msecsOf(before.st_mtim))
            return;
        const qint64 nsecs = qint64(before.st_mtim.tv_nsec) + stepMs * 1000000;
        timespec times[2] = {{0, UTIME_OMIT},
                             {before.st_mtim.tv_sec + time_t(nsecs / 1000000000), long(nsecs % 1000000000)}};
        ::utimensat(AT_FDCWD, file.constData(), times, 0);
    }
}

} // namespace

bool serialise(const Content& content, QByteArray* text, QString* error)
{
    text->clear();
    if (content.isEmpty())
        return true;
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/vesmira-settings-XXXXXX"));
    if (!dir.isValid()) {
        *error = QStringLiteral("Could not make a temporary folder: %1").arg(dir.errorString());
        return false;
    }
    const QString written = dir.filePath(QStringLiteral("written.conf"));
    {
        QSettings copy(written, QSettings::IniFormat);
        for (auto it = content.cbegin(); it != content.cend(); ++it)
            copy.setValue(it.key(), it.value());
        copy.sync();
        if (copy.status() != QSettings::NoError) {
            *error = QStringLiteral("Could not write a temporary copy in %1.").arg(dir.path());
            return false;
        }
    }
    // Under a name this process has not opened before, QSettings parses the
    // file instead of trusting its memory of what it wrote there.
    const QString check = dir.filePath(QStringLiteral("check.conf"));
    QFile file(written);
    if (!file.rename(check) || !file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Could not read back the temporary copy in %1: %2")
                     .arg(dir.path(), file.errorString());
        return false;
    }
    *text = file.readAll();
    const QSettings readBack(check, QSettings::IniFormat);
    if (readBack.status() != QSettings::NoError || !isWhole(*text, readBack, content)) {
        *error = QStringLiteral("The temporary copy in %1 came out incomplete (is the disk full?).")
                     .arg(dir.path());
        text->clear();
        return false;
    }
    return true;
}

bool replace(QSettings& store, const QByteArray& text, QString* error)
{
    const QString file = store.fileName();
    struct stat before
    {
    };
    const bool existed = ::stat(QFile::encodeName(file).constData(), &before) == 0;
    if (!writeFileAtomically(file, text, error))
        return false;
    if (existed)
        markChanged(QFile::encodeName(file), before);
    store.sync();
    return true;
}

} // namespace vesmira::settingsfile
