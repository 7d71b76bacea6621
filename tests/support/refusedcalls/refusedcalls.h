#pragma once

// Makes the test process's file systems look like those without some calls
// (FAT, exFAT, some network and FUSE file systems, which may not copy in the
// kernel either), like a disk that fails its syncs, like a system without
// files in memory, or like a process killed at a given call; and counts the
// syncs the main thread makes. Only programs that link the
// VesmiraRefusedCalls library have it: it stands in for the C library's own
// functions of these calls.

#ifdef __cplusplus
#include <initializer_list>
#include <utility>
#include <vector>

extern "C" {
#endif
// Calls that can be refused; kept in step with refusedcalls.c.
enum VesmiraRefusableCall {
    VesmiraUnnamedFile = 0, // open() or openat() with O_TMPFILE
    VesmiraNoReplaceRename, // renameat2() with RENAME_NOREPLACE
    VesmiraHardLink,        // link() and linkat()
    VesmiraFileSystemSync,  // syncfs()
    VesmiraFileSync,        // fsync() and fdatasync()
    VesmiraRename,          // rename()
    VesmiraWrite,           // write()
    VesmiraKernelCopy,      // copy_file_range()
    VesmiraRegularFileSync, // fsync() and fdatasync() of a regular file; a folder's pass
    VesmiraMemoryFile,      // memfd_create()
    VesmiraRefusableCallCount
};
// From now on `call` fails with `error`; 0 lets it through again. A
// negative error -S sends the process signal S at the call instead.
void vesmira_refuse_call(int call, int error);
// The same once `passing` more calls have gone through.
void vesmira_refuse_call_after(int call, int error, long passing);
// How many fsync(), fdatasync() and syncfs() calls the process's main thread
// has made so far.
long vesmira_main_thread_syncs(void);

#ifdef __cplusplus
}

namespace vesmira::test {

// While alive, each named call fails with its error number.
class RefusedCalls
{
public:
    RefusedCalls(std::initializer_list<std::pair<VesmiraRefusableCall, int>> calls) : m_calls(calls)
    {
        for (const auto& [call, error] : m_calls)
            vesmira_refuse_call(call, error);
    }
    ~RefusedCalls()
    {
        for (const auto& [call, error] : m_calls)
            vesmira_refuse_call(call, 0);
    }
    RefusedCalls(const RefusedCalls&) = delete;
    RefusedCalls& operator=(const RefusedCalls&) = delete;

private:
    std::vector<std::pair<VesmiraRefusableCall, int>> m_calls;
};

} // namespace vesmira::test
#endif
