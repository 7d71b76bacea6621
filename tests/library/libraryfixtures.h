#pragma once

#include "library/gamerecord.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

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
