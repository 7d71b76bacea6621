// The program's entry point: one instance per user, identity, user folders,
// crash reporting and the log, the four application objects, the feature
// plug-ins, the QML main window, the command-line ROM, the event loop, and
// the shutdown in the reverse order of construction.

#include "foundation/appidentity.h"
#include "main/crashreporting.h"
#include "main/pluginloader.h"
#include "main/quitsignals.h"
#include "main/singleinstance.h"

#include "app/librarycontroller.h"
#include "app/updatechecker.h"
#include "foundation/filelogger.h"
#include "foundation/paths.h"
#include "foundation/threadstop.h"
#include "host/inputbindings.h"
#include "library/gamerecord.h"
#include "play/emulationcontroller.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickStyle>
#include <QWindow>

#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace vesmira;

namespace {

// Everything from the application object to the end of the event loop; every
// object it makes is gone when it returns.
int run(int argc, char* argv[], SingleInstance& instance)
{
    QGuiApplication app(argc, argv);
    instance.listen();
    installQuitSignalHandlers();

    // Settings, the per-user folders and the update checker's version all
    // follow from the identity, so it comes before anything reads them.
    QGuiApplication::setApplicationName(appidentity::application());
    QGuiApplication::setOrganizationName(appidentity::organization());
    QGuiApplication::setOrganizationDomain(QStringLiteral("vesmira.app"));
    QGuiApplication::setApplicationVersion(QStringLiteral("0.1.2"));
    QQuickStyle::setStyle(QStringLiteral("Basic"));

    paths::ensureUserDirectories();
    // Before the file logger, which then passes every message on to crash
    // reporting's breadcrumbs.
    initCrashReporting();
    installFileLogger();
    for (const QString& warning : instance.warnings())
        qWarning().noquote() << "Single instance:" << warning;
    qRegisterMetaType<GameMetadata>("vesmira::GameMetadata");

    // Destroyed in the reverse order: the QML engine first, the emulation
    // controller last, so a game still running ends after everything that
    // could still call it is gone.
    EmulationController emu;
    LibraryController library(&emu);
    library.applyWindowIcon();
    InputBindings controls;
    UpdateChecker updates;
    // An install is refused while a game runs, whatever the dialog says.
    updates.setEmulationController(&emu);

    loadFeaturePlugins(&library, &emu);

    QQmlApplicationEngine engine;
    const QString programDir = QCoreApplication::applicationDirPath();
    engine.addImportPath(programDir);
    engine.addImportPath(programDir + QStringLiteral("/qml"));
    engine.addImportPath(QStringLiteral("qrc:/"));
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));

    QQmlContext* context = engine.rootContext();
    context->setContextProperty(QStringLiteral("emu"), &emu);
    context->setContextProperty(QStringLiteral("library"), &library);
    context->setContextProperty(QStringLiteral("controls"), &controls);
    context->setContextProperty(QStringLiteral("updates"), &updates);

    // Queued, so the exit takes effect once the event loop runs.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    QObject::connect(&engine, &QQmlApplicationEngine::objectCreated, &app, [](QObject* object, const QUrl&) {
        if (auto* window = qobject_cast<QWindow*>(object))
            window->setIcon(QGuiApplication::windowIcon());
    });

    engine.load(QUrl(QStringLiteral("qrc:/Vesmira/qml/Main.qml")));

    if (!engine.rootObjects().isEmpty()) {
        QPointer<QWindow> window = qobject_cast<QWindow*>(engine.rootObjects().constFirst());
        QObject::connect(&instance, &SingleInstance::raiseRequested, &app, [window] { raiseWindow(window); });
        // Qt has already taken its own options out of argv.
        if (argc > 1)
            library.openRom(QString::fromLocal8Bit(argv[1]));
    }

    const int result = QGuiApplication::exec();
    shutdownCrashReporting();
    return result;
}

} // namespace

int main(int argc, char* argv[])
{
    // Under a file-size limit ("ulimit -f") the write that meets it
    // fails and its writer says so; by default the system would end the
    // whole program instead, before any of it could save what it holds.
    std::signal(SIGXFSZ, SIG_IGN);

    // Stands in for the application user model id: the desktop entry that
    // groups the windows and carries the icon. A second instance sets it too.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.vesmira.app"));

    // Kept for the whole run; the kernel releases the lock when the process
    // ends. A second instance has asked the first to come to the front and
    // leaves before it touches any folder, the log or its ROM argument.
    static SingleInstance instance;
    if (instance.claim() == SingleInstance::Claim::Second)
        return 0;

    const int result = run(argc, argv, instance);

    // A worker left blocked in a system call at shutdown would run on while
    // the process's global objects are destroyed under it: the ordered
    // shutdown is done and the log is written line by line, so leave now.
    if (threadsLeftBehind() > 0) {
        qWarning("Exiting with %d worker thread(s) still blocked", threadsLeftBehind());
        std::fflush(nullptr);
        ::_exit(result);
    }
    return result;
}
