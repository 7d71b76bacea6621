#pragma once

// What the play benchmarks share: SDL on headless drivers, per-user folders
// of their own, a play time from the environment, and VSync switched off for
// runs whose display is simulated or not wanted.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <SDL3/SDL_render.h>
#include <SDL3/SDL_video.h>

namespace bench {

// SDL's dummy video and audio drivers, unless the environment names others.
// With `keepDisplay`, a display that is there (xvfb-run, a desktop) is used.
inline void useHeadlessSdl(bool keepDisplay = false)
{
    const bool display =
        !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (qEnvironmentVariableIsEmpty("SDL_VIDEO_DRIVER") && !(keepDisplay && display))
        qputenv("SDL_VIDEO_DRIVER", "dummy");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIO_DRIVER"))
        qputenv("SDL_AUDIO_DRIVER", "dummy");
}

// Settings, saves and states go to the temporary folder, never the user's.
// Call before the application object exists.
inline void usePrivateUserFolders(const QTemporaryDir& home)
{
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
}

// A benchmark's temporary home: headless SDL (see useHeadlessSdl) and the
// per-user folders inside. Made before the application object.
struct PlayBenchHome
{
    explicit PlayBenchHome(bool keepDisplay = false)
    {
        useHeadlessSdl(keepDisplay);
        usePrivateUserFolders(dir);
    }
    QString path() const { return dir.path(); }
    QString filePath(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

// VESMIRA_BENCH_SECONDS when set, else the benchmark's own play time.
inline int playSeconds(int fallback)
{
    const int seconds = qEnvironmentVariableIntValue("VESMIRA_BENCH_SECONDS");
    return seconds > 0 ? seconds : fallback;
}

// Presents of every open window return at once instead of waiting for the
// display's refresh.
inline void presentWithoutVSync()
{
    int count = 0;
    SDL_Window** windows = SDL_GetWindows(&count);
    for (int i = 0; i < count; ++i) {
        if (SDL_Renderer* renderer = SDL_GetRenderer(windows[i]))
            SDL_SetRenderVSync(renderer, 0);
    }
    SDL_free(windows);
}

} // namespace bench
