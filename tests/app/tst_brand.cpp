// Brand images by accent colour and the window icon made from them.

#include "app/brand.h"
#include "app/librarycontroller.h"
#include "appfixtures.h"
#include "tests/support/testenvironment.h"

#include <QGuiApplication>
#include <QWindow>

using namespace vesmira;
using namespace vesmira::test;

namespace {

// QIcon reports its sizes as QSize, while the brand code lists plain edge lengths; this makes the
// two comparable, in the same order.
QList<QSize> squares(const QList<int>& sizes)
{
    QList<QSize> out;
    for (int s : sizes)
        out << QSize(s, s);
    return out;
}

} // namespace

class TestBrand : public QObject
{
    Q_OBJECT

private slots:
    // Runs once for the class, so whatever a controller stores in the settings stays for the tests
    // after it.
    void initTestCase() { resetUserState(); }
    // Runs after each test function and each data row. The controllers are locals and are gone by
    // then, so the connection is no longer in use when it is removed.
    void cleanup() { forgetConnection(); }

    void accentKeySelection_data()
    {
        QTest::addColumn<QString>("accent");
        QTest::addColumn<QString>("key");
        QTest::newRow("default") << "#00b050"
                                 << "00b050";
        QTest::newRow("upper case") << "#00B050"
                                    << "00b050";
        QTest::newRow("other accent") << "#F43F5E"
                                      << "f43f5e";
        QTest::newRow("no hash") << "64748b"
                                 << "64748b";
        // Being a valid colour is not enough: an accent without images of its own falls back to
        // the default key.
        QTest::newRow("well-formed, no images") << "#123456"
                                                << "00b050";
        // One leading hash is accepted, two are not, although the digits after them name a known
        // accent.
        QTest::newRow("double hash") << "##f43f5e"
                                     << "00b050";
        QTest::newRow("empty") << ""
                               << "00b050";
    }

    void accentKeySelection()
    {
        QFETCH(QString, accent);
        QFETCH(QString, key);
        QCOMPARE(brand::accentAssetKey(accent), key);
        // The raw accent goes in, not the key, so the resource lookup has to normalise it the same
        // way: "#F43F5E" must end in "f43f5e-logo.png".
        QCOMPARE(brand::brandResource(accent, "logo"), ":/branding/assets/accents/" + key + "-logo.png");
    }

    void everyAccentHasItsImages()
    {
        // Order counts in this comparison. A new accent needs an entry here and both of its image
        // files in the resources.
        QCOMPARE(brand::accentKeys(),
                 (QStringList{"00b050", "007a3d", "0a84ff", "2563eb", "7c3aed", "a855f7", "db2777", "f43f5e",
                              "f59e0b", "f97316", "14b8a6", "06b6d4", "64748b"}));
        for (const QString& key : brand::accentKeys()) {
            for (const char* kind : {"icon", "logo"}) {
                const QString resource = brand::brandResource("#" + key, kind);
                // Loading the image proves more than that the path exists: a file that cannot be
                // decoded also gives a null QImage. The message names the resource at fault.
                QVERIFY2(!QImage(resource).isNull(), qPrintable(resource));
            }
        }
        QVERIFY(!QImage(brand::fallbackIconResource()).isNull());
        QCOMPARE(brand::fallbackIconResource(), QString(":/branding/assets/vesmira-icon.png"));
    }

    void controllerNamesTheAccentImages()
    {
        LibraryController controller(nullptr);
        QCOMPARE(controller.brandIcon(), QString("qrc:/branding/assets/accents/00b050-icon.png"));
        QCOMPARE(controller.brandLogo(), QString("qrc:/branding/assets/accents/00b050-logo.png"));
        QSignalSpy changed(&controller, &LibraryController::accentColorChanged);
        controller.setAccentColor("#F43F5E");
        QCOMPARE(controller.brandIcon(), QString("qrc:/branding/assets/accents/f43f5e-icon.png"));
        // An accent without images is still a change of colour: the signal comes a second time,
        // while the logo returns to the default one.
        controller.setAccentColor("#123456");
        QCOMPARE(controller.brandLogo(), QString("qrc:/branding/assets/accents/00b050-logo.png"));
        QCOMPARE(changed.count(), 2);
    }

    void iconImagesAreCentredSquares()
    {
        // Twice as wide as high, so fitting it into a square must leave empty bands; RGB32 has no
        // alpha, so those bands can be transparent only if the result has another format.
        QImage wide(256, 128, QImage::Format_RGB32);
        wide.fill(Qt::red);
        const QList<QImage> images = brand::windowIconImages(wide);
        QCOMPARE(images.size(), 7);
        for (int i = 0; i < images.size(); ++i)
            QCOMPARE(images[i].size(), squares(brand::windowIconSizes())[i]);
        QCOMPARE(brand::windowIconSizes(), (QList<int>{16, 24, 32, 48, 64, 128, 256}));

        // At 16: a 16 x 8 picture from row 4 to row 11, transparent above and below.
        const QImage& small = images.first();
        QCOMPARE(small.format(), QImage::Format_ARGB32);
        for (int y = 0; y < 16; ++y) {
            const bool inside = y >= 4 && y < 12;
            // The first and the last column are sampled to show that the picture fills the whole
            // width.
            QCOMPARE(qAlpha(small.pixel(0, y)), inside ? 255 : 0);
            QCOMPARE(qAlpha(small.pixel(15, y)), inside ? 255 : 0);
        }
        QCOMPARE(QColor(small.pixel(8, 8)), QColor(Qt::red));

        // A null picture still has to give usable, transparent images. The centre is sampled
        // because a centred picture of any proportions would cover it.
        for (const QImage& empty : brand::windowIconImages(QImage()))
            QCOMPARE(qAlpha(empty.pixel(empty.width() / 2, empty.height() / 2)), 0);
    }

    void windowIconReachesAppAndWindows()
    {
        // The window is made before the icon is applied and is never shown.
        QWindow window;
        LibraryController controller(nullptr);
        controller.applyWindowIcon();
        const QList<QSize> sizes = squares(brand::windowIconSizes());
        QCOMPARE(QGuiApplication::windowIcon().availableSizes(), sizes);
        QCOMPARE(window.icon().availableSizes(), sizes);

        const QImage before = window.icon().pixmap(QSize(64, 64)).toImage();
        // No second applyWindowIcon() follows: changing the accent alone has to renew the icon.
        controller.setAccentColor("#0a84ff");
        const QImage after = window.icon().pixmap(QSize(64, 64)).toImage();
        QVERIFY(before != after);
        // The expected image repeats the conversion and scaling step by step. ARGB32 comes before
        // the scaling because smoothing in another pixel format may round differently, and the
        // last conversion is needed because QImage never treats images of different formats as
        // equal.
        QCOMPARE(after, QImage(brand::brandResource("#0a84ff", "icon"))
                            .convertToFormat(QImage::Format_ARGB32)
                            .scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(after.format()));
    }
};

VESMIRA_TEST_MAIN(TestBrand)
#include "tst_brand.moc"
