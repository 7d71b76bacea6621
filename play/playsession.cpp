#include "play/playsession.h"

#include "foundation/paths.h"
#include "play/overlaytexts.h"

#include <QDebug>
#include <QString>

#include <SDL3/SDL.h>

#include <utility>

namespace vesmira {

namespace {

const char* const kFrameCrashText = "The emulator core crashed while running this ROM. The game was ended.";
const char* const kResetCrashText = "The emulator core crashed while resetting. The game was ended.";

std::string romStemUtf8(const std::filesystem::path& path)
{
    return paths::toUtf8(path.stem());
}

QString pathForLog(const std::filesystem::path& path)
{
    return paths::fromFs(path);
}

// What the user is told when a game's own progress could not be written as
// it ended; `reason` names the folder and the file system's cause.
std::string batterySaveLostText(const std::string& game, const std::string& reason)
{
    return "Could not write the battery save of " + game + " (" + reason +
           "). The game's progress since its last save is lost: free some disk space or make that folder "
           "writable before you play again.";
}

// Creates a folder with its parents; empty when it is there now, else the
// file system's reason.
std::string makeFolder(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return error.message();
    if (std::filesystem::is_directory(folder, error))
        return {};
    return error ? error.message() : std::make_error_code(std::errc::not_a_directory).message();
}

std::string autoStateLostText(const std::string& game, const std::string& reason)
{
    return "Could not write the automatic save state of " + game + " (" + reason +
           "). Free some disk space or make that folder writable, then save again the next time you play.";
}

} // namespace

PlaySession::PlaySession()
    : m_clock(&pacing::steadyNowNs), m_keyboardSource([] { return SDL_GetKeyboardState(nullptr); })
{}

PlaySession::~PlaySession()
{
    end();
    // The window, sound and input go before the host (members end in
    // reverse order); the host's own clean-up must not reach them then.
    m_host.setVideo(nullptr);
    m_host.setAudio(nullptr);
    m_host.setInput(nullptr);
}

void PlaySession::setClock(std::function<std::int64_t()> clock)
{
    m_clock = clock ? std::move(clock) : std::function<std::int64_t()>(&pacing::steadyNowNs);
}

void PlaySession::setKeyboardSource(std::function<const bool*()> source)
{
    m_keyboardSource = std::move(source);
    if (!m_keyboardSource)
        m_keyboardSource = [] { return SDL_GetKeyboardState(nullptr); };
}

void PlaySession::setError(const std::string& text)
{
    m_lastError = text;
    qWarning().noquote() << QString::fromStdString(text);
}

bool PlaySession::ensureSdl()
{
    if (m_sdlReady)
        return true;
    // SIGINT and SIGTERM belong to the program's own quit handling.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The renderers this platform has, best first.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl,software");
    if (!SDL_Init(SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_GAMEPAD | SDL_INIT_EVENTS)) {
        setError(std::string("SDL init failed: ") + SDL_GetError());
        return false;
    }
    m_sdlReady = true;
    qInfo() << "SDL initialized for play window";
    return true;
}

bool PlaySession::begin(const std::filesystem::path& corePath, const std::filesystem::path& romPath,
                        const std::filesystem::path& systemDir, const std::filesystem::path& saveDir,
                        const std::string& systemId)
{
    if (m_running) {
        setError("A game is already running. Close the play window first.");
        return false;
    }
    m_lastError.clear();
    m_hint.clear();
    m_stopRequested = m_paused = m_fastForward = false;
    m_keyEdges.clear();
    m_hotkeyEdges.clear();
    m_boundHeldValid = false;
    m_currentSlot = 1;
    m_pauseMenu = {};
    m_hintUntilNs = m_volumeShownUntilNs = 0;
    m_framesRun = 0;
    m_romPath = romPath;
    m_systemId = systemId.empty() ? "nes" : systemId;
    m_coreFolder = paths::toUtf8(corePath.stem());

    if (!ensureSdl())
        return false;

    // Battery saves (and whatever else a core keeps in its save folder) live
    // per system: two games of one base name on two systems never meet.
    const std::filesystem::path coreSaveDir = saveDir.empty() ? saveDir : saveDir / m_systemId;
    // Cores open files of their own in the folders they are given without
    // looking whether the folder is there (one crashes on its first save
    // state), some already while they initialise: every folder exists before
    // the core is loaded, and one that cannot be made stops the start.
    for (const std::filesystem::path& folder : {systemDir, coreSaveDir, stateFolder()}) {
        if (folder.empty())
            continue;
        const std::string reason = makeFolder(folder);
        if (!reason.empty()) {
            setError(
                "Could not create the folder " + paths::toUtf8(folder) + " (" + reason +
                "). Check that the disk has room and the folder can be written, then start the game again.");
            return false;
        }
    }
    m_host.setDirectories(systemDir, coreSaveDir);
    m_host.setVideo(&m_video);
    m_host.setAudio(&m_audio);
    m_host.setInput(&m_input);

    qInfo() << "Loading core" << pathForLog(corePath);
    if (!m_host.loadCore(corePath)) {
        setError(m_host.lastError());
        m_host.unload();
        return false;
    }
    qInfo() << "Loading ROM" << pathForLog(romPath);
    if (!m_host.loadGame(romPath)) {
        setError(m_host.lastError());
        // The host first: an OpenGL window opened for the core stays until
        // the core is gone, and the host closes it then.
        m_host.unload();
        m_video.destroy();
        return false;
    }
    const int width = static_cast<int>(m_host.baseWidth());
    const int height = static_cast<int>(m_host.baseHeight());
    if (!m_video.create(overlay::playWindowTitle(romStemUtf8(romPath)), width, height)) {
        setError(std::string("Could not create play window: ") + SDL_GetError());
        m_host.unload();
        m_video.destroy();
        return false;
    }
    m_video.setAlwaysOnTop(m_video.alwaysOnTop());
    if (m_video.hardware()) {
        m_video.resizeHardwareBuffers(m_host.baseWidth(), m_host.baseHeight());
        qInfo() << "OpenGL hardware renderer";
    } else {
        const char* name = m_video.sdlRenderer() ? SDL_GetRendererName(m_video.sdlRenderer()) : nullptr;
        qInfo() << "SDL renderer:" << (name ? name : "none");
    }
    // A game without sound still runs.
    m_audio.open(static_cast<int>(m_host.sampleRate()));
    m_input.setSystemId(m_systemId);
    m_input.setWindow(m_video.sdlWindow());
    m_input.open();

    const double fps = m_host.fps() > 1.0 ? m_host.fps() : 60.0;
    m_schedule.start(pacing::framePeriodNs(fps), now());
    m_running = true;
    refreshSlots();
    refreshKeyLabels();
    setHint(overlay::startHint(), overlay::kStartHintNs);
    qInfo() << "Play window opened" << width << "x" << height << "@" << fps << "fps";
    return true;
}

bool PlaySession::tick()
{
    if (!m_running)
        return false;
    bool quit = false;
    m_video.pumpEvents(quit);

    // While the play window's menu is open (and until the Escape that closed
    // it is let go) the game stands still: keys belong to the menu.
    if (m_video.menuActive()) {
        m_keyEdges.snapshot(keyboard());
        m_hotkeyEdges.holdAll();
        m_boundHeldValid = false;
        if (m_stopRequested || quit || m_host.shutdownRequested()) {
            end();
            return false;
        }
        presentWindow();
        return true;
    }

    handleHotkeys();

    const bool* keys = keyboard();
    if (m_keyEdges.edge(keys, hotkeys::Escape)) {
        if (!m_paused) {
            end();
            return false;
        }
        if (m_pauseMenu.page != pausemenu::kMainPage) {
            m_pauseMenu = {};
            refreshHud();
        } else {
            resume();
        }
    }
    m_keyEdges.snapshot(keys);

    if (m_stopRequested || quit || m_host.shutdownRequested()) {
        end();
        return false;
    }

    const pacing::TickPlan plan = pacing::planTick(m_schedule, now(), m_paused, m_fastForward);
    for (int i = 0; i < plan.frames; ++i) {
        if (!runFrameSafely()) {
            end();
            return false;
        }
    }
    if (plan.present)
        presentWindow();
    return true;
}

void PlaySession::presentWindow()
{
    m_video.present();
    if (m_presentWait)
        m_presentWait();
}

bool PlaySession::runFrameSafely()
{
    const bool faultedBefore = m_host.faulted();
    if (m_host.runFrame()) {
        ++m_framesRun;
        return true;
    }
    // A fault caught earlier (in a reset or a state load) keeps its own text.
    if (!faultedBefore || m_lastError.empty())
        setError(kFrameCrashText);
    m_stopRequested = true;
    return false;
}

bool PlaySession::noteCoreFault()
{
    if (!m_host.faulted())
        return false;
    // The host names the call that crashed (saving or loading a state).
    if (m_lastError.empty())
        setError(m_host.lastError().empty() ? kFrameCrashText : m_host.lastError());
    m_stopRequested = true;
    return true;
}

void PlaySession::reset()
{
    if (!m_running)
        return;
    if (m_host.reset()) {
        setHint("Reset");
        return;
    }
    // The core is not called again after a fault, so the game cannot go on
    // from here: the session ends at the next tick and reports this text.
    setError(kResetCrashText);
    m_stopRequested = true;
}

void PlaySession::end()
{
    if (!m_running && !m_host.coreLoaded() && !m_host.gameLoaded() && !m_video.sdlWindow())
        return;
    const std::string game = romStemUtf8(m_romPath);
    auto note = [this](const std::string& text) { m_endReport += (m_endReport.empty() ? "" : "\n") + text; };
    // A core that faulted has no game loaded any more: no automatic state
    // comes from it, and its memory is not read again; unloading writes the
    // battery save from the host's copy of it from before the fault. The
    // battery save comes first, so a core that crashes writing its state
    // does not cost it.
    bool batterySaved = true;
    std::string batteryError;
    if (m_host.gameLoaded()) {
        batterySaved = m_host.persistSram();
        batteryError = m_host.saveError();
    }
    // Straight to the host: what goes wrong here is told once, in the end
    // report, not also as the session's error. A core without states has
    // nothing to write, which is no loss to report.
    if (m_host.gameLoaded() && m_autoSave && !m_host.saveState(stateFile("auto"))) {
        if (m_host.faulted())
            note(m_host.lastError());
        else if (!m_host.saveError().empty())
            note(autoStateLostText(game, m_host.saveError()));
    }
    m_running = m_stopRequested = m_paused = m_fastForward = false;
    m_hint.clear();
    m_input.close();
    m_input.setWindow(nullptr);
    m_audio.close();
    // Unloading writes the battery save only when nothing wrote it above.
    if (!m_host.unload() || !batterySaved)
        note(batterySaveLostText(game, batterySaved ? m_host.saveError() : batteryError));
    // The battery save was taken before the core's own teardown crashed.
    if (m_host.closeFaulted())
        note(m_host.lastError());
    m_video.destroy();
}

std::string PlaySession::takeEndReport()
{
    return std::exchange(m_endReport, std::string());
}

} // namespace vesmira
