/*
 * Compares the accepted files of each system in the BIOS table with the contents of the system
 * folder.
 */
#include "app/biosstatus.h"

#include "foundation/paths.h"
#include "library/bios.h"

#include <QFileInfo>
#include <QVariantMap>

namespace vesmira::bios {

QVariantList statusList()
{
    const QString systemDir = paths::systemDir();
    QVariantList rows;
    for (const Spec& spec : specs()) {
        QStringList found;
        for (const QString& file : spec.files) {
            // The test goes by name only: neither size nor content is read, and a directory of
            // that name counts too.
            if (QFileInfo::exists(systemDir + QLatin1Char('/') + file))
                found.append(file);
        }
        // A system with nothing found keeps its row, with an empty "found" text.
        rows.append(QVariantMap{{QStringLiteral("systemId"), spec.system},
                                {QStringLiteral("system"), spec.name},
                                {QStringLiteral("note"), spec.note},
                                {QStringLiteral("present"), !found.isEmpty()},
                                {QStringLiteral("found"), found.join(QStringLiteral(", "))},
                                {QStringLiteral("needed"), spec.files.join(QStringLiteral(", "))}});
    }
    return rows;
}

} // namespace vesmira::bios
