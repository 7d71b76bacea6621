// What the binding editor shows: labels and captions of bindings, the pad
// style of a system and the lists of systems, buttons and hotkeys.
#include "host/inputbindings.h"

#include "core/coreregistry.h"

#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_scancode.h>

#include <QHash>
#include <QVariantMap>

namespace vesmira {

namespace {

// Both captions point at string literals, so the table can be constexpr and owns nothing.
// bindingCaption reaches the short form and bindingLabel the long one.
struct PadButtonNames
{
    const char* shortCaption;
    const char* longLabel;
};

// By SDL gamepad button number.
constexpr PadButtonNames kPadButtonNames[] = {
    {"A", "A / Cross"},          {"B", "B / Circle"},     {"X", "X / Square"},      {"Y", "Y / Triangle"},
    {"Select", "Back / Select"}, {"Guide", "Guide"},      {"Start", "Start"},       {"LS", "Left Stick"},
    {"RS", "Right Stick"},       {"LB", "Left Shoulder"}, {"RB", "Right Shoulder"}, {"Up", "D-Pad Up"},
    {"Down", "D-Pad Down"},      {"Left", "D-Pad Left"},  {"Right", "D-Pad Right"},
};

// The button number is the table index, so entries must stay in SDL's order. A number outside 0 to
// 14 still gets readable text: 15 gives "Button 15".
QString padButtonName(int button, bool shortForm)
{
    // The size is cast to int so that the comparison stays signed.
    if (button < 0 || button >= int(std::size(kPadButtonNames)))
        return QStringLiteral("Button %1").arg(button);
    const PadButtonNames& names = kPadButtonNames[button];
    return QString::fromLatin1(shortForm ? names.shortCaption : names.longLabel);
}

QString padButtonShortLabel(int button)
{
    return padButtonName(button, true);
}

QString padButtonLongLabel(int button)
{
    return padButtonName(button, false);
}

// A scancode outside SDL's range skips the lookup, and one SDL has no name for yields an empty
// string. Both end up as "Key" plus the number, so the label is never blank.
QString scancodeLabel(int scancode)
{
    const char* name = scancode >= 0 && scancode < SDL_SCANCODE_COUNT
                           ? SDL_GetScancodeName(SDL_Scancode(scancode))
                           : nullptr;
    if (!name || !*name)
        return QStringLiteral("Key %1").arg(scancode);
    return QString::fromUtf8(name);
}

// Shortens names by exact, case-sensitive match and returns the rest unchanged: "Right Shift"
// becomes "RShift", while "A" stays "A". Captions are not unique, since Return and Keypad Enter
// both become "Enter".
QString shortKeyLabel(const QString& name)
{
    static const QHash<QString, QString> captions = {
        {QStringLiteral("Right Shift"), QStringLiteral("RShift")},
        {QStringLiteral("Left Shift"), QStringLiteral("LShift")},
        {QStringLiteral("Right Ctrl"), QStringLiteral("RCtrl")},
        {QStringLiteral("Left Ctrl"), QStringLiteral("LCtrl")},
        {QStringLiteral("Right Control"), QStringLiteral("RCtrl")},
        {QStringLiteral("Left Control"), QStringLiteral("LCtrl")},
        {QStringLiteral("Right Alt"), QStringLiteral("RAlt")},
        {QStringLiteral("Left Alt"), QStringLiteral("LAlt")},
        {QStringLiteral("Caps Lock"), QStringLiteral("Caps")},
        {QStringLiteral("Backspace"), QStringLiteral("Bksp")},
        {QStringLiteral("Return"), QStringLiteral("Enter")},
        {QStringLiteral("Keypad Enter"), QStringLiteral("Enter")},
    };
    return captions.value(name, name);
}

// The buttons each controller drawing has, as binding ids in drawing order.
const QList<int> kEightButtons = {4, 5, 6, 7, 0, 8, 2, 3};
// Ten ids; 2, 9, 12 and 13 are left out, so buttons() returns no entry for them with this style.
const QList<int> kGenesisButtons = {4, 5, 6, 7, 1, 0, 8, 3, 10, 11};
const QList<int> kTwelveButtons = {4, 5, 6, 7, 0, 8, 1, 9, 10, 11, 2, 3};
// Built from kTwelveButtons during static initialisation, so it must stay below that list in this
// file.
const QList<int> kFourteenButtons = kTwelveButtons + QList<int>{12, 13};

// Returns a reference to one of the lists above, which live as long as the program. Styles not
// named here, such as "snes", "gba" or "psp", get the twelve-button list.
const QList<int>& buttonIdsFor(const QString& padStyle)
{
    // These strings must match the styles padStyleFor returns. A new eight-button style that is
    // missing here would get twelve buttons.
    static const QStringList eightButtonStyles = {"nes",   "sms",   "pce",   "gg", "lynx", "ngp",
                                                  "wswan", "atari", "stick", "vb", "gb"};
    if (eightButtonStyles.contains(padStyle))
        return kEightButtons;
    if (padStyle == QLatin1String("genesis"))
        return kGenesisButtons;
    if (padStyle == QLatin1String("n64") || padStyle == QLatin1String("psx"))
        return kFourteenButtons;
    return kTwelveButtons;
}

} // namespace

// An unknown or empty system id falls back to "snes" and so to twelve buttons. "segacd" gives
// "genesis", which buttonIdsFor turns into the ten-button list.
QString InputBindings::padStyleFor(const QString& systemId)
{
    // The lambda runs once, on the first call, and the finished hash is then reused.
    static const QHash<QString, QString> styles = [] {
        const QList<std::pair<QStringList, QString>> groups = {
            {{"nes", "fds"}, "nes"},
            {{"snes"}, "snes"},
            {{"genesis", "sega32x", "segacd", "saturn"}, "genesis"},
            {{"sms", "sg1000"}, "sms"},
            {{"gg"}, "gg"},
            {{"gb"}, "gb"},
            {{"gba"}, "gba"},
            {{"nds"}, "nds"},
            {{"n64"}, "n64"},
            {{"psx"}, "psx"},
            {{"psp"}, "psp"},
            {{"gc"}, "gc"},
            {{"lynx"}, "lynx"},
            {{"ngp"}, "ngp"},
            {{"pce", "pcecd", "pcfx"}, "pce"},
            {{"vb"}, "vb"},
            {{"wswan"}, "wswan"},
            {{"atari2600", "atari7800", "atari5200"}, "atari"},
            {{"odyssey2", "vectrex", "coleco", "intellivision"}, "stick"},
        };
        QHash<QString, QString> bySystem;
        // Turns each group into one entry per system. A system listed twice would take the style
        // of the later group, because insert replaces.
        for (const auto& [systems, style] : groups) {
            for (const QString& system : systems)
                bySystem.insert(system, style);
        }
        return bySystem;
    }();
    return styles.value(systemId, QStringLiteral("snes"));
}

QString InputBindings::padStyle() const
{
    return padStyleFor(m_systemId);
}

// Labels show the binding play uses: a stored value of a kind the device does
// not take falls back to the default there, so it does here too.
QString InputBindings::bindingLabel(int buttonId) const
{
    const int code = effectiveCode(m_device, m_systemId, buttonId);
    // The two devices differ in what counts as unbound. Pad button 0 is a real button, "A /
    // Cross", so a code must be negative there, while scancode 0 is no key and so already reads as
    // "None".
    if (m_device == bindings::kGamepad)
        return code < 0 ? QStringLiteral("None") : padButtonLongLabel(code);
    return code < 1 ? QStringLiteral("None") : scancodeLabel(code);
}

// Uses the same lookup as bindingLabel, but in short form and with an empty string instead of
// "None" when nothing is bound.
QString InputBindings::bindingCaption(int buttonId) const
{
    const int code = effectiveCode(m_device, m_systemId, buttonId);
    if (m_device == bindings::kGamepad)
        return code < 0 ? QString() : padButtonShortLabel(code);
    return code < 1 ? QString() : shortKeyLabel(scancodeLabel(code));
}

// The position in the list is the binding id, 0 to 15, not the drawing order. Unbound ids keep
// their place as empty strings, so later captions do not shift.
QStringList InputBindings::captions() const
{
    QStringList list;
    for (int id = 0; id < 16; ++id)
        list.append(bindingCaption(id));
    return list;
}

// The pad style is worked out from each row's own system, not from the one selected in the editor.
QVariantList InputBindings::systems() const
{
    QVariantList list;
    for (const CoreDescriptor& core : CoreRegistry::uniqueBySystem()) {
        list.append(QVariantMap{
            {QStringLiteral("id"), core.system},
            {QStringLiteral("label"), core.systemName},
            {QStringLiteral("short"), CoreRegistry::shortName(core.system)},
            {QStringLiteral("accent"), core.accent},
            {QStringLiteral("pad"), padStyleFor(core.system)},
        });
    }
    return list;
}

// Keeps the order of the ids given. The binding text is a snapshot, so the list has to be fetched
// again after mappingChanged.
QVariantList InputBindings::entriesFor(const QList<int>& ids) const
{
    QVariantList list;
    for (const int id : ids) {
        list.append(QVariantMap{
            {QStringLiteral("id"), id},
            {QStringLiteral("name"), buttonName(id)},
            {QStringLiteral("binding"), bindingLabel(id)},
        });
    }
    return list;
}

QVariantList InputBindings::buttons() const
{
    return entriesFor(buttonIdsFor(padStyle()));
}

// Walks the enum from Pause to FastForward, both included. It relies on these ids being
// consecutive, and a hotkey numbered outside that range would not be listed.
QVariantList InputBindings::specials() const
{
    QList<int> ids;
    for (int id = Pause; id <= FastForward; ++id)
        ids.append(id);
    return entriesFor(ids);
}

} // namespace vesmira
