#pragma once

#include <cstddef>

namespace vesmira {

// A save state on its way into or out of a core. The buffer ends right
// before a page that can be neither read nor written: a core that reads
// or writes past the size it was given (some read on through a state cut
// short and padded, taking whatever lies beyond as state) faults at once
// there, where the fault guard ends its game, instead of taking in or
// overwriting the program's own memory and leaving it to fail later.
class StateBuffer
{
public:
    StateBuffer() = default;
    ~StateBuffer();
    StateBuffer(const StateBuffer&) = delete;
    StateBuffer& operator=(const StateBuffer&) = delete;

    // A zero-filled buffer of `size` bytes (at least one), replacing any
    // earlier one; false when the memory cannot be had.
    bool allocate(std::size_t size);
    unsigned char* data() const { return m_data; }
    std::size_t size() const { return m_size; }

private:
    void release();

    void* m_area = nullptr;
    std::size_t m_areaSize = 0;
    unsigned char* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace vesmira
