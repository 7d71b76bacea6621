// The title clean-up on any file name: it ends, and the title it makes is
// never longer than the name, has no blank at either end and no run of blanks.
#include "library/romtitle.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A file name is at most 255 bytes; longer inputs only slow the run down.
    if (size > 1024)
        return 0;
    const QString name = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString title = vesmira::cleanRomTitle(name);
    if (title.size() > name.size() || title.contains(QLatin1String("  ")) ||
        title.contains(QLatin1Char('_')) ||
        (!title.isEmpty() && (title.front() == QLatin1Char(' ') || title.back() == QLatin1Char(' ')))) {
        std::fprintf(stderr, "bad title \"%s\" for \"%s\"\n", qPrintable(title), qPrintable(name));
        std::abort();
    }
    return 0;
}
