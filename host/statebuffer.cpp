#include "host/statebuffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <limits>

namespace vesmira {

namespace {
// The start stays as aligned as an allocation's: a core may read its state
// with instructions that need that. A read past the end by less than this
// meets zeros, never the program's memory.
constexpr std::size_t kAlignment = 16;
} // namespace

StateBuffer::~StateBuffer()
{
    release();
}

void StateBuffer::release()
{
    if (m_area)
        ::munmap(m_area, m_areaSize);
    m_area = nullptr;
    m_areaSize = 0;
    m_data = nullptr;
    m_size = 0;
}

bool StateBuffer::allocate(std::size_t size)
{
    release();
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    if (size == 0)
        size = 1;
    if (size > std::numeric_limits<std::size_t>::max() - 2 * page)
        return false;
    const std::size_t aligned = (size + kAlignment - 1) / kAlignment * kAlignment;
    const std::size_t usable = (aligned + page - 1) / page * page;
    void* area = ::mmap(nullptr, usable + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return false;
    auto* start = static_cast<unsigned char*>(area);
    if (::mprotect(start + usable, page, PROT_NONE) != 0) {
        ::munmap(area, usable + page);
        return false;
    }
    m_area = area;
    m_areaSize = usable + page;
    m_data = start + usable - aligned;
    m_size = size;
    return true;
}

} // namespace vesmira
