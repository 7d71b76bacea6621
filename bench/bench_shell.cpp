// Start-up of the real program with a library of 10,000 games (or as many as
// the first argument says): time from process start to the main window's
// first rendered frame (offscreen, a 1920x1080 screen), and the resident
// memory once the start-up work has settled (the first scan, the cover
// look-up, the services' first runs), not already at the first frame.

#include "bench/librarybench.h"
#include "foundation/paths.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"

#include <QDeadlineTimer>
#include <QProcess>

#include <csignal>
#include <unistd.h>

using namespace vesmira;

namespace {

// Processor time a process has used so far, in clock ticks, from /proc.
qint64 cpuTicks(qint64 pid)
{
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    // Fields after the command name (which may hold blanks): utime and
    // stime are the 12th and 13th of them.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 12 ? fields.at(11).toLongLong() + fields.at(12).toLongLong() : -1;
}

// Waits until the program has used under 5% of a processor for a whole
// second (at most 60 s): the start-up work is then done. Its log is read
// meanwhile, so it never waits for the pipe.
void waitUntilSettled(QProcess& program)
{
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);
    QDeadlineTimer deadline(60000);
    qint64 before = cpuTicks(program.processId());
    while (!deadline.hasExpired() && program.state() == QProcess::Running) {
        QDeadlineTimer second(1000);
        while (!second.hasExpired()) {
            program.waitForReadyRead(int(std::max<qint64>(1, second.remainingTime())));
            program.readAllStandardError();
        }
        const qint64 now = cpuTicks(program.processId());
        if (now < 0 || now - before < ticksPerSecond / 20)
            return;
        before = now;
    }
}

// Resident memory of a process in MB, from /proc.
double residentMegabytes(qint64 pid)
{
    QFile status(QString("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int gameCount = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const bool large = gameCount >= 100000;
    QTemporaryDir scratch;
    bench::isolate(scratch);
    for (const char* name : {"xdg-config", "xdg-cache", "runtime"})
        QDir().mkpath(scratch.filePath(name));
    QFile::setPermissions(scratch.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The library as a user would have it: ROM files in the ROM library
    // folder, listed in the database.
    paths::ensureUserDirectories();
    const QString roms = paths::userDataDir() + "/roms";
    bench::generateRoms(roms, gameCount, 64);
    {
        GameLibrary library;
        if (!library.open(paths::userDataDir() + "/library.sqlite", "bench"))
            qFatal("cannot open the game database");
        library.addFolder(roms);
        FolderScanner scanner(library);
        if (scanner.scanFolder(roms, true) != gameCount)
            qFatal("the library does not hold %d games", gameCount);
    }

    QFile screen(scratch.filePath("screen.json"));
    if (!screen.open(QIODevice::WriteOnly))
        qFatal("cannot write the screen configuration");
    screen.write("{\"screens\":[{\"name\":\"main\",\"x\":0,\"y\":0,\"width\":1920,\"height\":1080,"
                 "\"logicalDpi\":96,\"logicalBaseDpi\":96,\"dpr\":1}]}");
    screen.close();

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", scratch.filePath("xdg-data"));
    env.insert("XDG_CONFIG_HOME", scratch.filePath("xdg-config"));
    env.insert("XDG_CACHE_HOME", scratch.filePath("xdg-cache"));
    env.insert("XDG_RUNTIME_DIR", scratch.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "offscreen:configfile=" + screen.fileName());
    // The render loop logs each frame: the first line marks the first frame.
    env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true");
    env.insert("VESMIRA_SENTRY_DISABLED", "1");

    double memory = 0;
    std::vector<double> firstFrames;
    for (int run = 0; run < 5; ++run) {
        QProcess program;
        program.setProcessEnvironment(env);
        program.setReadChannel(QProcess::StandardError);
        QElapsedTimer sinceStart;
        sinceStart.start();
        program.start(QStringLiteral(VESMIRA_BIN_DIR "/Vesmira"), QStringList());
        QByteArray output;
        QDeadlineTimer deadline(30000);
        while (!output.contains("Frame rendered") && !deadline.hasExpired() &&
               program.state() != QProcess::NotRunning) {
            program.waitForReadyRead(50);
            output += program.readAllStandardError();
        }
        if (!output.contains("Frame rendered"))
            qFatal("the main window never rendered:\n%s", output.constData());
        firstFrames.push_back(sinceStart.nsecsElapsed() / 1e9);
        waitUntilSettled(program);
        memory = std::max(memory, residentMegabytes(program.processId()));
        ::kill(pid_t(program.processId()), SIGTERM);
        if (!program.waitForFinished(20000))
            qFatal("the program did not end on SIGTERM");
    }
    std::sort(firstFrames.begin(), firstFrames.end());
    const double firstFrame = firstFrames[firstFrames.size() / 2];

    const QByteArray games = QByteArray::number(gameCount) + " games";
    bench::report("shell start to first frame, " + games, firstFrame * 1000, "ms",
                  large ? "< 1000 ms" : "< 1500 ms offscreen");
    bench::report("shell resident memory once the start-up work has settled, " + games, memory, "MB",
                  large ? "< 400 MB" : "< 250 MB");
    return 0;
}
