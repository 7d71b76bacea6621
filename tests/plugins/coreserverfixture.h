#pragma once

// Shared by the launch plug-in tests: a primary and a fallback build server on
// 127.0.0.1, and helpers to look at a cores folder.

#include "foundation/appidentity.h"
#include "plugins/cores/coresources.h"
#include "support/httpstestserver.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStringList>

#include <memory>

namespace vesmira::test {

struct CoreServers
{
    std::unique_ptr<HttpsTestServer> primary = std::make_unique<HttpsTestServer>();
    std::unique_ptr<HttpsTestServer> fallback = std::make_unique<HttpsTestServer>();

    // Starts both and points the settings store at them.
    bool start(QString* error)
    {
        for (HttpsTestServer* server : {primary.get(), fallback.get()}) {
            if (!server->start()) {
                *error = server->errorString();
                return false;
            }
        }
        primary->trustInProcess();
        QSettings settings(appidentity::organization(), appidentity::application());
        settings.setValue(coresources::primaryHostKey(), hostOf(*primary));
        settings.setValue(coresources::fallbackHostKey(), hostOf(*fallback));
        return true;
    }

    QStringList sources() const { return coresources::baseUrls({hostOf(*primary), hostOf(*fallback)}); }

    static QString hostOf(const HttpsTestServer& server)
    {
        return QStringLiteral("127.0.0.1:%1").arg(server.port());
    }
    // The server path of a core's archive.
    static QString archivePath(const QString& fileName)
    {
        return coresources::archiveFolder() + "/" + fileName + ".zip";
    }
    // A zip holding one entry with the core's name (and the given others).
    static QByteArray archiveOf(const QString& fileName, const QByteArray& library,
                                const QList<QPair<QByteArray, QByteArray>>& others = {})
    {
        ZipWriter zip;
        zip.addDeflated(fileName.toUtf8(), library);
        for (const auto& [name, data] : others)
            zip.addStored(name, data);
        return zip.bytes();
    }
    void clearRequests()
    {
        primary->clearRequests();
        fallback->clearRequests();
    }
};

// The first core the table offers for ".nes": a launch of a NES ROM misses it.
inline const QString neededNesCore = QStringLiteral("fceumm_libretro.so");

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first argument of every signal a spy recorded, as text.
inline QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

// Every entry below a folder, hidden ones and folders included, relative to it.
inline QStringList entriesBelow(const QString& dir)
{
    QStringList entries;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << QDir(dir).relativeFilePath(it.next());
    entries.sort();
    return entries;
}

} // namespace vesmira::test
