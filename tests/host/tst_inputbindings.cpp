/*
 * Checks how InputBindings turns stored settings or its defaults into key scancodes and pad
 * buttons, and whether those read as held. Tests write values such as "key:44" through store(),
 * then query an InputBindings object with a key array from keysDown() or with a virtual gamepad.
 * The gamepad is opened once in initTestCase() and shared by the tests, while the settings and
 * held buttons are reset by cleanup() after each one. A stored value or pressed button therefore
 * doesn't carry over into the next test or data row.
 */
#include "foundation/appidentity.h"
#include "host/inputbindings.h"
#include "support/testenvironment.h"
#include "support/virtualgamepad.h"

#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_scancode.h>

#include <QSettings>

#include <memory>
#include <vector>

using vesmira::InputBindings;

namespace {

// Opens the settings afresh on each call. QSettings objects for the same organization and
// application share their data within a process, so a value written through one temporary is
// visible to the next reader at once. QSettings can't be copied; returning it like this relies on
// the object being built directly in the caller.
QSettings store()
{
    return QSettings(vesmira::appidentity::organization(), vesmira::appidentity::application());
}

void clearBindings()
{
    // Removing the group also removes everything below it, both "controls/keyboard/..." and
    // "controls/gamepad/...".
    auto settings = store();
    settings.remove(QStringLiteral("controls"));
}

// A keyboard state array as SDL hands it out, with these scancodes down.
std::vector<char> keysDown(const QList<int>& scancodes)
{
    // Holds char rather than bool because std::vector<bool> packs its elements and has no bool
    // array to point at. The codes passed in index the array unchecked, so they must lie between 0
    // and SDL_SCANCODE_COUNT - 1; out-of-range codes belong in the stored value of a row, not in
    // its list of keys down.
    std::vector<char> keys(SDL_SCANCODE_COUNT, 0);
    for (int code : scancodes)
        keys[code] = 1;
    return keys;
}

// The result points into `keys`, so the vector has to outlive every use of it. Passing a temporary
// is fine only within a single call expression.
const bool* asKeyState(const std::vector<char>& keys)
{
    static_assert(sizeof(bool) == sizeof(char));
    return reinterpret_cast<const bool*>(keys.data());
}

} // namespace

class TestInputBindings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Set before SDL starts, because SDL decides during initialization whether to catch SIGINT
        // and SIGTERM.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_GAMEPAD), SDL_GetError());
        m_pad = std::make_unique<vesmira::test::VirtualGamepad>();
        QVERIFY(m_pad->isValid());
        int count = 0;
        SDL_JoystickID* ids = SDL_GetGamepads(&count);
        QVERIFY(count > 0);
        // The last gamepad listed is taken to be the virtual one, so that real pads listed before
        // it are passed over. The check on `count` above keeps the index from becoming -1.
        m_gamepad = SDL_OpenGamepad(ids[count - 1]);
        // The caller owns the id array; the opened gamepad doesn't need it any more.
        SDL_free(ids);
        QVERIFY(m_gamepad);
    }
    // Undoes initTestCase() in reverse: the handle is closed while its device still exists, and
    // the device goes before the subsystem it is registered with.
    void cleanupTestCase()
    {
        SDL_CloseGamepad(m_gamepad);
        m_pad.reset();
        SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
    }
    // Qt Test runs this after every test function and after every data row, also when the row
    // failed.
    void cleanup()
    {
        clearBindings();
        m_pad->hold({});
    }

    void instanceFollowsLiveObject()
    {
        // Holds only if no InputBindings is alive yet, which is why the other tests keep theirs as
        // locals.
        QCOMPARE(InputBindings::instance(), nullptr);
        auto first = std::make_unique<InputBindings>();
        QCOMPARE(InputBindings::instance(), first.get());
        auto second = std::make_unique<InputBindings>();
        QCOMPARE(InputBindings::instance(), second.get());
        first.reset(); // an older object going away leaves the newer one live
        QCOMPARE(InputBindings::instance(), second.get());
        second.reset();
        QCOMPARE(InputBindings::instance(), nullptr);
    }

    // Unbound is 0 for a key but -1 for a pad button, since 0 is a real button (South). Ids
    // outside the known ranges, such as -1, 16 and 110, must give that same unbound pair.
    void defaultsWithEmptyStore_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("pad");
        QTest::newRow("B") << 0 << 29 << 0;
        QTest::newRow("Select") << 2 << 229 << 4;
        QTest::newRow("Right") << 7 << 79 << 14;
        QTest::newRow("A") << 8 << 27 << 1;
        QTest::newRow("R") << 11 << 26 << 10;
        QTest::newRow("L2 shares the left shoulder") << 12 << 30 << 9;
        // Button 10 is also the default of id 11 above, so one press of that shoulder counts for
        // both ids.
        QTest::newRow("R2 shares the right shoulder") << 13 << 31 << 10;
        QTest::newRow("L3 unbound") << 14 << 0 << -1;
        QTest::newRow("R3 unbound") << 15 << 0 << -1;
        QTest::newRow("no such id") << 16 << 0 << -1;
        QTest::newRow("negative id") << -1 << 0 << -1;
        QTest::newRow("Pause") << int(InputBindings::Pause) << 19 << 5;
        QTest::newRow("Reset has no pad") << int(InputBindings::Reset) << 58 << -1;
        QTest::newRow("Screenshot") << int(InputBindings::Screenshot) << 69 << -1;
        QTest::newRow("Fast Forward") << int(InputBindings::FastForward) << 43 << -1;
        QTest::newRow("past the hotkeys") << 110 << 0 << -1;
    }
    void defaultsWithEmptyStore()
    {
        QFETCH(int, id);
        QFETCH(int, key);
        QFETCH(int, pad);
        InputBindings bindings;
        QCOMPARE(bindings.keyboardScancode("snes", id), key);
        QCOMPARE(bindings.padButton("snes", id), pad);
    }

    // What a stored value makes of a binding: the effective code and whether it
    // reads as held with the given keys or buttons down.
    void storedValueToHeldState_data()
    {
        // `down` lists scancodes or pad buttons, depending on `device`. `code` is the binding in
        // effect and `held` tells whether it counts as pressed with exactly those down.
        QTest::addColumn<QString>("storedKey"); // empty: nothing stored
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("system");
        QTest::addColumn<int>("id");
        QTest::addColumn<QList<int>>("down");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("held");

        const QString kb = QStringLiteral("keyboard");
        const QString gp = QStringLiteral("gamepad");
        QTest::newRow("key: nothing stored") << ""
                                             << "" << kb << "nes" << 0 << QList<int>{29} << 29 << true;
        QTest::newRow("key: user key") << "controls/keyboard/nes/8"
                                       << "key:44" << kb << "nes" << 8 << QList<int>{44} << 44 << true;
        QTest::newRow("key: old key no longer counts")
            << "controls/keyboard/nes/8"
            << "key:44" << kb << "nes" << 8 << QList<int>{27} << 44 << false;
        QTest::newRow("key: other system keeps default")
            << "controls/keyboard/nes/8"
            << "key:44" << kb << "snes" << 8 << QList<int>{27} << 27 << true;
        QTest::newRow("key: none unbinds") << "controls/keyboard/snes/0"
                                           << "none:0" << kb << "snes" << 0 << QList<int>{29} << 0 << false;
        // A value that can't be split into a known kind and a code is ignored, and the default
        // applies: id 0 stays on 29, as with nothing stored.
        QTest::newRow("key: no colon") << "controls/keyboard/nes/0"
                                       << "key44" << kb << "nes" << 0 << QList<int>{29} << 29 << true;
        QTest::newRow("key: leading colon") << "controls/keyboard/nes/0"
                                            << ":44" << kb << "nes" << 0 << QList<int>{29} << 29 << true;
        // Splitting at the last colon gives the kind "key:1", which is unknown, so the default 29
        // remains. A split at the first would give the kind "key" with the code "1:44", and a
        // different result.
        QTest::newRow("key: two colons split at the last")
            << "controls/keyboard/nes/0"
            << "key:1:44" << kb << "nes" << 0 << QList<int>{29} << 29 << true;
        QTest::newRow("key: kind is case-sensitive")
            << "controls/keyboard/nes/0"
            << "KEY:44" << kb << "nes" << 0 << QList<int>{29} << 29 << true;
        QTest::newRow("key: pad value under keyboard")
            << "controls/keyboard/nes/0"
            << "pad:3" << kb << "nes" << 0 << QList<int>{29} << 29 << true;
        // The kind is valid here, so there is no fallback to 29: the failed conversion gives 0,
        // which means unbound. Key 0 is marked as down to show that an unbound key doesn't read as
        // held even then.
        QTest::newRow("key: code not a number")
            << "controls/keyboard/nes/0"
            << "key:abc" << kb << "nes" << 0 << QList<int>{0, 29} << 0 << false;
        // Codes outside the array are reported as stored, but must be range-checked before the key
        // state is indexed. Here -3 lies before the array; 512 below is the first index past its
        // end.
        QTest::newRow("key: negative scancode")
            << "controls/keyboard/nes/0"
            << "key:-3" << kb << "nes" << 0 << QList<int>{29} << -3 << false;
        QTest::newRow("key: scancode past the array")
            << "controls/keyboard/nes/0"
            << "key:512" << kb << "nes" << 0 << QList<int>{29} << 512 << false;
        QTest::newRow("key: huge scancode")
            << "controls/keyboard/nes/0"
            << "key:99999999" << kb << "nes" << 0 << QList<int>{29} << 99999999 << false;
        // Hotkeys are stored under "special" instead of a system name, so a query for "gb" finds
        // this one too.
        QTest::newRow("key: hotkey applies to every system")
            << "controls/keyboard/special/104"
            << "key:10" << kb << "gb" << 104 << QList<int>{10} << 10 << true;
        QTest::newRow("key: L3 unbound by default") << ""
                                                    << "" << kb << "nes" << 14 << QList<int>{} << 0 << false;
        QTest::newRow("key: L3 bound by user") << "controls/keyboard/nes/14"
                                               << "key:7" << kb << "nes" << 14 << QList<int>{7} << 7 << true;

        QTest::newRow("pad: nothing stored") << ""
                                             << "" << gp << "nes" << 0 << QList<int>{0} << 0 << true;
        QTest::newRow("pad: user button") << "controls/gamepad/nes/0"
                                          << "pad:3" << gp << "nes" << 0 << QList<int>{3} << 3 << true;
        QTest::newRow("pad: default button no longer counts")
            << "controls/gamepad/nes/0"
            << "pad:3" << gp << "nes" << 0 << QList<int>{0} << 3 << false;
        // Unbinding has to give -1; the 0 in "none:0" would otherwise mean the South button.
        QTest::newRow("pad: none unbinds") << "controls/gamepad/nes/0"
                                           << "none:0" << gp << "nes" << 0 << QList<int>{0} << -1 << false;
        // The failed conversion gives 0 as for keys, but for a pad that is a real button and does
        // read as held. Id 8 defaults to 1, so the 0 can't come from a fallback.
        QTest::newRow("pad: code not a number is South")
            << "controls/gamepad/nes/8"
            << "pad:x" << gp << "nes" << 8 << QList<int>{0} << 0 << true;
        QTest::newRow("pad: key value under gamepad")
            << "controls/gamepad/nes/8"
            << "key:44" << gp << "nes" << 8 << QList<int>{1} << 1 << true;
        QTest::newRow("pad: button past the pad")
            << "controls/gamepad/nes/0"
            << "pad:99" << gp << "nes" << 0 << QList<int>{0} << 99 << false;
        QTest::newRow("pad: L2 on the left shoulder")
            << ""
            << "" << gp << "n64" << 12 << QList<int>{9} << 9 << true;
        QTest::newRow("pad: hotkey on Guide")
            << ""
            << "" << gp << "nes" << int(InputBindings::Pause) << QList<int>{5} << 5 << true;
    }
    void storedValueToHeldState()
    {
        QFETCH(QString, storedKey);
        QFETCH(QString, value);
        QFETCH(QString, device);
        QFETCH(QString, system);
        QFETCH(int, id);
        QFETCH(QList<int>, down);
        QFETCH(int, code);
        QFETCH(bool, held);

        // Created before the value is stored, so a row passes only if the setting is read at query
        // time.
        InputBindings bindings;
        if (!storedKey.isEmpty())
            store().setValue(storedKey, value);

        if (device == "keyboard") {
            const auto keys = keysDown(down);
            QCOMPARE(bindings.keyboardScancode(system, id), code);
            QCOMPARE(bindings.keyboardHeld(system, id, asKeyState(keys)), held);
            // The keyboard never drives a gamepad binding.
            QCOMPARE(bindings.padHeld(system, id, m_gamepad), false);
        } else {
            m_pad->hold(down);
            QCOMPARE(bindings.padButton(system, id), code);
            QCOMPARE(bindings.padHeld(system, id, m_gamepad), held);
        }
    }

    void storeIsReadOnEveryQuery()
    {
        // One object sees three states of the store: the default (27, so key 44 doesn't count),
        // the user's key 44, and unbound. Caching any answer would break the second or third.
        InputBindings bindings;
        const auto keys = keysDown({44});
        QVERIFY(!bindings.keyboardHeld("nes", 8, asKeyState(keys)));
        store().setValue("controls/keyboard/nes/8", "key:44");
        QVERIFY(bindings.keyboardHeld("nes", 8, asKeyState(keys)));
        store().setValue("controls/keyboard/nes/8", "none:0");
        QCOMPARE(bindings.keyboardScancode("nes", 8), 0);
    }

    // A null key state or null gamepad means the device is absent and holds nothing. For hotkeys
    // either device is enough, so a missing one must not stop the other from being asked.
    void missingKeyboardOrPad()
    {
        InputBindings bindings;
        const auto noKeys = keysDown({});
        const auto pauseKey = keysDown({19});

        QVERIFY(!bindings.keyboardHeld("nes", 0, nullptr));
        QVERIFY(!bindings.padHeld("nes", 0, nullptr));
        QVERIFY(!bindings.specialHeld(InputBindings::Pause, nullptr, nullptr));
        QVERIFY(bindings.specialHeld(InputBindings::Pause, asKeyState(pauseKey), nullptr));
        QVERIFY(!bindings.specialHeld(InputBindings::Pause, asKeyState(noKeys), nullptr));

        // Key up, Guide down: the gamepad answers.
        m_pad->hold({5});
        QVERIFY(bindings.specialHeld(InputBindings::Pause, asKeyState(noKeys), m_gamepad));
        QVERIFY(bindings.specialHeld(InputBindings::Pause, nullptr, m_gamepad));
        // Button 5 is still down, so this shows that it answers for Pause and not for any hotkey.
        QVERIFY(!bindings.specialHeld(InputBindings::Mute, asKeyState(noKeys), m_gamepad));
    }

private:
    std::unique_ptr<vesmira::test::VirtualGamepad> m_pad;
    // A raw handle that cleanupTestCase() must close before m_pad is reset.
    SDL_Gamepad* m_gamepad = nullptr;
};

VESMIRA_TEST_MAIN(TestInputBindings)
#include "tst_inputbindings.moc"
