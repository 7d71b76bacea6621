#pragma once

#include <QtGlobal>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

namespace vesmira {

// Work on many items (reading every game of a large library, building the
// list's sort keys, copying a folder of small games) is split between a few
// threads: someone waits for it.

// How many parts `items` make, at least minPerPart items each, at most four
// and never more than the cores.
inline int partsFor(qsizetype items, qsizetype minPerPart)
{
    constexpr int maxParts = 4;
    const int cores = std::max(1, int(std::thread::hardware_concurrency()));
    return int(std::clamp<qsizetype>(items / minPerPart, 1, std::min(cores, maxParts)));
}

// Items [first, second) of part `part` of `parts`.
inline std::pair<qsizetype, qsizetype> partRange(qsizetype count, int parts, int part)
{
    return {count * part / parts, count * (part + 1) / parts};
}

// Runs work(part) for every part, the first on the calling thread and the
// others each on a thread of its own; returns when all are done.
template <typename Work> void runInParts(int parts, Work work)
{
    std::vector<std::thread> threads;
    for (int part = 1; part < parts; ++part)
        threads.emplace_back(work, part);
    work(0);
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace vesmira
