#pragma once

#include "host/host_export.h"
#include "host/libretro_api.h"
#include "host/playhud.h"
#include "host/playmenu.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_GLContextState;

namespace vesmira {

// Where a picture of one size lands when fitted into an output of another:
// scaled by the smaller of the two ratios, square pixels, centred.
struct FitRect
{
    int x = 0, y = 0, width = 1, height = 1;
};
VESMIRA_HOST_EXPORT FitRect fitPicture(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight);

// The play window's first size for a frame of the given base size: three
// times the base when that fits the display's usable area (less room for the
// window's frame), else the largest whole multiple that fits, else the base
// scaled down to fit. An unknown area (0 or less) takes three times the base.
struct WindowSize
{
    int width = 0, height = 0;
};
// The smallest picture a play window is opened for; with the menu strip
// above it, also the least size the user can make the window.
inline constexpr WindowSize LeastPicture{160, 144};
VESMIRA_HOST_EXPORT WindowSize firstWindowSize(int baseWidth, int baseHeight, int usableWidth,
                                               int usableHeight);

// The play window: shows the core's frames scaled to fit, either from a
// streaming texture (software frames) or from a framebuffer object the core
// renders into with OpenGL, draws the overlay and the Game menu bar, and
// collects the window's events. GUI thread only.
class VESMIRA_HOST_EXPORT SdlVideo
{
public:
    SdlVideo() : m_hud(), m_menu()
    {
        m_menu.setModelSource([this] { return menu::gameMenu(m_hud, m_alwaysOnTop); });
    }
    ~SdlVideo();
    SdlVideo(const SdlVideo&) = delete;
    SdlVideo& operator=(const SdlVideo&) = delete;

    // Opens the software-path window for a frame of the given base size. In
    // OpenGL mode with a window already open it only sets the title.
    bool create(const std::string& title, int width, int height);
    void destroy();
    void setTitle(const std::string& title);

    // libretro pixel format of the following software frames: 0 0RGB1555,
    // 1 XRGB8888, 2 RGB565.
    void setPixelFormat(unsigned format) { m_pixelFormat = format; }
    // One frame from the core; a null frame keeps the last picture.
    void upload(const void* data, unsigned width, unsigned height, size_t pitch);
    void present();

    // Drains the window's events; sets quit when the window is asked to
    // close (never clears it). Always true.
    bool pumpEvents(bool& quit);
    void mousePos(int& x, int& y) const
    {
        x = m_mouseX;
        y = m_mouseY;
    }
    bool consumeClick(int& x, int& y);
    // The overlay item under the pending left click (hitTest), -1 without one.
    // A later press of a double or triple click acts only on the surface its
    // first press was made on: once that press opened a page of the pause
    // panel, closed the Game menu or resumed the game, or the window took
    // another size, the rest of the click acts on nothing that came to lie
    // under the pointer. Presses of one click that arrive together act as
    // their first.
    int consumeAction();

    // Overlay item at a point in window coordinates: 0..3 main-page rows,
    // 10..19 slot cells, 20 Back, -1 nothing.
    int hitTest(int x, int y) const;
    void setPlayHud(const PlayHud& h) { m_hud = h; }

    // The Game menu. A choice is recorded and returned once here.
    int consumeMenuAction();
    // Rebuilds the slot lists from the current overlay model (after a save).
    void refreshNativeMenu();
    // Records a command as if it had been chosen in the menu.
    void onNativeMenu(int id) { m_pendingMenuAction = id; }
    // True while the menu is open, and until the Escape key that closed it
    // is let go: the play session then runs no frames and no hotkeys, and
    // Escape does not end the game.
    bool menuActive() const;
    const PlayMenu& gameMenu() const { return m_menu; }
    // Height of the menu strip in window coordinates (0 in fullscreen or
    // without a window); the picture, overlay and hitTest use the area below.
    int menuBarHeight() const;

    bool setFullscreen(bool on);
    bool toggleFullscreen() { return setFullscreen(!m_fullscreen); }
    bool setAlwaysOnTop(bool on);
    bool toggleAlwaysOnTop() { return setAlwaysOnTop(!m_alwaysOnTop); }
    bool fullscreen() const { return m_fullscreen; }
    bool alwaysOnTop() const { return m_alwaysOnTop; }
    bool hardware() const { return m_hardwareMode; }

    // Writes the picture the window shows (the frame, without borders or
    // overlay) as an opaque BMP; path in UTF-8. The file is whole or not
    // there; a file already at path is never replaced (false then).
    bool captureScreenshot(const std::string& path);

    // --- OpenGL rendering ---
    // Opens the OpenGL window and its framebuffer for the core's request
    // (SET_HW_RENDER). The core's context_reset is not called here: the host
    // calls resetHardwareContext once its game has loaded.
    bool setupHardware(const retro_hw_render_callback& callback, int baseWidth, int baseHeight);
    // The core's largest frame: the framebuffer is never smaller.
    void setHardwareMaxGeometry(unsigned maxWidth, unsigned maxHeight);
    // Makes the framebuffer fit a frame size (at least the maximum geometry).
    void resizeHardwareBuffers(unsigned width, unsigned height);
    // Makes the context current and calls the core's context_reset. False
    // outside OpenGL mode or when the context cannot be made current.
    bool resetHardwareContext();
    // Before the core is unloaded: makes the context current and hands back
    // the core's context_destroy when the core has had its context_reset
    // (null otherwise), for the host to call. The window forgets the core's
    // functions: nothing here ever calls into a core on its way out, not
    // even destroy(). The context stays current for the core's unload and
    // deinit.
    retro_hw_context_reset_t takeHardwareContext();
    // After the core faulted: its fault may have come inside the graphics
    // driver (an upload from a bad buffer, say), which then holds its own
    // locks for ever, and deleting a texture would wait on them. So nothing
    // here is drawn, read or deleted in the context any more; destroy()
    // leaves what was made in it to the context's own end.
    void stopUsingHardwareContext() { m_contextUnusable = true; }
    unsigned long long currentFramebuffer() const { return m_fbo; }
    unsigned framebufferWidth() const { return m_fboWidth; }
    unsigned framebufferHeight() const { return m_fboHeight; }
    static uintptr_t framebufferThunk();
    static retro_proc_address_t procAddressThunk(const char* symbol);

    // The window in OpenGL mode whose framebuffer the core is given.
    static SdlVideo* active;

    SDL_Window* sdlWindow() const { return m_window; }
    SDL_Renderer* sdlRenderer() const { return m_renderer; }

private:
    void convertRow(const uint8_t* src, uint32_t* dst, unsigned width);
    void ensureTexture(unsigned width, unsigned height);
    void presentSoftware();
    void presentHardware();
    bool screenshotSoftware(const std::string& path);
    bool screenshotHardware(const std::string& path);
    void renderHud();
    void renderHudSdl(int width, int height, int top);
    void renderMenuGl(int pixelWidth, int pixelHeight);
    void blitRgba(int x, int y, int width, int height, const void* pixels);
    bool createGlWindow(const std::string& title, int width, int height);
    bool createFbo(unsigned width, unsigned height);
    void destroyFbo();
    bool makeCurrent() const;
    int menuBarPixels(int pixelHeight) const; // the strip's height in drawing pixels
    void attachMenu();
    // Keeps the user from making the window smaller than the overlay's least room.
    void setLeastSize();
    void closeMenu();

    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    SDL_GLContextState* m_glContext = nullptr;
    SDL_Texture* m_texture = nullptr;
    uint32_t m_textureWidth = 0, m_textureHeight = 0;
    uint32_t m_pixelFormat = 0;
    uint32_t m_frameWidth = 0, m_frameHeight = 0;
    std::vector<uint32_t> m_convertBuffer;
    bool m_hardwareMode = false;
    bool m_fullscreen = false;
    bool m_alwaysOnTop = false; // survives destroy: the next window gets it too
    retro_hw_render_callback m_hwRender{};
    bool m_contextGiven = false; // the core's context_reset has been called
    bool m_contextUnusable = false;
    uint32_t m_maxFrameWidth = 0, m_maxFrameHeight = 0;
    uint32_t m_fboWidth = 0, m_fboHeight = 0, m_fbo = 0, m_fboTexture = 0, m_fboDepthStencil = 0;
    PlayHud m_hud;
    int m_mouseX = 0, m_mouseY = 0;
    int m_clickX = 0, m_clickY = 0;
    bool m_clickPending = false;
    // What the window showed at the first press of the latest click, and
    // whether the pending press is a later one of that click.
    struct ClickSurface
    {
        bool menuOpen = false;
        int pausePage = -1; // -1 while the game runs
        int width = 0, height = 0, bar = 0;
        bool operator==(const ClickSurface&) const = default;
    };
    ClickSurface clickSurface() const;
    ClickSurface m_clickStart;
    bool m_clickRepeated = false;
    int m_pendingMenuAction = -1;
    PlayMenu m_menu;
    bool m_menuShown = false;
    bool m_escapeLatch = false; // the Escape that closed the menu is still down
    uint32_t m_hudTexture = 0, m_hudFbo = 0;
    std::vector<uint32_t> m_closedBarPixels; // the OpenGL path's drawing of the closed menu bar
    int m_closedBarWidth = 0;
};

} // namespace vesmira
