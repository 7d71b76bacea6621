#pragma once

#include "app/app_export.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// The update feed as pure functions: reading the JSON document, comparing
// versions and deciding which addresses may be fetched. No network, no disk.
namespace vesmira::updatefeed {

// What a feed offers for the running program.
struct Release
{
    QString version;    // normalised; empty when the feed names none
    QString notes;      // trimmed, at most maxNotesLength characters
    QString payloadUrl; // the architecture's payload, or the top-level one, or the release page
    QString sha256;     // the payload's digest, trimmed and in lower case; empty when none
};

inline constexpr int maxNotesLength = 600;
// A feed is a few KiB; an answer past this is no feed of ours.
inline constexpr qint64 maxFeedBytes = qint64(1) << 20;

// Blanks trimmed, one leading "v"/"V" dropped, everything from the first "-" on dropped.
VESMIRA_APP_EXPORT QString normalizeVersion(const QString& text);
// Whether candidate is a later version than current, both normalised first.
// Segments compare numerically; the longer of two otherwise equal versions is
// newer; a text without a leading number is older than any version.
VESMIRA_APP_EXPORT bool isNewer(const QString& candidate, const QString& current);

// Reads a feed document for a program built for cpuArchitecture (as
// QSysInfo::buildCpuArchitecture() names it). A body that is no JSON object
// reads as an empty feed.
VESMIRA_APP_EXPORT Release parseFeed(const QByteArray& body, const QString& cpuArchitecture);

// A feed address we may request: https with a host, or plain http to a loopback host.
VESMIRA_APP_EXPORT bool usableFeedUrl(const QUrl& feedUrl);

// Whether a payload may be fetched for a feed at feedUrl: https on the feed's
// host or on builtInHost; with a loopback feed, https on any host or plain
// http on a loopback host.
VESMIRA_APP_EXPORT bool allowedDownloadUrl(const QUrl& url, const QUrl& feedUrl, const QString& builtInHost);

// File name for a payload: the last segment of the decoded path (after a
// slash or backslash), or "Vesmira-update.bin" when that is empty, "." or "..".
VESMIRA_APP_EXPORT QString downloadFileName(const QUrl& url);

} // namespace vesmira::updatefeed
