#pragma once

#include "app/app_export.h"

#include <QVariantList>

namespace vesmira::bios {

// One row per system of the BIOS table, in table order: "systemId", "system",
// "note", "present" (one accepted file lies in the system folder), "found"
// (the accepted files found, joined with ", ") and "needed" (all of them).
VESMIRA_APP_EXPORT QVariantList statusList();

} // namespace vesmira::bios
