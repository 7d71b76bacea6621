// Starts crash reporting the way the program does, leaves one Qt message as a
// breadcrumb, then dies of the fault named by argv[1] ("segv", "abort",
// "fpe", "ill"). With "guarded" as argv[2] the libretro host's fault guard
// first catches a fault inside a guarded call (which must leave no report),
// so its handlers sit on top of ours when the real fault comes.
#include "foundation/appidentity.h"
#include "main/crashreporting.h"

#include "host/coreguard.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdlib>
#include <cstring>

#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

volatile int zero = 0;
int* volatile nowhere = nullptr;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(vesmira::appidentity::application());
    QCoreApplication::setOrganizationName(vesmira::appidentity::organization());
    QCoreApplication::setApplicationVersion("0.1.2");
    if (argc < 2)
        return 2;

    // No core file for a fault the test provokes on purpose.
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
    prctl(PR_SET_DUMPABLE, 0);

    vesmira::initCrashReporting();
    if (argc > 2 && std::strcmp(argv[2], "guarded") == 0) {
        int result = 0;
        const auto outcome = vesmira::coreguard::run([&result] { result = 10 / zero; });
        if (outcome != vesmira::coreguard::Outcome::Fault || vesmira::coreguard::lastSignal() != SIGFPE)
            return 4;
    }
    qWarning("about to fail with %s", argv[1]);

    const char* fault = argv[1];
    if (std::strcmp(fault, "segv") == 0)
        *nowhere = 1;
    else if (std::strcmp(fault, "abort") == 0)
        std::abort();
    else if (std::strcmp(fault, "fpe") == 0)
        return 10 / zero;
    else if (std::strcmp(fault, "ill") == 0)
        __builtin_trap();
    return 3;
}
