// Start-up and responsiveness of the real program (build/bin/Vesmira) with
// generated libraries of 10,000, 50,000 and 100,000 games, each game in the
// database already, a cover image beside a fifth of them, the plug-ins
// loaded, and every server address pointing at a closed port on this machine
// (the program also runs in a network namespace of its own where the system
// allows it, so no request can leave).
//
// The program runs under a virtual X screen (the benchmark starts itself
// under xvfb-run when there is no display) with its real window. For each
// library it is started twice, a first start and a restart, and watched for
// the first 60 s of each:
//
// - First frame: from starting the process to the render loop's line for
//   the first frame it drew and presented (the scene graph's own timing
//   log, written to a file so that a slow reader never holds the program
//   up).
// - Stalls: once the window exists, the benchmark sends it the window
//   manager's _NET_WM_PING every 10 ms from a thread of its own. The toolkit
//   answers on the GUI thread between two events, exactly where it would
//   take a key or a click, so a ping's round trip is how long a user would
//   have waited at that moment. Overlapping slow round trips (longer than
//   the 10 ms between pings) make one stall; the longest stall and the time
//   spent in stalls over 100 ms are printed. Work split into short slices
//   between events does not count as a stall, since input gets through
//   between the slices. Waiting for the render thread does count: the
//   software rasteriser of a virtual screen makes the GUI thread wait 20 to
//   50 ms for each frame while an animation runs, more on a busy machine.
// - Memory: resident set after 60 s.
// - Typing: after the restart's 60 s, a click in the search field and the
//   word "dragon" typed twice (Escape clears it in between) through XTest.
//   A key's time is the GUI thread's own run time for it (from
//   /proc/<pid>/task/<pid>/schedstat, sampled every 0.5 ms): from the key
//   until the thread rests, bursts less than 25 ms apart (the key, then the
//   next frame's layout of the new list) counting as one piece of work, and
//   100 ms without work ending it. Run time rather than wall time, because
//   under a virtual screen the GUI thread also waits tens of milliseconds
//   for the software rasteriser to hand over each frame, which a graphics
//   card does not make it do, and a busy machine would add its own waits.
//   The median and the slowest of the twelve keys are printed. The
//   search box is photographed before and after, so keys that never reached
//   it end the run instead of reading as fast.
//
// The 60 s runs are single runs; the first frame of a restart is the median
// of three starts. Arguments: game counts to run instead of the three
// (e.g. "50000"), "--seconds N" to watch for N s instead of 60, and
// "--verbose" to list when each stall began and how long each key took,
// "--keep" to leave the generated library, settings and logs for a profiler
// (with the database as the first start found it, "library.sqlite.first-start").

#include "bench/librarybench.h"
#include "bench/shellprobe.h"
#include "foundation/paths.h"
#include "library/folderscanner.h"
#include "library/gamelibrary.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <unistd.h>

using namespace vesmira;
using bench::Clock;
using bench::msBetween;

namespace {

const char* const words[] = {"Super",  "Mega",   "Dark",    "Final",  "Lost",   "Royal", "Iron",   "Wild",
                             "Silent", "Golden", "Dragon",  "Knight", "Quest",  "Racer", "Star",   "Ninja",
                             "Island", "Legend", "Empire",  "Soccer", "Galaxy", "Robot", "Jungle", "Rocket",
                             "Castle", "Pirate", "Warrior", "Puzzle", "Tennis", "Shadow"};
const char* const endings[] = {"", " II", " III", " Deluxe", " Adventure", " World", " Tales", " Saga"};
const char* const regions[] = {"USA", "Europe", "Japan", "World"};

// A 1x1 PNG: enough for the cover look-up, which only checks that it exists.
const unsigned char coverPng[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                  0x08, 0x06, 0x00, 0x00, 0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00,
                                  0x0d, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0,
                                  0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99, 0x3d, 0x1d, 0x00, 0x00,
                                  0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

const char* const typedWord = "dragon";
const double stallThresholdMs = 100;
const int pingIntervalMs = 10;

// `count` ROMs with varied titles over ten systems and 20 folders per system
// (so a search narrows letter by letter), a cover beside every fifth.
void generateLibrary(const QString& roms, int count)
{
    const QByteArray rom(64, 'r');
    const int wordCount = int(std::size(words));
    for (int i = 0; i < count; ++i) {
        const int system = i % 10;
        const QString folder = QString("%1/system%2/part%3").arg(roms).arg(system).arg((i / 10) % 20);
        if (i < 200)
            QDir().mkpath(folder);
        const QString base = QString("%1 %2 %3%4 (%5)")
                                 .arg(QLatin1String(words[(i * 7 + i / 3) % wordCount]))
                                 .arg(QLatin1String(words[(i / 5 + i * 13) % wordCount]))
                                 .arg(i)
                                 .arg(QLatin1String(endings[(i / 11) % std::size(endings)]))
                                 .arg(QLatin1String(regions[(i / 17) % std::size(regions)]));
        QFile file(folder + '/' + base + QLatin1String(bench::systemExtensions[system]));
        if (!file.open(QIODevice::WriteOnly) || file.write(rom) != rom.size())
            qFatal("cannot write %s", qPrintable(file.fileName()));
        if (i % 5 == 0) {
            QFile cover(folder + '/' + base + ".png");
            if (!cover.open(QIODevice::WriteOnly) ||
                cover.write(reinterpret_cast<const char*>(coverPng), sizeof coverPng) != sizeof coverPng)
                qFatal("cannot write %s", qPrintable(cover.fileName()));
        }
    }
}

// The settings a user who is offline would have: every server at a closed
// port here, no update check, setup done.
void writeOfflineSettings(const QString& configHome)
{
    QDir().mkpath(configHome + "/Vesmira");
    QFile file(configHome + "/Vesmira/Vesmira.conf");
    if (!file.open(QIODevice::WriteOnly))
        qFatal("cannot write the settings");
    file.write("[General]\n"
               "thumbnailServer=http://127.0.0.1:1\n"
               "metadataServerHost=http://127.0.0.1:1\n"
               "coreServerHost=http://127.0.0.1:1\n"
               "coreFallbackHost=http://127.0.0.1:1\n"
               "checkForUpdates=false\n"
               "setupComplete=true\n");
}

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

// Nanoseconds the process's main (GUI) thread has run on a CPU so far.
qint64 guiThreadRunNs(qint64 pid)
{
    QFile schedstat(QString("/proc/%1/task/%1/schedstat").arg(pid));
    if (!schedstat.open(QIODevice::ReadOnly))
        return -1;
    return schedstat.readAll().split(' ').first().toLongLong();
}

void sleepMs(double ms)
{
    ::usleep(useconds_t(ms * 1000));
}

// Waits until the GUI thread has done no work for `quietMs`.
void waitForQuiet(qint64 pid, double quietMs)
{
    qint64 last = guiThreadRunNs(pid);
    Clock::time_point lastBusy = Clock::now();
    const Clock::time_point giveUp = lastBusy + std::chrono::seconds(30);
    while (msBetween(lastBusy, Clock::now()) < quietMs && Clock::now() < giveUp) {
        sleepMs(0.5);
        const qint64 now = guiThreadRunNs(pid);
        if (now != last) {
            last = now;
            lastBusy = Clock::now();
        }
    }
}

// The GUI thread's run time for a key sent at `sent`: its bursts of work
// from the key until it rests, bursts less than 25 ms apart counting as one
// piece of work (the key, then the next frame's layout of the new list).
double keyRunMs(qint64 pid, Clock::time_point sent, qint64 runBefore)
{
    const double sameKeyGapMs = 25;
    const double quietMs = 100;
    qint64 last = runBefore;
    bool sawWork = false;
    Clock::time_point lastWork = sent;
    for (;;) {
        sleepMs(0.5);
        const Clock::time_point now = Clock::now();
        const qint64 run = guiThreadRunNs(pid);
        if (run != last) {
            if (sawWork && msBetween(lastWork, now) >= sameKeyGapMs)
                break;
            last = run;
            sawWork = true;
            lastWork = now;
        } else if ((sawWork && msBetween(lastWork, now) >= quietMs) || msBetween(sent, now) > 5000) {
            break;
        }
    }
    return double(last - runBefore) / 1e6;
}

struct Stalls
{
    double longestMs = 0;
    double frozenMs = 0; // in stalls over the threshold
    int count = 0;       // stalls over the threshold
    QStringList listed;  // each stall over the threshold: when it began and how long it was
};

bool verbose = false;
bool keep = false;

// A ping that waited longer than the interval between pings marks a stretch
// in which the window could not answer; overlapping stretches are one stall.
// Quick answers are left out, so two short waits (two frames, say) with a
// moment of rest between them stay two, even when no ping fell into that
// moment.
Stalls stallsOf(const std::vector<bench::PingProbe::Ping>& pings, Clock::time_point started,
                Clock::time_point end)
{
    Stalls stalls;
    auto close = [&](Clock::time_point from, Clock::time_point to) {
        const double ms = msBetween(from, to);
        stalls.longestMs = std::max(stalls.longestMs, ms);
        if (ms > stallThresholdMs) {
            stalls.frozenMs += ms;
            ++stalls.count;
            stalls.listed << QString("%1 ms at %2 s")
                                 .arg(ms, 0, 'f', 0)
                                 .arg(msBetween(started, from) / 1000, 0, 'f', 2);
        }
    };
    bool open = false;
    Clock::time_point from, to;
    for (const auto& ping : pings) {
        const Clock::time_point answered = ping.hasAnswer ? ping.answered : end;
        if (msBetween(ping.sent, answered) < pingIntervalMs)
            continue;
        if (open && ping.sent <= to) {
            to = std::max(to, answered);
            continue;
        }
        if (open)
            close(from, to);
        open = true;
        from = ping.sent;
        to = answered;
    }
    if (open)
        close(from, to);
    return stalls;
}

struct Run
{
    double startedAtS = 0; // on the monotonic clock, as the log's lines
    double firstFrameMs = 0;
    Stalls stalls;
    double memoryMb = 0;
    std::vector<double> keyMs;
};

class Program
{
public:
    Program(const QProcessEnvironment& env, const QString& logFile, bool ownNetwork)
    {
        m_log = logFile;
        QFile::remove(m_log);
        m_process.setProcessEnvironment(env);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(m_log);
        m_started = Clock::now();
        if (ownNetwork)
            m_process.start("unshare", {"-n", QStringLiteral(VESMIRA_BIN_DIR "/Vesmira")});
        else
            m_process.start(QStringLiteral(VESMIRA_BIN_DIR "/Vesmira"), QStringList());
        if (!m_process.waitForStarted(10000))
            qFatal("the program did not start");
    }
    ~Program()
    {
        ::kill(pid_t(pid()), SIGTERM);
        if (!m_process.waitForFinished(30000)) {
            qWarning("the program did not end on SIGTERM");
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    Clock::time_point started() const { return m_started; }

    // Milliseconds from the start to the first rendered frame.
    double waitForFirstFrame()
    {
        QFile log(m_log);
        const Clock::time_point giveUp = m_started + std::chrono::seconds(120);
        QByteArray pending;
        while (Clock::now() < giveUp) {
            if (log.isOpen() || log.open(QIODevice::ReadOnly)) {
                pending += log.readAll();
                qsizetype end;
                while ((end = pending.indexOf('\n')) >= 0) {
                    const QByteArray line = pending.left(end);
                    pending.remove(0, end + 1);
                    if (isFirstFrame(line))
                        return msBetween(m_started, Clock::now());
                }
            }
            if (m_process.state() == QProcess::NotRunning)
                break;
            sleepMs(1);
        }
        log.close();
        log.open(QIODevice::ReadOnly);
        qFatal("the main window never rendered:\n%s", log.readAll().right(4000).constData());
    }

private:
    // The threaded render loop reports a pass before the window is shown
    // that draws and presents nothing; the first frame is the first that
    // does.
    static bool isFirstFrame(const QByteArray& line)
    {
        return (line.contains("Frame rendered") || line.contains("frame rendered")) &&
               !line.contains("rendered in 0ms, sync=0, render=0, swap=0");
    }

    QProcess m_process;
    QString m_log;
    Clock::time_point m_started;
};

unsigned long waitForWindow(bench::XSession& x, qint64 pid)
{
    const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < giveUp) {
        if (const unsigned long window = x.findWindow(long(pid), "Vesmira -"))
            return window;
        sleepMs(1);
    }
    qFatal("the main window never appeared on the display");
}

// Clicks into the search field and types the word twice; the time of each key.
std::vector<double> typeSearch(bench::XSession& x, qint64 pid, unsigned long window)
{
    const bench::WindowGeometry frame = x.geometry(window);
    // The search box: 228 x 28, 10 px from the right edge, centred in the
    // 36 px header.
    const int boxX = frame.x + frame.width - 238, boxY = frame.y + 4;
    const auto before = x.pixels(boxX, boxY, 228, 28);
    x.click(boxX + 114, boxY + 14);
    waitForQuiet(pid, 300);
    std::vector<double> keys;
    for (int pass = 0; pass < 2; ++pass) {
        for (const char* letter = typedWord; *letter; ++letter) {
            const char keysym[2] = {*letter, 0};
            const qint64 runBefore = guiThreadRunNs(pid);
            const Clock::time_point sent = Clock::now();
            x.typeKey(keysym);
            keys.push_back(keyRunMs(pid, sent, runBefore));
            waitForQuiet(pid, 100);
        }
        if (x.pixels(boxX, boxY, 228, 28) == before)
            qFatal("the typed search never reached the search field");
        x.typeKey("Escape");
        waitForQuiet(pid, 500);
    }
    return keys;
}

Run watch(const QProcessEnvironment& env, const QString& log, bool ownNetwork, int seconds, bool typing)
{
    Run run;
    Program program(env, log, ownNetwork);
    run.startedAtS = std::chrono::duration<double>(program.started().time_since_epoch()).count();
    run.firstFrameMs = program.waitForFirstFrame();
    bench::XSession x;
    const unsigned long window = waitForWindow(x, program.pid());
    bench::PingProbe probe;
    probe.start(window, pingIntervalMs);
    const Clock::time_point end = program.started() + std::chrono::seconds(seconds);
    while (Clock::now() < end)
        sleepMs(50);
    run.memoryMb = residentMegabytes(program.pid());
    run.stalls = stallsOf(probe.stop(), program.started(), Clock::now());
    if (typing)
        run.keyMs = typeSearch(x, program.pid(), window);
    return run;
}

double firstFrameOnly(const QProcessEnvironment& env, const QString& log, bool ownNetwork)
{
    Program program(env, log, ownNetwork);
    return program.waitForFirstFrame();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void benchLibrary(int gameCount, int seconds, bool ownNetwork)
{
    QTemporaryDir scratch;
    bench::isolate(scratch);
    if (keep) {
        scratch.setAutoRemove(false);
        std::printf("(library, settings and log kept in %s)\n", qPrintable(scratch.path()));
    }
    for (const char* name : {"xdg-config", "xdg-cache", "runtime"})
        QDir().mkpath(scratch.filePath(name));
    QFile::setPermissions(scratch.filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    writeOfflineSettings(scratch.filePath("xdg-config"));

    // The library as a user would have it: ROM files in the ROM library
    // folder, listed in the database.
    paths::ensureUserDirectories();
    const QString roms = paths::userDataDir() + "/roms";
    generateLibrary(roms, gameCount);
    {
        GameLibrary library;
        if (!library.open(paths::userDataDir() + "/library.sqlite", QString("bench-%1").arg(gameCount)))
            qFatal("cannot open the game database");
        library.addFolder(roms);
        FolderScanner scanner(library);
        if (scanner.scanFolder(roms, true) != gameCount)
            qFatal("the library does not hold %d games", gameCount);
    }
    // A user's first start does not share the disk with the writing of the
    // whole library.
    ::sync();

    if (keep)
        QFile::copy(paths::userDataDir() + "/library.sqlite", paths::userDataDir() + "/library.sqlite.first-start");

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", scratch.filePath("xdg-data"));
    env.insert("XDG_CONFIG_HOME", scratch.filePath("xdg-config"));
    env.insert("XDG_CACHE_HOME", scratch.filePath("xdg-cache"));
    env.insert("XDG_RUNTIME_DIR", scratch.filePath("runtime"));
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("QT_LOGGING_RULES", "qt.scenegraph.time.renderloop=true");
    // The monotonic clock's seconds on every line, to set the log beside the stalls.
    env.insert("QT_MESSAGE_PATTERN", "%{time boot} %{if-category}%{category}: %{endif}%{message}");
    env.insert("VESMIRA_SENTRY_DISABLED", "1");
    env.remove("SENTRY_DSN");
    env.remove("VESMIRA_UPDATE_FEED");

    const Run first = watch(env, scratch.filePath("first-start.log"), ownNetwork, seconds, false);
    const Run restart = watch(env, scratch.filePath("restart.log"), ownNetwork, seconds, true);
    std::vector<double> restartFrames{restart.firstFrameMs};
    for (int i = 0; i < 2; ++i)
        restartFrames.push_back(
            firstFrameOnly(env, scratch.filePath(QString("start-%1.log").arg(i + 3)), ownNetwork));

    const QByteArray games = QByteArray::number(gameCount) + " games";
    const QByteArray window = QByteArray::number(seconds) + " s";
    auto name = [&](const char* what, const char* start) {
        static QByteArray text;
        text = QByteArray("shell ") + what + ", " + games + (start ? QByteArray(", ") + start : "");
        return text.constData();
    };
    bench::report(name("first frame", "first start"), first.firstFrameMs, "ms", "< 1000 ms at 100000 games");
    bench::report(name("first frame", "restart"), median(restartFrames), "ms", "< 1000 ms at 100000 games");
    for (const auto& [run, start] : {std::pair{&first, "first start"}, std::pair{&restart, "restart"}}) {
        bench::report(name("longest GUI-thread stall", start), run->stalls.longestMs, "ms", "< 100 ms");
        bench::report(name(("time frozen in stalls over 100 ms, first " + window).constData(), start),
                      run->stalls.frozenMs, "ms", "0 ms");
        bench::report(name(("stalls over 100 ms, first " + window).constData(), start), run->stalls.count,
                      "stalls", "0");
        bench::report(name(("resident memory after " + window).constData(), start), run->memoryMb, "MB",
                      "< 400 MB at 100000 games");
    }
    if (verbose) {
        std::printf(
            "  stalls at the first start (begun at %.3f s): %s\n  stalls at the restart (begun at %.3f s): "
            "%s\n  keys:",
            first.startedAtS, qPrintable(first.stalls.listed.join(", ")), restart.startedAtS,
            qPrintable(restart.stalls.listed.join(", ")));
        for (double key : restart.keyMs)
            std::printf(" %.1f", key);
        std::printf(" ms\n");
    }
    bench::report(name("time per key typing a six-letter search, median", nullptr), median(restart.keyMs),
                  "ms", "< 16 ms at 100000 games");
    bench::report(name("time per key typing a six-letter search, slowest", nullptr),
                  *std::max_element(restart.keyMs.begin(), restart.keyMs.end()), "ms",
                  "< 16 ms at 100000 games");
}

} // namespace

int main(int argc, char** argv)
{
    // The window needs a display; without one, start again under a virtual one.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a"),
                                const_cast<char*>("-s"), const_cast<char*>("-screen 0 1920x1080x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        ::unsetenv("QT_QPA_PLATFORM");
        ::execvp("xvfb-run", args.data());
        qFatal("no display, and xvfb-run could not be started");
    }

    QCoreApplication app(argc, argv);
    QList<int> counts;
    int seconds = 60;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == "--verbose")
            verbose = true;
        else if (args.at(i) == "--keep")
            keep = true;
        else if (args.at(i) == "--seconds" && i + 1 < args.size())
            seconds = args.at(++i).toInt();
        else if (args.at(i).toInt() > 0)
            counts << args.at(i).toInt();
    }
    if (counts.isEmpty())
        counts = {10000, 50000, 100000};
    if (!bench::XSession().isOpen())
        qFatal("cannot open the display %s", qgetenv("DISPLAY").constData());
    // A network namespace of its own leaves the program only loopback, and
    // that is down: nothing it sends can leave the machine.
    const bool ownNetwork = QProcess::execute("unshare", {"-n", "true"}) == 0;
    if (!ownNetwork)
        std::printf("(no network namespace here; the servers point at a closed local port)\n");
    for (int count : counts)
        benchLibrary(count, seconds, ownNetwork);
    return 0;
}
