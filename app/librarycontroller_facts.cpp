/*
 * Answers questions about the installation, the brand images and folders on disk, mostly by
 * forwarding to helpers. Core-related answers pass the current m_coresDir and the images use the
 * current m_accentColor, so a call reflects the setting at that moment. The folder checks build on
 * each other: folderReadError asks isFolder first, and both turn their argument into a local path.
 */
#include "app/biosstatus.h"
#include "app/brand.h"
#include "app/installationfacts.h"
#include "app/librarycontroller.h"
#include "foundation/format.h"
#include "foundation/paths.h"
#include "foundation/shortcut.h"

#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QWindow>

#include <dirent.h>

#include <cerrno>
#include <cstring>

namespace vesmira {

QString LibraryController::brandIcon() const
{
    // A resource path such as ":/a.svg" becomes "qrc:/a.svg", the URL form of a Qt resource.
    return QStringLiteral("qrc") + brand::brandResource(m_accentColor, QStringLiteral("icon"));
}

QString LibraryController::brandLogo() const
{
    return QStringLiteral("qrc") + brand::brandResource(m_accentColor, QStringLiteral("logo"));
}

void LibraryController::applyWindowIcon()
{
    // Icons are pixmaps, which only a GUI application can make.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    const QIcon icon = brand::windowIcon(m_accentColor);
    QGuiApplication::setWindowIcon(icon);
    // Once a window has an icon of its own, the application-wide one no longer reaches it, so a
    // colour change has to visit the open windows too.
    for (QWindow* window : QGuiApplication::allWindows())
        window->setIcon(icon);
}

QVariantMap LibraryController::aboutInfo() const
{
    return installation::aboutInfo(m_coresDir);
}

QString LibraryController::systemDir() const
{
    return paths::systemDir();
}

QString LibraryController::userDataDir() const
{
    return paths::userDataDir();
}

QString LibraryController::userFolder(const QString& kind) const
{
    return installation::userFolder(kind, m_coresDir);
}

void LibraryController::openUserFolder(const QString& kind)
{
    installation::openUserFolder(kind, m_coresDir);
}

bool LibraryController::createStartMenuShortcut()
{
    return installStartMenuShortcut();
}

QString LibraryController::coreStatus(const QString& coreId) const
{
    return installation::coreStatus(coreId, m_coresDir);
}

QVariantList LibraryController::coreSummaries() const
{
    return installation::coreSummaries(m_coresDir);
}

QVariantList LibraryController::biosStatus() const
{
    return bios::statusList();
}

QString LibraryController::titleInitial(const QString& title) const
{
    // The script engine has no grapheme segmentation of its own.
    return format::titleInitial(title);
}

bool LibraryController::isFolder(const QString& path) const
{
    const QString local = localPath(path);
    // isDir follows symbolic links, so a link to a folder counts as a folder.
    return !local.isEmpty() && QFileInfo(local).isDir();
}

QString LibraryController::folderReadError(const QString& path) const
{
    // An empty answer therefore means either "readable" or "not a folder"; a caller that must tell
    // them apart asks isFolder as well.
    if (!isFolder(path))
        return {};
    // Opening it is the only sure test: permission bits say nothing of
    // access lists, mounts that refuse, or root.
    DIR* folder = ::opendir(QFile::encodeName(localPath(path)).constData());
    // errno is read at once, before another call can overwrite it. strerror answers in the
    // locale's encoding, hence fromLocal8Bit.
    if (!folder)
        return QString::fromLocal8Bit(std::strerror(errno));
    ::closedir(folder);
    return {};
}

} // namespace vesmira
