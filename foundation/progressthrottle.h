#pragma once

#include <QElapsedTimer>

namespace vesmira {

// Paces the progress reports of a long run on a worker: each report crosses
// to the GUI thread and is drawn there, and one per item of a run over a
// large library floods that thread. The last report always goes out.
class ProgressThrottle
{
public:
    static constexpr qint64 defaultIntervalMs = 100;

    explicit ProgressThrottle(qint64 intervalMs = defaultIntervalMs) : m_intervalMs(intervalMs) {}

    // Whether the report of done out of total is due: the final one
    // (done >= total) always, any other at most once per interval.
    bool due(int done, int total)
    {
        if (done < total && m_clock.isValid() && m_clock.elapsed() < m_intervalMs)
            return false;
        m_clock.start();
        return true;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_intervalMs;
};

} // namespace vesmira
