// An OpenGL variant of the test core: it asks for a hardware context while
// its game loads and draws a known picture into the host's framebuffer, the
// top half red and the bottom half blue, with scissored clears. Built with
// TESTCORE_GL_COMPAT for a compatibility 2.1 request (else core 3.3) and
// with TESTCORE_GL_TOP_LEFT for a core whose origin is the top left.
//
// What happened to the context is kept in counters a test reads through
// testcore_gl_stats(); when VESMIRA_TESTCORE_GL_LOG names a file, each
// event is also appended to it as a line, including the library being
// closed, which no counter can outlive. Context reset and destroy, game
// unload and deinit are logged with " current" when the host's context was
// current at the time. The script's fault points context_reset and
// context_destroy fail in those callbacks, after logging them. With
// bad_buffer=gl_texture the core hands the driver a texture to upload from
// memory already given back, at frame fault_frame: it faults inside the
// driver's code, which holds its own locks then.

#include "testcore.h"

#include <cstdio>
#include <cstdlib>

namespace {

// GL values used here, taken from the published interface.
constexpr unsigned GlFramebuffer = 0x8D40;
constexpr unsigned GlScissorTest = 0x0C11;
constexpr unsigned GlColorBufferBit = 0x00004000;
constexpr unsigned GlVersion = 0x1F02;
constexpr unsigned GlTexture2D = 0x0DE1;
constexpr unsigned GlRgba8 = 0x8058;
constexpr unsigned GlRgba = 0x1908;
constexpr unsigned GlUnsignedByte = 0x1401;

struct GlCalls
{
    void (*bindFramebuffer)(unsigned, unsigned) = nullptr;
    void (*viewport)(int, int, int, int) = nullptr;
    void (*scissor)(int, int, int, int) = nullptr;
    void (*enable)(unsigned) = nullptr;
    void (*clearColor)(float, float, float, float) = nullptr;
    void (*clear)(unsigned) = nullptr;
    const unsigned char* (*getString)(unsigned) = nullptr;
    void (*genTextures)(int, unsigned*) = nullptr;
    void (*bindTexture)(unsigned, unsigned) = nullptr;
    void (*texImage2D)(unsigned, int, int, int, int, int, unsigned, unsigned, const void*) = nullptr;
};

retro_hw_render_callback hw{};
GlCalls gl;

struct Stats
{
    int resets = 0;
    int destroys = 0;
    int destroysWithContext = 0;
    int framesDrawn = 0;
    int framesWithoutContext = 0;
};
Stats stats;

void logEvent(const char* event)
{
    const char* path = std::getenv("VESMIRA_TESTCORE_GL_LOG");
    if (!path || !*path)
        return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", event);
        std::fclose(file);
    }
}

template <typename F> void resolve(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(hw.get_proc_address(name));
}

// A GL call answers only while a context is current.
bool contextCurrent()
{
    return gl.getString && gl.getString(GlVersion) != nullptr;
}

void contextReset()
{
    resolve(gl.bindFramebuffer, "glBindFramebuffer");
    resolve(gl.viewport, "glViewport");
    resolve(gl.scissor, "glScissor");
    resolve(gl.enable, "glEnable");
    resolve(gl.clearColor, "glClearColor");
    resolve(gl.clear, "glClear");
    resolve(gl.getString, "glGetString");
    resolve(gl.genTextures, "glGenTextures");
    resolve(gl.bindTexture, "glBindTexture");
    resolve(gl.texImage2D, "glTexImage2D");
    ++stats.resets;
    logEvent(contextCurrent() ? "reset current" : "reset");
    testcore::faultAt("context_reset");
}

void contextDestroy()
{
    ++stats.destroys;
    const bool current = contextCurrent();
    stats.destroysWithContext += current;
    logEvent(current ? "destroy current" : "destroy");
    testcore::faultAt("context_destroy");
}

struct CloseLogger
{
    ~CloseLogger() { logEvent("close"); }
};
CloseLogger closeLogger;

} // namespace

struct TestcoreGlStats
{
    int resets, destroys, destroysWithContext, framesDrawn, framesWithoutContext;
};

TESTCORE_EXPORT TestcoreGlStats testcore_gl_stats()
{
    return {stats.resets, stats.destroys, stats.destroysWithContext, stats.framesDrawn,
            stats.framesWithoutContext};
}

bool testcoreGameLoaded()
{
    stats = Stats{};
    gl = GlCalls{};
    hw = retro_hw_render_callback{};
#ifdef TESTCORE_GL_COMPAT
    hw.context_type = RETRO_HW_CONTEXT_OPENGL;
    hw.version_major = 2;
    hw.version_minor = 1;
#else
    hw.context_type = RETRO_HW_CONTEXT_OPENGL_CORE;
    hw.version_major = 3;
    hw.version_minor = 3;
#endif
#ifdef TESTCORE_GL_TOP_LEFT
    hw.bottom_left_origin = false;
#else
    hw.bottom_left_origin = true;
#endif
    hw.depth = true;
    hw.context_reset = contextReset;
    hw.context_destroy = contextDestroy;
    if (!testcore::callbacks.environment(RETRO_ENVIRONMENT_SET_HW_RENDER, &hw))
        return false;
    // Enough to tell whether a context is current, also before any reset.
    resolve(gl.getString, "glGetString");
    logEvent("loaded");
    return true;
}

void testcoreGameUnloaded()
{
    logEvent(contextCurrent() ? "unload current" : "unload");
}

void testcoreDeinit()
{
    logEvent(contextCurrent() ? "deinit current" : "deinit");
}

void testcoreDrawFrame()
{
    if (!testcore::callbacks.video)
        return;
    if (!gl.clear || !hw.get_current_framebuffer || !contextCurrent()) {
        ++stats.framesWithoutContext;
        return;
    }
    const int width = int(testcore::script.width), height = int(testcore::script.height);
    const int half = height / 2;
    gl.bindFramebuffer(GlFramebuffer, unsigned(hw.get_current_framebuffer()));
    gl.viewport(0, 0, width, height);
    // The top half lies at the high rows when the origin is the bottom left.
    const int redY = hw.bottom_left_origin ? height - half : 0;
    const int blueY = hw.bottom_left_origin ? 0 : half;
    gl.enable(GlScissorTest);
    gl.scissor(0, redY, width, half);
    gl.clearColor(1.0f, 0.0f, 0.0f, 1.0f);
    gl.clear(GlColorBufferBit);
    gl.scissor(0, blueY, width, height - half);
    gl.clearColor(0.0f, 0.0f, 1.0f, 1.0f);
    gl.clear(GlColorBufferBit);
    // The scissor test is left on on purpose: a host must not depend on
    // the state a core leaves behind.
    if (testcore::script.badBuffer == "gl_texture" && testcore::frame == testcore::script.faultFrame) {
        unsigned texture = 0;
        gl.genTextures(1, &texture);
        gl.bindTexture(GlTexture2D, texture);
        gl.texImage2D(GlTexture2D, 0, int(GlRgba8), 1024, 1024, 0, GlRgba, GlUnsignedByte,
                      testcore::freedBuffer());
    }
    ++stats.framesDrawn;
    testcore::callbacks.video(RETRO_HW_FRAME_BUFFER_VALID, unsigned(width), unsigned(height), 0);
}
