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
VESMIRA_HOST_EXPORT WindowSize firstWindowSize(int baseWidth, int baseHeight, int usableWidth,
                                               int usableHeight);

// The play window: shows the core's frames scaled to fit, either from a
// streaming texture (software frames) or from a framebuffer object the core
// renders into with OpenGL, draws the overlay and the Game menu bar, and
// collects the window's events. GUI thread only.
class VESMIRA_HOST_EXPORT SdlVideo
{
public:
    SdlVideo() : hud(), menu()
    {
        menu.setModelSource([this] { return menu::gameMenu(hud, alwaysOnTopFlag); });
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
    void setPixelFormat(unsigned format) { pixelFormat = format; }
    // One frame from the core; a null frame keeps the last picture.
    void upload(const void* data, unsigned width, unsigned height, size_t pitch);
    void present();

    // Drains the window's events; sets quit when the window is asked to
    // close (never clears it). Always true.
    bool pumpEvents(bool& quit);
    void mousePos(int& x, int& y) const
    {
        x = mouseX;
        y = mouseY;
    }
    bool consumeClick(int& x, int& y);
    // The overlay item under the pending left click (hitTest), -1 without one.
    int consumeAction();

    // Overlay item at a point in window coordinates: 0..3 main-page rows,
    // 10..19 slot cells, 20 Back, -1 nothing.
    int hitTest(int x, int y) const;
    void setPlayHud(const PlayHud& h) { hud = h; }

    // The Game menu. A choice is recorded and returned once here.
    int consumeMenuAction();
    // Rebuilds the slot lists from the current overlay model (after a save).
    void refreshNativeMenu();
    // Records a command as if it had been chosen in the menu.
    void onNativeMenu(int id) { pendingMenuAction = id; }
    // True while the menu is open, and until the Escape key that closed it
    // is let go: the play session then runs no frames and no hotkeys, and
    // Escape does not end the game.
    bool menuActive() const;
    const PlayMenu& gameMenu() const { return menu; }
    // Height of the menu strip in window coordinates (0 in fullscreen or
    // without a window); the picture, overlay and hitTest use the area below.
    int menuBarHeight() const;

    bool setFullscreen(bool on);
    bool toggleFullscreen() { return setFullscreen(!fullscreenFlag); }
    bool setAlwaysOnTop(bool on);
    bool toggleAlwaysOnTop() { return setAlwaysOnTop(!alwaysOnTopFlag); }
    bool fullscreen() const { return fullscreenFlag; }
    bool alwaysOnTop() const { return alwaysOnTopFlag; }
    bool hardware() const { return hardwareMode; }

    // Writes the picture the window shows (the frame, without borders or
    // overlay) as an opaque BMP; path in UTF-8.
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
    unsigned long long currentFramebuffer() const { return fbo; }
    unsigned framebufferWidth() const { return fboWidth; }
    unsigned framebufferHeight() const { return fboHeight; }
    static uintptr_t framebufferThunk();
    static retro_proc_address_t procAddressThunk(const char* symbol);

    // The window in OpenGL mode whose framebuffer the core is given.
    static SdlVideo* active;

    SDL_Window* sdlWindow() const { return window; }
    SDL_Renderer* sdlRenderer() const { return renderer; }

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
    void closeMenu();

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_GLContextState* glContext = nullptr;
    SDL_Texture* texture = nullptr;
    uint32_t textureWidth = 0, textureHeight = 0;
    uint32_t pixelFormat = 0;
    uint32_t frameWidth = 0, frameHeight = 0;
    std::vector<uint32_t> convertBuffer;
    bool hardwareMode = false;
    bool fullscreenFlag = false;
    bool alwaysOnTopFlag = false; // survives destroy: the next window gets it too
    retro_hw_render_callback hwRender{};
    bool m_contextGiven = false; // the core's context_reset has been called
    uint32_t maxFrameWidth = 0, maxFrameHeight = 0;
    uint32_t fboWidth = 0, fboHeight = 0, fbo = 0, fboTexture = 0, fboDepthStencil = 0;
    PlayHud hud;
    int mouseX = 0, mouseY = 0;
    int clickX = 0, clickY = 0;
    bool clickPending = false;
    int pendingMenuAction = -1;
    PlayMenu menu;
    bool menuShown = false;
    bool escapeLatch = false; // the Escape that closed the menu is still down
    uint32_t hudTexture = 0, hudFbo = 0;
    std::vector<uint32_t> closedBarPixels; // the OpenGL path's drawing of the closed menu bar
    int closedBarWidth = 0;
};

} // namespace vesmira
