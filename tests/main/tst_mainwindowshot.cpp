// One picture of the main window on a real X server (Xvfb), checked by
// sampled pixels against the light theme's colours and kept beside the test
// as "mainwindow.png".

#include "app/librarycontroller.h"
#include "app/settingskeys.h"
#include "app/updatechecker.h"
#include "host/inputbindings.h"
#include "play/emulationcontroller.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>
#include <QSettings>

#include <cstdlib>

using namespace vesmira;

namespace {

bool near(QRgb actual, const char* expected)
{
    const QColor want(QString::fromLatin1(expected));
    return std::abs(qRed(actual) - want.red()) <= 2 && std::abs(qGreen(actual) - want.green()) <= 2 &&
           std::abs(qBlue(actual) - want.blue()) <= 2;
}

} // namespace

class TestMainWindowShot : public QObject
{
    Q_OBJECT
private slots:
    void lightWindowShowsThemeColours();
};

void TestMainWindowShot::lightWindowShowsThemeColours()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X server (run under xvfb-run)");

    // A finished setup, so no wizard covers the window after the splash.
    QSettings().setValue(settingskeys::setupComplete(), true);

    EmulationController emu;
    LibraryController library(&emu);
    InputBindings controls;
    UpdateChecker updates;
    updates.setEmulationController(&emu);
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.rootContext()->setContextProperty("emu", &emu);
    engine.rootContext()->setContextProperty("library", &library);
    engine.rootContext()->setContextProperty("controls", &controls);
    engine.rootContext()->setContextProperty("updates", &updates);
    engine.load(QUrl(QStringLiteral("qrc:/Vesmira/qml/Main.qml")));
    QCOMPARE(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QObject* splash = window->findChild<QObject*>("splash");
    QVERIFY(splash);
    QTRY_VERIFY_WITH_TIMEOUT(!splash->property("opened").toBool(), 20000);
    QTRY_VERIFY(!library.scanning());

    const QImage shot = window->grabWindow();
    QVERIFY(!shot.isNull());
    const QString artefact = QDir::currentPath() + "/mainwindow.png";
    QVERIFY(shot.save(artefact));
    qInfo("screenshot: %s", qPrintable(artefact));

    const int w = shot.width();
    const int h = shot.height();
    const struct
    {
        const char* what;
        QPoint at;
        const char* colour;
    } samples[] = {
        {"header", {w / 2, 6}, "#ececf1"},         {"header line", {w / 2, 35}, "#d5d5dc"},
        {"search box", {w - 30, 18}, "#ffffff"},   {"sidebar", {230, h / 2}, "#e8e8ee"},
        {"sidebar line", {236, h / 2}, "#d5d5dc"}, {"content", {w / 2, h / 2}, "#f6f6f8"},
        {"footer", {w / 2, h - 6}, "#ececf1"},     {"footer line", {w / 2, h - 26}, "#d5d5dc"},
    };
    for (const auto& sample : samples) {
        const QRgb pixel = shot.pixel(sample.at);
        QVERIFY2(near(pixel, sample.colour), qPrintable(QStringLiteral("%1 at %2,%3 is %4, not %5")
                                                            .arg(sample.what)
                                                            .arg(sample.at.x())
                                                            .arg(sample.at.y())
                                                            .arg(QColor(pixel).name(), sample.colour)));
    }
}

int main(int argc, char** argv)
{
    vesmira::test::initTestEnvironment();
    // The picture needs the X server the test run provides; without one the
    // test is skipped rather than failing to start.
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    QGuiApplication app(argc, argv);
    vesmira::test::applyApplicationIdentity();
    TestMainWindowShot test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindowshot.moc"
