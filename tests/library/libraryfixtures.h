#pragma once

#include "library/gamerecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmira::test {

// Writes a small file, creating its folders; returns its path.
inline QString writeFile(const QString& path, const QByteArray& bytes = QByteArray("rom"))
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Writes a small file whose path is given as the file system's own bytes,
// which need not be UTF-8 (as names from old archives and other systems),
// creating its folders; returns false when it cannot.
inline bool writeRawFile(const QByteArray& path, const QByteArray& bytes = QByteArray("rom"))
{
    for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
        ::mkdir(path.left(slash).constData(), 0755);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    return ::close(fd) == 0 && written;
}

inline GameRecord game(const QString& path, const QString& title, const QString& system = "snes",
                       const QString& coreId = "snes9x")
{
    GameRecord g;
    g.path = path;
    g.title = title;
    g.system = system;
    g.coreId = coreId;
    return g;
}

// Metadata with the leading fields set; the rest empty (carrying no value).
inline GameMetadata metadata(const QString& path, const QString& title = {}, const QString& year = {},
                             const QString& genre = {}, const QString& developer = {})
{
    GameMetadata m;
    m.path = path;
    m.title = title;
    m.year = year;
    m.genre = genre;
    m.developer = developer;
    return m;
}

} // namespace vesmira::test
