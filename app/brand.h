#pragma once

#include "app/app_export.h"

#include <QIcon>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace vesmira::brand {

// The accent colours that have brand images, lower-case hex without "#", in
// the order the settings page offers them.
VESMIRA_APP_EXPORT const QStringList& accentKeys();

// The image key for an accent colour: "#00B050" and "00b050" give "00b050";
// anything that is not one of accentKeys() gives "00b050".
VESMIRA_APP_EXPORT QString accentAssetKey(const QString& accentColor);

// ":/branding/assets/accents/<key>-<kind>.png", kind "icon" or "logo".
VESMIRA_APP_EXPORT QString brandResource(const QString& accentColor, const QString& kind);

// Shown when an accent's icon image cannot be loaded.
VESMIRA_APP_EXPORT QString fallbackIconResource();

// The window icon sizes, smallest first.
VESMIRA_APP_EXPORT const QList<int>& windowIconSizes();

// The image fitted into a transparent square of each window icon size,
// centred, aspect ratio kept. A null image gives fully transparent squares.
VESMIRA_APP_EXPORT QList<QImage> windowIconImages(const QImage& source);

// The application icon for an accent colour: its brand icon, else the
// fallback icon, at every window icon size.
VESMIRA_APP_EXPORT QIcon windowIcon(const QString& accentColor);

} // namespace vesmira::brand
