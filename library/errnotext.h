#pragma once

#include <QString>

#include <cstring>

namespace vesmira {

// What the system says of an errno value, as the user's locale words it.
inline QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

} // namespace vesmira
