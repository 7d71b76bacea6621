// The OpenGL path of the play window: the core renders into a framebuffer
// object of ours, which each present scales into the window.

#include "host/glfunctions.h"
#include "host/sdlvideo.h"
#include "host/videosupport.h"
#include "host/x11windowtitle.h"

#include <SDL3/SDL.h>

#include <algorithm>

namespace vesmira {

// Runs the play window while a core draws with OpenGL: setupHardware opens the window, its context
// and a framebuffer object, the core finds that framebuffer and its GL functions through the two
// static thunks, and presentHardware scales the picture into the window before laying overlay and
// menu over it. Window and core share one context, so makeCurrent stands before the GL work and
// fails once the context is marked unusable. The order is setupHardware, setHardwareMaxGeometry,
// resetHardwareContext, frames, then takeHardwareContext before the core is unloaded and destroy()
// last.
bool SdlVideo::makeCurrent() const
{
    return m_window && m_glContext && !m_contextUnusable && SDL_GL_MakeCurrent(m_window, m_glContext);
}

bool SdlVideo::setupHardware(const retro_hw_render_callback& callback, int baseWidth, int baseHeight)
{
    int profile = 0, major = 0, minor = 0;
    switch (callback.context_type) {
    case RETRO_HW_CONTEXT_OPENGL:
        profile = SDL_GL_CONTEXT_PROFILE_COMPATIBILITY;
        // A request of version 0.0 gets 2.1 here, and 3.3 in the core profile below.
        major = callback.version_major ? int(callback.version_major) : 2;
        minor = callback.version_minor ? int(callback.version_minor) : 1;
        break;
    case RETRO_HW_CONTEXT_OPENGL_CORE:
        profile = SDL_GL_CONTEXT_PROFILE_CORE;
        major = callback.version_major ? int(callback.version_major) : 3;
        minor = callback.version_minor ? int(callback.version_minor) : 3;
        break;
    default:
        // Refused before anything is closed or opened.
        SDL_SetError("Unsupported hardware context type %d", int(callback.context_type));
        return false;
    }

    // destroy() also clears m_hwRender, m_hardwareMode and active, so the three are set after it.
    destroy();
    m_hwRender = callback;
    m_hardwareMode = true;
    active = this;

    // Attributes of an earlier request (a debug flag, depth) must not carry
    // over into this one.
    SDL_GL_ResetAttributes();
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before createGlWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, profile);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // Depth and stencil of the window's own framebuffer; those the core draws with are made in
    // createFbo.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, callback.depth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, callback.stencil ? 8 : 0);
    if (callback.debug_context)
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, SDL_GL_CONTEXT_DEBUG_FLAG);

    // Twice the base size, but at least 640x480: a base of 256x224 is first raised to 320x240.
    if (!createGlWindow("Vesmira", 2 * std::max(baseWidth, 320), 2 * std::max(baseHeight, 240))) {
        // In scope while destroy() runs, whose own SDL calls could set another error.
        video::KeepSdlError keep;
        destroy();
        return false;
    }
    // destroy() has just cleared the maximum geometry, so one set before this call is lost and
    // setHardwareMaxGeometry has to follow it.
    createFbo(unsigned(std::max(baseWidth, 640)), unsigned(std::max(baseHeight, 480)));
    // Stands until the first upload() reports the real frame size.
    m_frameWidth = uint32_t(std::max(baseWidth, 1));
    m_frameHeight = uint32_t(std::max(baseHeight, 1));
    return true;
}

// On failure the window or context made so far is left in the members, for the caller to clear
// with destroy().
bool SdlVideo::createGlWindow(const std::string& title, int width, int height)
{
    m_window = SDL_CreateWindow(title.c_str(), width, height,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY | SDL_WINDOW_OPENGL);
    if (!m_window)
        return false;
    SDL_SetWindowPosition(m_window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    setLeastSize();
    m_glContext = SDL_GL_CreateContext(m_window);
    if (!m_glContext)
        return false;
    // Acts on the current context, which SDL_GL_CreateContext has just made this one; buffer swaps
    // then wait for the display.
    SDL_GL_SetSwapInterval(1);
    storeX11WindowTitle(m_window, title);
    SDL_ShowWindow(m_window);
    SDL_RaiseWindow(m_window);
    if (m_alwaysOnTop)
        SDL_SetWindowAlwaysOnTop(m_window, true);
    attachMenu();
    return makeCurrent();
}

// Needs the context current. A framebuffer that already has the resulting size is kept; any other
// is deleted and made anew, without its picture and perhaps under another id, so the core has to
// ask framebufferThunk again.
bool SdlVideo::createFbo(unsigned width, unsigned height)
{
    // Never below the core's largest frame: a framebuffer sized from the base
    // geometry would crop cores that render above it.
    width = std::max({width, 256u, m_maxFrameWidth});
    // With no maximum set, 160x144 becomes 256x224.
    height = std::max({height, 224u, m_maxFrameHeight});
    if (m_fbo && m_fboWidth == width && m_fboHeight == height)
        return true;
    destroyFbo();
    if (!gl::load())
        return false;
    const gl::Functions& f = gl::functions;
    // The core may rely on the texture it left bound, so its binding is noted here and put back
    // after the set-up.
    GLint coreTexture = 0;
    if (f.getIntegerv)
        f.getIntegerv(GL_TEXTURE_BINDING_2D, &coreTexture);

    GLuint colour = 0, framebuffer = 0, depthStencil = 0;
    f.genTextures(1, &colour);
    f.bindTexture(GL_TEXTURE_2D, colour);
    // Null data reserves the storage without filling it.
    f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 nullptr);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    f.bindTexture(GL_TEXTURE_2D, GLuint(coreTexture));

    f.genFramebuffers(1, &framebuffer);
    f.bindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f.framebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colour, 0);
    // A stencil request gets a packed buffer of 24 depth and 8 stencil bits, even when the core
    // asked for no depth; depth alone gets 24 bits.
    if ((m_hwRender.depth || m_hwRender.stencil) && f.genRenderbuffers && f.bindRenderbuffer &&
        f.renderbufferStorage && f.framebufferRenderbuffer) {
        f.genRenderbuffers(1, &depthStencil);
        f.bindRenderbuffer(GL_RENDERBUFFER, depthStencil);
        f.renderbufferStorage(GL_RENDERBUFFER,
                              m_hwRender.stencil ? GL_DEPTH24_STENCIL8 : GL_DEPTH_COMPONENT24, GLsizei(width),
                              GLsizei(height));
        f.framebufferRenderbuffer(GL_FRAMEBUFFER,
                                  m_hwRender.stencil ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
                                  GL_RENDERBUFFER, depthStencil);
        f.bindRenderbuffer(GL_RENDERBUFFER, 0);
    }
    f.bindFramebuffer(GL_FRAMEBUFFER, 0);
    m_fbo = framebuffer;
    m_fboTexture = colour;
    m_fboDepthStencil = depthStencil;
    m_fboWidth = width;
    m_fboHeight = height;
    return m_fbo != 0;
}

void SdlVideo::destroyFbo()
{
    const gl::Functions& f = gl::functions;
    // Without a current context the ids are only forgotten, and the objects last until the context
    // itself ends. destroy() therefore calls this before it deletes the context.
    if (makeCurrent()) {
        if (m_fboDepthStencil && f.deleteRenderbuffers)
            f.deleteRenderbuffers(1, &m_fboDepthStencil);
        if (m_fboTexture && f.deleteTextures)
            f.deleteTextures(1, &m_fboTexture);
        if (m_fbo && f.deleteFramebuffers)
            f.deleteFramebuffers(1, &m_fbo);
    }
    m_fbo = m_fboTexture = m_fboDepthStencil = 0;
    m_fboWidth = m_fboHeight = 0;
}

// The maximum is kept outside OpenGL mode too. A smaller one also shrinks the framebuffer: 512x448
// after the first 640x480 rebuilds it at 512x448.
void SdlVideo::setHardwareMaxGeometry(unsigned maxWidth, unsigned maxHeight)
{
    m_maxFrameWidth = maxWidth;
    m_maxFrameHeight = maxHeight;
    if (m_hardwareMode && makeCurrent())
        createFbo(maxWidth, maxHeight);
}

// With a maximum of 1024x512, a request for 640x480 still yields 1024x512, so nothing is rebuilt.
void SdlVideo::resizeHardwareBuffers(unsigned width, unsigned height)
{
    if (m_hardwareMode && makeCurrent())
        createFbo(width, height);
}

bool SdlVideo::resetHardwareContext()
{
    if (!m_hardwareMode || !makeCurrent())
        return false;
    // Counted as given before the call: a core that faults half-way through
    // its reset is not called again anyway.
    m_contextGiven = true;
    if (m_hwRender.context_reset)
        m_hwRender.context_reset();
    return true;
}

retro_hw_context_reset_t SdlVideo::takeHardwareContext()
{
    if (!m_hardwareMode)
        return nullptr;
    const bool current = makeCurrent();
    // A core that never had its context_reset owns nothing to destroy.
    const retro_hw_context_reset_t destroyContext =
        current && m_contextGiven ? m_hwRender.context_destroy : nullptr;
    // Cleared together with the flag, so a second call returns null. Origin and depth settings
    // stay for later presents.
    m_hwRender.context_reset = nullptr;
    m_hwRender.context_destroy = nullptr;
    m_contextGiven = false;
    return destroyContext;
}

// Static, so the core can hold it as a plain function pointer. The id is read at each call, which
// lets a rebuilt framebuffer be found.
uintptr_t SdlVideo::framebufferThunk()
{
    return active ? uintptr_t(active->m_fbo) : 0;
}

retro_proc_address_t SdlVideo::procAddressThunk(const char* symbol)
{
    return symbol ? reinterpret_cast<retro_proc_address_t>(SDL_GL_GetProcAddress(symbol)) : nullptr;
}

// Copies one painted piece to the window with its top left corner at x, y in pixels. A framebuffer
// blit needs no shader or vertex state, but it does not blend: the piece replaces what lies under
// it.
void SdlVideo::blitRgba(int x, int y, int width, int height, const void* pixels)
{
    const gl::Functions& f = gl::functions;
    if (!m_window || !makeCurrent() || !f.genTextures || !f.texImage2D || !f.blitFramebuffer)
        return;
    // Made at first use and shared by the later pieces; destroy() deletes both objects.
    if (!m_hudTexture)
        f.genTextures(1, &m_hudTexture);
    if (!m_hudFbo)
        f.genFramebuffers(1, &m_hudFbo);
    GLint coreTexture = 0;
    if (f.getIntegerv)
        f.getIntegerv(GL_TEXTURE_BINDING_2D, &coreTexture);
    f.bindTexture(GL_TEXTURE_2D, m_hudTexture);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    f.texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // Storage is given anew each time because the pieces differ in size.
    f.texImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    f.bindTexture(GL_TEXTURE_2D, GLuint(coreTexture));

    f.bindFramebuffer(GL_READ_FRAMEBUFFER, m_hudFbo);
    f.framebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_hudTexture, 0);
    f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    // In a window 480 pixels high, a piece 20 high at y 10 goes from GL row 470 down to 450.
    int windowHeight = 0;
    SDL_GetWindowSizeInPixels(m_window, nullptr, &windowHeight);
    // Surface rows run top-down, the window's bottom-up: the blit turns them.
    f.blitFramebuffer(0, 0, width, height, x, windowHeight - y, x + width, windowHeight - y - height,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    f.bindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SdlVideo::presentHardware()
{
    const gl::Functions& f = gl::functions;
    if (!makeCurrent() || !f.blitFramebuffer) {
        if (m_window)
            SDL_GL_SwapWindow(m_window);
        return;
    }
    int outW = 0, outH = 0;
    SDL_GetWindowSizeInPixels(m_window, &outW, &outH);
    const int barPixels = menuBarPixels(outH);
    const int areaH = outH - barPixels; // the picture's area: GL rows 0 .. areaH-1
    // A frame size of 0 falls back to the whole framebuffer.
    const int sourceW = int(m_frameWidth ? m_frameWidth : m_fboWidth);
    const int sourceH = int(m_frameHeight ? m_frameHeight : m_fboHeight);
    const FitRect fit = fitPicture(sourceW, sourceH, outW, areaH);

    if (m_fbo) {
        // A core may leave the scissor test on; it would crop the clear and blit.
        if (f.disable)
            f.disable(GL_SCISSOR_TEST);
        // The clear covers the margins the scaled picture leaves free, which would otherwise show
        // old contents.
        f.bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        if (f.clearColor && f.clear) {
            f.clearColor(0.03f, 0.04f, 0.06f, 1.0f);
            f.clear(GL_COLOR_BUFFER_BIT);
        }
        f.bindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
        // A 320x200 frame in an area of 960x720 is scaled to 960x600 with fit.y 60, so it fills GL
        // rows 60 to 660. The menu strip lies above areaH and needs no offset here.
        const int bottom = areaH - (fit.y + fit.height), top = areaH - fit.y;
        // A core drawing with its origin at the top left is turned upright.
        if (m_hwRender.bottom_left_origin)
            f.blitFramebuffer(0, 0, sourceW, sourceH, fit.x, bottom, fit.x + fit.width, top,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        else
            f.blitFramebuffer(0, 0, sourceW, sourceH, fit.x, top, fit.x + fit.width, bottom,
                              GL_COLOR_BUFFER_BIT, GL_NEAREST);
        f.bindFramebuffer(GL_FRAMEBUFFER, 0);
    }
    // Drawn after the picture, and the menu after the overlay, since each blit covers what was
    // there before.
    renderHud();
    if (menuBarHeight() > 0)
        renderMenuGl(outW, outH);
    SDL_GL_SwapWindow(m_window);
}

// Reads the core's framebuffer, not the window, so scaling, overlay and menu stay out of the
// picture.
bool SdlVideo::screenshotHardware(const std::string& path)
{
    const gl::Functions& f = gl::functions;
    if (!m_window || !makeCurrent() || !f.readPixels)
        return false;
    // The frame area only: the framebuffer may be larger than the picture.
    int width = int(m_frameWidth ? m_frameWidth : m_fboWidth);
    int height = int(m_frameHeight ? m_frameHeight : m_fboHeight);
    if (m_fbo) {
        // Pixels read from outside the framebuffer would be undefined: a reported 800x600 in a
        // 640x480 framebuffer is cut to 640x480.
        width = std::min(width, int(m_fboWidth));
        height = std::min(height, int(m_fboHeight));
    }
    if (width < 1 || height < 1)
        return false;
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 4, 0);
    if (m_fbo)
        f.bindFramebuffer(GL_READ_FRAMEBUFFER, m_fbo);
    // The buffer has no padding between rows. Under an alignment of 8 left by the core, a row 3
    // pixels wide would take 16 bytes, not 12, and the read would run past the end.
    if (f.pixelStorei)
        f.pixelStorei(GL_PACK_ALIGNMENT, 1);
    f.readPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    if (m_fbo)
        f.bindFramebuffer(GL_FRAMEBUFFER, 0);
    // Rows come bottom-up; only a core whose origin is at the bottom left
    // drew its picture that way round.
    if (m_hwRender.bottom_left_origin) {
        const size_t row = size_t(width) * 4;
        // Swaps rows from both ends towards the middle: of 5 rows, 0 trades with 4 and 1 with 3,
        // while row 2 stays.
        for (int y = 0; y < height / 2; ++y)
            std::swap_ranges(pixels.begin() + ptrdiff_t(y * row), pixels.begin() + ptrdiff_t((y + 1) * row),
                             pixels.begin() + ptrdiff_t((height - 1 - y) * row));
    }
    // The surface borrows the memory of pixels, which must outlive it. On a little-endian machine
    // ABGR8888 is the byte order R, G, B, A that glReadPixels delivered.
    SDL_Surface* surface =
        SDL_CreateSurfaceFrom(width, height, SDL_PIXELFORMAT_ABGR8888, pixels.data(), width * 4);
    if (!surface)
        return false;
    // The alpha the core left in its frame is dropped there, in the conversion to XRGB8888.
    const bool saved = video::saveOpaqueBmp(surface, path);
    SDL_DestroySurface(surface);
    return saved;
}

} // namespace vesmira
