/*
 * Fills the process's one table of OpenGL function pointers by asking SDL for each name. Every
 * slot is overwritten on each load, with null where SDL finds nothing, so a pointer from an
 * earlier context does not linger. A context must be current before load runs.
 */
#include "host/glfunctions.h"

#include <SDL3/SDL_video.h>

namespace vesmira::gl {

Functions functions;

namespace {

// F is deduced from the slot, but nothing checks it against the name, so each pair in load must be
// kept matching by hand.
template <typename F> void resolve(F& slot, const char* name)
{
    slot = reinterpret_cast<F>(SDL_GL_GetProcAddress(name));
}

} // namespace

bool load()
{
    Functions& f = functions;
    resolve(f.genFramebuffers, "glGenFramebuffers");
    resolve(f.deleteFramebuffers, "glDeleteFramebuffers");
    resolve(f.bindFramebuffer, "glBindFramebuffer");
    resolve(f.framebufferTexture2D, "glFramebufferTexture2D");
    resolve(f.genTextures, "glGenTextures");
    resolve(f.deleteTextures, "glDeleteTextures");
    resolve(f.bindTexture, "glBindTexture");
    resolve(f.texImage2D, "glTexImage2D");
    resolve(f.texParameteri, "glTexParameteri");
    resolve(f.genRenderbuffers, "glGenRenderbuffers");
    resolve(f.deleteRenderbuffers, "glDeleteRenderbuffers");
    resolve(f.bindRenderbuffer, "glBindRenderbuffer");
    resolve(f.renderbufferStorage, "glRenderbufferStorage");
    resolve(f.framebufferRenderbuffer, "glFramebufferRenderbuffer");
    resolve(f.blitFramebuffer, "glBlitFramebuffer");
    resolve(f.viewport, "glViewport");
    resolve(f.readPixels, "glReadPixels");
    resolve(f.pixelStorei, "glPixelStorei");
    resolve(f.clear, "glClear");
    resolve(f.clearColor, "glClearColor");
    resolve(f.disable, "glDisable");
    resolve(f.getIntegerv, "glGetIntegerv");
    // The slots not tested here, such as the renderbuffer and delete calls, can be null even when
    // this returns true.
    return f.genFramebuffers && f.bindFramebuffer && f.genTextures && f.texImage2D && f.blitFramebuffer &&
           f.bindTexture && f.texParameteri && f.framebufferTexture2D;
}

} // namespace vesmira::gl
