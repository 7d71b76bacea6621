/*
 * Finds new key presses by comparing current keys with the flags of the previous tick, either by
 * scancode (KeyEdges, which needs snapshot() after the tick's tests) or by hotkey id (HotkeyEdges,
 * which records as it tests).
 */
#include "play/hotkeys.h"

namespace vesmira::hotkeys {

std::array<int, 2> fixedKeys(int hotkeyId)
{
    switch (hotkeyId) {
    case 100:
        return {KeyP, -1};
    case 101:
        return {F1, -1};
    case 102:
        return {F5, -1};
    case 103:
        return {F8, -1};
    case 104:
        return {F12, -1};
    case 105:
        return {F11, -1};
    case 106:
        return {KeyM, -1};
    case 107:
        return {Minus, KeypadMinus};
    case 108:
        return {Equals, KeypadPlus};
    case 109:
        return {Tab, -1};
    default:
        return {-1, -1};
    }
}

bool keyDown(const bool* keys, int scancode)
{
    return keys && scancode >= 0 && scancode < kScanCount && keys[scancode];
}

bool KeyEdges::edge(const bool* keys, int scancode) const
{
    // keyDown() checks the range first, so a -1 from fixedKeys() never indexes m_previous.
    return keyDown(keys, scancode) && m_previous[scancode] == 0;
}

bool KeyEdges::fixedEdge(const bool* keys, int hotkeyId) const
{
    const auto codes = fixedKeys(hotkeyId);
    return edge(keys, codes[0]) || edge(keys, codes[1]);
}

bool KeyEdges::fixedHeld(const bool* keys, int hotkeyId) const
{
    const auto codes = fixedKeys(hotkeyId);
    return keyDown(keys, codes[0]) || keyDown(keys, codes[1]);
}

void KeyEdges::snapshot(const bool* keys)
{
    for (int i = 0; i < kScanCount; ++i)
        m_previous[i] = keys && keys[i] ? 1 : 0;
}

bool KeyEdges::unchanged(const bool* keys) const
{
    for (int i = 0; i < kScanCount; ++i) {
        // A null state compares as all keys up, just as snapshot() stores it.
        if ((keys && keys[i] ? 1 : 0) != m_previous[i])
            return false;
    }
    return true;
}

bool HotkeyEdges::edge(int hotkeyId, bool held)
{
    // Id 100 uses slot 0 and id 115 slot 15.
    const int index = hotkeyId - kFirstHotkey;
    if (index < 0 || index >= static_cast<int>(m_previous.size()))
        return false;
    // Read before it is overwritten; a second call for the same held key returns false.
    const bool wasHeld = m_previous[index] != 0;
    m_previous[index] = held ? 1 : 0;
    return held && !wasHeld;
}

} // namespace vesmira::hotkeys
