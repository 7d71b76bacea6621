#include "foundation/settingsfile.h"

#include "foundation/atomicfile.h"
#include "foundation/temporaryfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace vesmira::settingsfile {

namespace {

// A write cut short by a full disk or a file-size limit ends inside a line or
// loses whole lines; QSettings still reports no error and keeps the cut file.
// Every line it writes ends with a line break, one key to a line, so a whole
// copy ends with one and holds every key QSettings meant to write. Names and
// values are not compared: a file edited by hand may hold a key QSettings
// reads one way and writes another, and that must not stop every later
// change from being saved.
bool isWhole(const QByteArray& text, qsizetype keysRead, qsizetype keysWritten)
{
    return keysRead == keysWritten && (text.isEmpty() ? keysWritten == 0 : text.endsWith('\n'));
}

// QSettings tells no reason when it could not write a file whole, and takes
// away what it wrote, so a full disk has room again by the time it says so.
// The system's reason is found by writing as many bytes beside the file,
// then dropping them: ENOSPC for a full disk, EDQUOT, EFBIG...; 0 when they
// could be written, which leaves the cause unknown.
int reasonWritingFails(const QString& target, qint64 bytes)
{
    AtomicFile probe(target);
    if (!probe.open())
        return probe.systemError();
    const QByteArray zeros(qMin<qint64>(bytes, 1 << 16), '\0');
    for (qint64 left = bytes; left > 0; left -= zeros.size()) {
        if (!probe.write(zeros.constData(), qMin<qint64>(left, zeros.size())))
            return probe.systemError();
    }
    return 0;
}

qint64 sizeOf(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : 0;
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

void warnOfKeysLeftOut(const Content& content, const QStringList& written)
{
    const QSet<QString> kept(written.cbegin(), written.cend());
    QStringList leftOut;
    for (auto it = content.cbegin(); it != content.cend(); ++it) {
        if (!kept.contains(it.key()))
            leftOut << QStringLiteral("\"%1\"").arg(it.key());
    }
    qWarning("Settings QSettings cannot write back were left out: %s", qPrintable(leftOut.join(", ")));
}

} // namespace

bool write(QSettings& store, const Content& content, QString* error, int* systemError)
{
    *systemError = 0;
    AtomicFile file(store.fileName());
    const QString target = file.landingPath();
    const QString folder = QFileInfo(target).absolutePath();
    const auto failed = [&](const QString& reason, int err) {
        *error = reason;
        *systemError = err;
        return false;
    };
    const auto failedBecause = [&](const QString& what, int err) {
        return err == 0
                   ? failed(what + QLatin1Char('.'), 0)
                   : failed(QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(err))),
                            err);
    };
    if (!QDir().mkpath(folder))
        return failed(QStringLiteral("Could not create the folder %1.").arg(folder), errno);
    temporaryfiles::sweepOnce(folder);
    // QSettings takes what it has just written for what the file holds: the
    // copy is read back under another name, which it has to parse.
    const temporaryfiles::ReservedFile written(target);
    const temporaryfiles::ReservedFile checked(target);
    if (!written.isValid() || !checked.isValid()) {
        const int err = written.isValid() ? checked.systemError() : written.systemError();
        return failed(QStringLiteral("Could not write in %1: %2")
                          .arg(folder, QString::fromLocal8Bit(std::strerror(err))),
                      err);
    }
    QStringList keysWritten;
    {
        QSettings copy(written.path(), QSettings::IniFormat);
        for (auto it = content.cbegin(); it != content.cend(); ++it)
            copy.setValue(it.key(), it.value());
        keysWritten = copy.allKeys();
        copy.sync();
        if (copy.status() != QSettings::NoError) {
            // The new file is about the old one's size.
            return failedBecause(
                QStringLiteral("QSettings could not write a new settings file in %1").arg(folder),
                reasonWritingFails(target, qMax<qint64>(sizeOf(target), 1)));
        }
    }
    if (::rename(QFile::encodeName(written.path()).constData(),
                 QFile::encodeName(checked.path()).constData()) != 0) {
        const int err = errno;
        return failed(QStringLiteral("Could not rename %1: %2")
                          .arg(written.path(), QString::fromLocal8Bit(std::strerror(err))),
                      err);
    }
    QFile copy(checked.path());
    const QByteArray text = copy.open(QIODevice::ReadOnly) ? copy.readAll() : QByteArray();
    const QSettings readBack(checked.path(), QSettings::IniFormat);
    if (readBack.status() != QSettings::NoError ||
        !isWhole(text, readBack.allKeys().size(), keysWritten.size())) {
        // It was cut after the bytes it holds.
        return failedBecause(QStringLiteral("The new settings file came out incomplete"),
                             reasonWritingFails(target, qMax(sizeOf(target), text.size() + 1)));
    }
    if (keysWritten.size() < content.size())
        warnOfKeysLeftOut(content, keysWritten);

    struct stat before
    {
    };
    const QByteArray targetName = QFile::encodeName(target);
    const bool existed = ::stat(targetName.constData(), &before) == 0;
    if (!file.adopt(checked.path()) || !file.commit())
        return failed(file.errorString(), file.systemError());
    if (existed)
        markChanged(targetName, before);
    store.sync();
    return true;
}

} // namespace vesmira::settingsfile
