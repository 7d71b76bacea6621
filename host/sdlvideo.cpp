#include "host/sdlvideo.h"

#include "foundation/atomicfile.h"
#include "host/glfunctions.h"
#include "host/videosupport.h"
#include "host/x11windowtitle.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <SDL3/SDL.h>

#include <algorithm>
#include <cstring>

namespace vesmira {

SdlVideo* SdlVideo::active = nullptr;

bool video::saveOpaqueBmp(SDL_Surface* surface, const std::string& path)
{
    // Made whole in memory first: a file on disk is either the whole
    // picture or not there at all.
    QByteArray bytes;
    SDL_Surface* opaque = SDL_ConvertSurface(surface, SDL_PIXELFORMAT_XRGB8888);
    SDL_IOStream* memory = opaque ? SDL_IOFromDynamicMem() : nullptr;
    if (memory && SDL_SaveBMP_IO(opaque, memory, false)) {
        const auto* data = static_cast<const char*>(SDL_GetPointerProperty(
            SDL_GetIOProperties(memory), SDL_PROP_IOSTREAM_DYNAMIC_MEMORY_POINTER, nullptr));
        const Sint64 size = SDL_TellIO(memory);
        if (data && size > 0)
            bytes = QByteArray(data, qsizetype(size));
    }
    if (memory)
        SDL_CloseIO(memory);
    if (opaque)
        SDL_DestroySurface(opaque);
    if (bytes.isEmpty())
        return false;

    // A folder that is not there is not made, and an earlier file of that
    // name is never replaced.
    const QString target = QString::fromUtf8(path.c_str());
    if (!QFileInfo(target).absoluteDir().exists())
        return false;
    AtomicFile file(target);
    file.setKeepExisting(true);
    if (file.open() && file.write(bytes) && file.commit())
        return true;
    qWarning().noquote() << "Screenshot not written:" << file.errorString();
    return false;
}

bool video::paintRgba(int width, int height, std::vector<uint32_t>& pixels,
                      const std::function<void(SDL_Renderer*)>& draw)
{
    pixels.assign(size_t(width) * size_t(height), 0);
    SDL_Surface* surface =
        SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ABGR8888, pixels.data(), width * 4);
    SDL_Renderer* painter = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (painter) {
        draw(painter);
        SDL_FlushRenderer(painter);
        SDL_DestroyRenderer(painter);
    }
    if (surface)
        SDL_DestroySurface(surface);
    return painter != nullptr;
}

FitRect fitPicture(int sourceWidth, int sourceHeight, int outputWidth, int outputHeight)
{
    if (sourceWidth <= 0 || sourceHeight <= 0 || outputWidth <= 0 || outputHeight <= 0)
        return {0, 0, std::max(outputWidth, 1), std::max(outputHeight, 1)};
    const float scale =
        std::min(float(outputWidth) / float(sourceWidth), float(outputHeight) / float(sourceHeight));
    const int width = std::max(1, int(float(sourceWidth) * scale + 0.5f));
    const int height = std::max(1, int(float(sourceHeight) * scale + 0.5f));
    return {(outputWidth - width) / 2, (outputHeight - height) / 2, width, height};
}

WindowSize firstWindowSize(int baseWidth, int baseHeight, int usableWidth, int usableHeight)
{
    // Room the window manager's title bar and borders take around the window.
    constexpr int kFrameWidth = 32;
    constexpr int kFrameHeight = 64;
    constexpr int kPreferredScale = 3;
    const int roomWidth = usableWidth - kFrameWidth;
    const int roomHeight = usableHeight - kFrameHeight;
    if (usableWidth <= 0 || usableHeight <= 0 || roomWidth <= 0 || roomHeight <= 0)
        return {kPreferredScale * baseWidth, kPreferredScale * baseHeight};
    for (int scale = kPreferredScale; scale >= 1; --scale) {
        if (scale * baseWidth <= roomWidth && scale * baseHeight <= roomHeight)
            return {scale * baseWidth, scale * baseHeight};
    }
    const FitRect fit = fitPicture(baseWidth, baseHeight, roomWidth, roomHeight);
    return {fit.width, fit.height};
}

SdlVideo::~SdlVideo()
{
    destroy();
}

bool SdlVideo::create(const std::string& title, int width, int height)
{
    if (m_hardwareMode && m_window) {
        setTitle(title);
        return true;
    }
    destroy();
    width = std::max(width, LeastPicture.width);
    height = std::max(height, LeastPicture.height);
    // A tall picture (two handheld screens) at three times its size would
    // run off a 1080-line display, menu strip and all.
    SDL_Rect usable{};
    if (!SDL_GetDisplayUsableBounds(SDL_GetPrimaryDisplay(), &usable))
        usable = {};
    const WindowSize size = firstWindowSize(width, height, usable.w, usable.h);
    m_window = SDL_CreateWindow(title.c_str(), size.width, size.height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
    if (!m_window)
        return false;
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    setLeastSize();
    for (const char* driver : {"direct3d11", "direct3d", "opengl", "software"}) {
        m_renderer = SDL_CreateRenderer(m_window, driver);
        if (m_renderer)
            break;
    }
    if (!m_renderer)
        m_renderer = SDL_CreateRenderer(m_window, nullptr);
    if (!m_renderer) {
        video::KeepSdlError keep;
        destroy();
        return false;
    }
    SDL_SetRenderVSync(m_renderer, 1);
    // After the renderer: an OpenGL renderer makes the window again.
    storeX11WindowTitle(m_window, title);
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    if (m_alwaysOnTop)
        SDL_SetWindowAlwaysOnTop(m_window, true);
    attachMenu();
    m_frameWidth = uint32_t(width);
    m_frameHeight = uint32_t(height);
    return true;
}

void SdlVideo::destroy()
{
    // Never calls the core: its context_destroy belongs to the host, which
    // calls it before the core is unloaded (takeHardwareContext), and only
    // for a core that has not faulted.
    if (makeCurrent()) {
        if (m_hudTexture && gl::functions.deleteTextures)
            gl::functions.deleteTextures(1, &m_hudTexture);
        if (m_hudFbo && gl::functions.deleteFramebuffers)
            gl::functions.deleteFramebuffers(1, &m_hudFbo);
    }
    m_hudTexture = m_hudFbo = 0;
    destroyFbo();

    if (m_texture)
        SDL_DestroyTexture(m_texture);
    m_texture = nullptr;
    if (m_renderer)
        SDL_DestroyRenderer(m_renderer);
    m_renderer = nullptr;
    if (m_glContext) {
        SDL_GL_MakeCurrent(m_window, nullptr);
        SDL_GL_DestroyContext(m_glContext);
    }
    m_glContext = nullptr;
    m_contextUnusable = false;
    if (m_window)
        SDL_DestroyWindow(m_window);
    m_window = nullptr;
    closeMenu();

    m_hwRender = {};
    m_contextGiven = false;
    m_maxFrameWidth = m_maxFrameHeight = 0;
    m_textureWidth = m_textureHeight = 0;
    m_hardwareMode = false;
    m_fullscreen = false;
    m_clickPending = false;
    if (active == this)
        active = nullptr;

    // No event of the closed window may reach the next session.
    if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
}

void SdlVideo::setTitle(const std::string& title)
{
    if (!m_window)
        return;
    SDL_SetWindowTitle(m_window, title.c_str());
    storeX11WindowTitle(m_window, title);
}

void SdlVideo::convertRow(const uint8_t* src, uint32_t* dst, unsigned width)
{
    if (m_pixelFormat == RETRO_PIXEL_FORMAT_XRGB8888) {
        std::memcpy(dst, src, size_t(width) * 4);
        return;
    }
    if (m_pixelFormat == RETRO_PIXEL_FORMAT_RGB565) {
        for (unsigned x = 0; x < width; ++x) {
            uint16_t p;
            std::memcpy(&p, src + 2 * x, 2);
            dst[x] = (uint32_t(p & 0xF800) << 8) | (uint32_t(p & 0x07E0) << 5) | (uint32_t(p & 0x001F) << 3);
        }
        return;
    }
    for (unsigned x = 0; x < width; ++x) {
        uint16_t p;
        std::memcpy(&p, src + 2 * x, 2);
        dst[x] = (uint32_t(p & 0x7C00) << 9) | (uint32_t(p & 0x03E0) << 6) | (uint32_t(p & 0x001F) << 3);
    }
}

void SdlVideo::ensureTexture(unsigned width, unsigned height)
{
    if (m_texture && (m_textureWidth != width || m_textureHeight != height)) {
        SDL_DestroyTexture(m_texture);
        m_texture = nullptr;
        m_textureWidth = m_textureHeight = 0;
    }
    if (m_texture)
        return;
    m_texture = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                                  int(width), int(height));
    if (!m_texture)
        return;
    SDL_SetTextureScaleMode(m_texture, SDL_SCALEMODE_NEAREST);
    m_textureWidth = m_frameWidth = width;
    m_textureHeight = m_frameHeight = height;
}

void SdlVideo::upload(const void* data, unsigned width, unsigned height, size_t pitch)
{
    if (m_hardwareMode) {
        if (width && height) {
            m_frameWidth = width;
            m_frameHeight = height;
        }
        return;
    }
    // The hardware-frame marker is no address: a core that passes it while
    // the window is not in OpenGL mode has nothing to show.
    if (!m_renderer || !data || data == RETRO_HW_FRAME_BUFFER_VALID || !width || !height)
        return;
    const auto* src = static_cast<const uint8_t*>(data);
    // The frame's last byte is read first, before SDL takes memory for a
    // texture of the size the core claims (and clears it): a size far beyond
    // the core's buffer faults here, at once, not after gigabytes.
    const size_t rowBytes = size_t(width) * (m_pixelFormat == RETRO_PIXEL_FORMAT_XRGB8888 ? 4 : 2);
    [[maybe_unused]] const volatile uint8_t last = src[size_t(height - 1) * pitch + rowBytes - 1];
    ensureTexture(width, height);
    if (!m_texture)
        return;
    // Every format, 32-bit ones too, is read here into a buffer of our own
    // before SDL or the graphics driver sees it: a frame the core got wrong
    // (a pitch past its buffer, memory it already freed) then faults in this
    // loop, which holds no lock, and not inside SDL or the driver while they
    // hold theirs, which closing the window would wait on for ever.
    m_convertBuffer.resize(size_t(width) * height);
    for (unsigned y = 0; y < height; ++y)
        convertRow(src + size_t(y) * pitch, m_convertBuffer.data() + size_t(y) * width, width);
    SDL_UpdateTexture(m_texture, nullptr, m_convertBuffer.data(), int(width * 4));
}

void SdlVideo::present()
{
    if (m_hardwareMode)
        presentHardware();
    else
        presentSoftware();
}

void SdlVideo::presentSoftware()
{
    if (!m_renderer || !m_texture)
        return;
    int outW = 0, outH = 0, winW = 0, winH = 0;
    SDL_GetRenderOutputSize(m_renderer, &outW, &outH);
    SDL_GetWindowSize(m_window, &winW, &winH);
    const int bar = menuBarHeight();
    const int barPixels = menuBarPixels(outH);
    const FitRect fit = fitPicture(int(m_textureWidth), int(m_textureHeight), outW, outH - barPixels);

    SDL_SetRenderScale(m_renderer, 1.0f, 1.0f);
    SDL_SetRenderDrawColor(m_renderer, 8, 10, 16, 255);
    SDL_RenderClear(m_renderer);
    const SDL_FRect target{float(fit.x), float(fit.y + barPixels), float(fit.width), float(fit.height)};
    SDL_RenderTexture(m_renderer, m_texture, nullptr, &target);

    // Overlay and menu are laid out in window units, like mouse positions.
    if (winW > 0 && winH > 0)
        SDL_SetRenderScale(m_renderer, float(outW) / float(winW), float(outH) / float(winH));
    renderHud();
    if (bar > 0)
        m_menu.draw(m_renderer, winW, winH);
    SDL_SetRenderScale(m_renderer, 1.0f, 1.0f);
    SDL_RenderPresent(m_renderer);
}

bool SdlVideo::pumpEvents(bool& quit)
{
    int winW = 0, winH = 0;
    if (m_window)
        SDL_GetWindowSize(m_window, &winW, &winH);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_EVENT_WINDOW_CLOSE_REQUESTED:
            quit = true;
            continue;
        case SDL_EVENT_MOUSE_MOTION:
            m_mouseX = int(event.motion.x);
            m_mouseY = int(event.motion.y);
            break;
        case SDL_EVENT_WINDOW_FOCUS_LOST:
        case SDL_EVENT_WINDOW_RESIZED:
            // As a native menu closes when its window is left or resized: in
            // the new size a list could come to lie under the pointer.
            m_menu.close();
            continue;
        default:
            break;
        }
        // The window system counts the clicks of each button apart: a press
        // of another button between the presses of a left click starts
        // nothing here.
        const bool leftPress =
            event.type == SDL_EVENT_MOUSE_BUTTON_DOWN && event.button.button == SDL_BUTTON_LEFT;
        if (leftPress && event.button.clicks < 2)
            m_clickStart = clickSurface();
        if (menuBarHeight() > 0) {
            const bool wasOpen = m_menu.isOpen();
            if (m_menu.handleEvent(event, winW, winH)) {
                if (wasOpen && !m_menu.isOpen() && event.type == SDL_EVENT_KEY_DOWN &&
                    event.key.scancode == SDL_SCANCODE_ESCAPE)
                    m_escapeLatch = true;
                continue;
            }
        }
        if (leftPress) {
            // An earlier press of this click not yet taken goes first; this
            // one would then be judged on what that press made the window show.
            if (m_clickPending && event.button.clicks >= 2)
                continue;
            m_clickPending = true;
            m_clickRepeated = event.button.clicks >= 2;
            m_clickX = int(event.button.x);
            m_clickY = int(event.button.y);
        }
    }
    const int chosen = m_menu.takeChoice();
    if (chosen >= 0)
        m_pendingMenuAction = chosen;
    if (m_escapeLatch) {
        const bool* keys = SDL_GetKeyboardState(nullptr);
        if (!keys || !keys[SDL_SCANCODE_ESCAPE])
            m_escapeLatch = false;
    }
    return true;
}

bool SdlVideo::consumeClick(int& x, int& y)
{
    if (!m_clickPending)
        return false;
    m_clickPending = false;
    x = m_clickX;
    y = m_clickY;
    return true;
}

SdlVideo::ClickSurface SdlVideo::clickSurface() const
{
    // Every page number but 0 and 1 is the load page.
    const int page = !m_hud.paused ? -1 : std::clamp(m_hud.pausePage, 0, 2);
    // The panel scales with the window, and the strip moves it down.
    int width = 0, height = 0;
    if (m_window)
        SDL_GetWindowSize(m_window, &width, &height);
    return {m_menu.isOpen(), page, width, height, menuBarHeight()};
}

int SdlVideo::consumeAction()
{
    int x = 0, y = 0;
    if (!consumeClick(x, y))
        return hud::NoItem;
    if (m_clickRepeated && clickSurface() != m_clickStart)
        return hud::NoItem;
    return hitTest(x, y);
}

int SdlVideo::hitTest(int x, int y) const
{
    if (!m_window)
        return hud::NoItem;
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    const int bar = menuBarHeight();
    return hud::hitTest(m_hud, width, height - bar, x, y - bar);
}

void SdlVideo::renderHudSdl(int width, int height, int top)
{
    std::vector<hud::PiecePlacement> pieces = hud::duePieces(m_hud, width, height);
    if (pieces.empty())
        return;
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_BLEND);
    if (m_hud.paused)
        hud::drawDimming(m_renderer, 0, top, width, height);
    for (hud::PiecePlacement& piece : pieces) {
        piece.y += top;
        hud::drawPiece(m_renderer, m_hud, piece, true);
    }
    SDL_SetRenderDrawBlendMode(m_renderer, SDL_BLENDMODE_NONE);
}

void SdlVideo::renderHud()
{
    if (!m_window || (!m_hud.showMessage && !m_hud.showVolume && !m_hud.paused))
        return;
    if (!m_hardwareMode) {
        int width = 0, height = 0;
        SDL_GetWindowSize(m_window, &width, &height);
        const int bar = menuBarHeight();
        renderHudSdl(width, height - bar, bar);
        return;
    }
    int width = 0, height = 0;
    SDL_GetWindowSizeInPixels(m_window, &width, &height);
    const int barPixels = menuBarPixels(height);
    std::vector<uint32_t> pixels;
    for (hud::PiecePlacement piece : hud::duePieces(m_hud, width, height - barPixels)) {
        const int x = piece.x, y = piece.y + barPixels;
        piece.x = piece.y = 0;
        if (piece.width > 0 && piece.height > 0 &&
            video::paintRgba(piece.width, piece.height, pixels,
                             [&](SDL_Renderer* painter) { hud::drawPiece(painter, m_hud, piece, false); }))
            blitRgba(x, y, piece.width, piece.height, pixels.data());
    }
}

void SdlVideo::renderMenuGl(int pixelWidth, int pixelHeight)
{
    int winW = 0, winH = 0;
    SDL_GetWindowSize(m_window, &winW, &winH);
    if (winW <= 0 || winH <= 0)
        return;
    const float scaleX = float(pixelWidth) / float(winW), scaleY = float(pixelHeight) / float(winH);
    std::vector<uint32_t> pixels;
    for (const PlayMenu::PartPlacement& part : m_menu.visibleParts(winW, winH)) {
        const int x = int(float(part.rect.x) * scaleX), y = int(float(part.rect.y) * scaleY);
        const int width = int(float(part.rect.width) * scaleX),
                  height = int(float(part.rect.height) * scaleY);
        if (width <= 0 || height <= 0)
            continue;
        // The closed bar looks the same every frame: drawn once per width.
        const bool steadyBar = part.part == PlayMenu::Part::Bar && !m_menu.isOpen();
        if (steadyBar && m_closedBarWidth == width &&
            m_closedBarPixels.size() == size_t(width) * size_t(height)) {
            blitRgba(x, y, width, height, m_closedBarPixels.data());
            continue;
        }
        const bool painted = video::paintRgba(width, height, pixels, [&](SDL_Renderer* painter) {
            SDL_SetRenderScale(painter, scaleX, scaleY);
            m_menu.drawPart(painter, part.part, winW, winH, -part.rect.x, -part.rect.y);
        });
        if (!painted)
            continue;
        blitRgba(x, y, width, height, pixels.data());
        if (steadyBar) {
            m_closedBarPixels = pixels;
            m_closedBarWidth = width;
        }
    }
}

int SdlVideo::consumeMenuAction()
{
    const int id = m_pendingMenuAction;
    m_pendingMenuAction = -1;
    return id;
}

void SdlVideo::refreshNativeMenu()
{
    m_menu.rebuild();
}

bool SdlVideo::menuActive() const
{
    return m_menu.isOpen() || m_escapeLatch;
}

int SdlVideo::menuBarHeight() const
{
    return m_window && m_menuShown ? PlayMenu::BarHeight : 0;
}

int SdlVideo::menuBarPixels(int pixelHeight) const
{
    int height = 0;
    if (m_window)
        SDL_GetWindowSize(m_window, nullptr, &height);
    return height > 0 ? (menuBarHeight() * pixelHeight + height / 2) / height : 0;
}

void SdlVideo::setLeastSize()
{
    SDL_SetWindowMinimumSize(m_window, LeastPicture.width, LeastPicture.height + PlayMenu::BarHeight);
}

void SdlVideo::attachMenu()
{
    m_menu.close();
    m_menu.rebuild();
    m_menuShown = !m_fullscreen;
}

void SdlVideo::closeMenu()
{
    m_menu.close();
    m_menuShown = false;
    m_escapeLatch = false;
}

bool SdlVideo::setFullscreen(bool on)
{
    if (!m_window)
        return false;
    m_menu.close();
    m_menuShown = !on;
    if (!SDL_SetWindowFullscreen(m_window, on)) {
        m_menuShown = !m_fullscreen;
        return false;
    }
    m_fullscreen = on;
    if (!on && m_alwaysOnTop)
        SDL_SetWindowAlwaysOnTop(m_window, true);
    return true;
}

bool SdlVideo::setAlwaysOnTop(bool on)
{
    m_alwaysOnTop = on;
    if (!m_window)
        return true;
    if (!SDL_SetWindowAlwaysOnTop(m_window, on))
        return false;
    m_menu.rebuild(); // the check mark of "Always on Top"
    return true;
}

bool SdlVideo::captureScreenshot(const std::string& path)
{
    if (path.empty())
        return false;
    return m_hardwareMode ? screenshotHardware(path) : screenshotSoftware(path);
}

bool SdlVideo::screenshotSoftware(const std::string& path)
{
    // The window's back buffer holds nothing reliable once presented, so the
    // frame is drawn again, at its own size, into a target read back here.
    if (!m_renderer || !m_texture)
        return false;
    SDL_Texture* target = SDL_CreateTexture(m_renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_TARGET,
                                            int(m_textureWidth), int(m_textureHeight));
    if (!target)
        return false;
    SDL_Surface* shot = nullptr;
    if (SDL_SetRenderTarget(m_renderer, target)) {
        SDL_RenderTexture(m_renderer, m_texture, nullptr, nullptr);
        shot = SDL_RenderReadPixels(m_renderer, nullptr);
        SDL_SetRenderTarget(m_renderer, nullptr);
    }
    SDL_DestroyTexture(target);
    if (!shot)
        return false;
    const bool saved = video::saveOpaqueBmp(shot, path);
    SDL_DestroySurface(shot);
    return saved;
}

} // namespace vesmira
