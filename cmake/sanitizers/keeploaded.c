// Preloaded into the tests of the sanitizer build: the real libretro cores
// and the Mesa GL driver stay loaded when they are closed. LeakSanitizer
// checks at exit and can name, and so suppress, only libraries still mapped
// then; memory that an unloaded library held reads as a leak of unknown
// origin. Both set themselves up again on their next use (retro_init, a new
// GL context). Everything else (the project's own libraries and test cores,
// Qt's plug-ins) is closed as usual, so that opening it again starts afresh.
//
// What a real core leaks is the core's own: tests install real cores under
// names and in folders of their own choosing, so each one kept is added to
// the leak suppressions under the path it was loaded from.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <link.h>
#include <string.h>

enum { suppressionBytes = 16 * 1024 };
static char suppressions[suppressionBytes];
static size_t suppressionLength;

static int isMesaDriver(const char* path)
{
    const char* slash = strrchr(path, '/');
    const char* name = slash ? slash + 1 : path;
    return strstr(path, "/dri/") != NULL || strncmp(name, "libGLX_mesa.", 12) == 0 ||
           strncmp(name, "libEGL_mesa.", 12) == 0;
}

// The project's test cores are told apart by their test hooks.
static int isRealCore(void* handle)
{
    return dlsym(handle, "retro_api_version") != NULL && dlsym(handle, "testcore_environment") == NULL;
}

static void suppressLeaksOf(const char* path)
{
    const size_t length = strlen(path);
    if (strstr(suppressions, path) || suppressionLength + length + 7 >= suppressionBytes)
        return;
    memcpy(suppressions + suppressionLength, "leak:", 5);
    memcpy(suppressions + suppressionLength + 5, path, length);
    suppressionLength += length + 5;
    suppressions[suppressionLength++] = '\n';
    suppressions[suppressionLength] = '\0';
}

__attribute__((visibility("default"))) int dlclose(void* handle)
{
    static int (*next)(void*);
    if (!next)
        next = (int (*)(void*))dlsym(RTLD_NEXT, "dlclose");
    struct link_map* map = NULL;
    if (handle && dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name) {
        if (isMesaDriver(map->l_name))
            return 0;
        if (isRealCore(handle)) {
            suppressLeaksOf(map->l_name);
            return 0;
        }
    }
    return next(handle);
}

// Read by LeakSanitizer when it checks, at exit, besides the suppression file.
__attribute__((visibility("default"))) const char* __lsan_default_suppressions(void)
{
    return suppressions;
}
