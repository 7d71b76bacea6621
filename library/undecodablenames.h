#pragma once

#include "library/library_export.h"

#include <QByteArray>
#include <QString>

namespace vesmira {

struct FolderListing;

// Whether a file name ends in an extension of the core table, in any letter
// case (GAME.SFC is a game); nothing is decoded for the test.
VESMIRA_LIBRARY_EXPORT bool hasGameExtension(const QByteArray& fileName);

// The game files and folders a walk met whose names are not valid UTF-8.
// Read as text, such a name names another file or none, so nothing under it
// could be stored and opened again by that path: they are passed over and
// counted, and the user hears how many and where to look first.
class VESMIRA_LIBRARY_EXPORT UndecodableNames
{
public:
    // Counts the listing's game files and, when the walk descends into
    // folders, its folders.
    void count(const FolderListing& listing, bool folders);
    bool isEmpty() const { return m_files == 0 && m_folders == 0; }
    int total() const { return m_files + m_folders; }
    // One sentence: `done` says what happened to them ("Skipped", "Did not
    // import"), `retry` what to do once they are renamed ("scan again").
    QString text(const QString& done, const QString& retry) const;

private:
    int m_files = 0;
    int m_folders = 0;
    QString m_first; // as the name reads, with U+FFFD for the bytes that do not
};

} // namespace vesmira
