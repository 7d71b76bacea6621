#pragma once

#include "library/library_export.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <unordered_map>

namespace vesmira {

struct CoreDescriptor;

// Finds local cover images for many games at once. Up to nine existence
// tests per game would cost more than everything else a scan does, so each
// folder involved is listed once, the first time it is asked about (or
// handed over by a walk that read it anyway), and kept for the life of the
// finder (one scan or look-up). Names compare exactly, as the file system
// does.
class VESMIRA_LIBRARY_EXPORT CoverFinder
{
public:
    CoverFinder();

    // The cover of a game file in romFolder with the base name given: base
    // name with .png, .jpg, .jpeg or .webp beside it, then in "covers/"
    // beside it, last the cover the cover service downloaded for the core's
    // system (when core is given). Empty when none exists.
    QString coverFor(const QString& romFolder, const QString& baseName, const CoreDescriptor* core);
    // Whether a file or folder of that path exists, as the listing of its
    // folder shows.
    bool exists(const QString& path);
    // A folder's entry names, read by the caller already.
    void addListing(const QString& folder, const QList<QByteArray>& names);

private:
    // Per base name, which of the image extensions a folder has for it.
    using Images = QHash<QString, quint8>;
    const Images& imagesIn(const QString& folder);

    // Its nodes stay put as folders are added, so the pointers below hold.
    std::unordered_map<QString, Images> m_images;
    QHash<QString, QSet<QString>> m_names;
    // Games come folder by folder: the last folder's images are kept at hand.
    QString m_lastFolder;
    QString m_lastCoversFolder;
    const Images* m_lastBeside = nullptr;
    const Images* m_lastInCovers = nullptr;
    const QString m_downloadedRoot;                             // the cover service's folder
    QHash<QString, QPair<QString, const Images*>> m_downloaded; // per system: folder, images
};

// The same search with one existence test per candidate, for a single game.
VESMIRA_LIBRARY_EXPORT QString findCoverOnDisk(const QString& romFolder, const QString& baseName,
                                               const CoreDescriptor* core);

} // namespace vesmira
