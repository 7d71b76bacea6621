#pragma once

// Shared by the play tests: game scripts for Vesmira's own test core, and a
// hand-driven clock and keyboard for a PlaySession.

#include "play/playsession.h"
#include "support/testcorefixture.h"
#include "support/testenvironment.h"

#include <array>
#include <filesystem>
#include <initializer_list>

namespace vesmira::test {

// Writes a test-core "ROM" (its script) into the test folders.
inline QString writeGameScript(const QString& fileName, const QByteArray& script)
{
    return writeTestScript(testRoot() + "/roms", fileName, script);
}

// A keyboard and a clock the test moves by hand.
struct ManualInput
{
    std::array<bool, 512> keys{};
    std::int64_t nowNs = 1'000'000'000;

    void attach(PlaySession& session)
    {
        session.setClock([this] { return nowNs; });
        session.setKeyboardSource([this] { return keys.data(); });
    }
    void hold(std::initializer_list<int> scancodes)
    {
        keys.fill(false);
        for (const int code : scancodes)
            keys[code] = true;
    }
    // One tick with exactly these keys down, `stepMs` after the previous one.
    bool tick(PlaySession& session, std::initializer_list<int> scancodes = {}, int stepMs = 1)
    {
        hold(scancodes);
        nowNs += std::int64_t(stepMs) * 1'000'000;
        return session.tick();
    }
};

inline std::filesystem::path fsPath(const QString& path)
{
    return std::filesystem::path(path.toStdString());
}

} // namespace vesmira::test
