/*
 * Drives InputBindings through its public calls: choose a device and a system, listen for a button
 * id, then send a key event or hold a button on a virtual pad. The outcome is read from the
 * settings store, from the signals gathered in m_events and from the queries keyboardScancode()
 * and padButton(). Stored keys name device, system and id, as in controls/keyboard/nes/3, with
 * special in place of the system for hotkeys; values are key:N, pad:N or none:0. The tests share
 * the store and m_events, so cleanup() clears the bindings and the list between them.
 */
#include "core/coreregistry.h"
#include "foundation/appidentity.h"
#include "foundation/settingswrite.h"
#include "host/inputbindings.h"
#include "support/testenvironment.h"
#include "support/virtualgamepad.h"
#include "support/writefaults.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_joystick.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_video.h>

#include <QKeyEvent>
#include <QSaveFile>
#include <QSettings>
#include <QSignalSpy>

#include <memory>

using vesmira::InputBindings;
using vesmira::test::VirtualGamepad;

namespace {

// Makes a new QSettings object for each call. Objects for the same organization and application
// share their data within the process, so a value set through one is visible through the next
// without a sync.
QSettings store()
{
    return QSettings(vesmira::appidentity::organization(), vesmira::appidentity::application());
}

// Every binding key of the store with its value.
QVariantMap storedBindings()
{
    auto settings = store();
    QVariantMap map;
    for (const QString& key : settings.allKeys()) {
        // The slash keeps out keys that merely begin with the same word. Tests compare the whole
        // map, so a binding too many fails them just like a missing one.
        if (key.startsWith(QLatin1String("controls/")))
            map.insert(key, settings.value(key));
    }
    return map;
}

// Adds to the bindings already stored and removes none; a test starts from an empty group only
// because of cleanup().
void storeBindings(const QVariantMap& bindings)
{
    auto settings = store();
    for (auto it = bindings.cbegin(); it != bindings.cend(); ++it)
        settings.setValue(it.key(), it.value());
}

// Stands for whatever item has the focus: counts the key presses it is given.
class KeyTarget : public QObject
{
public:
    int presses = 0;
    // Counts only what is really delivered: a press that an event filter swallows never gets here,
    // which is how keyPress() tells the two apart.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress)
            ++presses;
        return QObject::event(event);
    }
};

// A virtual gamepad whose buttons are set once and which nobody keeps open,
// as a real pad is before anything opens it.
class UnopenedPad
{
public:
    explicit UnopenedPad(const QList<int>& held)
    {
        SDL_VirtualJoystickDesc desc;
        // Clears the structure and fills in its version, so it has to come before the fields are
        // set.
        SDL_INIT_INTERFACE(&desc);
        desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
        desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
        desc.name = "Vesmira Loose Pad";
        m_id = SDL_AttachVirtualJoystick(&desc);
        // An id of 0 means that attaching failed. Both failures leave m_valid false, which the
        // test checks through isValid().
        SDL_Joystick* joystick = m_id ? SDL_OpenJoystick(m_id) : nullptr;
        if (!joystick)
            return;
        for (int button : held)
            SDL_SetJoystickVirtualButton(joystick, button, true);
        // Closed before any update: whoever opens it next must ask for the state.
        SDL_CloseJoystick(joystick);
        m_valid = true;
    }
    ~UnopenedPad()
    {
        // Depends on the id and not on m_valid: a pad that was attached but could not be opened
        // must go too, or later tests would find it as the first gamepad.
        if (m_id)
            SDL_DetachVirtualJoystick(m_id);
    }
    bool isValid() const { return m_valid; }

private:
    SDL_JoystickID m_id = 0;
    bool m_valid = false;
};

} // namespace

// A test that checks signals calls record() once its setup is done, so that m_events holds only
// what the step under test emits. Expected lists are in order of emission, and in them listening
// comes before mapping.
class TestBindingEditor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to be set before SDL starts; it keeps SDL from installing its own handlers for
        // interrupt and terminate signals.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_GAMEPAD), SDL_GetError());
    }
    // Video is started only by gamepadCaptureWhileAWindowLacksTheFocus(). Quitting a subsystem
    // that is not running does nothing, so this also holds when that test was not selected.
    void cleanupTestCase() { SDL_QuitSubSystem(SDL_INIT_GAMEPAD | SDL_INIT_VIDEO); }
    // Qt Test calls this after every test function and every data row, failed ones included. Only
    // the controls group goes; other settings, such as the volume written by one test, stay.
    void cleanup()
    {
        auto settings = store();
        settings.remove(QStringLiteral("controls"));
        m_events.clear();
    }

    void initialState()
    {
        InputBindings controls;
        QCOMPARE(controls.systemId(), QStringLiteral("nes"));
        QCOMPARE(controls.device(), QStringLiteral("keyboard"));
        QCOMPARE(controls.listening(), false);
        QCOMPARE(controls.listeningId(), -1);
        QCOMPARE(controls.listeningName(), QString());
        QCOMPARE(controls.gamepadName(), QStringLiteral("No gamepad connected"));
        QCOMPARE(controls.padStyle(), QStringLiteral("nes"));
        // The second listen() below simply takes over from this one, and an id without a name of
        // its own is accepted and shown as "Button".
        controls.listen(InputBindings::QuickSave);
        QCOMPARE(controls.listeningName(), QStringLiteral("Quick Save"));
        controls.listen(77);
        QCOMPARE(controls.listeningId(), 77);
        QCOMPARE(controls.listeningName(), QStringLiteral("Button"));
    }

    // A change of device or system ends a listen; the same value (after the
    // device's exact-match normalisation) does nothing at all.
    void deviceAndSystemChoice_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        QTest::addColumn<bool>("changes");
        QTest::newRow("gamepad") << "device"
                                 << "gamepad"
                                 << "gamepad" << true;
        QTest::newRow("Gamepad is the keyboard") << "device"
                                                 << "Gamepad"
                                                 << "keyboard" << false;
        QTest::newRow("unknown device is the keyboard") << "device"
                                                        << "joystick"
                                                        << "keyboard" << false;
        QTest::newRow("same system") << "systemId"
                                     << "nes"
                                     << "nes" << false;
        QTest::newRow("other system") << "systemId"
                                      << "snes"
                                      << "snes" << true;
        QTest::newRow("any text") << "systemId"
                                  << ""
                                  << "" << true;
    }
    void deviceAndSystemChoice()
    {
        QFETCH(QString, property);
        QFETCH(QString, value);
        QFETCH(QString, result);
        QFETCH(bool, changes);
        InputBindings controls;
        // Started before record(), so the signal for the start of the listen is not in the
        // expected lists.
        controls.listen(3);
        record(controls);
        // Going through the property name also checks that the property exists and can be written;
        // setProperty() returns false otherwise.
        QVERIFY(controls.setProperty(property.toLatin1(), value));
        QCOMPARE(controls.property(property.toLatin1()).toString(), result);
        // "Gamepad" is no exact match and so means the keyboard, which is already chosen: nothing
        // changes and the listen goes on.
        QCOMPARE(controls.listening(), !changes);
        QCOMPARE(m_events, (changes ? QStringList{"listening", "mapping"} : QStringList{}));
    }

    // One key press aimed at some item: whether the item gets it, whether the
    // listen goes on, what is stored and what is signalled.
    void keyPress_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<int>("listenId"); // -1: not listening
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("autoRepeat");
        QTest::addColumn<bool>("reachesTarget");
        QTest::addColumn<bool>("stillListening");
        QTest::addColumn<QVariantMap>("stored");
        QTest::addColumn<QStringList>("signalled");

        // A cancelled listen only reports its end; a successful one also reports the new mapping.
        const QStringList ended{"listening"};
        const QStringList bound{"listening", "mapping"};
        QTest::newRow("not listening")
            << "keyboard" << -1 << int(Qt::Key_Z) << false << true << false << QVariantMap{} << QStringList{};
        // The number stored is the scancode, not the Qt key: Z is 29, so button 3 of the default
        // system nes gets key:29.
        QTest::newRow("Z binds") << "keyboard" << 3 << int(Qt::Key_Z) << false << false << false
                                 << QVariantMap{{"controls/keyboard/nes/3", "key:29"}} << bound;
        // Hotkeys are stored under special and not under the chosen system, so one binding serves
        // all systems.
        QTest::newRow("hotkey binds for every system")
            << "keyboard" << 104 << int(Qt::Key_F12) << false << false << false
            << QVariantMap{{"controls/keyboard/special/104", "key:69"}} << bound;
        // A key that cannot be bound is still kept from the target, and the listen waits for
        // another one.
        QTest::newRow("key without a scancode") << "keyboard" << 3 << int(Qt::Key_F13) << false << false
                                                << true << QVariantMap{} << QStringList{};
        // A repeat comes from a key that was already down, so it is swallowed without being bound.
        QTest::newRow("auto-repeat") << "keyboard" << 3 << int(Qt::Key_Z) << true << false << true
                                     << QVariantMap{} << QStringList{};
        QTest::newRow("Escape cancels")
            << "keyboard" << 3 << int(Qt::Key_Escape) << false << false << false << QVariantMap{} << ended;
        // While a gamepad button is awaited, keys neither bind nor reach the target; Escape is the
        // exception in that it ends the listen.
        QTest::newRow("gamepad: key swallowed")
            << "gamepad" << 3 << int(Qt::Key_Z) << false << false << true << QVariantMap{} << QStringList{};
        QTest::newRow("gamepad: Escape cancels")
            << "gamepad" << 3 << int(Qt::Key_Escape) << false << false << false << QVariantMap{} << ended;
    }
    void keyPress()
    {
        QFETCH(QString, device);
        QFETCH(int, listenId);
        QFETCH(int, key);
        QFETCH(bool, autoRepeat);
        InputBindings controls;
        controls.setDevice(device);
        if (listenId >= 0)
            controls.listen(listenId);
        record(controls);

        KeyTarget target;
        // The auto-repeat flag is part of the event itself, so a repeat can be made without a real
        // key being held.
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), autoRepeat);
        // Delivery is synchronous, so everything can be checked right after this call. Nothing
        // ties the target to the editor, which therefore has to catch the press on its way to an
        // unrelated object.
        QCoreApplication::sendEvent(&target, &press);

        QTEST(target.presses == 1, "reachesTarget");
        QTEST(controls.listening(), "stillListening");
        // The id goes back to -1 as soon as the listen ends, whether by a binding or by Escape.
        QCOMPARE(controls.listeningId(), controls.listening() ? listenId : -1);
        QTEST(storedBindings(), "stored");
        QTEST(m_events, "signalled");
    }

    // Every key the editor binds, read back through the play side's query.
    void qtKeyToScancode_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("scancode");
        // Return and the keypad's Enter are different keys to Qt but share scancode 40 here, so
        // binding either one gives the same result.
        const QList<std::pair<Qt::Key, int>> rows = {
            {Qt::Key_A, 4},          {Qt::Key_M, 16},           {Qt::Key_Z, 29},
            {Qt::Key_1, 30},         {Qt::Key_9, 38},           {Qt::Key_0, 39},
            {Qt::Key_Return, 40},    {Qt::Key_Enter, 40},       {Qt::Key_Backspace, 42},
            {Qt::Key_Tab, 43},       {Qt::Key_Space, 44},       {Qt::Key_Minus, 45},
            {Qt::Key_Equal, 46},     {Qt::Key_BracketLeft, 47}, {Qt::Key_BracketRight, 48},
            {Qt::Key_Backslash, 49}, {Qt::Key_Semicolon, 51},   {Qt::Key_Apostrophe, 52},
            {Qt::Key_Comma, 54},     {Qt::Key_Period, 55},      {Qt::Key_Slash, 56},
            {Qt::Key_F1, 58},        {Qt::Key_F12, 69},         {Qt::Key_Right, 79},
            {Qt::Key_Left, 80},      {Qt::Key_Down, 81},        {Qt::Key_Up, 82},
            {Qt::Key_Control, 224},  {Qt::Key_Shift, 225},      {Qt::Key_Alt, 226},
        };
        for (const auto& [key, scancode] : rows)
            QTest::addRow("%s", qPrintable(QKeySequence(key).toString())) << int(key) << scancode;
    }
    void qtKeyToScancode()
    {
        QFETCH(int, key);
        QFETCH(int, scancode);
        InputBindings controls;
        // The default for button 0, checked first so that each row starts from a known value.
        QCOMPARE(controls.keyboardScancode("nes", 0), 29);
        controls.listen(0);
        KeyTarget target;
        // Both modifiers are set on every press to show that they play no part in the lookup: Z
        // with Shift still gives 29.
        QKeyEvent press(QEvent::KeyPress, key, Qt::ShiftModifier | Qt::KeypadModifier);
        QCoreApplication::sendEvent(&target, &press);
        QCOMPARE(controls.keyboardScancode("nes", 0), scancode);
    }

    // The 16 ms poll binds the lowest held button of the first gamepad.
    void gamepadCapture_data()
    {
        QTest::addColumn<QList<int>>("held");
        QTest::addColumn<int>("button");
        // Button 0 is a real button and must not be mistaken for "nothing held".
        QTest::newRow("South is a valid capture") << QList<int>{0} << 0;
        QTest::newRow("lowest of two") << QList<int>{3, 1} << 1;
        // The lowest number wins, whatever the order in the list: 10 comes before 14.
        QTest::newRow("shoulder over d-pad") << QList<int>{14, 10} << 10;
    }
    void gamepadCapture()
    {
        QFETCH(QList<int>, held);
        QFETCH(int, button);
        VirtualGamepad pad;
        QVERIFY(pad.isValid());
        // Held before the listen starts, so the capture has to work from the state of the button
        // and not only from a new press.
        pad.hold(held);
        InputBindings controls;
        controls.setDevice("gamepad");
        controls.setSystemId("snes");
        record(controls);
        controls.listen(8);
        // The wait runs the event loop, which the poll needs for its ticks; a plain check here
        // would come too early.
        QTRY_VERIFY(!controls.listening());
        QCOMPARE(storedBindings(),
                 (QVariantMap{{"controls/gamepad/snes/8", QStringLiteral("pad:%1").arg(button)}}));
        // The first signal is the start of the listen, as record() was called before listen()
        // here; the other two come from the capture.
        QCOMPARE(m_events, (QStringList{"listening", "listening", "mapping"}));
        QCOMPARE(controls.padButton("snes", 8), button);
    }

    // A pad that only the editor opens (the usual case outside play) reports
    // the button held on it from the first tick.
    void gamepadCaptureFromUnopenedPad()
    {
        // Button 2 is not the default of id 0, which is South, so the last check cannot pass
        // without a capture.
        UnopenedPad pad({2});
        QVERIFY(pad.isValid());
        InputBindings controls;
        controls.setDevice("gamepad");
        controls.listen(0);
        QTRY_VERIFY(!controls.listening());
        QCOMPARE(controls.padButton("nes", 0), 2);
    }

    // SDL drops pad presses while it has a window without the keyboard focus
    // (a play window behind the library window, where the controls dialog is
    // used); the capture must see them all the same.
    void gamepadCaptureWhileAWindowLacksTheFocus()
    {
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_VIDEO), SDL_GetError());
        // The pointer destroys the window even when a failed check returns early. It is declared
        // before the pad and the editor, so it outlives both.
        const std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window(
            SDL_CreateWindow("play", 320, 240, 0), &SDL_DestroyWindow);
        QVERIFY2(window, SDL_GetError());
        SDL_HideWindow(window.get());
        // Lets SDL work through the events caused by hiding the window. The check that follows
        // secures the premise of the test: with the focus on an SDL window, presses would not be
        // dropped at all.
        SDL_PumpEvents();
        QVERIFY(!SDL_GetKeyboardFocus());

        VirtualGamepad pad;
        QVERIFY(pad.isValid());
        InputBindings controls;
        controls.setDevice("gamepad");
        controls.prepare();
        controls.listen(3);
        // Pressed only after the listen has begun, unlike in gamepadCapture(), so this is a fresh
        // press arriving while the window lacks the focus.
        pad.hold({6});
        QTRY_VERIFY(!controls.listening());
        QCOMPARE(controls.padButton("nes", 3), 6);
    }

    // Follows the name through no pad, a pad plugged in and the pad pulled out. The signal must
    // come once for each real change and not for a prepare() that finds the same name again.
    void gamepadName()
    {
        InputBindings controls;
        QSignalSpy changed(&controls, &InputBindings::gamepadNameChanged);
        controls.prepare();
        QCOMPARE(controls.gamepadName(), QStringLiteral("No gamepad connected"));
        QCOMPARE(changed.count(), 0);

        auto pad = std::make_unique<VirtualGamepad>();
        int count = 0;
        // SDL hands over an array that the caller must free. The name is looked up first, as it
        // needs the first id, and the count is checked before that id is read.
        SDL_JoystickID* ids = SDL_GetGamepads(&count);
        QVERIFY(count > 0);
        const QString name = QString::fromUtf8(SDL_GetGamepadNameForID(ids[0]));
        SDL_free(ids);
        QVERIFY(!name.isEmpty());
        controls.prepare();
        QCOMPARE(controls.gamepadName(), name);
        controls.prepare();
        QCOMPARE(changed.count(), 1);

        // While listening, even for a key, the poll follows unplugging.
        controls.listen(0);
        // Destroying the object unplugs the pad. The listen survives this, as the last check
        // shows.
        pad.reset();
        QTRY_COMPARE(controls.gamepadName(), QStringLiteral("No gamepad connected"));
        QCOMPARE(changed.count(), 2);
        QVERIFY(controls.listening());
    }

    void resetSystemTouchesOnlyDeviceSystemAndHotkeys()
    {
        // The first three entries must go: a bound button, an unbound one and a gamepad hotkey.
        // The rest each differ in one respect: snesx only begins like snes, nes is another system,
        // and the last two belong to the keyboard.
        storeBindings({{"controls/gamepad/snes/0", "pad:3"},
                       {"controls/gamepad/snes/13", "none:0"},
                       {"controls/gamepad/special/100", "pad:7"},
                       {"controls/gamepad/snesx/0", "pad:3"},
                       {"controls/gamepad/nes/0", "pad:3"},
                       {"controls/keyboard/snes/0", "key:44"},
                       {"controls/keyboard/special/100", "key:44"}});
        InputBindings controls;
        controls.setDevice("gamepad");
        controls.setSystemId("snes");
        controls.listen(4);
        record(controls);
        controls.resetSystem();
        QCOMPARE(storedBindings(), (QVariantMap{{"controls/gamepad/snesx/0", "pad:3"},
                                                {"controls/gamepad/nes/0", "pad:3"},
                                                {"controls/keyboard/snes/0", "key:44"},
                                                {"controls/keyboard/special/100", "key:44"}}));
        QCOMPARE(m_events, (QStringList{"listening", "mapping"}));
        // With the stored values gone the defaults apply again: button 0 for id 0, and button 5
        // for Pause in place of the stored 7.
        QCOMPARE(controls.padButton("snes", 0), 0);
        QCOMPARE(controls.padButton("special", InputBindings::Pause), 5);
    }

    // Whatever happens during a session, reverting leaves exactly the binding
    // keys and values that were there when it began; other settings stay.
    void revertRestoresTheSessionStart()
    {
        const QVariantMap before{{"controls/gamepad/snes/3", "pad:7"},
                                 {"controls/keyboard/special/100", "key:5"}};
        storeBindings(before);
        // Lies outside the controls group, so it shows that a revert does not put back or drop
        // unrelated settings.
        store().setValue("volume", 40);
        InputBindings controls;
        controls.beginEdit();
        // The session changes the store in each possible way: this call and the Space press add
        // keys for nes, clearing Pause overwrites key:5 with none:0, and the reset for snes on the
        // gamepad deletes pad:7. Reverting must therefore remove, rewrite and bring back entries.
        controls.clearButton(0);
        controls.listen(8);
        KeyTarget target;
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
        QCoreApplication::sendEvent(&target, &space);
        controls.clearButton(InputBindings::Pause);
        controls.setDevice("gamepad");
        controls.setSystemId("snes");
        controls.resetSystem();
        QCOMPARE(controls.keyboardScancode("nes", 8), 44);
        // Makes sure that there is something to revert; otherwise the comparison after
        // revertEdit() would prove nothing.
        QVERIFY(storedBindings() != before);

        controls.listen(5);
        record(controls);
        controls.revertEdit();
        QCOMPARE(storedBindings(), before);
        QCOMPARE(store().value("volume").toInt(), 40);
        QCOMPARE(m_events, (QStringList{"listening", "mapping"}));
        // Button 8 had no stored value at the start, so its added key is removed and the default
        // 27 returns, while button 3 of snes gets its stored 7 back.
        QCOMPARE(controls.keyboardScancode("nes", 8), 27);
        QCOMPARE(controls.padButton("snes", 3), 7);

        // The session is over: a second revert changes nothing.
        controls.clearButton(1);
        controls.revertEdit();
        // The key also shows that reverting restores bindings only: the editor still has the
        // gamepad and snes chosen, as set during the session.
        QCOMPARE(storedBindings().value("controls/gamepad/snes/1"), QVariant("none:0"));
    }

    void commitKeepsAndRevertWithoutSessionDoesNothing()
    {
        InputBindings controls;
        controls.beginEdit();
        controls.clearButton(0);
        // Ends the session and keeps its edits, so the revert below has nothing to go back to. It
        // must then leave even the running listen alone and emit no signal.
        controls.commitEdit();
        controls.listen(2);
        record(controls);
        controls.revertEdit();
        QVERIFY(controls.listening());
        QCOMPARE(m_events, QStringList{});
        QCOMPARE(storedBindings(), (QVariantMap{{"controls/keyboard/nes/0", "none:0"}}));
    }

    // Each row gives the full label and the shorter caption of one binding. They differ most for
    // an unbound button, where the label reads None and the caption is empty.
    void labels_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("value"); // stored for the id on nes; empty: nothing
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("caption");
        QTest::newRow("default Right Shift") << "keyboard"
                                             << "" << 2 << "Right Shift"
                                             << "RShift";
        QTest::newRow("default Return") << "keyboard"
                                        << "" << 3 << "Return"
                                        << "Enter";
        QTest::newRow("default Z") << "keyboard"
                                   << "" << 0 << "Z"
                                   << "Z";
        QTest::newRow("no default key") << "keyboard"
                                        << "" << 14 << "None"
                                        << "";
        QTest::newRow("stored Left Ctrl") << "keyboard"
                                          << "key:224" << 0 << "Left Ctrl"
                                          << "LCtrl";
        QTest::newRow("stored Backspace") << "keyboard"
                                          << "key:42" << 0 << "Backspace"
                                          << "Bksp";
        // A number without a name is still shown, so the binding does not look unbound.
        QTest::newRow("scancode without a name") << "keyboard"
                                                 << "key:300" << 0 << "Key 300"
                                                 << "Key 300";
        QTest::newRow("unbound key") << "keyboard"
                                     << "none:0" << 0 << "None"
                                     << "";
        // A value of the wrong kind counts as nothing stored and gives the default, whereas none:0
        // is a choice of its own and hides the default.
        QTest::newRow("pad value under the keyboard shows the default key") << "keyboard"
                                                                            << "pad:3" << 0 << "Z"
                                                                            << "Z";
        QTest::newRow("default South") << "gamepad"
                                       << "" << 0 << "A / Cross"
                                       << "A";
        QTest::newRow("default Guide") << "gamepad"
                                       << "" << 100 << "Guide"
                                       << "Guide";
        // Without a default, a hotkey that was never bound reads the same as one that was cleared.
        QTest::newRow("no default button") << "gamepad"
                                           << "" << 101 << "None"
                                           << "";
        QTest::newRow("stored Back") << "gamepad"
                                     << "pad:4" << 0 << "Back / Select"
                                     << "Select";
        QTest::newRow("stored d-pad right") << "gamepad"
                                            << "pad:14" << 0 << "D-Pad Right"
                                            << "Right";
        QTest::newRow("button without a name") << "gamepad"
                                               << "pad:20" << 0 << "Button 20"
                                               << "Button 20";
        QTest::newRow("unbound button") << "gamepad"
                                        << "none:0" << 0 << "None"
                                        << "";
    }
    void labels()
    {
        QFETCH(QString, device);
        QFETCH(QString, value);
        QFETCH(int, id);
        // Uses the program's own key builder, so the row tests the label and does not depend on
        // how the key is spelled.
        if (!value.isEmpty())
            store().setValue(vesmira::bindings::settingsKey(device, "nes", id), value);
        InputBindings controls;
        controls.setDevice(device);
        QTEST(controls.bindingLabel(id), "label");
        QTEST(controls.bindingCaption(id), "caption");
    }

    void padStyleAndButtons_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("style");
        QTest::addColumn<QList<int>>("ids");
        // The order of the ids counts as well, because the test compares lists. Twelve is eight
        // with 1, 9, 10 and 11 added, and fourteen appends 12 and 13 to that.
        const QList<int> eight{4, 5, 6, 7, 0, 8, 2, 3};
        const QList<int> twelve{4, 5, 6, 7, 0, 8, 1, 9, 10, 11, 2, 3};
        const QList<int> fourteen = twelve + QList<int>{12, 13};
        QTest::newRow("fds") << "fds"
                             << "nes" << eight;
        // System ids are matched with their case, so NES falls back to the snes style and twelve
        // buttons, just like the empty id below.
        QTest::newRow("upper case is unknown") << "NES"
                                               << "snes" << twelve;
        QTest::newRow("empty") << ""
                               << "snes" << twelve;
        // Has a list of its own: ten ids, with 1 ahead of 0 and without 2 and 9.
        QTest::newRow("saturn") << "saturn"
                                << "genesis" << QList<int>{4, 5, 6, 7, 1, 0, 8, 3, 10, 11};
        QTest::newRow("sg1000") << "sg1000"
                                << "sms" << eight;
        QTest::newRow("gb") << "gb"
                            << "gb" << eight;
        QTest::newRow("gba") << "gba"
                             << "gba" << twelve;
        QTest::newRow("pcfx") << "pcfx"
                              << "pce" << eight;
        QTest::newRow("atari5200") << "atari5200"
                                   << "atari" << eight;
        QTest::newRow("intellivision") << "intellivision"
                                       << "stick" << eight;
        QTest::newRow("n64") << "n64"
                             << "n64" << fourteen;
        QTest::newRow("psx") << "psx"
                             << "psx" << fourteen;
        QTest::newRow("gc") << "gc"
                            << "gc" << twelve;
    }
    void padStyleAndButtons()
    {
        QFETCH(QString, system);
        QFETCH(QList<int>, ids);
        InputBindings controls;
        controls.setSystemId(system);
        QTEST(controls.padStyle(), "style");
        QList<int> listed;
        for (const QVariant& entry : controls.buttons())
            listed.append(entry.toMap().value("id").toInt());
        QCOMPARE(listed, ids);
    }

    // Entries carry the name and the live binding of the current device.
    void buttonAndHotkeyEntries()
    {
        // Scancode 44 is Space, the binding expected below. Button 13 is the last of the fourteen
        // that n64 lists, so last() finds it.
        store().setValue("controls/keyboard/n64/13", "key:44");
        InputBindings controls;
        controls.setSystemId("n64");
        const QVariantMap last = controls.buttons().last().toMap();
        // Comparing the whole map also fails when an entry gains a key.
        QCOMPARE(last, (QVariantMap{{"id", 13}, {"name", "R2 / C-Right"}, {"binding", "Space"}}));

        const QVariantList specials = controls.specials();
        QCOMPARE(specials.size(), 10);
        QCOMPARE(specials.first().toMap(), (QVariantMap{{"id", 100}, {"name", "Pause"}, {"binding", "P"}}));
        QCOMPARE(specials.last().toMap().value("name"), QVariant("Fast Forward"));
        controls.setDevice("gamepad");
        // Clears Pause for the gamepad only. The hotkey after it was never cleared and still reads
        // None, as it has no default on the gamepad.
        controls.clearButton(InputBindings::Pause);
        QCOMPARE(controls.specials().first().toMap().value("binding"), QVariant("None"));
        QCOMPARE(controls.specials().at(1).toMap().value("binding"), QVariant("None"));
    }

    void systemsList()
    {
        InputBindings controls;
        const QVariantList systems = controls.systems();
        QCOMPARE(systems.size(), vesmira::CoreRegistry::uniqueBySystem().size());
        // A fixed number beside the comparison with the registry: adding or removing a system
        // means changing it here.
        QCOMPARE(systems.size(), 30);
        const QVariantMap first = systems.first().toMap();
        QCOMPARE(first.value("id"), QVariant("gba"));
        // QVariantMap sorts its keys, so the list is alphabetical whatever order they were
        // inserted in.
        QCOMPARE(first.keys(), (QStringList{"accent", "id", "label", "pad", "short"}));
        for (const QVariant& entry : systems) {
            const QVariantMap map = entry.toMap();
            const auto* core = vesmira::CoreRegistry::bySystem(map.value("id").toString());
            QVERIFY(core);
            QCOMPARE(map.value("label").toString(), core->systemName);
            QCOMPARE(map.value("accent").toString(), core->accent);
            QCOMPARE(map.value("short").toString(), vesmira::CoreRegistry::shortName(core->system));
            // The pad style in the list must agree with the one the editor reports once that
            // system is chosen, so each system is selected in turn.
            controls.setSystemId(core->system);
            QCOMPARE(map.value("pad").toString(), controls.padStyle());
        }
    }

    // The play side keeps no stale copy: an edit in this process is seen by
    // the very next query, a change to the file by another process soon after.
    void queriesSeeEveryWrite()
    {
        InputBindings controls;
        QCOMPARE(controls.keyboardScancode("nes", 8), 27);
        // A cleared key answers 0 and not the default 27, so "unbound" stays distinct from
        // "nothing stored".
        controls.clearButton(8);
        QCOMPARE(controls.keyboardScancode("nes", 8), 0);
        // Written past the editor through another settings object, which the next query must see
        // without any signal or wait.
        store().setValue("controls/keyboard/nes/8", "key:44");
        QCOMPARE(controls.keyboardScancode("nes", 8), 44);
        controls.resetSystem();
        QCOMPARE(controls.keyboardScancode("nes", 8), 27);

        // Settle the store's own deferred syncs, which would re-read the file
        // too, so only the store's periodic look at the file can see this.
        QCoreApplication::sendPostedEvents();
        // Replaces the file in one step on commit() without QSettings taking part, as another
        // process would.
        QSaveFile file(store().fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // In the INI format the levels below the group are joined by backslashes, so this line is
        // the key controls/keyboard/nes/8.
        file.write("[controls]\nkeyboard\\nes\\8=key:7\n");
        QVERIFY(file.commit());
        QTRY_COMPARE(controls.keyboardScancode("nes", 8), 7);
    }

    // An edit the disk does not take is told once, leaves the file as it
    // was, counts for the rest of the run and is saved by the next write.
    void editThatCannotBeSavedIsToldAndHoldsForTheRun()
    {
        // Dividing the id by 20 spreads the 400 entries over 20 systems, system0 to system19. They
        // make the file far larger than the limit set below, so rewriting it cannot succeed.
        QVariantMap many;
        for (int id = 0; id < 400; ++id)
            many.insert(QStringLiteral("controls/keyboard/system%1/%2").arg(id / 20).arg(id), "key:30");
        storeBindings(many);
        // Writes the file now, so that the copy in before holds all the entries.
        store().sync();
        QFile file(store().fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        QVERIFY(before.size() > 8192);
        // The reporting object is shared by the whole process; the spy starts here and so counts
        // only failures from the edits below.
        QSignalSpy told(&vesmira::SettingsWriteFailures::instance(), &vesmira::SettingsWriteFailures::failed);

        InputBindings controls;
        {
            // Applies only until the end of this block. Both clearButton() calls fall under it,
            // yet the failure must be reported once and not twice.
            vesmira::test::FileSizeLimit limit(2048);
            controls.clearButton(0);
            controls.setDevice("gamepad");
            controls.clearButton(InputBindings::Pause);
        }
        QCOMPARE(told.count(), 1);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        file.close();
        // The edits hold in memory although the file is unchanged. An unbound key answers 0 and an
        // unbound pad button -1, since 0 is a real button there.
        QCOMPARE(controls.keyboardScancode("nes", 0), 0);
        QCOMPARE(controls.padButton("special", InputBindings::Pause), -1);

        // The first edit after the limit is gone. The device is still the gamepad, so it adds
        // controls/gamepad/nes/1, and the two earlier edits must still be there beside it.
        controls.clearButton(1);
        QCOMPARE(storedBindings().value("controls/keyboard/nes/0"), QVariant("none:0"));
        QCOMPARE(storedBindings().value("controls/gamepad/special/100"), QVariant("none:0"));
        QCOMPARE(storedBindings().value("controls/gamepad/nes/1"), QVariant("none:0"));
        // The 400 entries from the start and the three edits.
        QCOMPARE(storedBindings().size(), 403);
    }

private:
    // Records the editor's signals in order of emission.
    void record(InputBindings& controls)
    {
        // Drops what an earlier call gathered. The connections end with the editor, a local object
        // in each test, so they do not pile up from one test to the next.
        m_events.clear();
        connect(&controls, &InputBindings::listeningChanged, this, [this] { m_events.append("listening"); });
        connect(&controls, &InputBindings::mappingChanged, this, [this] { m_events.append("mapping"); });
    }

    // A member because the connected functions add to it long after record() has returned.
    QStringList m_events;
};

VESMIRA_TEST_MAIN(TestBindingEditor)
#include "tst_bindingeditor.moc"
