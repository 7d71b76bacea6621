#pragma once

#include <QString>
#include <QStringList>

namespace vesmira {

// One row of the core table: a libretro core and the system it plays.
// Rows live for the whole run; pointers handed out by CoreRegistry and
// CoreResolver stay valid until the process exits.
struct CoreDescriptor
{
    QString id;             // unique core id, stored as a game's core id
    QString name;           // the core's display name
    QString system;         // system id; several rows may share one
    QString systemName;     // the system's display name
    QStringList extensions; // lower case, each with its leading dot
    QString fileBase;       // library file name without its suffix; may be shared
    QString accent;         // "#rrggbb", lower case
};

} // namespace vesmira
