/*
 * Checks rules of the pause menu, the hotkeys and the overlay texts by calling their functions
 * directly, with no play session, window or core. The data-driven tests take rows from a matching
 * _data slot, replay each row's input on plain values and compare the result with the expected
 * columns. State lives in small local objects, so no row or test depends on an earlier one. The
 * key trackers are the part where call order matters: an edge is judged against what an earlier
 * call recorded.
 */
#include "play/hotkeys.h"
#include "play/overlaytexts.h"
#include "play/pausemenu.h"

#include "support/testenvironment.h"

#include <array>

using namespace vesmira;
using pausemenu::Command;

class PlayControlsTest : public QObject
{
    Q_OBJECT

private slots:
    // Keys: U up, D down, S sideways, E activate (current slot 3, or 14 where
    // the row says so). The row gives the page and selection afterwards and
    // the last command.
    void pauseMenu_data()
    {
        // Selections count from zero and slots from one, so selection 4 saves slot 5. On a slot
        // page selections 0 to 9 are the cells and 10 is Back; on the main page 0 to 3 run from
        // Resume to Quit.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("selection");
        QTest::addColumn<int>("currentSlot");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<int>("endPage");
        QTest::addColumn<int>("endSelection");
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("slot");
        const int none = int(Command::None);
        QTest::newRow("up from Resume: Quit") << 0 << 0 << 3 << "U" << 0 << 3 << none << 0;
        QTest::newRow("down from Quit: Resume") << 0 << 3 << 3 << "D" << 0 << 0 << none << 0;
        QTest::newRow("sideways on the main page") << 0 << 1 << 3 << "S" << 0 << 1 << none << 0;
        QTest::newRow("Resume") << 0 << 0 << 3 << "E" << 0 << 0 << int(Command::Resume) << 0;
        QTest::newRow("Quit") << 0 << 3 << 3 << "E" << 0 << 3 << int(Command::Quit) << 0;
        QTest::newRow("Save State opens on the current slot") << 0 << 1 << 3 << "E" << 1 << 2 << none << 0;
        QTest::newRow("Load State opens on the current slot") << 0 << 2 << 3 << "E" << 2 << 2 << none << 0;
        QTest::newRow("up from slot 1: Back") << 1 << 0 << 3 << "U" << 1 << 10 << none << 0;
        QTest::newRow("down from Back: slot 1") << 1 << 10 << 3 << "D" << 1 << 0 << none << 0;
        // The cells form two columns of five: sideways from index 2 gives 2 + 5 = 7, which is slot
        // 8, and a second press returns to 2.
        QTest::newRow("slot 3 sideways: slot 8") << 1 << 2 << 3 << "S" << 1 << 7 << none << 0;
        QTest::newRow("and back") << 1 << 2 << 3 << "SS" << 1 << 2 << none << 0;
        QTest::newRow("sideways on Back") << 2 << 10 << 3 << "S" << 2 << 10 << none << 0;
        QTest::newRow("Back from the save page") << 1 << 10 << 3 << "E" << 0 << 1 << none << 0;
        QTest::newRow("Back from the load page") << 2 << 10 << 3 << "E" << 0 << 2 << none << 0;
        // The current slot is 3 here, yet slot 5 is saved: the selection decides, and the current
        // slot only chooses where the page opens.
        QTest::newRow("save keeps the page") << 1 << 4 << 3 << "E" << 1 << 4 << int(Command::SaveSlot) << 5;
        QTest::newRow("load") << 2 << 7 << 3 << "E" << 2 << 7 << int(Command::LoadSlot) << 8;
        QTest::newRow("slot 14: opens beyond the cells") << 0 << 1 << 14 << "E" << 1 << 13 << none << 0;
        QTest::newRow("slot 14: Return acts on it")
            << 1 << 13 << 14 << "E" << 1 << 13 << int(Command::SaveSlot) << 14;
        // A selection past Back wraps over the eleven entries: up gives (13 - 1) mod 11 = 1, and
        // down in the next row (13 + 1) mod 11 = 3.
        QTest::newRow("slot 14: up") << 1 << 13 << 14 << "U" << 1 << 1 << none << 0;
        QTest::newRow("slot 14: down") << 1 << 13 << 14 << "D" << 1 << 3 << none << 0;
        QTest::newRow("slot 14: sideways") << 1 << 13 << 14 << "S" << 1 << 13 << none << 0;
    }
    void pauseMenu()
    {
        QFETCH(int, page);
        QFETCH(int, selection);
        QFETCH(int, currentSlot);
        QFETCH(QString, keys);
        pausemenu::State state{page, selection};
        // Stays at its default, command None and slot 0, in rows without an E; only activate
        // replaces it.
        pausemenu::Outcome outcome;
        for (const QChar key : keys) {
            if (key == 'U')
                pausemenu::moveUp(state);
            else if (key == 'D')
                pausemenu::moveDown(state);
            else if (key == 'S')
                pausemenu::moveSideways(state);
            else
                outcome = pausemenu::activate(state, currentSlot);
        }
        QTEST(state.page, "endPage");
        QTEST(state.selection, "endSelection");
        QTEST(int(outcome.command), "command");
        QTEST(outcome.slot, "slot");
    }

    void pauseMenuPointer_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("hit");
        QTest::addColumn<int>("click");
        QTest::addColumn<int>("hover");
        // Hit codes 0 to 3 are main rows, 10 to 19 slot cells and 20 Back, so a slot page's
        // selection is the hit minus 10: 17 gives 7.
        QTest::newRow("main row on the main page") << 0 << 2 << 2 << 2;
        QTest::newRow("slot cell on a slot page") << 1 << 17 << 7 << 7;
        QTest::newRow("Back on a slot page") << 2 << 20 << 10 << 10;
        QTest::newRow("slot cell on the main page") << 0 << 12 << 2 << -1;
        // A click converts the hit without knowing the page, so it yields 3 even here; hovering
        // takes the page into account and gives -1 for a hit that belongs to the other page.
        QTest::newRow("main row on a slot page") << 1 << 3 << 3 << -1;
        QTest::newRow("nothing") << 0 << -1 << -1 << -1;
    }
    void pauseMenuPointer()
    {
        QFETCH(int, page);
        QFETCH(int, hit);
        QTEST(pausemenu::selectionForHit(hit), "click");
        QTEST(pausemenu::hoverSelection(pausemenu::State{page, 0}, hit), "hover");
    }

    // A held key acts once and again only after a tick released.
    void keyEdges()
    {
        std::array<bool, hotkeys::kScanCount> keys{};
        hotkeys::KeyEdges edges;
        const bool held[] = {true, true, true, false, true};
        const bool acts[] = {true, false, false, false, true};
        for (int tick = 0; tick < 5; ++tick) {
            keys[hotkeys::F5] = held[tick];
            QCOMPARE(edges.edge(keys.data(), hotkeys::F5), acts[tick]);
            // The snapshot must follow the check. Taken before it, the key would be compared with
            // itself and a press would never show.
            edges.snapshot(keys.data());
        }
        // A null key array, or a scan code outside the range, counts as no press.
        QVERIFY(!edges.edge(nullptr, hotkeys::F5));
        QVERIFY(!edges.edge(keys.data(), 512));
        QVERIFY(!edges.edge(keys.data(), -1));

        // Either fixed volume key acts; the second acts while the first is held.
        keys.fill(false);
        // Records every key as released, so that the presses below are new edges.
        edges.snapshot(keys.data());
        keys[hotkeys::KeypadMinus] = true;
        QVERIFY(edges.fixedEdge(keys.data(), 107));
        edges.snapshot(keys.data());
        QVERIFY(!edges.fixedEdge(keys.data(), 107));
        // The keypad key is still down and already in the snapshot, so only Minus is new. Treating
        // the pair as one joint held flag would miss this press.
        keys[hotkeys::Minus] = true;
        QVERIFY(edges.fixedEdge(keys.data(), 107));
    }

    void hotkeyEdges()
    {
        hotkeys::HotkeyEdges edges;
        // Unlike KeyEdges, each call both compares and records the state, so no snapshot is
        // needed.
        QVERIFY(edges.edge(100, true));
        QVERIFY(!edges.edge(100, true));
        QVERIFY(edges.edge(101, true)); // ids are tracked apart
        // A release never acts, but it must be reported, or the next press of id 100 would look
        // like a held key.
        QVERIFY(!edges.edge(100, false));
        QVERIFY(edges.edge(100, true));
        QVERIFY(edges.edge(115, true));
        // Ids 99 and 116 lie just outside the tracked range of 100 to 115 and never act, even on a
        // first press.
        QVERIFY(!edges.edge(99, true));
        QVERIFY(!edges.edge(116, true));
    }

    // Steps of the volume keys in single precision, shown truncated.
    void volumeSteps_data()
    {
        QTest::addColumn<float>("start");
        QTest::addColumn<int>("steps");
        QTest::addColumn<bool>("muted");
        QTest::addColumn<QString>("text");
        QTest::newRow("one down from full") << 1.0f << -1 << false << "Volume 90%";
        // Two single-precision steps from 1.0 end just below 0.8, about 0.79999995, which
        // truncates to 79.
        QTest::newRow("two down: truncated, not rounded") << 1.0f << -2 << false << "Volume 79%";
        QTest::newRow("ten down reach zero") << 1.0f << -10 << false << "Volume 0%";
        QTest::newRow("down at zero stays") << 0.0f << -1 << false << "Volume 0%";
        QTest::newRow("up at the top stays") << 1.5f << 1 << false << "Volume 150%";
        // 1.45 plus a step would be 1.55; the clamp holds it at 1.5.
        QTest::newRow("up from 1.45") << 1.45f << 1 << false << "Volume 150%";
        QTest::newRow("muted") << 1.0f << 1 << true << "Muted";
    }
    void volumeSteps()
    {
        QFETCH(float, start);
        QFETCH(int, steps);
        QFETCH(bool, muted);
        float gain = start;
        // Clamps after every step, as repeated key presses would, rather than once on the sum.
        for (int i = 0; i < std::abs(steps); ++i)
            gain = overlay::clampGain(gain + (steps < 0 ? -overlay::kVolumeStep : overlay::kVolumeStep));
        QTEST(QString::fromStdString(overlay::volumeText(gain, muted)), "text");
    }

    void messageRules_data()
    {
        QTest::addColumn<bool>("paused");
        QTest::addColumn<bool>("hintShowing");
        QTest::addColumn<bool>("volumeShowing");
        QTest::addColumn<QString>("message");
        QTest::newRow("paused wins") << true << true << true
                                     << "Slot 2 \u00b7 Empty   Enter select \u00b7 Esc resume";
        QTest::newRow("hint") << false << true << true << "Reset";
        QTest::newRow("volume toast") << false << false << true << "Volume 80%";
        QTest::newRow("nothing") << false << false << false << "";
    }
    void messageRules()
    {
        QFETCH(bool, paused);
        QFETCH(bool, hintShowing);
        QFETCH(bool, volumeShowing);
        overlay::MessageInputs in;
        in.paused = paused;
        // A stamp of 0 stands for a slot without a file and reads "Empty".
        in.pausedLine = overlay::pausedLine(2, overlay::slotStamp(0));
        in.hint = "Reset";
        in.hintShowing = hintShowing;
        in.volumeShowing = volumeShowing;
        // Set directly, 0.8f prints as 80%, unlike the 79% reached by stepping down. Hint and gain
        // are filled in for every row, so the flags alone choose the message.
        in.gain = 0.8f;
        QTEST(QString::fromStdString(overlay::composeMessage(in)), "message");
    }

    void fixedTexts()
    {
        QCOMPARE(QString::fromStdString(overlay::startHint()),
                 QString("F5 save \u00b7 F8 load \u00b7 F11 fullscreen"));
        QCOMPARE(QString::fromStdString(overlay::playWindowTitle("Super Game")),
                 QString("Vesmira \u2014 Super Game"));
        QCOMPARE(QString::fromStdString(overlay::savedSlotHint(3, "x")), QString("Saved slot 3 \u00b7 x"));
        // Single-digit date and time parts show that each is padded to two digits in the file
        // name.
        const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
        QCOMPARE(overlay::screenshotFileName("Game", when), std::string("Game_20260304_050607.bmp"));
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp file needs
// its generated code in the same translation unit.
VESMIRA_TEST_MAIN(PlayControlsTest)
#include "tst_playcontrols.moc"
