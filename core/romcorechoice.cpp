#include "core/coreregistry.h"

#include "foundation/regularfile.h"

#include <QFile>

namespace vesmira {

namespace {

// Cue sheets and playlists are shared by several disc systems; these texts in
// the descriptor itself tell them apart. The first marker found wins, in this order.
struct DiscMarkers
{
    const char* coreId;
    const char* markers[4]; // unused entries stay null
};

const DiscMarkers kDiscMarkers[] = {
    {"psx", {"MODE2/2352", "PLAYSTATION"}},
    {"saturn", {"SEGASATURN", "SEGA SATURN"}},
    {"pcfx", {"PC-FX", "PCFX"}},
    {"pcecd", {"HUDSON", "PC ENGINE", "SYSCARD"}},
    {"segacd", {"SEGADISCSYSTEM", "MEGA-CD", "SEGA MEGA DRIVE", "MEGADRIVE"}},
};

constexpr qint64 kDescriptorBytesRead = 8192;

const CoreDescriptor* coreFromDiscMarkers(const QString& descriptorPath)
{
    QFile file;
    if (!openRegularFile(file, descriptorPath))
        return nullptr;
    const QByteArray text = file.read(kDescriptorBytesRead).toUpper();
    for (const DiscMarkers& entry : kDiscMarkers) {
        for (const char* marker : entry.markers) {
            if (marker && text.contains(marker))
                return CoreRegistry::byId(QString::fromLatin1(entry.coreId));
        }
    }
    return nullptr;
}

} // namespace

const CoreDescriptor* CoreRegistry::coreForRom(const QString& romPath)
{
    // The last suffix of the file name, as QFileInfo::suffix gives it; taken
    // here from the text alone, since a scan asks this for every file.
    const qsizetype nameStart = romPath.lastIndexOf(QLatin1Char('/')) + 1;
    const qsizetype dot = romPath.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= nameStart ? romPath.mid(dot).toLower() : QStringLiteral(".");
    if (extension == QLatin1String(".cue") || extension == QLatin1String(".m3u")) {
        if (const CoreDescriptor* core = coreFromDiscMarkers(romPath))
            return core;
    }
    return byExtension(extension);
}

} // namespace vesmira
