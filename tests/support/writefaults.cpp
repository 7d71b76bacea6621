/*
 * Each class makes a fault in its constructor and undoes it in its destructor, so the fault lasts
 * for one scope. FileSizeLimit changes the whole process, ObeyFilePermissions only the calling
 * thread, which must therefore also destroy it.
 */
#include "writefaults.h"

#include <QDir>

#include <csignal>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vesmira::test {

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &m_saved);
    m_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = m_saved;
    // Only the soft limit drops; with the hard one untouched, the destructor may raise it again
    // without privileges.
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    // The limit goes back before the signal handler, so no write meets the low limit with SIGXFSZ
    // active.
    setrlimit(RLIMIT_FSIZE, &m_saved);
    std::signal(SIGXFSZ, m_savedSignal);
}

namespace {

// These are capabilities 1, 2 and 3, giving 2 + 4 + 8 = 14, so they all sit in the first 32-bit
// word.
constexpr unsigned overrideBits = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH) | (1u << CAP_FOWNER);

bool readCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capget, &header, data) == 0;
}

bool writeCaps(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// Capabilities are per thread on Linux; only the effective set changes, so
// the permitted set lets the destructor take them back.
ObeyFilePermissions::ObeyFilePermissions()
{
    __user_cap_data_struct data[2]{};
    if (!readCaps(data))
        return;
    m_savedEffective[0] = data[0].effective;
    m_savedEffective[1] = data[1].effective;
    data[0].effective &= ~overrideBits;
    m_dropped = writeCaps(data);
}

ObeyFilePermissions::~ObeyFilePermissions()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct data[2]{};
    if (!readCaps(data))
        return;
    data[0].effective = m_savedEffective[0];
    data[1].effective = m_savedEffective[1];
    writeCaps(data);
}

int openDescriptorCount()
{
    // System adds pipes and sockets, which Files alone leaves out.
    return int(QDir(QStringLiteral("/proc/self/fd"))
                   .entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace vesmira::test
