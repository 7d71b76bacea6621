// The binding editor's side of InputBindings: device and system choice, key
// and gamepad capture, clearing and resetting, and the revertable edit session.
#include "foundation/settingswrite.h"
#include "host/bindingcapture.h"
#include "host/inputbindings.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_stdinc.h>

#include <QKeyEvent>
#include <QSettings>

namespace vesmira {

namespace {

// Every key of the store that begins with one of the prefixes, compared
// case-sensitively whatever the platform's store does.
QStringList keysWithPrefix(const QSettings& settings, const QStringList& prefixes)
{
    QStringList keys;
    for (const QString& key : settings.allKeys()) {
        for (const QString& prefix : prefixes) {
            if (key.startsWith(prefix, Qt::CaseSensitive)) {
                keys.append(key);
                break;
            }
        }
    }
    return keys;
}

} // namespace

QString InputBindings::listeningName() const
{
    return m_listening ? buttonName(m_listeningId) : QString();
}

void InputBindings::setSystemId(const QString& systemId)
{
    if (systemId == m_systemId)
        return;
    cancelListen();
    m_systemId = systemId;
    emit mappingChanged();
}

void InputBindings::setDevice(const QString& device)
{
    const QString normalised = device == bindings::kGamepad ? bindings::kGamepad : bindings::kKeyboard;
    if (normalised == m_device)
        return;
    cancelListen();
    m_device = normalised;
    emit mappingChanged();
}

void InputBindings::listen(int buttonId)
{
    m_listening = true;
    m_listeningId = buttonId;
    m_timer.start();
    emit listeningChanged();
}

void InputBindings::cancelListen()
{
    if (!m_listening)
        return;
    m_listening = false;
    m_listeningId = -1;
    m_timer.stop();
    emit listeningChanged();
}

void InputBindings::clearButton(int buttonId)
{
    saveBinding(buttonId, bindings::kNoneKind, 0);
    emit mappingChanged();
}

void InputBindings::resetSystem()
{
    const QString devicePrefix = bindings::kBindingPrefix + m_device + QLatin1Char('/');
    writeSettings({}, {devicePrefix + m_systemId, devicePrefix + bindings::kSpecialGroup});
    cancelListen();
    emit mappingChanged();
}

void InputBindings::beginEdit()
{
    m_snapshot.clear();
    const QSettings& settings = m_store.get();
    for (const QString& key : keysWithPrefix(settings, {bindings::kBindingPrefix}))
        m_snapshot.insert(key, settings.value(key));
    m_editing = true;
}

void InputBindings::commitEdit()
{
    m_snapshot.clear();
    m_editing = false;
}

void InputBindings::revertEdit()
{
    if (!m_editing)
        return;
    // One write for removal and rewrite: the file never holds half of it.
    QList<QPair<QString, QVariant>> restored;
    for (auto it = m_snapshot.cbegin(); it != m_snapshot.cend(); ++it)
        restored.append({it.key(), it.value()});
    writeSettings(restored, {bindings::kBindingPrefix.chopped(1)});
    m_snapshot.clear();
    m_editing = false;
    cancelListen();
    emit mappingChanged();
}

void InputBindings::prepare()
{
    ensureSdl();
    refreshGamepadName();
}

bool InputBindings::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_listening || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // While listening every key press is the editor's, wherever it was aimed.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return true;
    if (key->key() == Qt::Key_Escape) {
        cancelListen();
        return true;
    }
    if (m_device != bindings::kKeyboard)
        return true;
    const int scancode = bindings::scancodeForQtKey(key->key());
    if (scancode > 0)
        assign(bindings::kKeyKind, scancode);
    return true;
}

bool InputBindings::ensureSdl()
{
    if (m_sdlReady)
        return true;
    // SDL must leave SIGINT and SIGTERM to the program. Never shut down here:
    // the play session may use the same subsystems.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL drops pad presses while it has a window without the keyboard focus,
    // and the editor is used from the library window while a game's window
    // is open. The play side keeps the pad from acting on an unfocused game.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    m_sdlReady = SDL_Init(SDL_INIT_GAMEPAD | SDL_INIT_EVENTS);
    return m_sdlReady;
}

void InputBindings::refreshGamepadName()
{
    QString name = QStringLiteral("No gamepad connected");
    if (ensureSdl()) {
        int count = 0;
        SDL_JoystickID* ids = SDL_GetGamepads(&count);
        if (ids && count > 0) {
            const char* sdlName = SDL_GetGamepadNameForID(ids[0]);
            name = sdlName && *sdlName ? QString::fromUtf8(sdlName) : QStringLiteral("Gamepad");
        }
        SDL_free(ids);
    }
    if (name == m_gamepadName)
        return;
    m_gamepadName = name;
    emit gamepadNameChanged();
}

void InputBindings::pollGamepad()
{
    refreshGamepadName();
    if (!m_listening || m_device != bindings::kGamepad || !ensureSdl())
        return;
    SDL_PumpEvents();

    int count = 0;
    SDL_JoystickID* ids = SDL_GetGamepads(&count);
    SDL_Gamepad* pad = ids && count > 0 ? SDL_OpenGamepad(ids[0]) : nullptr;
    SDL_free(ids);
    if (!pad)
        return;
    // No edge detection: a button already down when listening began counts,
    // and of several the lowest number wins.
    for (int button = 0; button < SDL_GAMEPAD_BUTTON_COUNT; ++button) {
        if (SDL_GetGamepadButton(pad, SDL_GamepadButton(button))) {
            SDL_CloseGamepad(pad);
            assign(bindings::kPadKind, button);
            return;
        }
    }
    SDL_CloseGamepad(pad);
}

void InputBindings::assign(const QString& kind, int code)
{
    if (!m_listening)
        return;
    if (kind == bindings::kKeyKind && code < 1)
        return;
    saveBinding(m_listeningId, kind, code);
    cancelListen();
    emit mappingChanged();
}

} // namespace vesmira
