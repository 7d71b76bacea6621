#include "app/librarycontroller.h"
#include "app/updatechecker.h"
#include "host/inputbindings.h"
#include "play/emulationcontroller.h"
#include "support/romgenerator.h"
#include "support/testenvironment.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QtQuickTest>

#include <memory>

using namespace vesmira;

// Drops files on a window the way a file manager does: enter, move, drop.
class Dropper : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE bool dropUrls(QObject* target, const QVariantList& urls, qreal x, qreal y)
    {
        auto* window = qobject_cast<QQuickWindow*>(target);
        if (!window)
            return false;
        QList<QUrl> list;
        for (const QVariant& url : urls)
            list << url.toUrl();
        QMimeData mime;
        if (!list.isEmpty())
            mime.setUrls(list);
        else
            mime.setText(QStringLiteral("just text"));
        const QPoint pos{int(x), int(y)};
        QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &enter);
        QDragMoveEvent move(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &move);
        QDropEvent drop(QPointF(pos), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(window, &drop);
        return drop.isAccepted();
    }
};

// Runs the main window's Qt Quick tests against the real application
// objects on temporary per-user folders, with ROMs generated for the run.
class MainWindowTestSetup : public QObject
{
    Q_OBJECT
public:
    MainWindowTestSetup()
    {
        test::initTestEnvironment();
        // No feed address at all: a manual check fails at once, offline.
        qunsetenv("VESMIRA_UPDATE_FEED");
    }

public slots:
    void applicationAvailable() { test::applyApplicationIdentity(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        if (!m_library) {
            m_emu = std::make_unique<EmulationController>();
            m_library = std::make_unique<LibraryController>(m_emu.get());
            m_controls = std::make_unique<InputBindings>();
            m_updates = std::make_unique<UpdateChecker>();
            writeRoms();
        }
        QQmlContext* context = engine->rootContext();
        context->setContextProperty(QStringLiteral("emu"), m_emu.get());
        context->setContextProperty(QStringLiteral("library"), m_library.get());
        context->setContextProperty(QStringLiteral("controls"), m_controls.get());
        context->setContextProperty(QStringLiteral("updates"), m_updates.get());
        context->setContextProperty(QStringLiteral("dropper"), &m_dropper);
        context->setContextProperty(QStringLiteral("romFiles"), m_roms);
    }

    void cleanupTestCase()
    {
        // Reverse order of construction, as the program does.
        m_updates.reset();
        m_controls.reset();
        m_library.reset();
        m_emu.reset();
    }

private:
    void writeRoms()
    {
        const QString incoming = test::testRoot() + QStringLiteral("/incoming");
        const struct
        {
            const char* name;
            QByteArray bytes;
        } roms[] = {
            {"Pocket Quest.gb", test::makeGameBoyRom(false)},
            {"Battery Tale.gb", test::makeGameBoyRom(true)},
            {"Pixel Knight.nes", test::makeNesRom(false)},
        };
        for (const auto& rom : roms) {
            const QString path = incoming + QLatin1Char('/') + QLatin1String(rom.name);
            if (test::writeRom(path, rom.bytes))
                m_roms << QUrl::fromLocalFile(path);
        }
    }

    std::unique_ptr<EmulationController> m_emu;
    std::unique_ptr<LibraryController> m_library;
    std::unique_ptr<InputBindings> m_controls;
    std::unique_ptr<UpdateChecker> m_updates;
    Dropper m_dropper;
    QVariantList m_roms;
};

QUICK_TEST_MAIN_WITH_SETUP(mainwindow, MainWindowTestSetup)

#include "tst_mainwindow.moc"
