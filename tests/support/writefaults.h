#pragma once

// Ways to make writes fail the way a full disk or a locked folder does, for
// tests of what must never be lost.

#include <sys/resource.h>

namespace vesmira::test {

// While alive, no file can grow past `bytes`: a write crossing the limit
// fails with EFBIG, as on a full disk. SIGXFSZ is ignored meanwhile, so the
// failure is returned to the writer instead of ending the test.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_saved{};
    void (*m_savedSignal)(int) = nullptr;
};

// While alive, the calling thread obeys file permissions even when it runs
// as root (the capabilities that override them leave its effective set), so
// a read-only folder refuses writes as it would for a user.
class ObeyFilePermissions
{
public:
    ObeyFilePermissions();
    ~ObeyFilePermissions();
    ObeyFilePermissions(const ObeyFilePermissions&) = delete;
    ObeyFilePermissions& operator=(const ObeyFilePermissions&) = delete;

private:
    bool m_dropped = false;
    unsigned m_savedEffective[2] = {0, 0};
};

// Number of file descriptors this process holds open.
int openDescriptorCount();

} // namespace vesmira::test
