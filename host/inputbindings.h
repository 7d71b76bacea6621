#pragma once

#include "host/bindingstore.h"
#include "host/host_export.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>
#include <QVariantList>

struct SDL_Gamepad;

namespace vesmira {

// The user's controller bindings: for each device ("keyboard", "gamepad") and
// system, which SDL scancode or gamepad button drives each libretro joypad id
// (0 to 15), and which triggers each of the ten hotkeys (100 to 109, shared by
// every system). The bindings live only in the settings store, so a change is
// seen by the next poll of a running game. One object per process; play code
// reaches it through instance().
//
// The same object is the binding editor QML sees as "controls": it picks a
// device and a system, listens for a key (through an application-wide event
// filter) or a gamepad button (a 16 ms poll) to bind to an id, clears and
// resets bindings, and keeps an edit session the user can revert.
class VESMIRA_HOST_EXPORT InputBindings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString systemId READ systemId WRITE setSystemId NOTIFY mappingChanged)
    Q_PROPERTY(QString device READ device WRITE setDevice NOTIFY mappingChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(int listeningId READ listeningId NOTIFY listeningChanged)
    Q_PROPERTY(QString listeningName READ listeningName NOTIFY listeningChanged)
    Q_PROPERTY(QString padStyle READ padStyle NOTIFY mappingChanged)
    Q_PROPERTY(QString gamepadName READ gamepadName NOTIFY gamepadNameChanged)
    Q_PROPERTY(QVariantList systems READ systems CONSTANT)
    Q_PROPERTY(QVariantList buttons READ buttons NOTIFY mappingChanged)
    Q_PROPERTY(QVariantList specials READ specials NOTIFY mappingChanged)
    Q_PROPERTY(QStringList captions READ captions NOTIFY mappingChanged)

public:
    static constexpr int Pause = 100;
    static constexpr int Reset = 101;
    static constexpr int QuickSave = 102;
    static constexpr int QuickLoad = 103;
    static constexpr int Screenshot = 104;
    static constexpr int Fullscreen = 105;
    static constexpr int Mute = 106;
    static constexpr int VolDown = 107;
    static constexpr int VolUp = 108;
    static constexpr int FastForward = 109;

    explicit InputBindings(QObject* parent = nullptr);
    ~InputBindings() override;

    // The live object, or null when there is none.
    static InputBindings* instance();

    // The effective key of an id; 0 means unbound.
    int keyboardScancode(const QString& systemId, int id) const;
    // The effective gamepad button of an id; -1 means unbound.
    int padButton(const QString& systemId, int id) const;

    // keyState is the array SDL_GetKeyboardState returns.
    bool keyboardHeld(const QString& systemId, int id, const bool* keyState) const;
    bool padHeld(const QString& systemId, int id, SDL_Gamepad* pad) const;
    // For hotkey ids: held on the keyboard, else on the gamepad.
    bool specialHeld(int id, const bool* keyState, SDL_Gamepad* pad) const;

    // The editor's state.
    QString systemId() const { return m_systemId; }
    void setSystemId(const QString& systemId);
    QString device() const { return m_device; }
    // Exactly "gamepad" selects the gamepad; anything else the keyboard.
    void setDevice(const QString& device);
    bool listening() const { return m_listening; }
    int listeningId() const { return m_listeningId; }
    QString listeningName() const;
    QString gamepadName() const { return m_gamepadName; }

    // What the editor shows for its device and system.
    QString padStyle() const;
    QVariantList systems() const;
    QVariantList buttons() const;
    QVariantList specials() const;
    // bindingCaption of every joypad id, indexed by the id.
    QStringList captions() const;

    Q_INVOKABLE void listen(int buttonId);
    Q_INVOKABLE void cancelListen();
    Q_INVOKABLE void clearButton(int buttonId);
    Q_INVOKABLE void resetSystem();
    Q_INVOKABLE void beginEdit();
    Q_INVOKABLE void commitEdit();
    Q_INVOKABLE void revertEdit();
    // "Right Shift", "A / Cross", "None": the binding as the editor lists it.
    Q_INVOKABLE QString bindingLabel(int buttonId) const;
    // "RShift", "A", "": the binding as a drawn button shows it.
    Q_INVOKABLE QString bindingCaption(int buttonId) const;
    Q_INVOKABLE void prepare();

signals:
    void mappingChanged();
    void listeningChanged();
    void gamepadNameChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct DefaultMap
    {
        int key = 0; // SDL scancode, 0 = none
        int pad = 0; // SDL gamepad button, -1 = none
    };

    static DefaultMap defaultsFor(int id);
    static QString buttonName(int id);
    static QString padStyleFor(const QString& systemId);
    QString settingsKey(const QString& device, const QString& systemId, int id) const;
    bool loadBinding(const QString& device, const QString& systemId, int id, QString* kind, int* code) const;
    void saveBinding(int id, const QString& kind, int code);
    // The key or button in effect on a device: stored, unbound, or default.
    int effectiveCode(const QString& device, const QString& systemId, int id) const;
    QVariantList entriesFor(const QList<int>& ids) const;

    bool ensureSdl();
    void refreshGamepadName();
    void pollGamepad();
    void assign(const QString& kind, int code);

    QString m_systemId = QStringLiteral("nes");
    QString m_device = bindings::kKeyboard;
    bool m_listening = false;
    int m_listeningId = -1;
    bool m_sdlReady = false;
    QString m_gamepadName = QStringLiteral("No gamepad connected");
    QTimer m_timer;
    QHash<QString, QVariant> m_snapshot;
    bool m_editing = false;
    mutable bindings::SettingsStore m_store;

    static InputBindings* m_instance;
};

} // namespace vesmira
