#pragma once

#include "plugins/metadata/datparser.h"

#include <QList>
#include <QString>

#include <atomic>

namespace vesmira {

// CRC-32 (zlib's) of the whole file as eight upper-case hex digits; "" when
// the path is not a regular file that can be read, or *stop became true
// while reading. Only regular files are read, and the file is opened without
// blocking, so a FIFO or device behind a symlink never holds the caller.
QString fileCrc32(const QString& path, const std::atomic_bool* stop = nullptr);

// The record that fits a ROM, from the indexes of its system's databases in
// the order to try them (the ROM's own variant first). Each step tries every
// index before the next step starts: the CRC (crc, or the file's own when crc
// is empty), the title key, the file name's key, then a near title that
// differs from the game's only in version marks; the first record found
// wins, and among near titles the first in key order. A key leads to a
// record whose words are the title's; when the key holds one record alone,
// to that one unless it numbers the game otherwise ("Final Fantasy III" is
// not "Final Fantasy I, II"). A title that goes on past the game's own with
// more than version marks (a number, a subtitle, another word) is another
// game and never matches. Empty when nothing fits.
DatInfo matchEntry(const QList<const DatIndex*>& indexes, const QString& romPath, const QString& title,
                   const QString& crc);

// The same with one index.
DatInfo matchEntry(const DatIndex& index, const QString& romPath, const QString& title, const QString& crc);

} // namespace vesmira
