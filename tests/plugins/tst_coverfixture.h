#pragma once

// Shared by the cover plug-in tests: a thumbnail server on 127.0.0.1 with
// folder listings and images, and small helpers around it.

#include "support/httpstestserver.h"

#include <QFile>
#include <QSignalSpy>
#include <QStringList>
#include <QUrl>

namespace vesmira::test {

inline const QString snesFolder = QStringLiteral("Nintendo - Super Nintendo Entertainment System");
inline const QString gbcFolder = QStringLiteral("Nintendo - Game Boy Color");
inline const QString gbFolder = QStringLiteral("Nintendo - Game Boy");
inline const QString boxarts = QStringLiteral("Named_Boxarts");
inline const QString titles = QStringLiteral("Named_Titles");
inline const QString snaps = QStringLiteral("Named_Snaps");

// A body the fetcher takes for an image: the PNG signature and enough bytes.
inline QByteArray pngBytes(const QByteArray& tag)
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + tag + QByteArray(48, 'x');
}

// An HTML page as a web server lists a folder: one link per name, encoded.
inline QByteArray listingPage(const QStringList& names)
{
    QByteArray page = "<html><body><h1>Index</h1><a href=\"../\">../</a>\n";
    for (const QString& name : names)
        page += "<a href=\"" + QUrl::toPercentEncoding(name, "()") + "\">" + name.toUtf8() + "</a> 1.2K\n";
    return page + "</body></html>\n";
}

// The server paths of a listing and of one of its images, decoded as the
// test server logs and routes them.
inline QString listingPath(const QString& folder, const QString& kind)
{
    return "/" + folder + "/" + kind + "/";
}
inline QString imagePath(const QString& folder, const QString& kind, const QString& name)
{
    return listingPath(folder, kind) + name;
}

struct ThumbnailServer
{
    explicit ThumbnailServer(HttpsTestServer::Scheme scheme = HttpsTestServer::Scheme::Https) : server(scheme)
    {}

    HttpsTestServer server;

    bool start(QString* error)
    {
        if (!server.start()) {
            *error = server.errorString();
            return false;
        }
        server.trustInProcess();
        return true;
    }
    QUrl root() const { return server.url(QString()); }
    // The folder's listing and every image in it.
    void addFolder(const QString& folder, const QString& kind,
                   const QList<QPair<QString, QByteArray>>& images, int imageDelayMs = 0)
    {
        QStringList names;
        for (const auto& [name, body] : images) {
            names << name;
            HttpsTestServer::Response response;
            response.body = body;
            response.delayMs = imageDelayMs;
            server.setResponse(imagePath(folder, kind, name), response);
        }
        server.setResponse(listingPath(folder, kind), 200, listingPage(names));
    }
    QStringList requestedPaths() const
    {
        QStringList paths;
        for (const HttpsTestServer::Request& request : server.requests())
            paths << request.path;
        return paths;
    }
};

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first argument of every signal a spy recorded, as text.
inline QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& args : spy)
        out << args.at(0).toString();
    return out;
}

} // namespace vesmira::test
