#pragma once

#include "plugins/metadata/datparser.h"

#include <QString>

#include <atomic>

namespace vesmira {

// CRC-32 (zlib's) of the whole file as eight upper-case hex digits; "" when
// the file cannot be read or *stop became true while reading.
QString fileCrc32(const QString& path, const std::atomic_bool* stop = nullptr);

// The record of the index that fits a ROM: by CRC (crc, or the file's own
// when crc is empty), then by title key, then by the file name's key, then
// the best prefix match of the title key. Empty when nothing fits.
DatInfo matchEntry(const DatIndex& index, const QString& romPath, const QString& title, const QString& crc);

} // namespace vesmira
