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
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    connect(&timer, &QTimer::timeout, this, &EmulationController::onTick);
    loadSettings();
}

EmulationController::~EmulationController()
{
    timer.stop();
}

void EmulationController::loadSettings()
{
    QSettings settings(appidentity::organization(), appidentity::application());
    autoSaveStateOn = settings.value("autoSaveState", true).toBool();
    startFullscreenOn = settings.value("startFullscreen", false).toBool();
    alwaysOnTop = settings.value("alwaysOnTop", false).toBool();
    unlimitedSaveSlotsOn = settings.value("unlimitedSaveSlots", false).toBool();
    volumeSetting = settings.value("volume", 1.0f).toFloat();
    session.setAutoSave(autoSaveStateOn);
    session.setUnlimitedSlots(unlimitedSaveSlotsOn);
    session.setAlwaysOnTop(alwaysOnTop);
    session.setVolume(volumeSetting);
}

void EmulationController::saveSettings()
{
    writeSettings({{"autoSaveState", autoSaveStateOn},
                   {"startFullscreen", startFullscreenOn},
                   {"alwaysOnTop", alwaysOnTop},
                   {"unlimitedSaveSlots", unlimitedSaveSlotsOn},
                   {"volume", volumeSetting}});
}

void EmulationController::setSetting(bool& field, bool value, void (EmulationController::*signal)())
{
    if (field == value)
        return;
    field = value;
    session.setAutoSave(autoSaveStateOn);
    session.setUnlimitedSlots(unlimitedSaveSlotsOn);
    saveSettings();
    emit(this->*signal)();
}

void EmulationController::setAutoSaveState(bool on)
{
    setSetting(autoSaveStateOn, on, &EmulationController::autoSaveStateChanged);
}

void EmulationController::setStartFullscreen(bool on)
{
    setSetting(startFullscreenOn, on, &EmulationController::startFullscreenChanged);
}

void EmulationController::setUnlimitedSaveSlots(bool on)
{
    setSetting(unlimitedSaveSlotsOn, on, &EmulationController::unlimitedSaveSlotsChanged);
}

void EmulationController::setVolume(float gain)
{
    volumeSetting = gain;
    session.setVolume(gain);
    saveSettings();
    emit playStateChanged();
}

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
    if (session.running()) {
        timer.stop();
        session.end();
        reportUnsavedProgress();
    }

    // The stored volume goes in before the game begins: the session keeps its
    // gain, and a new game starts with its own key hint instead of a volume
    // hint nobody asked for.
    session.setVolume(volumeSetting);
    paths::ensureUserDirectories();
    const QString folder = coresDir.isEmpty() ? paths::defaultCoresDir() : coresDir;
    QString missing;
    QString failure;
    bool started = false;
    for (const CoreDescriptor* candidate : candidates) {
        const QString corePath = CoreRegistry::resolveCorePath(folder, *candidate);
        if (!QFileInfo::exists(corePath)) {
            missing = CoreRegistry::coreFileName(*candidate);
            continue;
        }
        if (session.begin(paths::toFs(corePath), paths::toFs(absoluteRom), paths::toFs(paths::systemDir()),
                          paths::toFs(paths::saveDir()), candidate->system.toStdString())) {
            session.setAutoSave(autoSaveStateOn);
            session.setUnlimitedSlots(unlimitedSaveSlotsOn);
            session.setAlwaysOnTop(alwaysOnTop);
            if (startFullscreenOn)
                session.setFullscreen(true);
            started = true;
            break;
        }
        failure = QString::fromStdString(session.lastError());
        session.end();
    }
    if (!started) {
        if (failure.isEmpty())
            emit errorOccurred(
                QStringLiteral("Core not found: %1\nPlace it in the cores folder and try again.")
                    .arg(missing));
        else
            emit errorOccurred(failure);
        emit runningChanged();
        return false;
    }
    lastHint = QString::fromStdString(session.hudHint());
    timer.start();
    emit runningChanged();
    emit playStateChanged();
    return true;
}

void EmulationController::onTick()
{
    if (session.tick()) {
        // The play window's menu can change always-on-top; keep that choice.
        if (session.alwaysOnTop() != alwaysOnTop) {
            alwaysOnTop = session.alwaysOnTop();
            saveSettings();
        }
        const QString hint = QString::fromStdString(session.hudHint());
        if (hint != lastHint) {
            lastHint = hint;
            emit playStateChanged();
        }
        return;
    }
    timer.stop();
    const QString error = QString::fromStdString(session.lastError());
    lastHint.clear();
    emit runningChanged();
    emit playStateChanged();
    emit stopped();
    if (!error.isEmpty())
        emit errorOccurred(error);
    reportUnsavedProgress();
}

void EmulationController::reportUnsavedProgress()
{
    const std::string unsaved = session.takeUnsavedProgress();
    if (!unsaved.empty())
        emit errorOccurred(QString::fromStdString(unsaved));
}

void EmulationController::stop()
{
    timer.stop();
    session.requestStop();
    session.end();
    lastHint.clear();
    emit runningChanged();
    emit playStateChanged();
    emit stopped();
    // Not an error of the stop itself: the player's progress was not kept.
    reportUnsavedProgress();
}

template <typename Action> void EmulationController::actOnGame(Action action)
{
    if (!session.running())
        return;
    action();
    emit playStateChanged();
}

void EmulationController::pause()
{
    actOnGame([this] { session.togglePause(); });
}

void EmulationController::reset()
{
    actOnGame([this] { session.reset(); });
}

void EmulationController::quickSave()
{
    actOnGame([this] { session.quickSave(); });
}

void EmulationController::quickLoad()
{
    actOnGame([this] { session.quickLoad(); });
}

void EmulationController::screenshot()
{
    actOnGame([this] { session.screenshot(); });
}

void EmulationController::toggleFullscreen()
{
    actOnGame([this] { session.toggleFullscreen(); });
}

void EmulationController::toggleMute()
{
    session.toggleMute();
    emit playStateChanged();
}

} // namespace vesmira
