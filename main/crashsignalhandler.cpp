#include "main/crashsignalhandler.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <ctime>
#include <mutex>

#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace vesmira::crashreport {

namespace {

constexpr int fatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr char partialSuffix[] = ".part";

// The report's path and fixed lines. Written only while disarmed. The
// report is written under a name of its own first and takes its real name
// only when whole: the sender, which may be listing the folder at that very
// moment, must never read a report half written.
char reportPath[PATH_MAX];
char partialPath[PATH_MAX];
char reportHeader[4096];
size_t reportHeaderLength = 0;
std::atomic<bool> armed{false};
std::atomic<bool> handling{false};
bool installed = false;

// Breadcrumbs as ready-made lines. The handler reads them without the lock:
// a line torn by a thread writing at the moment of the crash costs one line,
// which is better than a handler that could deadlock.
constexpr int breadcrumbSlots = 64;
constexpr int breadcrumbBytes = 240;
struct BreadcrumbSlot
{
    std::atomic<int> length{0};
    char text[breadcrumbBytes];
};
BreadcrumbSlot breadcrumbs[breadcrumbSlots];
std::atomic<unsigned> breadcrumbCount{0};
std::mutex breadcrumbLock;

// The handler runs on this stack so that a stack overflow is reported too.
constexpr size_t altStackBytes = 64 * 1024;
char altStack[altStackBytes];

void writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        length -= size_t(n);
    }
}

void writeText(int fd, const char* text)
{
    writeAll(fd, text, std::strlen(text));
}

void writeNumber(int fd, long long value)
{
    char digits[24];
    int i = sizeof digits;
    const bool negative = value < 0;
    unsigned long long v = negative ? 0ULL - (unsigned long long)value : (unsigned long long)value;
    do {
        digits[--i] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (negative)
        digits[--i] = '-';
    writeAll(fd, digits + i, sizeof digits - i);
}

void writeReport(int sig)
{
    const int fd = ::open(partialPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    writeAll(fd, reportHeader, reportHeaderLength);
    writeText(fd, "signal ");
    writeNumber(fd, sig);
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    writeText(fd, "\ntimestamp ");
    writeNumber(fd, now.tv_sec);
    writeText(fd, "\n");

    const unsigned count = breadcrumbCount.load(std::memory_order_acquire);
    const unsigned first = count > unsigned(breadcrumbSlots) ? count - breadcrumbSlots : 0;
    for (unsigned i = first; i < count; ++i) {
        const BreadcrumbSlot& slot = breadcrumbs[i % breadcrumbSlots];
        const int length = slot.length.load(std::memory_order_acquire);
        if (length <= 0 || length > breadcrumbBytes)
            continue;
        writeText(fd, "breadcrumb ");
        writeAll(fd, slot.text, size_t(length));
        writeText(fd, "\n");
    }

    writeText(fd, "backtrace\n");
    void* frames[64];
    const int depth = backtrace(frames, 64);
    backtrace_symbols_fd(frames, depth, fd);
    ::close(fd);
    ::rename(partialPath, reportPath);
}

void onFatalSignal(int sig, siginfo_t*, void*)
{
    // A second fault while writing (or in another thread) must not write again.
    if (armed.load() && !handling.exchange(true))
        writeReport(sig);
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(sig, &fallback, nullptr);
    // Delivered once this handler returns (the signal is blocked until then);
    // a hardware fault also recurs at the faulting instruction.
    raise(sig);
}

void installHandlers()
{
    // backtrace() loads its unwinder on first use, which is not safe inside
    // a signal handler; load it now.
    void* warmUp[1];
    backtrace(warmUp, 1);

    stack_t current{};
    if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
        stack_t stack{};
        stack.ss_sp = altStack;
        stack.ss_size = altStackBytes;
        sigaltstack(&stack, nullptr);
    }

    struct sigaction action
    {
    };
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : fatalSignals)
        sigaddset(&action.sa_mask, sig);
    for (int sig : fatalSignals)
        sigaction(sig, &action, nullptr);
}

} // namespace

bool armFatalSignalCapture(const QString& path, const QByteArray& header)
{
    armed.store(false);
    const QByteArray encodedPath = QFile::encodeName(path);
    const QByteArray encodedPartial = encodedPath + partialSuffix;
    if (encodedPartial.size() >= qsizetype(sizeof partialPath) ||
        header.size() > qsizetype(sizeof reportHeader))
        return false;
    std::memcpy(reportPath, encodedPath.constData(), size_t(encodedPath.size()) + 1);
    std::memcpy(partialPath, encodedPartial.constData(), size_t(encodedPartial.size()) + 1);
    std::memcpy(reportHeader, header.constData(), size_t(header.size()));
    reportHeaderLength = size_t(header.size());
    if (!installed) {
        installHandlers();
        installed = true;
    }
    armed.store(true);
    return true;
}

void disarmFatalSignalCapture()
{
    armed.store(false);
}

void recordCrashBreadcrumb(qint64 unixMs, const char* level, const QString& text)
{
    QByteArray line = QByteArray::number(unixMs) + ' ' + level + ' ' + text.toUtf8();
    line.replace('\n', ' ').replace('\r', ' ');
    if (line.size() > breadcrumbBytes) {
        qsizetype cut = breadcrumbBytes;
        while (cut > 0 && (uchar(line[cut]) & 0xC0) == 0x80)
            --cut; // keep whole UTF-8 characters
        line.truncate(cut);
    }
    std::lock_guard<std::mutex> lock(breadcrumbLock);
    const unsigned index = breadcrumbCount.load(std::memory_order_relaxed);
    BreadcrumbSlot& slot = breadcrumbs[index % breadcrumbSlots];
    slot.length.store(0, std::memory_order_release);
    std::memcpy(slot.text, line.constData(), size_t(line.size()));
    slot.length.store(int(line.size()), std::memory_order_release);
    breadcrumbCount.store(index + 1, std::memory_order_release);
}

void clearCrashBreadcrumbs()
{
    std::lock_guard<std::mutex> lock(breadcrumbLock);
    breadcrumbCount.store(0, std::memory_order_release);
}

} // namespace vesmira::crashreport
