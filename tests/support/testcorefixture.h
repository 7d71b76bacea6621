#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <dlfcn.h>
#include <elf.h>
#include <link.h>

#include <cstring>
#include <string>

namespace vesmira::test {

// Path of one of Vesmira's own test cores ("vesmira_testcore",
// "vesmira_testcore_nostates", ...). The test program's target must define
// VESMIRA_TESTCORE_DIR (tests/support/testcore/testcore.cmake gives it).
inline QString testCorePath(const QString& name = QStringLiteral("vesmira_testcore"))
{
#ifdef VESMIRA_TESTCORE_DIR
    return QStringLiteral(VESMIRA_TESTCORE_DIR) + "/" + name + ".so";
#else
    return name + ".so";
#endif
}

// Writes a test core game script (see support/testcore/testcore.h) into `dir`.
inline QString writeTestScript(const QString& dir, const QString& fileName, const QByteArray& script)
{
    QDir().mkpath(dir);
    const QString path = dir + "/" + fileName;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    file.write(script);
    return path;
}

namespace detail {

// The GNU build id of a loaded object, empty when it has none: the same for
// every copy of one library file.
inline QByteArray buildIdOf(const dl_phdr_info& object)
{
    for (int i = 0; i < object.dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = object.dlpi_phdr[i];
        if (header.p_type != PT_NOTE)
            continue;
        const char* note = reinterpret_cast<const char*>(object.dlpi_addr + header.p_vaddr);
        const char* end = note + header.p_memsz;
        while (note + sizeof(ElfW(Nhdr)) <= end) {
            const auto* entry = reinterpret_cast<const ElfW(Nhdr)*>(note);
            const char* name = note + sizeof(ElfW(Nhdr));
            const char* description = name + ((entry->n_namesz + 3) & ~3u);
            if (entry->n_type == NT_GNU_BUILD_ID && entry->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0)
                return QByteArray(description, int(entry->n_descsz));
            note = description + ((entry->n_descsz + 3) & ~3u);
        }
    }
    return {};
}

} // namespace detail

// An export of a core library the host has already loaded, looked up in
// that same loaded instance (the library is not loaded a second time), so a
// test can watch or drive the core beside the host. After a core crashed,
// the host plays it from a fresh copy loaded under a name of its own: the
// copy loaded last of this library file is the one asked. Null when the
// library is not loaded.
template <typename Function> Function loadedCoreSymbol(const QString& libraryPath, const char* name)
{
    void* handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    struct Search
    {
        ElfW(Addr) base = 0;
        QByteArray id;
        std::string newest;
    } search;
    link_map* map = nullptr;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map) {
        search.base = map->l_addr;
        dl_iterate_phdr(
            [](dl_phdr_info* object, size_t, void* data) {
                auto* found = static_cast<Search*>(data);
                if (object->dlpi_addr == found->base)
                    found->id = detail::buildIdOf(*object);
                return 0;
            },
            &search);
        if (!search.id.isEmpty())
            dl_iterate_phdr(
                [](dl_phdr_info* object, size_t, void* data) {
                    auto* found = static_cast<Search*>(data);
                    if (object->dlpi_name && *object->dlpi_name && detail::buildIdOf(*object) == found->id)
                        found->newest = object->dlpi_name;
                    return 0;
                },
                &search);
    }
    void* symbol = dlsym(handle, name);
    dlclose(handle); // drops only the reference taken here
    if (!search.newest.empty()) {
        if (void* copy = dlopen(search.newest.c_str(), RTLD_NOW | RTLD_NOLOAD)) {
            symbol = dlsym(copy, name);
            dlclose(copy);
        }
    }
    return reinterpret_cast<Function>(symbol);
}

} // namespace vesmira::test
