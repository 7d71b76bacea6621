#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSet>
#include <QUrl>

class QNetworkAccessManager;
class QTimer;

namespace vesmira::http {

// The reply that http::get() hands out: one GET that follows its redirects
// hop by hop, each checked like the address it replaces, up to a bound and
// never in a loop. Qt's own following sends a hop twice at the third
// redirect and then ends without a status, as if it had succeeded with an
// empty body; here Qt sees no redirect at all. The caller sees one reply:
// the last hop's status, headers and body, the first request.
//
// A reply also fails, instead of looking like a success, when it ends
// without a final status or before the length it announced, and, when a
// rate window is given, when a window brings fewer bytes than the slowest
// useful link would (see http::get).
class FollowingReply : public QNetworkReply
{
    Q_OBJECT
public:
    FollowingReply(QNetworkAccessManager* nam, const QNetworkRequest& request, int rateWindowMs);
    ~FollowingReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;
    // It ended because a rate window brought too little.
    bool endedTooSlow() const { return m_tooSlow; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void startHop(const QUrl& url);
    void onHopMetaData();
    // The last hop's status and headers become this reply's.
    void adoptHopMetaData();
    void onHopFinished();
    bool hopIsRedirect() const;
    void followRedirect();
    // Why the next hop may not be taken; empty when it may.
    QString refusal(const QUrl& from, const QUrl& to, NetworkError* code) const;
    QString checkFinalAnswer(NetworkError* code) const;
    void checkRate();
    void finishWith(NetworkError code, const QString& text);

    QNetworkAccessManager* m_nam;
    QNetworkRequest m_request;
    // A child of the manager like any reply of it, not of this one: the
    // manager deletes every reply below it when it goes, grandchildren too,
    // and would delete a hop of ours twice.
    QPointer<QNetworkReply> m_hop;
    bool m_hopIsFinal = false; // its headers arrived and name no redirect
    QSet<QUrl> m_visited;
    int m_redirects = 0;
    qint64 m_readBufferSize = 0;
    qint64 m_bodyRead = 0;      // of the last hop, handed to the caller
    qint64 m_earlierBytes = 0;  // what earlier hops brought
    qint64 m_hopBytes = 0;      // what the hop in flight brought so far
    qint64 m_bytesAtWindow = 0; // the total when the current window began
    qint64 m_minBytesPerWindow = 0;
    QTimer* m_window = nullptr;
    bool m_tooSlow = false;
};

} // namespace vesmira::http
