/*
 * Saves the window icon as a PNG, then writes a desktop entry built from the program's path, its
 * folder and that PNG's path. The icon is optional: each failure in writeIcon() yields an empty
 * path, and the entry is still written.
 */
#include "foundation/shortcut.h"

#include "foundation/atomicfile.h"

#include "foundation/desktopentry.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QStandardPaths>

namespace vesmira {

namespace {

constexpr char entryFileName[] = "com.vesmira.app.desktop";
constexpr char iconName[] = "com.vesmira.app.png";
constexpr char fallbackIcon[] = ":/branding/assets/vesmira-icon.png";
constexpr int iconSize = 256;

QImage programIcon()
{
    QIcon icon = QGuiApplication::windowIcon();
    // A QIcon made from a missing file is not null, so the file's existence is checked first.
    if (icon.isNull() && QFile::exists(QLatin1String(fallbackIcon)))
        icon = QIcon(QLatin1String(fallbackIcon));
    if (icon.isNull())
        return {};
    // Even a non-null icon can give a null image, which writeIcon() checks for.
    return icon.pixmap(QSize(iconSize, iconSize)).toImage();
}

// The icon goes where icon themes look for per-user application icons; the
// entry names it by its full path so no theme lookup can miss it.
QString writeIcon()
{
    const QImage image = programIcon();
    if (image.isNull())
        return {};
    // Both %1 take iconSize, giving icons/hicolor/256x256/apps.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                        QStringLiteral("/icons/hicolor/%1x%1/apps").arg(iconSize);
    if (!QDir().mkpath(dir))
        return {};
    // Encoded in memory first, since the atomic writer takes the whole content at once.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return {};
    const QString path = dir + '/' + QLatin1String(iconName);
    return writeFileAtomically(path, png) ? path : QString();
}

} // namespace

bool installStartMenuShortcut()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation);
    // An empty location means Qt could determine none.
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return false;
    const QString text = desktopEntryText(QCoreApplication::applicationFilePath(),
                                          QCoreApplication::applicationDirPath(), writeIcon());
    return writeFileAtomically(dir + '/' + QLatin1String(entryFileName), text.toUtf8());
}

} // namespace vesmira
