#pragma once

#include "core/core_export.h"
#include "core/coredescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vesmira {

// The fixed, compiled-in table of the libretro cores the program knows, and
// every question about it. Read-only after first use; safe from any thread.
class VESMIRA_CORE_EXPORT CoreRegistry
{
public:
    CoreRegistry() = delete;

    // The whole table in row order; the order decides every "first" below.
    static const QList<CoreDescriptor>& all();

    // First row whose id / system equals the argument ignoring case; null when none.
    static const CoreDescriptor* byId(const QString& id);
    static const CoreDescriptor* bySystem(const QString& system);

    // Rows that play an extension ("SFC", "sfc" and ".sfc" are the same), one
    // per core library, in row order; empty when none.
    static QList<const CoreDescriptor*> allByExtension(const QString& extension);
    // First entry of allByExtension(); null when it is empty.
    static const CoreDescriptor* byExtension(const QString& extension);

    // Copies of the first row of each system / each core library, in row order.
    static QList<CoreDescriptor> uniqueBySystem();
    static QList<CoreDescriptor> uniqueByFileBase();

    // The core's library file name: its file base and the platform suffix.
    static QString coreFileName(const CoreDescriptor& core);

    // The absolute path of the first existing library file of core in the core
    // search folders of coresDir; when none exists, the path it would have in
    // the first search folder. Never empty.
    static QString resolveCorePath(const QString& coresDir, const CoreDescriptor& core);

    // Short badge text of a system ("psx" -> "PS1"); unknown ids (matched
    // exactly) give their first three characters in upper case.
    static QString shortName(const QString& systemId);

    // "Emulator ROMs (*.gba *.gb ...)" and "All files (*)" for file dialogs.
    static QStringList romNameFilters();

    // The core for a ROM file: by extension, and for cue sheets and playlists
    // by disc markers in their first bytes. Null when no row plays the extension.
    static const CoreDescriptor* coreForRom(const QString& romPath);
};

} // namespace vesmira
