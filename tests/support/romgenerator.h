#pragma once

#include <QByteArray>
#include <QString>

namespace vesmira::test {

// Smallest ROM images that real cores accept and run: each program sets up
// and then loops for ever, so frames run with a stable picture and silence.

// iNES: 16-byte header, one 16 KiB PRG bank, one 8 KiB CHR bank, mapper 0;
// with `battery` the header's battery-backed RAM flag is set (mapper 1, so
// the cartridge has work RAM for it).
QByteArray makeNesRom(bool battery);

// Game Boy: 32 KiB with a valid header and global checksum; with `battery`
// the cartridge is MBC1 + 8 KiB RAM + battery, else ROM only.
QByteArray makeGameBoyRom(bool battery);

// Game Boy Advance: 1 KiB with a valid header (branch, fixed byte, header
// checksum) and a loop; with `sram` it carries the marker that makes
// emulators give it 32 KiB of battery SRAM.
QByteArray makeGbaRom(bool sram);

// Writes the bytes to `path` (folders made); false when that fails.
bool writeRom(const QString& path, const QByteArray& bytes);

} // namespace vesmira::test
