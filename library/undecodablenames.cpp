/*
 * Tests raw file names against the core table's extensions and gathers what a folder walk had to
 * pass over into one sentence for the user. count() is called per listing and adds up, keeping the
 * first full path it meets; text() then reads the totals. Names stay bytes throughout the test,
 * since decoding would alter them.
 */
#include "library/undecodablenames.h"

#include "core/coreregistry.h"
#include "library/folderwalk.h"

#include <QSet>
#include <QStringList>

namespace vesmira {

namespace {

// Every extension of the core table, lower case without the dot, as the
// file system spells it.
const QSet<QByteArray>& knownSuffixes()
{
    // Built on the first call and kept, so later changes to the core table would not be seen.
    static const QSet<QByteArray> suffixes = [] {
        QSet<QByteArray> set;
        for (const CoreDescriptor& core : CoreRegistry::all()) {
            // The table writes extensions with their dot, which mid(1) drops: ".sfc" becomes
            // "sfc".
            for (const QString& extension : core.extensions)
                set.insert(extension.mid(1).toUtf8());
        }
        return set;
    }();
    return suffixes;
}

} // namespace

bool hasGameExtension(const QByteArray& fileName)
{
    // The last dot decides, so "a.b.SFC" is tested as "sfc"; a name without a dot never matches.
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot >= 0 && knownSuffixes().contains(fileName.mid(dot + 1).toLower());
}

void UndecodableNames::count(const FolderListing& listing, bool folders)
{
    // Files are noted before folders, so a listing with both names a file first.
    const auto note = [&](const QByteArray& name) {
        if (m_first.isEmpty())
            m_first = childPath(listing.path, name);
    };
    for (const QByteArray& name : listing.undecodableFiles) {
        if (hasGameExtension(name)) {
            ++m_files;
            note(name);
        }
    }
    if (!folders)
        return;
    for (const QByteArray& name : listing.undecodableFolders) {
        ++m_folders;
        note(name);
    }
}

QString UndecodableNames::text(const QString& done, const QString& retry) const
{
    QStringList what;
    if (m_files > 0)
        what << QStringLiteral("%1 game file(s)").arg(m_files);
    if (m_folders > 0)
        what << QStringLiteral("%1 folder(s)").arg(m_folders);
    // One arg() call fills all four places in a single pass, so a "%1" inside a file name is left
    // as it is.
    return QStringLiteral(
               "%1 %2 whose names are not valid UTF-8 (the first: \u201c%3\u201d); the library cannot "
               "store such names. Rename them, then %4.")
        .arg(done, what.join(QStringLiteral(" and ")), m_first, retry);
}

} // namespace vesmira
