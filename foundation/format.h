#pragma once

#include "foundation/foundation_export.h"

#include <QDateTime>
#include <QString>

namespace vesmira::format {

// "512 B", "12 KB", "3.5 MB" (powers of 1024, C number format).
VESMIRA_FOUNDATION_EXPORT QString fileSize(qint64 bytes);

// time in the user's short date-and-time format, shown in local time (stored
// times are UTC); empty when time is not valid.
VESMIRA_FOUNDATION_EXPORT QString shortDate(const QDateTime& time);

// "USA", "Europe", "Japan", "World" from a region tag in the title, else empty.
VESMIRA_FOUNDATION_EXPORT QString regionFromTitle(const QString& title);

// The first character of a title as a reader sees it, in upper case: a whole
// grapheme (a flag, a letter with its marks, joined emoji), not its first
// code point. Leading marks, blanks, control and format characters, which
// draw nothing alone, are passed over; "?" when nothing else is left.
VESMIRA_FOUNDATION_EXPORT QString titleInitial(const QString& title);

} // namespace vesmira::format
