// Cue sheets and .m3u playlists from a ROM folder: whatever their text, every
// file they give to open lies inside the sheet's folder, and a hostile sheet
// costs at most the bounded number of names.
#include "library/discfiles.h"

#include <QDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void fail(const char* what, const QString& text)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(text));
    std::abort();
}

void check(const vesmira::DiscFileNames& names)
{
    if (names.files.size() + names.refused.size() > vesmira::maxDiscSheetNames)
        fail("more names than the bound", QString::number(names.files.size() + names.refused.size()));
    const QString folder = QStringLiteral("/roms/psx");
    for (const QString& file : names.files) {
        const QString path = QDir::cleanPath(folder + QLatin1Char('/') + file);
        // A name may begin with ':' (a folder of that name): the importer joins
        // it to the sheet's folder as text, never as a Qt resource path.
        if (file.isEmpty() || file.startsWith(QLatin1Char('/')) || file.contains(QLatin1Char('\\')) ||
            file != QDir::cleanPath(file) || !path.startsWith(folder + QLatin1Char('/')))
            fail("file outside the sheet's folder", file);
        if (names.files.count(file) != 1)
            fail("file named twice", file);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    check(vesmira::cueSheetFiles(text));
    check(vesmira::playlistFiles(text));
    return 0;
}
