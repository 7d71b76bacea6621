/*
 * Checks the numbering rules for save state slots: which file names count as slots, which slot a
 * quick save or quick load picks, how the slot keys cycle, and what a folder scan reports. Most
 * tests pair a table of rows with a function that runs once per row. The rows build a SlotSet in
 * memory from slot numbers and times, so the choosing rules are tested without touching the disk.
 * The last test writes real files with set ages and feeds the scanned set to the same choosing
 * functions.
 */
#include "play/saveslots.h"
#include "play/slotfolder.h"

#include "support/testenvironment.h"

#include <QFile>

#include <chrono>
#include <filesystem>

using namespace vesmira::saveslots;

// QTest columns store values by meta-type, which SlotSet needs for addColumn and QFETCH. The macro
// has to stand at global scope, hence the full name.
Q_DECLARE_METATYPE(vesmira::saveslots::SlotSet)

namespace {

// Slots filled at the given times (index 0 is slot 1; 0 means empty).
SlotSet slotsAt(std::initializer_list<std::int64_t> times, int highest = -1)
{
    // A zero skips a slot but still uses up its number: {5, 6, 0, 7} fills slots 1, 2 and 4, and
    // highest becomes 4.
    SlotSet set;
    int slot = 1;
    for (const std::int64_t time : times) {
        if (time)
            set.filled[slot] = time;
        ++slot;
    }
    set.highest = highest >= 0 ? highest : (set.filled.empty() ? 0 : set.filled.rbegin()->first);
    return set;
}

// Times rise from 100 in list order, so the last number listed is the newest: {1, 2, 7} gets 100,
// 101 and 102.
SlotSet slotsNumbered(std::initializer_list<int> numbers)
{
    SlotSet set;
    std::int64_t time = 100;
    for (const int n : numbers)
        set.filled[n] = time++;
    set.highest = set.filled.empty() ? 0 : set.filled.rbegin()->first;
    return set;
}

} // namespace

class SaveSlotsTest : public QObject
{
    Q_OBJECT

private slots:
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("slot");
        QTest::newRow("plain") << "slot1.state" << 1;
        QTest::newRow("capitals") << "SLOT12.State" << 12;
        QTest::newRow("leading zero") << "slot007.state" << 7;
        QTest::newRow("the last slot") << "slot400.state" << 400;
        QTest::newRow("beyond the last slot") << "slot401.state" << 0;
        // This number still fits an int, so the row tests the range check; the next row tests
        // digits that overflow.
        QTest::newRow("two billion") << "slot2000000000.state" << 0;
        QTest::newRow("too long for an int") << "slot99999999999999999999.state" << 0;
        QTest::newRow("no digits") << "slot.state" << 0;
        QTest::newRow("sign") << "slot-1.state" << 0;
        QTest::newRow("letters after the digits") << "slot1a.state" << 0;
        QTest::newRow("another extension") << "slot1.state.bak" << 0;
        QTest::newRow("automatic state") << "auto.state" << 0;
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(int, slot);
        QCOMPARE(slotNumberFromFileName(name.toStdString()), slot);
    }

    void quickSave_data()
    {
        QTest::addColumn<SlotSet>("set");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<int>("slot");
        QTest::newRow("nothing saved") << SlotSet{} << false << 1;
        QTest::newRow("fills the first gap") << slotsAt({5, 6, 0, 7}) << false << 3;
        QTest::newRow("then the next") << slotsAt({5, 6, 7}) << false << 4;
        QTest::newRow("all ten: the oldest")
            << slotsAt({50, 60, 70, 20, 90, 91, 92, 93, 94, 95}) << false << 4;
        QTest::newRow("all ten, equal times: the lowest")
            << slotsAt({9, 9, 9, 9, 9, 9, 9, 9, 9, 9}) << false << 1;
        // Slot 12 holds the oldest time, 10, and slot 11 is empty. The expected slot is 10, the
        // bound, and not slot 1, the oldest of the first ten.
        QTest::newRow("oldest beyond ten is bounded")
            << slotsAt({50, 60, 70, 80, 90, 91, 92, 93, 94, 95, 0, 10}) << false << 10;
        // The gap at 3 to 6 is left alone: unlimited saving goes one above the highest number, 7.
        QTest::newRow("unlimited appends") << slotsNumbered({1, 2, 7}) << true << 8;
        QTest::newRow("unlimited, nothing saved") << SlotSet{} << true << 1;
        // No number follows 400, so the quick save stays on the last slot although lower ones are
        // free.
        QTest::newRow("unlimited at the last slot") << slotsNumbered({3, 400}) << true << 400;
    }
    void quickSave()
    {
        QFETCH(SlotSet, set);
        QFETCH(bool, unlimited);
        QFETCH(int, slot);
        QCOMPARE(boundSlot(quickSaveSlot(set, unlimited), unlimited), slot);
    }

    void quickLoad_data()
    {
        QTest::addColumn<SlotSet>("set");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<int>("slot");
        QTest::newRow("nothing saved") << SlotSet{} << false << 0;
        QTest::newRow("the newest") << slotsAt({5, 80, 7}) << false << 2;
        QTest::newRow("equal times: the lowest") << slotsAt({0, 8, 8}) << false << 2;
        QTest::newRow("beyond ten, unlimited")
            << slotsAt({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90}) << true << 14;
        // The newest state is in slot 14, which is bounded to 10 even though slot 10 is empty; the
        // search does not fall back to slot 1.
        QTest::newRow("beyond ten, limited to ten")
            << slotsAt({5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 90}) << false << 10;
    }
    void quickLoad()
    {
        QFETCH(SlotSet, set);
        QFETCH(bool, unlimited);
        QFETCH(int, slot);
        const int newest = newestFilledSlot(set);
        // Zero means nothing is saved and must be tested before bounding, because boundSlot turns
        // 0 into 1.
        QCOMPARE(newest ? boundSlot(newest, unlimited) : 0, slot);
    }

    void bounds_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<int>("bounded");
        QTest::newRow("zero") << 0 << false << 1;
        QTest::newRow("negative") << -3 << false << 1;
        QTest::newRow("eleven of ten") << 11 << false << 10;
        QTest::newRow("eleven, unlimited") << 11 << true << 11;
        QTest::newRow("500, unlimited") << 500 << true << 400;
    }
    void bounds()
    {
        QFETCH(int, slot);
        QFETCH(bool, unlimited);
        QFETCH(int, bounded);
        QCOMPARE(boundSlot(slot, unlimited), bounded);
    }

    // F6 and F7 cycle within the selectable range.
    void slotKeys_data()
    {
        QTest::addColumn<SlotSet>("set");
        QTest::addColumn<bool>("unlimited");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("previous");
        QTest::addColumn<int>("next");
        QTest::newRow("middle") << SlotSet{} << false << 4 << 3 << 5;
        QTest::newRow("F7 at ten wraps") << SlotSet{} << false << 10 << 9 << 1;
        QTest::newRow("F6 at one wraps") << SlotSet{} << false << 1 << 10 << 2;
        // With nothing saved the range is slot 1 alone, so both keys stay there.
        QTest::newRow("unlimited, no files") << SlotSet{} << true << 1 << 1 << 1;
        // The highest number, 13, sets the range, and empty slots inside it are still visited: 12
        // comes before 13.
        QTest::newRow("unlimited up to the highest") << slotsNumbered({2, 13}) << true << 13 << 12 << 1;
    }
    void slotKeys()
    {
        QFETCH(SlotSet, set);
        QFETCH(bool, unlimited);
        QFETCH(int, current);
        QFETCH(int, previous);
        QFETCH(int, next);
        const int limit = selectableLimit(set, unlimited);
        QCOMPARE(previousSlot(current, limit), previous);
        QCOMPARE(nextSlot(current, limit), next);
    }

    // The folder is read once: only the session's own spelling is a slot's
    // file, other spellings only raise the highest number, and stray numbers
    // beyond the last slot are ignored.
    void scanFolder()
    {
        const std::filesystem::path folder =
            std::filesystem::path(vesmira::test::testRoot().toStdString()) / "scan";
        std::filesystem::create_directories(folder / "slot9.state"); // a folder, not a slot
        // One shared base keeps the age differences exact; files created in quick succession could
        // otherwise get equal times.
        const auto base = std::filesystem::file_time_type::clock::now();
        const struct
        {
            const char* name;
            // Seconds before base, so a smaller age is a newer file.
            int age;
        } files[] = {{"slot1.state", 30},    {"slot2.state", 10},         {"SLOT6.state", 1},
                     {"slot3.state.bak", 0}, {"slot2000000000.state", 0}, {"auto.state", 0}};
        for (const auto& file : files) {
            QFile out(QString::fromStdString((folder / file.name).string()));
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.close();
            std::filesystem::last_write_time(folder / file.name, base - std::chrono::seconds(file.age));
        }
        const SlotSet set = scanStateFolder(folder);
        // The 6 comes from SLOT6.state, which raises highest without being filled. Counting the
        // folder would have given 9.
        QCOMPARE(set.highest, 6);
        QCOMPARE(int(set.filled.size()), 2);
        QVERIFY(set.filled.at(1) < set.filled.at(2));
        // SLOT6.state is newer by time, but being absent from filled it cannot be chosen for
        // loading.
        QCOMPARE(newestFilledSlot(set), 2);
        QCOMPARE(nextNewSlot(set), 7);

        // A folder that does not exist gives an empty set, the same as a game with no states.
        const SlotSet none = scanStateFolder(folder / "missing");
        QCOMPARE(none.highest, 0);
        QVERIFY(none.filled.empty());
    }
};

VESMIRA_TEST_MAIN(SaveSlotsTest)
#include "tst_saveslots.moc"
