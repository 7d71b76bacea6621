/*
 * Checks what SdlInput reports to a core through state(port, device, index, id), with key presses
 * and a gamepad simulated in the process. The flow is the same in the tests: set up what is held,
 * call poll(), then query, since state() answers from the last poll. A table covers key and button
 * mapping with and without InputBindings; the other tests cover released keys, opening and
 * unplugging a pad, and window focus. User bindings live in QSettings, shared by the rows, so
 * cleanup() removes them.
 */
#include "foundation/appidentity.h"
#include "host/inputbindings.h"
#include "host/sdlinput.h"
#include "support/testenvironment.h"
#include "support/virtualgamepad.h"

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_hints.h>
#include <SDL3/SDL_init.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_video.h>

#include <QSettings>

#include <memory>

using vesmira::InputBindings;
using vesmira::SdlInput;

namespace {

// Headless SDL has no keyboard to press, so the test writes SDL's own key state
// array, the one SdlInput reads; SDL keeps it as plain writable memory.
class HeldKeys
{
public:
    explicit HeldKeys(const QList<int>& scancodes) : m_scancodes(scancodes) { set(true); }
    // The key array belongs to the whole process, so a key left down would be seen by the next
    // row's poll.
    ~HeldKeys() { set(false); }

private:
    void set(bool down)
    {
        // No event is sent, so the change counts at once, without SDL_PumpEvents(). Each code
        // indexes the array directly and must be a valid SDL scancode.
        bool* keys = const_cast<bool*>(SDL_GetKeyboardState(nullptr));
        for (int code : m_scancodes)
            keys[code] = down;
    }
    QList<int> m_scancodes;
};

constexpr unsigned kJoypad = 1;
// As the id of a query this asks for all buttons in one number, with bit n standing for id n.
constexpr unsigned kMask = 256;

} // namespace

class TestSdlInput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Has to be set before SDL starts, or SDL installs its own SIGINT and SIGTERM handlers.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_GAMEPAD), SDL_GetError());
    }
    // Video is released here too because the focus test starts it and does not stop it.
    void cleanupTestCase() { SDL_QuitSubSystem(SDL_INIT_GAMEPAD | SDL_INIT_VIDEO); }
    void cleanup()
    {
        // Runs after each row, also a failed one, so a stored binding cannot change the next.
        QSettings(vesmira::appidentity::organization(), vesmira::appidentity::application())
            .remove("controls");
    }

    // Keys and pad buttons held at the poll, with or without the user's
    // bindings, and the core's query that follows.
    void stateAfterPoll_data()
    {
        QTest::addColumn<bool>("withBindings");
        QTest::addColumn<QString>("stored"); // "key=value" or empty
        QTest::addColumn<bool>("withPad");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QList<int>>("padButtons");
        QTest::addColumn<QList<uint>>("query"); // port, device, index, id
        QTest::addColumn<int>("expected");

        const QList<uint> mask{0, kJoypad, 0, kMask};
        // B is id 0 and Start id 3, so the mask is 1 + 8 = 9.
        QTest::newRow("fixed: B and Start mask")
            << false << "" << false << QList<int>{29, 40} << QList<int>{} << mask << 9;
        QTest::newRow("fixed: second port")
            << false << "" << false << QList<int>{29} << QList<int>{} << QList<uint>{1, kJoypad, 0, 0} << 0;
        QTest::newRow("fixed: analog device")
            << false << "" << false << QList<int>{29} << QList<int>{} << QList<uint>{0, 5, 0, 0} << 0;
        QTest::newRow("fixed: id past R3")
            << false << "" << false << QList<int>{29} << QList<int>{} << QList<uint>{0, kJoypad, 0, 16} << 0;
        QTest::newRow("fixed: index ignored")
            << false << "" << false << QList<int>{27} << QList<int>{} << QList<uint>{0, kJoypad, 3, 8} << 1;
        QTest::newRow("fixed: no L2 or R2 from keys 1 and 2")
            << false << "" << false << QList<int>{30, 31} << QList<int>{} << mask << 0;
        // Button numbers are not ids: buttons 9 and 10 set bits 10 and 11. Bits 12 and 13, L2 and
        // R2, stay clear.
        QTest::newRow("fixed: shoulders are only L and R")
            << false << "" << true << QList<int>{} << QList<int>{9, 10} << mask << (1 << 10 | 1 << 11);
        QTest::newRow("fixed: pad South is B")
            << false << "" << true << QList<int>{} << QList<int>{0} << QList<uint>{0, kJoypad, 0, 0} << 1;
        QTest::newRow("fixed: key and pad for one id")
            << false << "" << true << QList<int>{29} << QList<int>{0} << mask << 1;
        QTest::newRow("fixed: unmapped pad button")
            << false << "" << true << QList<int>{} << QList<int>{7, 8} << mask << 0;

        // Id 15 sets bit 15, which is the sign bit of a 16-bit result: 32768 reads as -32768.
        QTest::newRow("bound: held R3 makes the mask negative")
            << true << "controls/keyboard/nes/15=key:44" << false << QList<int>{44} << QList<int>{} << mask
            << -32768;
        QTest::newRow("bound: user key for A") << true << "controls/keyboard/nes/8=key:44" << false
                                               << QList<int>{44, 27} << QList<int>{} << mask << (1 << 8);
        QTest::newRow("bound: default keys include L2")
            << true << "" << false << QList<int>{30} << QList<int>{} << mask << (1 << 12);
        QTest::newRow("bound: shoulder drives L and L2")
            << true << "" << true << QList<int>{} << QList<int>{9} << mask << (1 << 10 | 1 << 12);
        QTest::newRow("bound: unbound pad button")
            << true << "controls/gamepad/nes/0=none:0" << true << QList<int>{} << QList<int>{0} << mask << 0;
        QTest::newRow("bound: key and pad for one id")
            << true << "" << true << QList<int>{29} << QList<int>{0} << mask << 1;
        // The test sets no system id, and the nes rows above apply, so a key stored under snes
        // must have no effect.
        QTest::newRow("bound: other system's binding ignored")
            << true << "controls/keyboard/snes/8=key:44" << false << QList<int>{44} << QList<int>{} << mask
            << 0;
    }
    void stateAfterPoll()
    {
        QFETCH(bool, withBindings);
        QFETCH(QString, stored);
        QFETCH(bool, withPad);
        QFETCH(QList<int>, keys);
        QFETCH(QList<int>, padButtons);
        QFETCH(QList<uint>, query);
        QFETCH(int, expected);

        // SdlInput is not handed this object, yet its presence decides which mapping the row
        // expects, so it has to live until the poll. It is made before the setting is written, so
        // the value must be picked up after construction.
        std::unique_ptr<InputBindings> bindings;
        if (withBindings)
            bindings = std::make_unique<InputBindings>();
        // Splits at the first equals sign: controls/keyboard/nes/15=key:44 stores key:44 under
        // controls/keyboard/nes/15.
        if (!stored.isEmpty())
            QSettings(vesmira::appidentity::organization(), vesmira::appidentity::application())
                .setValue(stored.section('=', 0, 0), stored.section('=', 1));
        std::unique_ptr<vesmira::test::VirtualGamepad> pad;
        if (withPad) {
            pad = std::make_unique<vesmira::test::VirtualGamepad>();
            QVERIFY(pad->isValid());
        }

        SdlInput input;
        // The pad must be connected by now, because poll() does not pick up one that arrives
        // later.
        input.open();
        QCOMPARE(input.gamepad != nullptr, withPad);
        if (pad)
            pad->hold(padButtons);
        HeldKeys held(keys);
        input.poll();
        QCOMPARE(int(input.state(query[0], query[1], query[2], query[3])), expected);
    }

    void stateHoldsUntilNextPoll()
    {
        SdlInput input;
        input.setSystemId("snes");
        {
            // The key is up again before the first query, so the 1 below can come only from the
            // poll's snapshot.
            HeldKeys held({29});
            input.poll();
        }
        QCOMPARE(input.state(0, kJoypad, 0, 0), 1);
        input.poll();
        QCOMPARE(input.state(0, kJoypad, 0, 0), 0);
    }

    void gamepadFollowsOpenAndUnplug()
    {
        SdlInput input;
        input.open();
        QVERIFY(!input.gamepad); // nothing connected

        auto pad = std::make_unique<vesmira::test::VirtualGamepad>();
        QVERIFY(pad->isValid());
        pad->hold({0});
        input.poll();
        QCOMPARE(input.state(0, kJoypad, 0, 0), 0); // connected after open

        input.open();
        QVERIFY(input.gamepad);
        input.poll();
        QCOMPARE(input.state(0, kJoypad, 0, 0), 1);

        pad.reset(); // unplugged: reads as released
        // Lets SDL notice the removal before the poll reads the pad.
        SDL_UpdateJoysticks();
        input.poll();
        QCOMPARE(input.state(0, kJoypad, 0, kMask), 0);

        input.close();
        QVERIFY(!input.gamepad);
    }

    // A pad held behind another window plays nothing, also when SDL keeps the
    // pad's state current in the background, as it does once the controls
    // dialog has been opened.
    void padPlaysOnlyWhileThePlayWindowHasTheFocus()
    {
        QVERIFY2(SDL_InitSubSystem(SDL_INIT_VIDEO), SDL_GetError());
        const std::unique_ptr<SDL_Window, decltype(&SDL_DestroyWindow)> window(
            SDL_CreateWindow("play", 320, 240, 0), &SDL_DestroyWindow);
        QVERIFY2(window, SDL_GetError());
        InputBindings bindings;
        bindings.prepare();
        vesmira::test::VirtualGamepad pad;
        QVERIFY(pad.isValid());
        SdlInput input;
        input.setWindow(window.get());
        input.open();

        const auto maskWith = [&](const QList<int>& held) {
            pad.hold(held);
            // Brings SDL's focus and pad state up to date; without it the poll could still see the
            // state before the last change.
            SDL_PumpEvents();
            input.poll();
            return int(input.state(0, kJoypad, 0, kMask));
        };
        SDL_PumpEvents();
        QCOMPARE(SDL_GetKeyboardFocus(), window.get());
        QCOMPARE(maskWith({SDL_GAMEPAD_BUTTON_EAST}), 1 << 8);
        SDL_HideWindow(window.get());
        SDL_PumpEvents();
        QVERIFY(!SDL_GetKeyboardFocus());
        QCOMPARE(maskWith({SDL_GAMEPAD_BUTTON_SOUTH}), 0);
        SDL_ShowWindow(window.get());
        // Everything is released first, so the 1 that follows comes from a press made while the
        // window has the focus.
        QCOMPARE(maskWith({}), 0);
        QCOMPARE(maskWith({SDL_GAMEPAD_BUTTON_SOUTH}), 1);
    }
};

VESMIRA_TEST_MAIN(TestSdlInput)
#include "tst_sdlinput.moc"
