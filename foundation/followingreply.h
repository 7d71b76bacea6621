#pragma once

#include <QByteArray>
#include <QList>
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
// without a final status or before the length it announced, when its body
// grows past its bound, and, when a rate window is given, when a window
// brings fewer bytes than the slowest useful link would (see http::get).
//
// Both limits count what arrived. Qt's own download progress is no measure
// of that: while a fast body keeps coming, Qt reports it a few times and
// then not at all, and without a read buffer Qt takes whatever comes. So the
// hop gets a small read buffer, and the body is taken from it as it arrives
// (Qt's limited buffer stalls a chunked body that is left in it) into this
// reply's own, which the bound keeps in check.
class FollowingReply : public QNetworkReply
{
    Q_OBJECT
public:
    FollowingReply(QNetworkAccessManager* nam, const QNetworkRequest& request, qint64 maxBytes,
                   int rateWindowMs);
    ~FollowingReply() override;

    void abort() override;
    void close() override;
    qint64 bytesAvailable() const override;
    bool isSequential() const override { return true; }
    void setReadBufferSize(qint64 size) override;
    // It ended because a rate window brought too little.
    bool endedTooSlow() const { return m_tooSlow; }
    // It ended because the body was larger than its bound.
    bool endedTooLarge() const { return m_tooLarge; }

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
    // Moves what the final hop holds into m_body, as far as the caller's
    // read buffer allows (all of it when final); false when that ended the
    // reply.
    bool takeFromHop(bool final = false);
    // The final hop's body so far: taken from the hop, or waiting in it.
    qint64 bodyReceived() const;
    qint64 held() const { return m_bodyBytes - m_bodyOffset; }
    // Ends the reply when the body, or the length it announces, is past
    // the bound; true when it did.
    bool refusedAsTooLarge(qint64 bytes);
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
    qint64 m_maxBytes;
    qint64 m_readBufferSize = 0; // the caller's; 0 for none
    // The final hop's body taken from it and not yet read, in the pieces it
    // came in; the first one read up to m_bodyOffset.
    QList<QByteArray> m_body;
    qint64 m_bodyBytes = 0; // in m_body, counting what was read of its first piece
    qint64 m_bodyOffset = 0;
    qint64 m_taken = 0; // of the final hop's body, all that was taken from it
    bool m_takeQueued = false;
    qint64 m_bytesAtWindow = 0; // what had arrived when the current window began
    qint64 m_minBytesPerWindow = 0;
    QTimer* m_window = nullptr;
    bool m_tooSlow = false;
    bool m_tooLarge = false;
};

} // namespace vesmira::http
