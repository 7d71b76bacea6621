#include "app/ifeatureplugin.h"
#include "app/librarycontroller.h"
#include "app/updatechecker.h"
#include "foundation/appidentity.h"
#include "play/emulationcontroller.h"
#include "support/httpstestserver.h"
#include "support/qmlcontrollers.h"
#include "support/testenvironment.h"
#include "support/zipwriter.h"

#include <QDir>
#include <QFile>
#include <QPluginLoader>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSettings>
#include <QtQuickTest>

#include <memory>

using namespace vesmira;
using test::HttpsTestServer;
using test::ZipWriter;

namespace {

QString archivePath(const QString& fileName)
{
    return QStringLiteral("/nightly/linux/x86_64/latest/%1.zip").arg(fileName);
}

} // namespace

// What the QML tests need beyond the application objects: files in the
// per-user folders, the stored settings as the store holds them, and the
// local build server the real launch plug-in downloads cores from.
class SettingsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString coresDir MEMBER m_coresDir CONSTANT)
public:
    explicit SettingsFixture(HttpsTestServer* server) : m_server(server) {}

    Q_INVOKABLE bool writeFile(const QString& path) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write("firmware") == 8;
    }
    Q_INVOKABLE bool removeFile(const QString& path) const { return QFile::remove(path); }

    Q_INVOKABLE QVariant storedSetting(const QString& key) const
    {
        return QSettings(appidentity::organization(), appidentity::application()).value(key);
    }

    // Serves one core's archive after a delay, so a test sees the download run.
    Q_INVOKABLE void serveCore(const QString& fileName, int delayMs)
    {
        ZipWriter zip;
        zip.addDeflated(fileName.toUtf8(), QByteArray("\x7f"
                                                      "ELF test core library",
                                                      22));
        HttpsTestServer::Response response;
        response.body = zip.bytes();
        response.delayMs = delayMs;
        m_server->setResponse(archivePath(fileName), response);
    }
    Q_INVOKABLE int requestsFor(const QString& fileName) const
    {
        int count = 0;
        for (const HttpsTestServer::Request& request : m_server->requests())
            count += request.path == archivePath(fileName) ? 1 : 0;
        return count;
    }

    QString m_coresDir;

private:
    HttpsTestServer* m_server;
};

// Runs the settings dialog's Qt Quick tests against the real application
// objects on temporary per-user folders, with the real launch plug-in
// attached and pointed at a build server on 127.0.0.1.
class SettingsDialogTestSetup : public QObject
{
    Q_OBJECT
public:
    SettingsDialogTestSetup()
    {
        test::initTestEnvironment();
        qunsetenv("VESMIRA_UPDATE_FEED");
    }

public slots:
    void applicationAvailable() { test::applyApplicationIdentity(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        if (!m_controllers.created())
            buildApplication();
        m_controllers.publish(engine);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("updates"), m_updates.get());
        context->setContextProperty(QStringLiteral("fixture"), m_fixture.get());
    }

    void cleanupTestCase()
    {
        m_updates.reset();
        m_controllers.reset();
    }

private:
    void buildApplication()
    {
        if (!m_server.start())
            qFatal("Build server: %s", qPrintable(m_server.errorString()));
        // Both servers of the launch plug-in are the local one: no request
        // leaves the machine.
        const QString host = QStringLiteral("http://127.0.0.1:%1").arg(m_server.port());
        QSettings settings(appidentity::organization(), appidentity::application());
        settings.setValue(QStringLiteral("coreServerHost"), host);
        settings.setValue(QStringLiteral("coreFallbackHost"), host);
        settings.sync();

        m_controllers.create();
        m_updates = std::make_unique<UpdateChecker>();

        QPluginLoader loader(QStringLiteral(VESMIRA_CORES_PLUGIN));
        auto* plugin = qobject_cast<IFeaturePlugin*>(loader.instance());
        if (!plugin)
            qFatal("Cores plug-in: %s", qPrintable(loader.errorString()));
        plugin->attach(m_controllers.library(), m_controllers.emu());

        m_fixture = std::make_unique<SettingsFixture>(&m_server);
        m_fixture->m_coresDir = test::testRoot() + QStringLiteral("/cores");
        QDir().mkpath(m_fixture->m_coresDir);
        m_controllers.library()->setCoresDir(m_fixture->m_coresDir);
    }

    HttpsTestServer m_server{HttpsTestServer::Scheme::Http};
    test::QmlControllers m_controllers;
    std::unique_ptr<UpdateChecker> m_updates;
    std::unique_ptr<SettingsFixture> m_fixture;
};

QUICK_TEST_MAIN_WITH_SETUP(settingsdialog, SettingsDialogTestSetup)

#include "tst_settingsdialog.moc"
