#pragma once

#include "foundation/appidentity.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>
#include <vector>

namespace vesmira::bench {

// Ten systems, one typical extension each.
inline const char* const systemExtensions[] = {".gba", ".gb", ".nes", ".sfc", ".md",
                                               ".sms", ".gg", ".pce", ".n64", ".nds"};

// Keeps the run away from the real user's folders: the per-user data folder
// (covers are looked up there) points into the bench's temporary folder.
inline void isolate(const QTemporaryDir& scratch)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath("xdg-data")));
    QCoreApplication::setApplicationName(appidentity::application());
    QCoreApplication::setOrganizationName(appidentity::organization());
}

// count ROM files of `bytes` bytes each, spread over the ten systems and 20
// sub-folders per system.
inline void generateRoms(const QString& root, int count, qint64 bytes)
{
    const QByteArray block(int(std::min<qint64>(bytes, 1 << 20)), 'r');
    for (int i = 0; i < count; ++i) {
        const int system = i % 10;
        const QString folder = QString("%1/system%2/part%3").arg(root).arg(system).arg((i / 10) % 20);
        if (i < 200)
            QDir().mkpath(folder);
        QFile file(QString("%1/Game %2 Adventure (USA)%3")
                       .arg(folder)
                       .arg(i, 5, 10, QChar('0'))
                       .arg(QLatin1String(systemExtensions[system])));
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(file.fileName()));
        for (qint64 left = bytes; left > 0; left -= block.size())
            file.write(block.constData(), std::min<qint64>(left, block.size()));
    }
}

// The middle value of a set of timings.
inline double medianOf(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Median of `repeats` runs of `run`, in seconds; `prepare` runs untimed before each.
inline double medianSeconds(int repeats, const std::function<void()>& run,
                            const std::function<void()>& prepare = {})
{
    std::vector<double> times;
    for (int r = 0; r < repeats; ++r) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        times.push_back(timer.nsecsElapsed() / 1e9);
    }
    return medianOf(std::move(times));
}

inline void report(const QByteArray& name, double figure, const char* unit, const char* target)
{
    std::printf("%s: %.1f %s (target: %s)\n", name.constData(), figure, unit, target);
    std::fflush(stdout);
}

} // namespace vesmira::bench
