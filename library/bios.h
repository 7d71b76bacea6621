#pragma once

// This table is compiled into VesmiraLibrary, which exports it, and into
// deliverables that carry their own hidden copy (vesmira_embed_bios in
// library/CMakeLists.txt defines VESMIRA_BIOS_EMBEDDED for them).
#include <QList>
#include <QString>
#include <QStringList>

#if defined(VESMIRA_BIOS_EMBEDDED)
#define VESMIRA_BIOS_EXPORT Q_DECL_HIDDEN
#else
#include "library/library_export.h"
#define VESMIRA_BIOS_EXPORT VESMIRA_LIBRARY_EXPORT
#endif

namespace vesmira::bios {

// One system that needs a firmware file in the system folder.
struct Spec
{
    QString system;    // system id of the core table, e.g. "psx"
    QString name;      // the system's display name
    QStringList files; // accepted file names, tested in this order; any one suffices
    QString note;      // hint on which dump or naming is meant
};

// The fixed table; the same object, alive until exit, on every call.
VESMIRA_BIOS_EXPORT const QList<Spec>& specs();

// The row of a system, ignoring letter case; null when the system needs no BIOS.
VESMIRA_BIOS_EXPORT const Spec* find(const QString& systemId);

VESMIRA_BIOS_EXPORT bool required(const QString& systemId);

// True for systems without a row; else whether one of the row's files exists
// directly in the system folder. Asks the disk on every call.
VESMIRA_BIOS_EXPORT bool present(const QString& systemId);

// True only for a system with a row none of whose files exists.
VESMIRA_BIOS_EXPORT bool missing(const QString& systemId);

// "<name> needs a BIOS file in the system folder (<files>)." when missing, else empty.
VESMIRA_BIOS_EXPORT QString warning(const QString& systemId);

} // namespace vesmira::bios
