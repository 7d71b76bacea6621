// The binding editor's side of InputBindings: device and system choice, key
// and gamepad capture, clearing and resetting, and the revertable edit session.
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
    return listening_ ? buttonName(listeningId_) : QString();
}

void InputBindings::setSystemId(const QString& systemId)
{
    if (systemId == systemId_)
        return;
    cancelListen();
    systemId_ = systemId;
    emit mappingChanged();
}

void InputBindings::setDevice(const QString& device)
{
    const QString normalised = device == bindings::kGamepad ? bindings::kGamepad : bindings::kKeyboard;
    if (normalised == device_)
        return;
    cancelListen();
    device_ = normalised;
    emit mappingChanged();
}

void InputBindings::listen(int buttonId)
{
    listening_ = true;
    listeningId_ = buttonId;
    timer_.start();
    emit listeningChanged();
}

void InputBindings::cancelListen()
{
    if (!listening_)
        return;
    listening_ = false;
    listeningId_ = -1;
    timer_.stop();
    emit listeningChanged();
}

void InputBindings::clearButton(int buttonId)
{
    saveBinding(buttonId, bindings::kNoneKind, 0);
    emit mappingChanged();
}

void InputBindings::resetSystem()
{
    QSettings& settings = store_.get();
    const QString devicePrefix = bindings::kBindingPrefix + device_ + QLatin1Char('/');
    const QStringList stale =
        keysWithPrefix(settings, {devicePrefix + systemId_ + QLatin1Char('/'),
                                  devicePrefix + bindings::kSpecialGroup + QLatin1Char('/')});
    for (const QString& key : stale)
        settings.remove(key);
    store_.flush();
    cancelListen();
    emit mappingChanged();
}

void InputBindings::beginEdit()
{
    snapshot_.clear();
    const QSettings& settings = store_.get();
    for (const QString& key : keysWithPrefix(settings, {bindings::kBindingPrefix}))
        snapshot_.insert(key, settings.value(key));
    editing_ = true;
}

void InputBindings::commitEdit()
{
    snapshot_.clear();
    editing_ = false;
}

void InputBindings::revertEdit()
{
    if (!editing_)
        return;
    // One flush for removal and rewrite: the file never holds half of it.
    QSettings& settings = store_.get();
    for (const QString& key : keysWithPrefix(settings, {bindings::kBindingPrefix}))
        settings.remove(key);
    for (auto it = snapshot_.cbegin(); it != snapshot_.cend(); ++it)
        settings.setValue(it.key(), it.value());
    store_.flush();
    snapshot_.clear();
    editing_ = false;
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
    if (!listening_ || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    // While listening every key press is the editor's, wherever it was aimed.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->isAutoRepeat())
        return true;
    if (key->key() == Qt::Key_Escape) {
        cancelListen();
        return true;
    }
    if (device_ != bindings::kKeyboard)
        return true;
    const int scancode = bindings::scancodeForQtKey(key->key());
    if (scancode > 0)
        assign(bindings::kKeyKind, scancode);
    return true;
}

bool InputBindings::ensureSdl()
{
    if (sdlReady_)
        return true;
    // SDL must leave SIGINT and SIGTERM to the program. Never shut down here:
    // the play session may use the same subsystems.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    sdlReady_ = SDL_Init(SDL_INIT_GAMEPAD | SDL_INIT_EVENTS);
    return sdlReady_;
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
    if (name == gamepadName_)
        return;
    gamepadName_ = name;
    emit gamepadNameChanged();
}

void InputBindings::pollGamepad()
{
    refreshGamepadName();
    if (!listening_ || device_ != bindings::kGamepad || !ensureSdl())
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
    if (!listening_)
        return;
    if (kind == bindings::kKeyKind && code < 1)
        return;
    saveBinding(listeningId_, kind, code);
    cancelListen();
    emit mappingChanged();
}

} // namespace vesmira
