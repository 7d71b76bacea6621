#pragma once

#include "core/core_export.h"

#include <QString>
#include <QStringList>

// The names under which the thumbnail server and the metadata database name
// a system's folders and files. The cover and the metadata plug-in both read
// this one table. Pure functions, safe on any thread.
namespace vesmira {

// The folder names of a system, in table order; empty for an id that is not
// a system of the core table (matched exactly, letter case included).
VESMIRA_CORE_EXPORT QStringList systemDatabaseNames(const QString& systemId);

// The same names in the order to try them for one ROM file. One system id
// plays the original handheld and its colour successor; the two keep their
// games apart on the servers, and a game looked up in the other one's
// database first finds that one's near namesakes. So the name whose file
// extension the ROM carries comes first; a ROM whose extension names no
// variant keeps the table order.
VESMIRA_CORE_EXPORT QStringList systemDatabaseNames(const QString& systemId, const QString& romPath);

} // namespace vesmira
