#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <dlfcn.h>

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

// An export of a core library the host has already loaded, looked up in
// that same loaded instance (the library is not loaded a second time), so a
// test can watch or drive the core beside the host. Null when not loaded.
template <typename Function> Function loadedCoreSymbol(const QString& libraryPath, const char* name)
{
    void* handle = dlopen(QFile::encodeName(libraryPath).constData(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return nullptr;
    void* symbol = dlsym(handle, name);
    dlclose(handle); // drops only the reference taken here
    return reinterpret_cast<Function>(symbol);
}

} // namespace vesmira::test
