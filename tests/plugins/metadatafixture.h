#pragma once

// Shared by the metadata plug-in tests: a database server on 127.0.0.1 with
// DAT files the test writes, and the cache folder the fetcher keeps.

#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "plugins/metadata/metadataserver.h"
#include "support/httpstestserver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>

namespace vesmira::test {

inline const QStringList allKinds{"releaseyear", "genre",    "developer", "publisher",
                                  "franchise",   "maxusers", "esrb"};

// The server path of one kind of one database.
inline QString datPath(const QString& kind, const QString& database)
{
    return "/libretro/libretro-database/master/metadat/" + kind + "/" + database + ".dat";
}

// One DAT game block with one entry of metadata and, when given, a CRC.
inline QByteArray datGame(const QString& name, const QString& key, const QString& value,
                          const QString& crc = {})
{
    QString block = "game (\n\tname \"" + name + "\"\n\t" + key + " \"" + value + "\"\n";
    if (!crc.isEmpty())
        block += "\trom ( name \"" + name + ".rom\" size 16 crc " + crc + " )\n";
    return (block + ")\n").toUtf8();
}

struct MetadataServer
{
    HttpsTestServer server;

    // Starts the server and points the settings store at it.
    bool start(QString* error)
    {
        if (!server.start()) {
            *error = server.errorString();
            return false;
        }
        server.trustInProcess();
        QSettings(appidentity::organization(), appidentity::application())
            .setValue(metadata::serverHostKey(), host());
        return true;
    }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    QString base() const { return metadata::serverBase(host()); }

    // The same response for every kind of a database.
    void serveAllKinds(const QString& database, const vesmira::test::HttpsTestServer::Response& response)
    {
        for (const QString& kind : allKinds)
            server.setResponse(datPath(kind, database), response);
    }
    int requestCount() const { return int(server.requests().size()); }
};

inline bool writeCacheFile(const QString& kind, const QString& database, const QByteArray& body,
                           const QDateTime& modified = QDateTime::currentDateTime())
{
    const QString path = metadata::datCachePath(kind, database);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(body) != body.size() ||
        !file.flush())
        return false;
    return file.setFileTime(modified, QFileDevice::FileModificationTime);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline void clearMetadataCache()
{
    QDir(paths::metadataCacheDir()).removeRecursively();
}

} // namespace vesmira::test
