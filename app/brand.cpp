/*
 * Maps an accent colour to its embedded images and builds the window icon from them. The colour is
 * first reduced to a known key, the key names a resource, and the loaded image is fitted into one
 * square per icon size. An unknown colour falls back to a default key, an icon that fails to load
 * to a common image.
 */
#include "app/brand.h"

#include <QPainter>

namespace vesmira::brand {

namespace {
// Must stay one of accentKeys(): its images are used without a further check.
const QString defaultKey = QStringLiteral("00b050");
}

const QStringList& accentKeys()
{
    static const QStringList keys = {"00b050", "007a3d", "0a84ff", "2563eb", "7c3aed", "a855f7", "db2777",
                                     "f43f5e", "f59e0b", "f97316", "14b8a6", "06b6d4", "64748b"};
    return keys;
}

QString accentAssetKey(const QString& accentColor)
{
    QString key = accentColor.startsWith(QLatin1Char('#')) ? accentColor.mid(1) : accentColor;
    // The lookup below is case sensitive and the keys are lower case.
    key = key.toLower();
    return accentKeys().contains(key) ? key : defaultKey;
}

QString brandResource(const QString& accentColor, const QString& kind)
{
    return QStringLiteral(":/branding/assets/accents/%1-%2.png").arg(accentAssetKey(accentColor), kind);
}

QString fallbackIconResource()
{
    return QStringLiteral(":/branding/assets/vesmira-icon.png");
}

const QList<int>& windowIconSizes()
{
    static const QList<int> sizes = {16, 24, 32, 48, 64, 128, 256};
    return sizes;
}

QList<QImage> windowIconImages(const QImage& source)
{
    const QImage argb = source.isNull() ? QImage() : source.convertToFormat(QImage::Format_ARGB32);
    QList<QImage> images;
    for (int size : windowIconSizes()) {
        QImage square(size, size, QImage::Format_ARGB32);
        // A new QImage has uninitialised pixels; the margins that the drawing leaves uncovered
        // need this fill.
        square.fill(Qt::transparent);
        if (!argb.isNull()) {
            const QImage scaled = argb.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            QPainter painter(&square);
            painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            // Centres the shorter side: a 200x100 source at size 64 scales to 64x32 and is drawn
            // at (0, 16).
            painter.drawImage(QPoint((size - scaled.width()) / 2, (size - scaled.height()) / 2), scaled);
        }
        images.append(square);
    }
    return images;
}

QIcon windowIcon(const QString& accentColor)
{
    QImage image(brandResource(accentColor, QStringLiteral("icon")));
    if (image.isNull())
        image = QImage(fallbackIconResource());
    QIcon icon;
    for (const QImage& square : windowIconImages(image))
        icon.addPixmap(QPixmap::fromImage(square), QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace vesmira::brand
