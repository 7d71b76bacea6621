#pragma once

#include <QByteArray>
#include <QString>

// The hidden files a write goes through before the data takes its name, which
// a kill can leave behind. Each is named "." + the target's file name +
// ".vesmira-" + eight random letters and digits; Qt's own writers, given such
// a name, add ".lock" or a dot and six letters and digits for files of their
// own. A name is reserved by this process from before its file is made until
// the file is gone or renamed; the first write of a run into a folder removes
// the leftovers it finds there, never a reserved one, never a file named in
// any other way.
namespace vesmira::temporaryfiles {

// A fresh temporary name for target, in target's folder, reserved until
// released. No file is made.
QByteArray reserveBeside(const QString& target);
void release(const QByteArray& path);

// Makes a new, empty file under a fresh reserved name beside target, with
// permission bits mode: its read-write descriptor, or -1 with errno set.
// *path gets its name (to be released).
int createBeside(const QString& target, unsigned mode, QByteArray* path);

// Removes this program's leftover temporary files from folder, the first
// time in this run that a write into that folder asks for it.
void sweepOnce(const QString& folder);

// A file made under a reserved temporary name, for writers that fill it
// themselves (QSettings does); removed, if it is still there, and released
// when this object goes.
class ReservedFile
{
public:
    explicit ReservedFile(const QString& target);
    ~ReservedFile();
    ReservedFile(const ReservedFile&) = delete;
    ReservedFile& operator=(const ReservedFile&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // The errno of a failed creation.
    int systemError() const { return m_errno; }
    QString path() const;

private:
    QByteArray m_path;
    int m_errno = 0;
};

} // namespace vesmira::temporaryfiles
