#include "play/framepacing.h"

#include "support/testenvironment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace vesmira::pacing;

namespace {

constexpr std::int64_t kMs = 1'000'000;

// Ticks of a 1 ms timer that fires up to `jitterNs` late, deterministically.
std::vector<std::int64_t> jitteryTicks(std::int64_t durationNs, std::int64_t jitterNs)
{
    std::vector<std::int64_t> ticks;
    std::uint32_t seed = 12345;
    for (std::int64_t t = 0; t <= durationNs; t += kMs) {
        seed = seed * 1664525u + 1013904223u;
        ticks.push_back(t + (jitterNs ? static_cast<std::int64_t>(seed >> 8) % jitterNs : 0));
    }
    return ticks;
}

struct PlayOnDisplay
{
    std::int64_t frames = 0;
    std::int64_t presents = 0;
    int mostFramesInOneTick = 0;
};

// The play loop as it runs on a display with VSync: a 1 ms timer that fires
// again a millisecond after the previous tick returned (up to 0.9 ms late),
// frames that cost 0.5 ms each, and a present that returns at the display's
// next refresh.
PlayOnDisplay playOnDisplay(double fps, double refreshHz, std::int64_t durationNs)
{
    const double refreshNs = 1e9 / refreshHz;
    const std::int64_t frameCostNs = kMs / 2;
    const std::vector<std::int64_t> jitter = jitteryTicks(1000 * kMs, 900'000);
    FrameSchedule schedule;
    schedule.start(framePeriodNs(fps), 0);
    PlayOnDisplay run;
    std::int64_t now = 0;
    for (std::size_t tick = 0; now < durationNs; ++tick) {
        const TickPlan plan = planTick(schedule, now, false, false);
        run.frames += plan.frames;
        run.mostFramesInOneTick = std::max(run.mostFramesInOneTick, plan.frames);
        now += plan.frames * frameCostNs;
        if (plan.present) {
            ++run.presents;
            now = std::int64_t(std::floor(double(now) / refreshNs + 1.0) * refreshNs);
        }
        now += kMs + jitter[tick % jitter.size()] % kMs;
    }
    return run;
}

} // namespace

class FramePacingTest : public QObject
{
    Q_OBJECT

private slots:
    void period_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("period");
        QTest::newRow("zero") << 0.0 << qint64(16666666);
        QTest::newRow("one") << 1.0 << qint64(16666666);
        QTest::newRow("negative") << -30.0 << qint64(16666666);
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(16666666);
        QTest::newRow("50") << 50.0 << qint64(20000000);
        QTest::newRow("60") << 60.0 << qint64(16666666);
        QTest::newRow("60.0988") << 60.0988 << qint64(16639267);
    }
    void period()
    {
        QFETCH(double, fps);
        QFETCH(qint64, period);
        QCOMPARE(framePeriodNs(fps), period);
    }

    // Punctual 1 ms ticks: a frame runs on exactly the first tick at or after
    // each deadline, and the first one at once.
    void framesRunWhenDue()
    {
        FrameSchedule schedule;
        schedule.start(framePeriodNs(50.0), 0);
        std::vector<std::int64_t> frameTicks;
        for (std::int64_t t = 0; t <= 100 * kMs; t += kMs) {
            if (schedule.framesDue(t, false) == 1)
                frameTicks.push_back(t);
        }
        const std::vector<std::int64_t> expected = {0, 20 * kMs, 40 * kMs, 60 * kMs, 80 * kMs, 100 * kMs};
        QCOMPARE(frameTicks, expected);
    }

    // Over a simulated minute of late-firing ticks the game keeps the core's
    // own rate: lateness never accumulates.
    void longRunRate_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<qint64>("jitter");
        for (const double fps : {50.0, 60.0, 60.0988}) {
            QTest::addRow("%g fps, punctual", fps) << fps << qint64(0);
            QTest::addRow("%g fps, up to 0.9 ms late", fps) << fps << qint64(900'000);
        }
    }
    void longRunRate()
    {
        QFETCH(double, fps);
        QFETCH(qint64, jitter);
        const std::int64_t duration = 60'000 * kMs;
        FrameSchedule schedule;
        schedule.start(framePeriodNs(fps), 0);
        std::int64_t frames = 0;
        for (const std::int64_t t : jitteryTicks(duration, jitter)) {
            const int due = schedule.framesDue(t, false);
            QVERIFY(due == 0 || due == 1);
            frames += due;
        }
        const double rate = frames / (duration / 1e9);
        QVERIFY2(std::abs(rate - fps) / fps < 0.0005, qPrintable(QString::number(rate, 'f', 4)));
    }

    // A late tick runs the frames that fell due, up to the catch-up bound;
    // further behind, the schedule restarts from that tick with one frame.
    void lateTick_data()
    {
        QTest::addColumn<qint64>("lateBy");
        QTest::addColumn<int>("frames");
        QTest::addColumn<qint64>("nextDue");
        const std::int64_t period = 20 * kMs;
        QTest::newRow("half a period") << qint64(10 * kMs) << 1 << qint64(2 * period);
        QTest::newRow("just over one period") << qint64(period + 1) << 2 << qint64(3 * period);
        QTest::newRow("at the bound") << qint64((kMaxCatchUpFrames - 1) * period) << kMaxCatchUpFrames
                                      << qint64((kMaxCatchUpFrames + 1) * period);
        QTest::newRow("past the bound restarts")
            << qint64(kMaxCatchUpFrames * period) << 1 << qint64((kMaxCatchUpFrames + 2) * period);
        QTest::newRow("a long stall") << qint64(500 * kMs) << 1 << qint64(period + 500 * kMs + period);
    }
    void lateTick()
    {
        QFETCH(qint64, lateBy);
        QFETCH(int, frames);
        QFETCH(qint64, nextDue);
        const std::int64_t period = 20 * kMs;
        FrameSchedule schedule;
        schedule.start(period, 0);
        QCOMPARE(schedule.framesDue(0, false), 1);
        QCOMPARE(schedule.framesDue(period + lateBy, false), frames);
        QCOMPARE(schedule.nextFrameNs, nextDue);
        QCOMPARE(schedule.framesDue(nextDue - 1, false), 0);
        QCOMPARE(schedule.framesDue(nextDue, false), 1);
    }

    // A display that holds every present until its next refresh: the game
    // still runs at its own rate, and the display shows a new picture at
    // every refresh when the game is faster, every frame when it is slower.
    void displayRefreshDoesNotSetTheRate_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<double>("refreshHz");
        for (const double fps : {60.0988, 59.7275}) {
            for (const double hz : {59.94, 60.0, 60.1})
                QTest::addRow("%g fps on %g Hz", fps, hz) << fps << hz;
        }
        QTest::newRow("50 fps on 60 Hz") << 50.0 << 60.0;
        QTest::newRow("60 fps on 30 Hz") << 60.0 << 30.0;
    }
    void displayRefreshDoesNotSetTheRate()
    {
        QFETCH(double, fps);
        QFETCH(double, refreshHz);
        const PlayOnDisplay run = playOnDisplay(fps, refreshHz, 600'000 * kMs);
        const double seconds = 600.0;
        const double frameRate = double(run.frames) / seconds;
        const double presentRate = double(run.presents) / seconds;
        const double shown = std::min(fps, refreshHz);
        QVERIFY2(std::abs(frameRate - fps) / fps < 0.0005,
                 qPrintable(QStringLiteral("%1 frames per second").arg(frameRate, 0, 'f', 4)));
        QVERIFY2(std::abs(presentRate - shown) / shown < 0.0005,
                 qPrintable(QStringLiteral("%1 presents per second").arg(presentRate, 0, 'f', 4)));
        QVERIFY(run.mostFramesInOneTick <= kMaxCatchUpFrames);
    }

    void fastForwardRunsFourFramesEveryTick()
    {
        FrameSchedule schedule;
        schedule.start(framePeriodNs(50.0), 0);
        for (std::int64_t t = 0; t < 10 * kMs; t += kMs) {
            const TickPlan plan = planTick(schedule, t, false, true);
            QCOMPARE(plan.frames, 4);
            QVERIFY(plan.present);
        }
        QCOMPARE(schedule.nextFrameNs, 9 * kMs + 5 * kMs);
    }

    // Paused: no frame, every tick presents, and the schedule moves on so that
    // resuming runs the next frame within a period.
    void pauseRunsNoFrameAndPresents()
    {
        FrameSchedule schedule;
        schedule.start(20 * kMs, 0);
        for (std::int64_t t = 0; t <= 1000 * kMs; t += kMs) {
            const TickPlan plan = planTick(schedule, t, true, true);
            QCOMPARE(plan.frames, 0);
            QVERIFY(plan.present);
        }
        int frames = 0;
        for (std::int64_t t = 1001 * kMs; t <= 1021 * kMs; t += kMs)
            frames += planTick(schedule, t, false, false).frames;
        QCOMPARE(frames, 1);
    }

    void playingTickWithoutFramePresentsNothing()
    {
        FrameSchedule schedule;
        schedule.start(20 * kMs, 0);
        QCOMPARE(planTick(schedule, 0, false, false).present, true);
        const TickPlan idle = planTick(schedule, kMs, false, false);
        QCOMPARE(idle.frames, 0);
        QCOMPARE(idle.present, false);
    }
};

VESMIRA_TEST_MAIN(FramePacingTest)
#include "tst_framepacing.moc"
