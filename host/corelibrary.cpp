#include "host/corelibrary.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <system_error>
#include <utility>
#include <vector>

namespace vesmira::corelibrary {

namespace {

constexpr int kOpenFlags = RTLD_NOW | RTLD_LOCAL;

struct CopyInMemory
{
    void* library;
    int fd;
    std::filesystem::path source; // the library file it was copied from
};

std::mutex registryLock;
std::vector<void*> abandonedLibraries;
std::vector<CopyInMemory> copies;

// With registryLock held.
bool isAbandonedLocked(void* library)
{
    return std::find(abandonedLibraries.begin(), abandonedLibraries.end(), library) !=
           abandonedLibraries.end();
}

bool isAbandoned(void* library)
{
    const std::lock_guard lock(registryLock);
    return isAbandonedLocked(library);
}

std::string systemReason(int error)
{
    return std::generic_category().message(error);
}

// The loader's reason for refusing a library, without the library's own
// path in front, which the message names already. A library the core needs
// keeps its name: that is the file the user has to install.
std::string loaderReason(const std::string& loadedPath)
{
    const char* loaderError = dlerror();
    if (!loaderError || !*loaderError)
        return "the system's loader gave no reason";
    std::string reason = loaderError;
    const std::string prefix = loadedPath + ": ";
    if (reason.size() > prefix.size() && reason.compare(0, prefix.size(), prefix) == 0)
        reason.erase(0, prefix.size());
    return reason;
}

struct Descriptor
{
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int value) : fd(value) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// The library's file copied into an unnamed file in memory (the file's own
// name is only its label). Nothing lands on disk, so nothing is left behind
// by a kill, and no folder needs to allow running code from it.
bool copyIntoMemory(const std::filesystem::path& path, Descriptor& copy, std::string& error)
{
    const Descriptor source(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat info
    {
    };
    if (source.fd < 0 || ::fstat(source.fd, &info) != 0) {
        error = systemReason(errno);
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        error = systemReason(EINVAL);
        return false;
    }
    copy.fd = ::memfd_create(path.filename().c_str(), MFD_CLOEXEC);
    if (copy.fd < 0) {
        error = systemReason(errno);
        return false;
    }
    std::vector<char> buffer(size_t(1) << 20);
    for (;;) {
        const ssize_t got = ::read(source.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = systemReason(errno);
            return false;
        }
        if (got == 0)
            return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(copy.fd, buffer.data() + done, size_t(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0) {
                error = systemReason(errno);
                return false;
            }
            done += put;
        }
    }
}

// The name a copy in memory is opened under: its descriptor as this
// process's, which a debugger or the crash reporter, looking from a process
// of its own, can open too (they would read their own descriptor of that
// number through /proc/self).
std::string copyName(int fd)
{
    return "/proc/" + std::to_string(::getpid()) + "/fd/" + std::to_string(fd);
}

void* openFreshCopy(const std::filesystem::path& path, std::string& error)
{
    Descriptor copy;
    if (!copyIntoMemory(path, copy, error))
        return nullptr;
    // The loader knows a library by the name it was opened under before it
    // looks at the file: a name an earlier copy still carries (one that
    // stayed in memory after its descriptor was closed) would bring back
    // that copy. Such a name is passed over.
    std::vector<int> passedOver;
    std::string name = copyName(copy.fd);
    void* library = nullptr;
    for (;;) {
        if (void* earlier = dlopen(name.c_str(), kOpenFlags | RTLD_NOLOAD)) {
            dlclose(earlier);
            const int other = ::fcntl(copy.fd, F_DUPFD_CLOEXEC, copy.fd + 1);
            if (other < 0) {
                error = systemReason(errno);
                break;
            }
            passedOver.push_back(std::exchange(copy.fd, other));
            name = copyName(copy.fd);
            continue;
        }
        library = dlopen(name.c_str(), kOpenFlags);
        if (!library)
            error = loaderReason(name);
        break;
    }
    for (const int fd : passedOver)
        ::close(fd);
    // The descriptor stays open as long as the copy is in memory, so that
    // its name keeps naming it.
    if (library) {
        const std::lock_guard lock(registryLock);
        copies.push_back({library, std::exchange(copy.fd, -1), path});
    }
    return library;
}

// A fresh copy of the file that stayed in memory after its close (the
// loader keeps a library that asks for it) and never crashed, opened again:
// the loader would hand the library itself out again just so, and a new
// copy for every start would pile up without end. Null when there is none.
void* openKeptCopy(const std::filesystem::path& path)
{
    int fd = -1;
    {
        const std::lock_guard lock(registryLock);
        for (const CopyInMemory& copy : copies) {
            if (copy.source == path && !isAbandonedLocked(copy.library)) {
                fd = copy.fd;
                break;
            }
        }
    }
    return fd < 0 ? nullptr : dlopen(copyName(fd).c_str(), kOpenFlags | RTLD_NOLOAD);
}

} // namespace

void* open(const std::filesystem::path& path, std::string& error, bool& crashedBefore)
{
    crashedBefore = false;
    if (void* resident = dlopen(path.c_str(), kOpenFlags | RTLD_NOLOAD)) {
        crashedBefore = isAbandoned(resident);
        dlclose(resident); // only the reference the question took
        if (crashedBefore) {
            if (void* kept = openKeptCopy(path)) {
                crashedBefore = false;
                return kept;
            }
            void* fresh = openFreshCopy(path, error);
            crashedBefore = fresh == nullptr;
            return fresh;
        }
    }
    void* library = dlopen(path.c_str(), kOpenFlags);
    if (!library)
        error = loaderReason(path.native());
    return library;
}

void close(void* library)
{
    if (!library)
        return;
    int fd = -1;
    std::filesystem::path source;
    {
        const std::lock_guard lock(registryLock);
        const auto copy = std::find_if(copies.begin(), copies.end(),
                                       [library](const CopyInMemory& c) { return c.library == library; });
        if (copy != copies.end()) {
            fd = copy->fd;
            source = std::move(copy->source);
            copies.erase(copy);
        }
    }
    dlclose(library);
    if (fd < 0)
        return;
    // A library the loader keeps in memory after all (one that asked never
    // to be unloaded) keeps its name, and so its descriptor.
    const std::string name = copyName(fd);
    if (void* kept = dlopen(name.c_str(), kOpenFlags | RTLD_NOLOAD)) {
        dlclose(kept);
        const std::lock_guard lock(registryLock);
        copies.push_back({kept, fd, std::move(source)});
        return;
    }
    ::close(fd);
}

void abandon(void* library)
{
    if (!library)
        return;
    const std::lock_guard lock(registryLock);
    if (!isAbandonedLocked(library))
        abandonedLibraries.push_back(library);
}

} // namespace vesmira::corelibrary
