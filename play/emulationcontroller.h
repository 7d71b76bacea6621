#pragma once

#include "play/play_export.h"
#include "play/playsession.h"

#include <QObject>
#include <QString>
#include <QTimer>

namespace vesmira {

// The object through which the application (and QML, as `emu`) drives the
// play session: launching a game over the candidate cores, the play actions,
// the 1 ms frame timer and the five play settings in the settings store.
// GUI thread only.
class VESMIRA_PLAY_EXPORT EmulationController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)
    Q_PROPERTY(bool paused READ paused NOTIFY playStateChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY playStateChanged)
    Q_PROPERTY(float volume READ volume WRITE setVolume NOTIFY playStateChanged)
    Q_PROPERTY(QString hudHint READ hudHint NOTIFY playStateChanged)
    Q_PROPERTY(bool autoSaveState READ autoSaveState WRITE setAutoSaveState NOTIFY autoSaveStateChanged)
    Q_PROPERTY(
        bool startFullscreen READ startFullscreen WRITE setStartFullscreen NOTIFY startFullscreenChanged)
    Q_PROPERTY(bool unlimitedSaveSlots READ unlimitedSaveSlots WRITE setUnlimitedSaveSlots NOTIFY
                   unlimitedSaveSlotsChanged)

public:
    explicit EmulationController(QObject* parent = nullptr);
    ~EmulationController() override;

    bool running() const { return m_session.running(); }
    bool paused() const { return m_session.paused(); }
    bool muted() const { return m_session.muted(); }
    float volume() const { return m_session.volume(); }
    QString hudHint() const { return QString::fromStdString(m_session.hudHint()); }
    bool autoSaveState() const { return m_autoSaveState; }
    void setAutoSaveState(bool on);
    bool startFullscreen() const { return m_startFullscreen; }
    void setStartFullscreen(bool on);
    bool unlimitedSaveSlots() const { return m_unlimitedSaveSlots; }
    void setUnlimitedSaveSlots(bool on);

    // Folder searched first for core libraries; empty means the default.
    void setCoresDir(const QString& dir) { m_coresDir = dir; }

    Q_INVOKABLE bool launch(const QString& romPath, const QString& coreId = QString());
    Q_INVOKABLE void stop();
    Q_INVOKABLE void pause();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void quickSave();
    Q_INVOKABLE void quickLoad();
    Q_INVOKABLE void screenshot();
    Q_INVOKABLE void toggleFullscreen();
    Q_INVOKABLE void setVolume(float gain);
    Q_INVOKABLE void toggleMute();

signals:
    void runningChanged();
    void playStateChanged();
    void autoSaveStateChanged();
    void startFullscreenChanged();
    void unlimitedSaveSlotsChanged();
    void errorOccurred(const QString& message);
    void stopped();

private:
    void loadSettings();
    void saveSettings();
    void onTick();
    // Tells the user, through errorOccurred, what went wrong as the game
    // that just ended was closed (progress not written, a core that crashed).
    void reportEndProblems();
    // Runs a play action on a running game and announces the change.
    template <typename Action> void actOnGame(Action action);
    void setSetting(bool& field, bool value, void (EmulationController::*signal)());

    PlaySession m_session;
    QTimer m_timer;
    QString m_coresDir;
    bool m_autoSaveState = true;
    bool m_startFullscreen = false;
    bool m_alwaysOnTop = false;
    bool m_unlimitedSaveSlots = false;
    float m_volumeSetting = 1.0f;
    QString m_lastHint;
};

} // namespace vesmira
