#include "library/folderwalk.h"

#include "library/errnotext.h"

#include <QFile>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vesmira {

namespace {

enum class Kind { File, Folder, Other };

// The listing's own type where the file system gives one; a stat only for
// links (followed: a link to a file is a file) and unknown types.
Kind kindOf(int folder, const dirent& entry)
{
    switch (entry.d_type) {
    case DT_REG:
        return Kind::File;
    case DT_DIR:
        return Kind::Folder;
    case DT_LNK: {
        struct stat target
        {
        };
        return fstatat(folder, entry.d_name, &target, 0) == 0 && S_ISREG(target.st_mode) ? Kind::File
                                                                                         : Kind::Other;
    }
    case DT_UNKNOWN: {
        struct stat info
        {
        };
        if (fstatat(folder, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Kind::Other;
        if (S_ISDIR(info.st_mode))
            return Kind::Folder;
        if (S_ISREG(info.st_mode))
            return Kind::File;
        if (S_ISLNK(info.st_mode))
            return fstatat(folder, entry.d_name, &info, 0) == 0 && S_ISREG(info.st_mode) ? Kind::File
                                                                                         : Kind::Other;
        return Kind::Other;
    }
    default:
        return Kind::Other;
    }
}

// Whether a name reads back as the same bytes through the text form the
// program stores and opens paths by.
bool readsBackExactly(const QByteArray& name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return QFile::encodeName(QFile::decodeName(name)) == name;
    }
    return true;
}

} // namespace

QString childPath(const QString& folder, const QByteArray& name)
{
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + QFile::decodeName(name);
}

QList<UnreadFolder> walkFolders(const QString& root, bool recursive, const std::function<bool()>& stopped,
                                const std::function<void(const FolderListing&)>& visit)
{
    QList<UnreadFolder> unread;
    QList<QString> pending{root};
    while (!pending.isEmpty() && !(stopped && stopped())) {
        FolderListing listing;
        listing.path = pending.takeLast();
        DIR* dir = opendir(QFile::encodeName(listing.path).constData());
        if (!dir) {
            unread.append({listing.path, errnoText(errno)});
            continue;
        }
        QList<QString> subFolders;
        for (;;) {
            // Cleared before each call: only then does a null result tell an
            // error (which ends the listing too) from the folder's end.
            errno = 0;
            const dirent* entry = readdir(dir);
            if (!entry) {
                if (errno != 0)
                    unread.append({listing.path, errnoText(errno)});
                break;
            }
            const QByteArray name(entry->d_name);
            if (name == "." || name == "..")
                continue;
            const Kind kind = kindOf(dirfd(dir), *entry);
            const bool exact = readsBackExactly(name);
            // A link that leads nowhere is no entry for anyone asking, nor is
            // a name no path the program makes can reach.
            struct stat target
            {
            };
            if (exact && (entry->d_type != DT_LNK || kind == Kind::File ||
                          fstatat(dirfd(dir), entry->d_name, &target, 0) == 0))
                listing.names.append(name);
            if (name.startsWith('.'))
                continue;
            switch (kind) {
            case Kind::File:
                (exact ? listing.files : listing.undecodableFiles).append(name);
                break;
            case Kind::Folder:
                if (!exact)
                    listing.undecodableFolders.append(name);
                else if (recursive)
                    subFolders.append(childPath(listing.path, name));
                break;
            case Kind::Other:
                break;
            }
        }
        closedir(dir);
        visit(listing);
        // Depth first, in listing order.
        for (auto it = subFolders.crbegin(); it != subFolders.crend(); ++it)
            pending.append(*it);
    }
    return unread;
}

} // namespace vesmira
