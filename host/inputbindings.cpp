#include "host/inputbindings.h"

#include "foundation/settingswrite.h"
#include "host/bindingstore.h"

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_scancode.h>

#include <QCoreApplication>
#include <QSettings>

namespace vesmira {

InputBindings* InputBindings::m_instance = nullptr;

namespace {

// The built-in bindings and display names. Ids without a row have no default.
struct BindingRow
{
    int id;
    const char* name;
    int key; // SDL scancode
    int pad; // SDL gamepad button, -1 = none
};

// clang-format off
constexpr BindingRow kRows[] = {
    {0,  "B",            SDL_SCANCODE_Z,      SDL_GAMEPAD_BUTTON_SOUTH},
    {1,  "Y",            SDL_SCANCODE_A,      SDL_GAMEPAD_BUTTON_WEST},
    {2,  "Select",       SDL_SCANCODE_RSHIFT, SDL_GAMEPAD_BUTTON_BACK},
    {3,  "Start",        SDL_SCANCODE_RETURN, SDL_GAMEPAD_BUTTON_START},
    {4,  "Up",           SDL_SCANCODE_UP,     SDL_GAMEPAD_BUTTON_DPAD_UP},
    {5,  "Down",         SDL_SCANCODE_DOWN,   SDL_GAMEPAD_BUTTON_DPAD_DOWN},
    {6,  "Left",         SDL_SCANCODE_LEFT,   SDL_GAMEPAD_BUTTON_DPAD_LEFT},
    {7,  "Right",        SDL_SCANCODE_RIGHT,  SDL_GAMEPAD_BUTTON_DPAD_RIGHT},
    {8,  "A",            SDL_SCANCODE_X,      SDL_GAMEPAD_BUTTON_EAST},
    {9,  "X",            SDL_SCANCODE_S,      SDL_GAMEPAD_BUTTON_NORTH},
    {10, "L / Z",        SDL_SCANCODE_Q,      SDL_GAMEPAD_BUTTON_LEFT_SHOULDER},
    {11, "R",            SDL_SCANCODE_W,      SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER},
    // A gamepad's triggers are axes, so L2 and R2 share the shoulders.
    {12, "L2 / C-Left",  SDL_SCANCODE_1,      SDL_GAMEPAD_BUTTON_LEFT_SHOULDER},
    {13, "R2 / C-Right", SDL_SCANCODE_2,      SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER},
    {InputBindings::Pause,       "Pause",        SDL_SCANCODE_P,      SDL_GAMEPAD_BUTTON_GUIDE},
    {InputBindings::Reset,       "Reset",        SDL_SCANCODE_F1,     -1},
    {InputBindings::QuickSave,   "Quick Save",   SDL_SCANCODE_F5,     -1},
    {InputBindings::QuickLoad,   "Quick Load",   SDL_SCANCODE_F8,     -1},
    {InputBindings::Screenshot,  "Screenshot",   SDL_SCANCODE_F12,    -1},
    {InputBindings::Fullscreen,  "Fullscreen",   SDL_SCANCODE_F11,    -1},
    {InputBindings::Mute,        "Mute",         SDL_SCANCODE_M,      -1},
    {InputBindings::VolDown,     "Volume Down",  SDL_SCANCODE_MINUS,  -1},
    {InputBindings::VolUp,       "Volume Up",    SDL_SCANCODE_EQUALS, -1},
    {InputBindings::FastForward, "Fast Forward", SDL_SCANCODE_TAB,    -1},
};
// clang-format on

const BindingRow* rowFor(int id)
{
    for (const BindingRow& row : kRows) {
        if (row.id == id)
            return &row;
    }
    return nullptr;
}

bool scancodeHeld(int scancode, const bool* keyState)
{
    // A stored code may be anything; it must never index outside SDL's array.
    return scancode >= 1 && scancode < SDL_SCANCODE_COUNT && keyState[scancode];
}

bool buttonHeld(int button, SDL_Gamepad* pad)
{
    return button >= 0 && button < SDL_GAMEPAD_BUTTON_COUNT &&
           SDL_GetGamepadButton(pad, static_cast<SDL_GamepadButton>(button));
}

} // namespace

InputBindings::InputBindings(QObject* parent) : QObject(parent)
{
    m_instance = this;
    // Key capture must see a press before whatever item has the focus does.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    m_timer.setInterval(16);
    connect(&m_timer, &QTimer::timeout, this, &InputBindings::pollGamepad);
}

InputBindings::~InputBindings()
{
    if (m_instance == this)
        m_instance = nullptr;
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

InputBindings* InputBindings::instance()
{
    return m_instance;
}

InputBindings::DefaultMap InputBindings::defaultsFor(int id)
{
    const BindingRow* row = rowFor(id);
    return row ? DefaultMap{row->key, row->pad} : DefaultMap{0, -1};
}

QString InputBindings::buttonName(int id)
{
    const BindingRow* row = rowFor(id);
    return QString::fromLatin1(row ? row->name : "Button");
}

QString InputBindings::settingsKey(const QString& device, const QString& systemId, int id) const
{
    return bindings::settingsKey(device, systemId, id);
}

bool InputBindings::loadBinding(const QString& device, const QString& systemId, int id, QString* kind,
                                int* code) const
{
    // No copy of the bindings is kept: the store is asked every time, so an
    // edit is seen by the next poll of a running game.
    const auto stored = bindings::parseStoredBinding(
        settingValue(m_store.get(), settingsKey(device, systemId, id)).toString());
    if (!stored)
        return false;
    *kind = stored->kind;
    *code = stored->code;
    return true;
}

void InputBindings::saveBinding(int id, const QString& kind, int code)
{
    writeSettings({{settingsKey(m_device, m_systemId, id), QStringLiteral("%1:%2").arg(kind).arg(code)}});
}

int InputBindings::effectiveCode(const QString& device, const QString& systemId, int id) const
{
    const bool keyboard = device == bindings::kKeyboard;
    const DefaultMap defaults = defaultsFor(id);
    QString kind;
    int code = 0;
    if (!loadBinding(device, systemId, id, &kind, &code))
        return keyboard ? defaults.key : defaults.pad;
    // A value of the kind the device expects wins, "none" unbinds, another
    // kind (say a pad value under a keyboard key) falls back to the default.
    if (kind == (keyboard ? bindings::kKeyKind : bindings::kPadKind))
        return code;
    if (kind == bindings::kNoneKind)
        return keyboard ? 0 : -1;
    return keyboard ? defaults.key : defaults.pad;
}

int InputBindings::keyboardScancode(const QString& systemId, int id) const
{
    return effectiveCode(bindings::kKeyboard, systemId, id);
}

int InputBindings::padButton(const QString& systemId, int id) const
{
    return effectiveCode(bindings::kGamepad, systemId, id);
}

bool InputBindings::keyboardHeld(const QString& systemId, int id, const bool* keyState) const
{
    return keyState && scancodeHeld(keyboardScancode(systemId, id), keyState);
}

bool InputBindings::padHeld(const QString& systemId, int id, SDL_Gamepad* pad) const
{
    return pad && buttonHeld(padButton(systemId, id), pad);
}

bool InputBindings::specialHeld(int id, const bool* keyState, SDL_Gamepad* pad) const
{
    return keyboardHeld(bindings::kSpecialGroup, id, keyState) || padHeld(bindings::kSpecialGroup, id, pad);
}

} // namespace vesmira
