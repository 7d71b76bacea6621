// Defined in the test program, these functions come before the C library's
// of the same names for every library the program loads, so the code under
// test meets the refusal wherever it makes the call. Each passes the call on
// unchanged unless it is refused.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include "refusedcalls.h"

#define EXPORTED __attribute__((visibility("default")))

// One slot per refusable call: 0 lets the call through, a positive value is the errno to fail
// with, a negative one a signal to send. Static storage starts at zero, so nothing is refused
// until a test asks. The slots are atomic because the wrappers can run on any thread.
static _Atomic int refusals[VesmiraRefusableCallCount];
// Calls still to let through before the refusal in the same slot takes effect. The count keeps
// falling below zero afterwards, and the call stays refused all the while.
static _Atomic long passes[VesmiraRefusableCallCount];
static _Atomic long mainThreadSyncs;

EXPORTED void vesmira_refuse_call_after(int call, int error, long passing)
{
    if (call < 0 || call >= VesmiraRefusableCallCount)
        return;
    // The count is stored before the error because refused() reads them in the opposite order: a
    // thread that sees the newly set error then finds its count in place, not a stale one.
    atomic_store(&passes[call], passing);
    atomic_store(&refusals[call], error);
}

EXPORTED void vesmira_refuse_call(int call, int error)
{
    // With no passes left to use, the very next call is refused.
    vesmira_refuse_call_after(call, error, 0);
}

EXPORTED long vesmira_main_thread_syncs(void)
{
    return atomic_load(&mainThreadSyncs);
}

// Nonzero, with errno set, when the call is refused. A negative refusal is
// a signal that ends the process at the call, as a kill at that moment would.
static int refused(int call)
{
    const int error = atomic_load(&refusals[call]);
    // The count is touched only while a refusal is set, since the first test short-circuits. The
    // subtraction yields the old value: with passing = 2, successive calls see 2, 1 and 0, so two
    // go through and the third is refused.
    if (error == 0 || atomic_fetch_sub(&passes[call], 1) > 0)
        return 0;
    // The sign is turned round to get the signal number: -9 sends signal 9 to the whole process,
    // before the real call has done anything.
    if (error < 0)
        kill(getpid(), -error);
    errno = error;
    return 1;
}

// A sync refused for the file that fd names: any file, or regular files only.
static int syncRefused(int fd)
{
    struct stat info;
    // The order of these tests matters: refused() comes last, so only syncs of regular files use
    // up this slot's passes and a folder's sync leaves the count alone. fstat() is made only while
    // such a refusal is set, and if it fails the sync falls to the general rule below.
    if (atomic_load(&refusals[VesmiraRegularFileSync]) != 0 && fstat(fd, &info) == 0 &&
        S_ISREG(info.st_mode) && refused(VesmiraRegularFileSync))
        return 1;
    // Reached by folders and also by regular files the narrower refusal let through, so one sync
    // may use up a pass in both slots.
    return refused(VesmiraFileSync);
}

static void countSync(void)
{
    // On Linux the main thread's thread id equals the process id; other threads have ids of their
    // own and are not counted.
    if (syscall(SYS_gettid) == getpid())
        atomic_fetch_add(&mainThreadSyncs, 1);
}

static void* next(const char* name)
{
    // RTLD_NEXT searches the libraries after the one holding this code, which finds the C
    // library's function. An ordinary lookup by name could find the wrapper itself, which would
    // then call itself without end.
    return dlsym(RTLD_NEXT, name);
}

static int isUnnamed(int flags)
{
    // O_TMPFILE contains the O_DIRECTORY bit, so the whole mask is compared: testing for any
    // common bit would take a plain open of a folder for an unnamed file.
    return (flags & O_TMPFILE) == O_TMPFILE;
}

// The mode argument is there only when the call creates a file.
#define MODE_OF(flags)                                                                                       \
    mode_t mode = 0;                                                                                         \
    if ((flags & O_CREAT) || isUnnamed(flags)) {                                                             \
        va_list args;                                                                                        \
        va_start(args, flags);                                                                               \
        mode = va_arg(args, mode_t);                                                                         \
        va_end(args);                                                                                        \
    }

// Defines one wrapper per name, each with its own cached pointer to the real function, looked up
// on first use by the name as a string. The mode is always passed on; it is 0 when the caller gave
// none, and the real function ignores it then.
#define OPEN_LIKE(name)                                                                                      \
    EXPORTED int name(const char* path, int flags, ...)                                                      \
    {                                                                                                        \
        static int (*real)(const char*, int, ...);                                                           \
        MODE_OF(flags)                                                                                       \
        if (isUnnamed(flags) && refused(VesmiraUnnamedFile))                                                 \
            return -1;                                                                                       \
        if (!real)                                                                                           \
            real = (int (*)(const char*, int, ...))next(#name);                                              \
        return real(path, flags, mode);                                                                      \
    }

#define OPENAT_LIKE(name)                                                                                    \
    EXPORTED int name(int dirfd, const char* path, int flags, ...)                                           \
    {                                                                                                        \
        static int (*real)(int, const char*, int, ...);                                                      \
        MODE_OF(flags)                                                                                       \
        if (isUnnamed(flags) && refused(VesmiraUnnamedFile))                                                 \
            return -1;                                                                                       \
        if (!real)                                                                                           \
            real = (int (*)(int, const char*, int, ...))next(#name);                                         \
        return real(dirfd, path, flags, mode);                                                               \
    }

// The 64-bit names are separate symbols that code built for large files may call, so they need
// wrappers too. All four share the count of VesmiraUnnamedFile.
OPEN_LIKE(open)
OPEN_LIKE(open64)
OPENAT_LIKE(openat)
OPENAT_LIKE(openat64)

EXPORTED int renameat2(int olddirfd, const char* oldpath, int newdirfd, const char* newpath, unsigned flags)
{
    static int (*real)(int, const char*, int, const char*, unsigned);
    // Only calls with the flag are tested, so a plain renameat2() uses up no pass; the refusal of
    // rename() does not apply here either.
    if ((flags & RENAME_NOREPLACE) && refused(VesmiraNoReplaceRename))
        return -1;
    if (!real)
        real = (int (*)(int, const char*, int, const char*, unsigned))next("renameat2");
    return real(olddirfd, oldpath, newdirfd, newpath, flags);
}

EXPORTED int link(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    // Shares its slot with linkat(): after one permitted pass, whichever of the two comes next is
    // refused.
    if (refused(VesmiraHardLink))
        return -1;
    if (!real)
        real = (int (*)(const char*, const char*))next("link");
    return real(from, to);
}

EXPORTED int linkat(int fromdirfd, const char* from, int todirfd, const char* to, int flags)
{
    static int (*real)(int, const char*, int, const char*, int);
    if (refused(VesmiraHardLink))
        return -1;
    if (!real)
        real = (int (*)(int, const char*, int, const char*, int))next("linkat");
    return real(fromdirfd, from, todirfd, to, flags);
}

EXPORTED int rename(const char* from, const char* to)
{
    static int (*real)(const char*, const char*);
    if (refused(VesmiraRename))
        return -1;
    if (!real)
        real = (int (*)(const char*, const char*))next("rename");
    return real(from, to);
}

EXPORTED int memfd_create(const char* name, unsigned flags)
{
    static int (*real)(const char*, unsigned);
    if (refused(VesmiraMemoryFile))
        return -1;
    if (!real)
        real = (int (*)(const char*, unsigned))next("memfd_create");
    return real(name, flags);
}

EXPORTED ssize_t write(int fd, const void* data, size_t size)
{
    static ssize_t (*real)(int, const void*, size_t);
    // Every descriptor counts, pipes and standard error included, so a number of passing writes
    // has to allow for those as well.
    if (refused(VesmiraWrite))
        return -1;
    if (!real)
        real = (ssize_t(*)(int, const void*, size_t))next("write");
    return real(fd, data, size);
}

EXPORTED ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size,
                                 unsigned flags)
{
    static ssize_t (*real)(int, off64_t*, int, off64_t*, size_t, unsigned);
    if (refused(VesmiraKernelCopy))
        return -1;
    if (!real)
        real = (ssize_t(*)(int, off64_t*, int, off64_t*, size_t, unsigned))next("copy_file_range");
    return real(in, inOffset, out, outOffset, size, flags);
}

EXPORTED int fsync(int fd)
{
    static int (*real)(int);
    // Counted before the refusal is tested, so a sync that fails on request still shows in the
    // total.
    countSync();
    if (syncRefused(fd))
        return -1;
    if (!real)
        real = (int (*)(int))next("fsync");
    return real(fd);
}

EXPORTED int fdatasync(int fd)
{
    static int (*real)(int);
    countSync();
    if (syncRefused(fd))
        return -1;
    if (!real)
        real = (int (*)(int))next("fdatasync");
    return real(fd);
}

EXPORTED int syncfs(int fd)
{
    static int (*real)(int);
    countSync();
    // Has a slot of its own: refusing fsync() leaves this call working, and the other way round.
    if (refused(VesmiraFileSystemSync))
        return -1;
    if (!real)
        real = (int (*)(int))next("syncfs");
    return real(fd);
}
