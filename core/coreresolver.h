#pragma once

#include "core/core_export.h"
#include "core/coredescriptor.h"

#include <QList>
#include <QString>

namespace vesmira {

// Which cores a launch of a ROM tries, and which core library it would miss.
class VESMIRA_CORE_EXPORT CoreResolver
{
public:
    CoreResolver() = delete;

    // The preferred core (when it is in the table), then the core chosen for
    // the ROM, then every other core library that plays its extension; no
    // repeats, possibly empty.
    static QList<const CoreDescriptor*> candidates(const QString& romPath, const QString& preferredCoreId);

    // Empty when some candidate's library exists in the search folders of
    // coresDir, or when there is no candidate; otherwise the file name (no
    // folder) of the first candidate's library.
    static QString missingFile(const QString& romPath, const QString& preferredCoreId,
                               const QString& coresDir);
};

} // namespace vesmira
