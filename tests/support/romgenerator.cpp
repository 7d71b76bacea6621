#include "romgenerator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace vesmira::test {

QByteArray makeNesRom(bool battery)
{
    constexpr int kPrgSize = 16 * 1024;
    constexpr int kChrSize = 8 * 1024;
    QByteArray rom(16 + kPrgSize + kChrSize, '\0');
    rom[0] = 'N';
    rom[1] = 'E';
    rom[2] = 'S';
    rom[3] = 0x1A;
    rom[4] = 1; // PRG banks of 16 KiB
    rom[5] = 1; // CHR banks of 8 KiB
    // Flags 6: mapper low nibble in the top bits, battery in bit 1.
    rom[6] = char(battery ? 0x12 : 0x00);

    // The bank is mirrored at $8000 and $C000: SEI, CLD, then JMP to itself;
    // NMI and IRQ point at an RTI.
    char* prg = rom.data() + 16;
    const unsigned char code[] = {0x78, 0xD8, 0x4C, 0x02, 0xC0, 0x40};
    memcpy(prg, code, sizeof code);
    const unsigned char vectors[] = {0x05, 0xC0, 0x00, 0xC0, 0x05, 0xC0}; // NMI, RESET, IRQ
    memcpy(prg + kPrgSize - 6, vectors, sizeof vectors);
    return rom;
}

QByteArray makeGameBoyRom(bool battery)
{
    QByteArray rom(32 * 1024, '\0');
    auto at = [&](int offset) -> char& { return rom[offset]; };
    // Entry at $0100: NOP, JP $0150. At $0150: DI, JR -2 (loop).
    const unsigned char entry[] = {0x00, 0xC3, 0x50, 0x01};
    memcpy(rom.data() + 0x100, entry, sizeof entry);
    const unsigned char loop[] = {0xF3, 0x18, 0xFE};
    memcpy(rom.data() + 0x150, loop, sizeof loop);
    const char title[] = "VESMIRATEST";
    memcpy(rom.data() + 0x134, title, sizeof title - 1);
    at(0x147) = char(battery ? 0x03 : 0x00); // MBC1+RAM+BATTERY or ROM only
    at(0x148) = 0x00;                        // 32 KiB, no banking
    at(0x149) = char(battery ? 0x02 : 0x00); // 8 KiB RAM
    at(0x14A) = 0x01;                        // destination: elsewhere

    unsigned char header = 0;
    for (int i = 0x134; i <= 0x14C; ++i)
        header = static_cast<unsigned char>(header - static_cast<unsigned char>(rom[i]) - 1);
    at(0x14D) = char(header);

    quint16 global = 0;
    for (int i = 0; i < rom.size(); ++i)
        if (i != 0x14E && i != 0x14F)
            global = quint16(global + static_cast<unsigned char>(rom[i]));
    at(0x14E) = char(global >> 8);
    at(0x14F) = char(global & 0xFF);
    return rom;
}

QByteArray makeGbaRom(bool sram)
{
    QByteArray rom(1024, '\0');
    auto put32 = [&](int offset, quint32 value) {
        for (int i = 0; i < 4; ++i)
            rom[offset + i] = char((value >> (8 * i)) & 0xFF);
    };
    put32(0x00, 0xEA00002E); // B $080000C0, past the header
    const char title[] = "VESMIRATEST";
    memcpy(rom.data() + 0xA0, title, sizeof title - 1);
    memcpy(rom.data() + 0xAC, "VTST", 4); // game code
    memcpy(rom.data() + 0xB0, "01", 2);   // maker code
    rom[0xB2] = char(0x96);               // fixed value
    unsigned char check = 0;
    for (int i = 0xA0; i <= 0xBC; ++i)
        check = static_cast<unsigned char>(check - static_cast<unsigned char>(rom[i]));
    rom[0xBD] = char(check - 0x19);
    put32(0xC0, 0xEAFFFFFE); // B . (loop)
    if (sram)
        memcpy(rom.data() + 0x200, "SRAM_V113", 9);
    return rom;
}

bool writeRom(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

} // namespace vesmira::test
