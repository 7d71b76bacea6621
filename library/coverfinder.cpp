/*
 * Answers cover and existence questions from folder listings held in memory, so files added or
 * removed after a folder was listed go unnoticed by that finder. coverFor() works on one bit mask
 * per base name and folder, while exists() keeps its own sets of full names, which addListing()
 * does not fill. findCoverOnDisk() walks the same candidates in the same order without a cache, so
 * a change to the order has to be made in both.
 */
#include "library/coverfinder.h"

#include "core/coredescriptor.h"
#include "foundation/paths.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace vesmira {

namespace {

// In the order they are looked for.
const char* const imageExtensions[] = {".png", ".jpg", ".jpeg", ".webp"};

// Every entry but a link that leads nowhere (which no existence test finds).
QList<QByteArray> namesIn(const QString& folder)
{
    QList<QByteArray> names;
    if (DIR* dir = opendir(QFile::encodeName(folder).constData())) {
        while (const dirent* entry = readdir(dir)) {
            const QByteArray name(entry->d_name);
            struct stat target
            {
            };
            // Flags of 0 make fstatat follow the link, so it fails when the target is gone;
            // entries of other types cost no extra call.
            if (name == "." || name == ".." ||
                (entry->d_type == DT_LNK && fstatat(dirfd(dir), entry->d_name, &target, 0) != 0))
                continue;
            names.append(name);
        }
        closedir(dir);
    }
    return names;
}

} // namespace

CoverFinder::CoverFinder() : m_downloadedRoot(paths::coversDir()) {}

void CoverFinder::addListing(const QString& folder, const QList<QByteArray>& names)
{
    Images images;
    for (const QByteArray& name : names) {
        // Bit n stands for imageExtensions[n]: a folder with "a.png" and "a.webp" gives "a" the
        // mask 1 + 8 = 9.
        for (quint8 bit = 0; bit < std::size(imageExtensions); ++bit) {
            if (name.endsWith(imageExtensions[bit])) {
                const QByteArrayView base(name.constData(), name.size() - qstrlen(imageExtensions[bit]));
                images[QFile::decodeName(base.toByteArray())] |= quint8(1u << bit);
                break;
            }
        }
    }
    // Listing a folder again assigns into the existing node, so pointers already held to it see
    // the new images.
    m_images[folder] = std::move(images);
}

const CoverFinder::Images& CoverFinder::imagesIn(const QString& folder)
{
    auto it = m_images.find(folder);
    if (it == m_images.end()) {
        addListing(folder, namesIn(folder));
        it = m_images.find(folder);
    }
    return it->second;
}

QString CoverFinder::coverFor(const QString& romFolder, const QString& baseName, const CoreDescriptor* core)
{
    // The key is the folder's exact spelling: a listing handed to addListing() is used only if it
    // was given as romFolder, or as romFolder plus "/covers".
    if (romFolder != m_lastFolder) {
        m_lastCoversFolder = romFolder + QLatin1String("/covers");
        m_lastInCovers = &imagesIn(m_lastCoversFolder);
        m_lastBeside = &imagesIn(romFolder);
        m_lastFolder = romFolder;
    }
    const quint8 beside = m_lastBeside->value(baseName);
    const quint8 inCovers = m_lastInCovers->value(baseName);
    // The extension outranks the folder: with "a.jpg" beside the game (mask 2) and "a.png" in
    // covers (mask 1), bit 0 already returns the one in covers.
    for (quint8 bit = 0; bit < std::size(imageExtensions); ++bit) {
        if (beside & (1u << bit))
            return romFolder + QLatin1Char('/') + baseName + QLatin1String(imageExtensions[bit]);
        if (inCovers & (1u << bit))
            return m_lastCoversFolder + QLatin1Char('/') + baseName + QLatin1String(imageExtensions[bit]);
    }
    if (!core)
        return {};
    auto downloaded = m_downloaded.constFind(core->system);
    if (downloaded == m_downloaded.constEnd()) {
        const QString folder = m_downloadedRoot + QLatin1Char('/') + core->system;
        const Images* images = &imagesIn(folder);
        downloaded = m_downloaded.insert(core->system, {folder, images});
    }
    // Bit 0 is ".png", the one format looked for here, so that extension has to stay first in
    // imageExtensions.
    if (downloaded->second->value(baseName) & 1u)
        return downloaded->first + QLatin1Char('/') + baseName + QLatin1String(".png");
    return {};
}

bool CoverFinder::exists(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return false;
    // For "/a.cue" the part before the slash is empty, which is why the root is listed as "/"
    // below.
    const QString folder = path.left(slash);
    auto it = m_names.constFind(folder);
    if (it == m_names.constEnd()) {
        QSet<QString> names;
        for (const QByteArray& name : namesIn(folder.isEmpty() ? QStringLiteral("/") : folder))
            names.insert(QFile::decodeName(name));
        it = m_names.insert(folder, names);
    }
    return it->contains(path.mid(slash + 1));
}

QString findCoverOnDisk(const QString& romFolder, const QString& baseName, const CoreDescriptor* core)
{
    for (const char* extension : imageExtensions) {
        const QString beside = romFolder + QLatin1Char('/') + baseName + QLatin1String(extension);
        if (QFileInfo::exists(beside))
            return beside;
        const QString inCovers = romFolder + QLatin1String("/covers/") + baseName + QLatin1String(extension);
        if (QFileInfo::exists(inCovers))
            return inCovers;
    }
    if (core) {
        const QString downloaded = paths::coversDir() + QLatin1Char('/') + core->system + QLatin1Char('/') +
                                   baseName + QLatin1String(".png");
        if (QFileInfo::exists(downloaded))
            return downloaded;
    }
    return {};
}

} // namespace vesmira
