#pragma once

#include "app/updatechecker.h"
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "tests/support/httpstestserver.h"
#include "tests/support/zipwriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QtTest>

namespace vesmira::test {

inline QString updatesDir()
{
    return paths::userDataDir() + QStringLiteral("/updates");
}

inline QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline QVariant storedUpdateSetting(const QString& key)
{
    return QSettings(appidentity::organization(), appidentity::application()).value(key);
}

inline void storeUpdateSetting(const QString& key, const QVariant& value)
{
    QSettings(appidentity::organization(), appidentity::application()).setValue(key, value);
}

// Each test function starts without settings, downloads or a feed address.
inline void forgetUpdateState()
{
    QSettings(appidentity::organization(), appidentity::application()).clear();
    QDir(updatesDir()).removeRecursively();
    QFile::remove(updatesDir());
}

// A zip holding a program folder "Vesmira-2" as a release would ship it.
inline QByteArray programZip(const QByteArray& program = "#!/bin/sh\n")
{
    ZipWriter zip;
    zip.addDeflated("Vesmira-2/Vesmira", program);
    zip.addStored("Vesmira-2/lib/new.txt", "new");
    return zip.bytes();
}

// The feed and payload server, which the code under test reaches through
// "VESMIRA_UPDATE_FEED" with its own requests.
class UpdateServer
{
public:
    bool start()
    {
        if (!server.start())
            return false;
        server.trustInProcess();
        qputenv("VESMIRA_UPDATE_FEED", server.url(QStringLiteral("/latest.json")).toString().toUtf8());
        return true;
    }

    void publish(const QJsonObject& feed)
    {
        server.setResponse(QStringLiteral("/latest.json"), 200, QJsonDocument(feed).toJson());
    }

    // Serves payload at path and publishes a feed for version 0.2.0 pointing to
    // it with the given digest.
    void offer(const QString& path, const QByteArray& payload, const QString& sha256)
    {
        server.setResponse(path, 200, payload);
        QJsonObject feed{{"version", "v0.2.0"}, {"url", server.url(path).toString()}};
        if (!sha256.isNull())
            feed.insert("sha256", sha256);
        publish(feed);
    }

    int requestsFor(const QString& path) const
    {
        int count = 0;
        for (const HttpsTestServer::Request& request : server.requests())
            count += request.path == path ? 1 : 0;
        return count;
    }

    HttpsTestServer server;
};

// A manual check, then the download; true when the update became ready.
inline bool checkAndDownload(UpdateChecker& checker)
{
    checker.checkNow();
    if (!QTest::qWaitFor([&] { return !checker.checking(); }, 10000) || !checker.available())
        return false;
    checker.downloadUpdate();
    return QTest::qWaitFor([&] { return !checker.downloading(); }, 10000) && checker.readyToInstall();
}

} // namespace vesmira::test
