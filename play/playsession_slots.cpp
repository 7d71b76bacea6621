// Save-state slots per ROM, the automatic state and screenshots.
#include "play/playsession.h"

#include "foundation/paths.h"
#include "play/overlaytexts.h"
#include "play/slotfolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace vesmira {

namespace {

// More shots in one second than anyone takes by hand.
constexpr int kShotsPerSecond = 1000;

} // namespace

std::filesystem::path PlaySession::stateFolder() const
{
    // ROMs of one system that share a stem share one folder and one set of
    // slots per core; another system's or another core's are never offered.
    const QString stem = QString::fromStdString(paths::toUtf8(m_romPath.stem()));
    return paths::toFs(paths::gameStatesDir(QString::fromStdString(m_systemId), stem) + "/" +
                       QString::fromStdString(m_coreFolder));
}

std::filesystem::path PlaySession::stateFile(const std::string& name) const
{
    const std::filesystem::path folder = stateFolder();
    QDir().mkpath(paths::fromFs(folder));
    return folder / (name + ".state");
}

void PlaySession::setUnlimitedSlots(bool on)
{
    m_unlimitedSlots = on;
    if (m_running)
        refreshSlots();
}

void PlaySession::refreshSlots()
{
    m_slots = saveslots::scanStateFolder(stateFolder());
    m_slotsReadNs = now();
    const int count =
        std::max(saveslots::listedSlotCount(m_slots, m_unlimitedSlots), saveslots::kStandardSlots);
    m_slotLabels.resize(count);
    for (int i = 0; i < count; ++i)
        m_slotLabels[i] = slotStamp(i + 1);
}

std::string PlaySession::slotStamp(int slot) const
{
    const auto found = m_slots.filled.find(slot);
    return found == m_slots.filled.end() ? "Empty" : overlay::slotStamp(found->second);
}

void PlaySession::fillSlotLabels(PlayHud& hud) const
{
    hud.unlimitedSlots = m_unlimitedSlots;
    hud.slotCount = saveslots::listedSlotCount(m_slots, m_unlimitedSlots);
    hud.slotLabels = m_slotLabels;
}

bool PlaySession::saveSlot(int slot)
{
    m_currentSlot = saveslots::boundSlot(slot, m_unlimitedSlots);
    const std::filesystem::path file = stateFile(saveslots::slotStateName(m_currentSlot));
    bool saved = m_host.saveState(file);
    if (!saved && !noteCoreFault()) {
        // Some cores cannot serialise before their first frame has run.
        if (runFrameSafely())
            saved = m_host.saveState(file);
    }
    refreshSlots();
    if (noteCoreFault())
        return false;
    if (!saved) {
        setHint(m_host.lastError().empty() ? "Save state failed" : m_host.lastError());
        return false;
    }
    refreshHud();
    m_video.refreshNativeMenu();
    setHint(overlay::savedSlotHint(m_currentSlot, slotStamp(m_currentSlot)));
    return true;
}

bool PlaySession::loadSlot(int slot)
{
    m_currentSlot = saveslots::boundSlot(slot, m_unlimitedSlots);
    const bool loaded = m_host.loadState(stateFile(saveslots::slotStateName(m_currentSlot)));
    if (noteCoreFault())
        return false;
    if (!loaded) {
        setHint(m_host.lastError().empty() ? overlay::noSaveInSlotHint(m_currentSlot) : m_host.lastError());
        return false;
    }
    // Shows the loaded picture at once, also while paused.
    if (!runFrameSafely())
        return false;
    m_video.present();
    setHint(overlay::loadedSlotHint(m_currentSlot));
    return true;
}

bool PlaySession::quickSave()
{
    refreshSlots();
    return saveSlot(saveslots::quickSaveSlot(m_slots, m_unlimitedSlots));
}

bool PlaySession::quickLoad()
{
    refreshSlots();
    const int slot = saveslots::newestFilledSlot(m_slots);
    if (slot == 0) {
        setHint("No save states");
        return false;
    }
    return loadSlot(slot);
}

void PlaySession::setCurrentSlot(int slot)
{
    const int limit = saveslots::selectableLimit(m_slots, m_unlimitedSlots);
    m_currentSlot = std::clamp(slot, 1, limit);
    setHint(overlay::slotHint(m_currentSlot, slotStamp(m_currentSlot)));
}

bool PlaySession::saveAutoState()
{
    const bool saved = m_host.saveState(stateFile("auto"));
    noteCoreFault();
    return saved;
}

bool PlaySession::screenshot()
{
    paths::ensureUserDirectories();
    const std::string stem = paths::toUtf8(m_romPath.stem());
    const QDateTime when = QDateTime::currentDateTime();
    // Every shot gets a name of its own: one taken in the same second as an
    // earlier one is numbered, never written over it.
    const auto taken = [](const QString& path) {
        const QFileInfo file(path);
        return file.exists() || file.isSymLink();
    };
    bool saved = false;
    for (int take = 1; take <= kShotsPerSecond && !saved; ++take) {
        const QString path = paths::screenshotsDir() + "/" +
                             QString::fromStdString(overlay::screenshotFileName(stem, when, take));
        if (taken(path))
            continue;
        saved = m_video.captureScreenshot(paths::toUtf8(paths::toFs(path)));
        // Only a name taken meanwhile is worth another try.
        if (!saved && !taken(path))
            break;
    }
    setHint(saved ? "Screenshot saved" : "Screenshot failed");
    return saved;
}

} // namespace vesmira
