#pragma once

#include "library/library_export.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

namespace vesmira {

// One folder as the file system lists it, names as stored on disk.
struct FolderListing
{
    QString path;            // absolute, without a trailing "/"
    QList<QByteArray> files; // regular files, links followed
    QList<QByteArray> names; // every entry, whatever it is, whose name reads back as text
    // Files and folders whose names are not valid UTF-8. Read as text such a
    // name names another file or none, so these are neither in files nor
    // descended into (hidden ones are left out here too).
    QList<QByteArray> undecodableFiles;
    QList<QByteArray> undecodableFolders;
};

// A folder a walk could not list, and the system's reason.
struct UnreadFolder
{
    QString path;
    QString reason;
};

// Walks a folder and, when recursive, its sub-folders, reading each folder
// once, and hands visit() each folder's listing. Hidden entries are left
// out of files and not descended into; a link counts as what it leads to,
// except that links to folders are not descended (no loops); a FIFO, socket
// or device is never a file. The walk ends before the next folder once
// stopped() says so (visit() may also check it between files). Returns the
// folders that could not be listed, the root among them when it is missing
// or unreadable; a folder whose listing broke off is visited with what was
// read and returned too.
VESMIRA_LIBRARY_EXPORT QList<UnreadFolder>
walkFolders(const QString& root, bool recursive, const std::function<bool()>& stopped,
            const std::function<void(const FolderListing&)>& visit);

// The path of an entry of a listed folder.
VESMIRA_LIBRARY_EXPORT QString childPath(const QString& folder, const QByteArray& name);

} // namespace vesmira
