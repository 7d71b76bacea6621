/*
 * Drives one PlaySession from a timer and turns its changes into Qt signals. launch() checks the
 * ROM, ends a running game, tries the candidate cores in order and starts the timer. onTick() then
 * steps the session until tick() returns false, when it stops the timer and announces the end;
 * stop() ends a game from outside. The setting members are loaded at construction, handed to the
 * session and written back when they change.
 */
#include "play/emulationcontroller.h"
#include "foundation/appidentity.h"

#include "core/coreregistry.h"
#include "core/coreresolver.h"
#include "foundation/paths.h"
#include "foundation/settingswrite.h"

#include <QFileInfo>
#include <QSettings>

namespace vesmira {

EmulationController::EmulationController(QObject* parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    // Far shorter than a frame (about 16.7 ms at 60 fps), so the interval itself does not set the
    // game's speed.
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &EmulationController::onTick);
    loadSettings();
}

EmulationController::~EmulationController()
{
    m_timer.stop();
}

void EmulationController::loadSettings()
{
    QSettings settings(appidentity::organization(), appidentity::application());
    // The members are assigned directly, not through the setters, so loading neither writes the
    // store nor emits signals. The second arguments apply when a key is absent.
    m_autoSaveState = settings.value("autoSaveState", true).toBool();
    m_startFullscreen = settings.value("startFullscreen", false).toBool();
    m_alwaysOnTop = settings.value("alwaysOnTop", false).toBool();
    m_unlimitedSaveSlots = settings.value("unlimitedSaveSlots", false).toBool();
    m_volumeSetting = settings.value("volume", 1.0f).toFloat();
    // The fullscreen choice is not handed over here; it takes effect when launch() starts a game.
    m_session.setAutoSave(m_autoSaveState);
    m_session.setUnlimitedSlots(m_unlimitedSaveSlots);
    m_session.setAlwaysOnTop(m_alwaysOnTop);
    m_session.setVolume(m_volumeSetting);
}

// Writes the whole set whichever value changed, so a caller just updates its member first.
void EmulationController::saveSettings()
{
    writeSettings({{"autoSaveState", m_autoSaveState},
                   {"startFullscreen", m_startFullscreen},
                   {"alwaysOnTop", m_alwaysOnTop},
                   {"unlimitedSaveSlots", m_unlimitedSaveSlots},
                   {"volume", m_volumeSetting}});
}

// field must be one of this object's own members: once it is assigned, the calls below pass on and
// store the new value without knowing which setting changed. An equal value returns early, so a
// binding that writes the same value back causes no write and no signal. The signal comes last,
// when readers already get the new value.
void EmulationController::setSetting(bool& field, bool value, void (EmulationController::*signal)())
{
    if (field == value)
        return;
    field = value;
    m_session.setAutoSave(m_autoSaveState);
    m_session.setUnlimitedSlots(m_unlimitedSaveSlots);
    saveSettings();
    emit(this->*signal)();
}

void EmulationController::setAutoSaveState(bool on)
{
    setSetting(m_autoSaveState, on, &EmulationController::autoSaveStateChanged);
}

void EmulationController::setStartFullscreen(bool on)
{
    setSetting(m_startFullscreen, on, &EmulationController::startFullscreenChanged);
}

void EmulationController::setUnlimitedSaveSlots(bool on)
{
    setSetting(m_unlimitedSaveSlots, on, &EmulationController::unlimitedSaveSlotsChanged);
}

// m_volumeSetting keeps the gain asked for, for the store and the next launch(), while volume()
// reports the session's own.
void EmulationController::setVolume(float gain)
{
    m_volumeSetting = gain;
    m_session.setVolume(gain);
    saveSettings();
    emit playStateChanged();
}

// Nothing is changed until a candidate core is known, so a refusal up to that point leaves a
// running game alone. A failure after it has already ended that game.
bool EmulationController::launch(const QString& romPath, const QString& coreId)
{
    const QFileInfo rom(romPath);
    if (romPath.isEmpty() || !rom.exists()) {
        emit errorOccurred(QStringLiteral("ROM not found: %1").arg(romPath));
        return false;
    }
    // A folder named like a ROM, a FIFO or a device: refused before the
    // running game is touched (the host would refuse it too).
    if (!rom.isFile()) {
        emit errorOccurred(QStringLiteral("Not a ROM file: %1").arg(romPath));
        return false;
    }
    const QString absoluteRom = rom.absoluteFilePath();
    const QList<const CoreDescriptor*> candidates = CoreResolver::candidates(absoluteRom, coreId);
    if (candidates.isEmpty()) {
        emit errorOccurred(QStringLiteral("No core registered for %1").arg(rom.fileName()));
        return false;
    }
    if (m_session.running()) {
        m_timer.stop();
        m_session.end();
        // Fetched before the next begin(), so the report is about the game that just ended.
        reportEndProblems();
    }

    // The stored volume goes in before the game begins: the session keeps its
    // gain, and a new game starts with its own key hint instead of a volume
    // hint nobody asked for.
    m_session.setVolume(m_volumeSetting);
    paths::ensureUserDirectories();
    const QString folder = m_coresDir.isEmpty() ? paths::defaultCoresDir() : m_coresDir;
    // Each holds the latest problem of its kind, and a failed start outranks an absent file. If
    // the first and third of three cores are absent and the second fails to start, the user sees
    // the second's error.
    QString missing;
    QString failure;
    bool started = false;
    for (const CoreDescriptor* candidate : candidates) {
        const QString corePath = CoreRegistry::resolveCorePath(folder, *candidate);
        if (!QFileInfo::exists(corePath)) {
            missing = CoreRegistry::coreFileName(*candidate);
            continue;
        }
        if (m_session.begin(paths::toFs(corePath), paths::toFs(absoluteRom), paths::toFs(paths::systemDir()),
                            paths::toFs(paths::saveDir()), candidate->system.toStdString())) {
            m_session.setAutoSave(m_autoSaveState);
            m_session.setUnlimitedSlots(m_unlimitedSaveSlots);
            m_session.setAlwaysOnTop(m_alwaysOnTop);
            if (m_startFullscreen)
                m_session.setFullscreen(true);
            started = true;
            break;
        }
        // Copied before end() closes the failed attempt, so that the next candidate begins from an
        // ended session.
        failure = QString::fromStdString(m_session.lastError());
        m_session.end();
    }
    if (!started) {
        if (failure.isEmpty())
            emit errorOccurred(
                QStringLiteral("Core not found: %1\nPlace it in the cores folder and try again.")
                    .arg(missing));
        else
            emit errorOccurred(failure);
        // Announced on failure too, because an earlier game may have been ended above.
        emit runningChanged();
        return false;
    }
    // Matches the hint the new game starts with, so the first tick does not announce it as a
    // change.
    m_lastHint = QString::fromStdString(m_session.hudHint());
    m_timer.start();
    emit runningChanged();
    emit playStateChanged();
    return true;
}

void EmulationController::onTick()
{
    if (m_session.tick()) {
        // The play window's menu can change always-on-top; keep that choice.
        if (m_session.alwaysOnTop() != m_alwaysOnTop) {
            // Saved on a change only, since this code runs on every tick.
            m_alwaysOnTop = m_session.alwaysOnTop();
            saveSettings();
        }
        const QString hint = QString::fromStdString(m_session.hudHint());
        // Comparing hints keeps playStateChanged() from firing about a thousand times a second.
        if (hint != m_lastHint) {
            m_lastHint = hint;
            emit playStateChanged();
        }
        return;
    }
    m_timer.stop();
    // Copied before the signals, since a connected slot may run at once and start another game.
    const QString error = QString::fromStdString(m_session.lastError());
    m_lastHint.clear();
    emit runningChanged();
    emit playStateChanged();
    emit stopped();
    if (!error.isEmpty())
        emit errorOccurred(error);
    reportEndProblems();
}

void EmulationController::reportEndProblems()
{
    const std::string problems = m_session.takeEndReport();
    if (!problems.empty())
        emit errorOccurred(QString::fromStdString(problems));
}

void EmulationController::stop()
{
    // The timer stops first so that no tick reaches a session being closed. There is no check for
    // a running game: the signals go out either way.
    m_timer.stop();
    m_session.requestStop();
    m_session.end();
    m_lastHint.clear();
    emit runningChanged();
    emit playStateChanged();
    emit stopped();
    // Not errors of the stop itself: progress not kept, a core that crashed closing.
    reportEndProblems();
}

// Does nothing without a running game. The template is defined in this source file, so code that
// uses it must stay here too.
template <typename Action> void EmulationController::actOnGame(Action action)
{
    if (!m_session.running())
        return;
    action();
    emit playStateChanged();
}

// A toggle: calling it on a paused game resumes it.
void EmulationController::pause()
{
    actOnGame([this] { m_session.togglePause(); });
}

void EmulationController::reset()
{
    actOnGame([this] { m_session.reset(); });
}

void EmulationController::quickSave()
{
    actOnGame([this] { m_session.quickSave(); });
}

void EmulationController::quickLoad()
{
    actOnGame([this] { m_session.quickLoad(); });
}

void EmulationController::screenshot()
{
    actOnGame([this] { m_session.screenshot(); });
}

void EmulationController::toggleFullscreen()
{
    actOnGame([this] { m_session.toggleFullscreen(); });
}

// Does not go through actOnGame(), so muting also works while no game runs.
void EmulationController::toggleMute()
{
    m_session.toggleMute();
    emit playStateChanged();
}

} // namespace vesmira
