#pragma once

#include "play/play_export.h"

#include <array>
#include <cstdint>

namespace vesmira::hotkeys {

// SDL scancodes the session reads itself.
enum Scancode : int {
    KeyM = 16,
    KeyP = 19,
    Return = 40,
    Escape = 41,
    Tab = 43,
    Space = 44,
    Minus = 45,
    Equals = 46,
    F1 = 58,
    F5 = 62,
    F6 = 63,
    F7 = 64,
    F8 = 65,
    F11 = 68,
    F12 = 69,
    Right = 79,
    Left = 80,
    Down = 81,
    Up = 82,
    KeypadMinus = 86,
    KeypadPlus = 87,
    KeypadEnter = 88,
};

// Keyboard scancodes the session tracks from tick to tick.
inline constexpr int kScanCount = 512;

// Hotkey binding ids, in the order the session tests them each tick.
inline constexpr int kFirstHotkey = 100;
inline constexpr std::array<int, 9> kActionOrder = {100, 101, 102, 103, 105, 104, 106, 107, 108};
inline constexpr int kFastForward = 109;
// Every hotkey id the session asks the binding store about.
inline constexpr int kHotkeyCount = 10;

// The fixed keys of a hotkey id, used when no binding store exists; -1 for
// an unused second key or an unknown id.
VESMIRA_PLAY_EXPORT std::array<int, 2> fixedKeys(int hotkeyId);

// Whether a key is down in SDL's keyboard state; false for a null state or
// a scancode outside the tracked range.
VESMIRA_PLAY_EXPORT bool keyDown(const bool* keys, int scancode);

// Key-down flags of the previous tick, so that a held key acts once.
class VESMIRA_PLAY_EXPORT KeyEdges
{
public:
    void clear() { m_previous.fill(0); }
    // Down now and up at the previous snapshot.
    bool edge(const bool* keys, int scancode) const;
    // Any of the id's fixed keys went down.
    bool fixedEdge(const bool* keys, int hotkeyId) const;
    bool fixedHeld(const bool* keys, int hotkeyId) const;
    // Takes this tick's keys as the previous ones (all up for a null state).
    void snapshot(const bool* keys);
    // The keys are exactly those of the previous snapshot.
    bool unchanged(const bool* keys) const;

private:
    std::array<std::uint8_t, kScanCount> m_previous{};
};

// Held flags of the bound hotkeys 100 to 115 at the previous tick.
class VESMIRA_PLAY_EXPORT HotkeyEdges
{
public:
    void clear() { m_previous.fill(0); }
    // Treats every hotkey as held, so none acts until it is pressed anew.
    void holdAll() { m_previous.fill(1); }
    // True when held and not held before; records held either way. Ids
    // outside 100 to 115 are never an edge.
    bool edge(int hotkeyId, bool held);

private:
    std::array<std::uint8_t, 16> m_previous{};
};

} // namespace vesmira::hotkeys
