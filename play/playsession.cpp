#include "play/playsession.h"

#include "foundation/paths.h"
#include "play/overlaytexts.h"

#include <QDebug>
#include <QString>

#include <SDL3/SDL.h>

#include <utility>

namespace vesmira {

namespace {

const char* const kFrameCrashText = "The emulator core crashed while running this ROM.";
const char* const kResetCrashText = "The emulator core crashed while resetting.";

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

std::string autoStateLostText(const std::string& game, const std::string& reason)
{
    return "Could not write the automatic save state of " + game + " (" + reason +
           "). Free some disk space or make that folder writable, then save again the next time you play.";
}

} // namespace

PlaySession::PlaySession()
    : clock_(&pacing::steadyNowNs), keyboardSource_([] { return SDL_GetKeyboardState(nullptr); })
{}

PlaySession::~PlaySession()
{
    end();
    // The window, sound and input go before the host (members end in
    // reverse order); the host's own clean-up must not reach them then.
    host.setVideo(nullptr);
    host.setAudio(nullptr);
    host.setInput(nullptr);
}

void PlaySession::setClock(std::function<std::int64_t()> clock)
{
    clock_ = clock ? std::move(clock) : std::function<std::int64_t()>(&pacing::steadyNowNs);
}

void PlaySession::setKeyboardSource(std::function<const bool*()> source)
{
    keyboardSource_ = std::move(source);
    if (!keyboardSource_)
        keyboardSource_ = [] { return SDL_GetKeyboardState(nullptr); };
}

void PlaySession::setError(const std::string& text)
{
    lastError_ = text;
    qWarning().noquote() << QString::fromStdString(text);
}

bool PlaySession::ensureSdl()
{
    if (sdlReady_)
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
    sdlReady_ = true;
    qInfo() << "SDL initialized for play window";
    return true;
}

bool PlaySession::begin(const std::filesystem::path& corePath, const std::filesystem::path& romPath,
                        const std::filesystem::path& systemDir, const std::filesystem::path& saveDir,
                        const std::string& systemId)
{
    if (running_) {
        setError("A game is already running. Close the play window first.");
        return false;
    }
    lastError_.clear();
    hint_.clear();
    stopRequested_ = paused_ = fastForward_ = false;
    keyEdges_.clear();
    hotkeyEdges_.clear();
    boundHeldValid_ = false;
    currentSlot_ = 1;
    pauseMenu_ = {};
    hintUntilNs_ = volumeShownUntilNs_ = 0;
    framesRun_ = 0;
    romPath_ = romPath;
    systemId_ = systemId.empty() ? "nes" : systemId;
    m_coreFolder = paths::toUtf8(corePath.stem());

    if (!ensureSdl())
        return false;

    // Battery saves (and whatever else a core keeps in its save folder) live
    // per system: two games of one base name on two systems never meet.
    host.setDirectories(systemDir, saveDir.empty() ? saveDir : saveDir / systemId_);
    host.setVideo(&video);
    host.setAudio(&audio);
    host.setInput(&input);

    qInfo() << "Loading core" << pathForLog(corePath);
    if (!host.loadCore(corePath)) {
        setError(host.lastError());
        host.unload();
        return false;
    }
    qInfo() << "Loading ROM" << pathForLog(romPath);
    if (!host.loadGame(romPath)) {
        setError(host.lastError());
        // The host first: an OpenGL window opened for the core stays until
        // the core is gone, and the host closes it then.
        host.unload();
        video.destroy();
        return false;
    }
    const int width = static_cast<int>(host.baseWidth());
    const int height = static_cast<int>(host.baseHeight());
    if (!video.create(overlay::playWindowTitle(romStemUtf8(romPath)), width, height)) {
        setError(std::string("Could not create play window: ") + SDL_GetError());
        host.unload();
        video.destroy();
        return false;
    }
    video.setAlwaysOnTop(video.alwaysOnTop());
    if (video.hardware()) {
        video.resizeHardwareBuffers(host.baseWidth(), host.baseHeight());
        qInfo() << "OpenGL hardware renderer";
    } else {
        const char* name = video.sdlRenderer() ? SDL_GetRendererName(video.sdlRenderer()) : nullptr;
        qInfo() << "SDL renderer:" << (name ? name : "none");
    }
    // A game without sound still runs.
    audio.open(static_cast<int>(host.sampleRate()));
    input.setSystemId(systemId_);
    input.open();

    const double fps = host.fps() > 1.0 ? host.fps() : 60.0;
    schedule_.start(pacing::framePeriodNs(fps), now());
    running_ = true;
    refreshSlots();
    refreshKeyLabels();
    setHint(overlay::startHint(), overlay::kStartHintNs);
    qInfo() << "Play window opened" << width << "x" << height << "@" << fps << "fps";
    return true;
}

bool PlaySession::tick()
{
    if (!running_)
        return false;
    bool quit = false;
    video.pumpEvents(quit);

    // While the play window's menu is open (and until the Escape that closed
    // it is let go) the game stands still: keys belong to the menu.
    if (video.menuActive()) {
        keyEdges_.snapshot(keyboard());
        hotkeyEdges_.holdAll();
        boundHeldValid_ = false;
        if (stopRequested_ || quit || host.shutdownRequested()) {
            end();
            return false;
        }
        presentWindow();
        return true;
    }

    handleHotkeys();

    const bool* keys = keyboard();
    if (keyEdges_.edge(keys, hotkeys::Escape)) {
        if (!paused_) {
            end();
            return false;
        }
        if (pauseMenu_.page != pausemenu::kMainPage) {
            pauseMenu_ = {};
            refreshHud();
        } else {
            resume();
        }
    }
    keyEdges_.snapshot(keys);

    if (stopRequested_ || quit || host.shutdownRequested()) {
        end();
        return false;
    }

    const pacing::TickPlan plan = pacing::planTick(schedule_, now(), paused_, fastForward_);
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
    video.present();
    if (m_presentWait)
        m_presentWait();
}

bool PlaySession::runFrameSafely()
{
    const bool faultedBefore = host.faulted();
    if (host.runFrame()) {
        ++framesRun_;
        return true;
    }
    // A fault caught earlier (in a reset or a state load) keeps its own text.
    if (!faultedBefore || lastError_.empty())
        setError(kFrameCrashText);
    stopRequested_ = true;
    return false;
}

bool PlaySession::noteCoreFault()
{
    if (!host.faulted())
        return false;
    if (lastError_.empty())
        setError(kFrameCrashText);
    stopRequested_ = true;
    return true;
}

void PlaySession::reset()
{
    if (!running_)
        return;
    if (host.reset()) {
        setHint("Reset");
        return;
    }
    // The core is not called again after a fault, so the game cannot go on
    // from here: the session ends at the next tick and reports this text.
    setError(kResetCrashText);
    stopRequested_ = true;
}

void PlaySession::end()
{
    if (!running_ && !host.coreLoaded() && !host.gameLoaded() && !video.sdlWindow())
        return;
    const std::string game = romStemUtf8(romPath_);
    auto noteUnsaved = [this](const std::string& text) {
        m_unsavedProgress += (m_unsavedProgress.empty() ? "" : "\n") + text;
    };
    // A core that faulted has no game loaded any more: no automatic state
    // and no battery save come from its memory. A core without states has
    // nothing to write, which is no loss to report.
    if (host.gameLoaded() && autoSave_ && !saveAutoState() && !host.saveError().empty())
        noteUnsaved(autoStateLostText(game, host.saveError()));
    running_ = stopRequested_ = paused_ = fastForward_ = false;
    hint_.clear();
    input.close();
    audio.close();
    if (!host.unload())
        noteUnsaved(batterySaveLostText(game, host.saveError()));
    video.destroy();
}

std::string PlaySession::takeUnsavedProgress()
{
    return std::exchange(m_unsavedProgress, std::string());
}

} // namespace vesmira
