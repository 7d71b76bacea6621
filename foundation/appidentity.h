#pragma once

#include <QString>

// The organisation and application names the program files its settings
// store under. Everything that opens the store, or names the running
// application so that a plain QSettings opens it, takes them from here.
namespace vesmira::appidentity {

inline QString organization() { return QStringLiteral("Vesmira"); }
inline QString application() { return QStringLiteral("Vesmira"); }

} // namespace vesmira::appidentity
