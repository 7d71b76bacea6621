#pragma once

#include "library/library_export.h"

#include <QByteArray>
#include <QStringList>

namespace vesmira {

// The other files a disc image's cue sheet or an .m3u playlist names, read
// from its text alone (no disk access), so it can be checked with any input.
struct DiscFileNames
{
    // Paths relative to the sheet's folder, "/"-separated and cleaned, in
    // the order named, each once.
    QStringList files;
    // Names as written that would lead outside the sheet's folder (an
    // absolute path, a drive letter, a ".." step), as written or in any form
    // path cleaning makes of them; never to be opened.
    QStringList refused;
};

// The files of the FILE lines of a cue sheet (FILE "name" TYPE, or an
// unquoted name before the type).
VESMIRA_LIBRARY_EXPORT DiscFileNames cueSheetFiles(const QByteArray& text);
// The entries of an .m3u playlist: every line that is neither blank nor a
// "#" comment.
VESMIRA_LIBRARY_EXPORT DiscFileNames playlistFiles(const QByteArray& text);

// Sheets are small text files; reading stops after this many bytes, and
// after this many names, so a damaged or hostile file costs little.
constexpr qint64 maxDiscSheetBytes = 1 << 20;
constexpr int maxDiscSheetNames = 1000;

} // namespace vesmira
