#include "host/x11windowtitle.h"

#include <SDL3/SDL.h>

#include <dlfcn.h>

#include <cstring>

namespace vesmira {

namespace {

// Xlib's own types, declared here rather than taken from its headers, whose
// macros (None, Bool, Status) clash with other code, and reached through the
// library SDL has already loaded, so the host needs no link to it.
struct XDisplay;
using XAtom = unsigned long;
using XWindowId = unsigned long;
constexpr int xPropModeReplace = 0;

struct XlibCalls
{
    XAtom (*internAtom)(XDisplay*, const char*, int) = nullptr;
    int (*changeProperty)(XDisplay*, XWindowId, XAtom, XAtom, int, int, const unsigned char*, int) = nullptr;
    int (*flush)(XDisplay*) = nullptr;

    bool usable() const { return internAtom && changeProperty && flush; }
};

const XlibCalls& xlib()
{
    static const XlibCalls calls = [] {
        XlibCalls found;
        void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        if (!library)
            library = dlopen("libX11.so.6", RTLD_NOW);
        if (!library)
            return found;
        found.internAtom = reinterpret_cast<decltype(found.internAtom)>(dlsym(library, "XInternAtom"));
        found.changeProperty =
            reinterpret_cast<decltype(found.changeProperty)>(dlsym(library, "XChangeProperty"));
        found.flush = reinterpret_cast<decltype(found.flush)>(dlsym(library, "XFlush"));
        return found;
    }();
    return calls;
}

} // namespace

void storeX11WindowTitle(SDL_Window* window, const std::string& title)
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!window || !driver || std::strcmp(driver, "x11") != 0)
        return;
    const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
    auto* display = static_cast<XDisplay*>(
        SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
    const auto id = XWindowId(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
    const XlibCalls& x = xlib();
    if (!display || !id || !x.usable())
        return;
    // As Xlib stores them under a UTF-8 locale: the extended name that
    // window managers show, and the older name for those that read only it.
    const XAtom utf8 = x.internAtom(display, "UTF8_STRING", 0);
    const auto* text = reinterpret_cast<const unsigned char*>(title.data());
    for (const char* name : {"_NET_WM_NAME", "WM_NAME"})
        x.changeProperty(display, id, x.internAtom(display, name, 0), utf8, 8, xPropModeReplace, text,
                         int(title.size()));
    x.flush(display);
}

} // namespace vesmira
