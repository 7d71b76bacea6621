#pragma once

#include "library/library_export.h"

#include <QHash>
#include <QSet>
#include <QString>

namespace vesmira {

struct CoreDescriptor;

// Finds local cover images for many games at once. Up to nine existence
// tests per game would cost more than everything else a scan does, so the
// names of each folder involved are listed once, the first time it is asked
// about, and kept for the life of the finder (one scan or look-up). Names
// compare exactly, as the file system does.
class VESMIRA_LIBRARY_EXPORT CoverFinder
{
public:
    // The cover of a game file in romFolder with the base name given: base
    // name with .png, .jpg, .jpeg or .webp beside it, then in "covers/"
    // beside it, last the cover the cover service downloaded for the core's
    // system (when core is given). Empty when none exists.
    QString coverFor(const QString& romFolder, const QString& baseName, const CoreDescriptor* core);
    // Whether a file or folder of that path exists, as the listing of its
    // folder shows.
    bool exists(const QString& path);

private:
    bool listed(const QString& folder, const QString& name);

    QHash<QString, QSet<QString>> m_names;
};

// The same search with one existence test per candidate, for a single game.
VESMIRA_LIBRARY_EXPORT QString findCoverOnDisk(const QString& romFolder, const QString& baseName,
                                               const CoreDescriptor* core);

} // namespace vesmira
