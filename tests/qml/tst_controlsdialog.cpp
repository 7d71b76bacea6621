// Qt Quick tests of the controls dialog, the drawn controller pads and their
// hit areas against the real binding store, library and emulation
// controllers on temporary per-user folders. Under a virtual X server the
// pads are photographed in a real window; the pictures are kept in the build
// folder.

#include "tests/support/qmlcontrollers.h"
#include "tests/support/testenvironment.h"

#include <QDir>
#include <QQmlContext>
#include <QSettings>
#include <QtQuickTest>

#include <SDL3/SDL.h>

using namespace vesmira;

// What the tests reach as "fixture": the settings store as the binding store
// writes it, and where pictures go.
class ControlsFixture : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString artefactDir READ artefactDir CONSTANT)

public:
    QString artefactDir() const { return QStringLiteral(CONTROLSDIALOG_ARTEFACT_DIR); }

    // Every stored binding, key to value.
    Q_INVOKABLE QVariantMap bindings() const
    {
        QSettings settings;
        QVariantMap result;
        for (const QString& key : settings.allKeys()) {
            if (key.startsWith(QLatin1String("controls/")))
                result.insert(key, settings.value(key));
        }
        return result;
    }

    Q_INVOKABLE QVariant binding(const QString& key) const { return QSettings().value(key); }
    Q_INVOKABLE void setBinding(const QString& key, const QString& value)
    {
        QSettings().setValue(key, value);
    }

    Q_INVOKABLE void clearBindings()
    {
        QSettings settings;
        settings.remove(QStringLiteral("controls"));
    }

    // Plugs in SDL's virtual gamepad under that name, so that the binding
    // store finds a connected pad; false when SDL cannot provide one.
    Q_INVOKABLE bool attachPad(const QString& name)
    {
        if (m_pad)
            return true;
        if (!SDL_InitSubSystem(SDL_INIT_GAMEPAD))
            return false;
        m_padName = name.toUtf8();
        SDL_VirtualJoystickDesc desc;
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = m_padName.constData();
        m_padId = SDL_AttachVirtualJoystick(&desc);
        if (m_padId == 0 || !(m_pad = SDL_OpenJoystick(m_padId))) {
            detachPad();
            return false;
        }
        return true;
    }

    Q_INVOKABLE void pressPadButton(int button, bool down)
    {
        if (m_pad)
            SDL_SetJoystickVirtualButton(m_pad, button, down);
    }

    Q_INVOKABLE void detachPad()
    {
        if (m_pad)
            SDL_CloseJoystick(m_pad);
        if (m_padId != 0)
            SDL_DetachVirtualJoystick(m_padId);
        if (m_pad || m_padId != 0)
            SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
        m_pad = nullptr;
        m_padId = 0;
    }

private:
    QByteArray m_padName;
    SDL_JoystickID m_padId = 0;
    SDL_Joystick* m_pad = nullptr;
};

class ControlsDialogSetup : public QObject
{
    Q_OBJECT

public slots:
    void applicationAvailable() { test::applyApplicationIdentity(); }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        m_controllers.create(test::QmlControllers::Bindings::With);
        m_controllers.publish(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("fixture"), &m_fixture);
    }

    void cleanupTestCase() { m_controllers.reset(); }

private:
    test::QmlControllers m_controllers;
    ControlsFixture m_fixture;
};

int main(int argc, char** argv)
{
    // Under a virtual X server the screenshots come from a real window
    // system; elsewhere the offscreen platform stands in.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    test::initTestEnvironment();
    QDir().mkpath(QStringLiteral(CONTROLSDIALOG_ARTEFACT_DIR));
    ControlsDialogSetup setup;
    return quick_test_main_with_setup(argc, argv, "controlsdialog", QUICK_TEST_SOURCE_DIR, &setup);
}

#include "tst_controlsdialog.moc"
