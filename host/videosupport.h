#pragma once

// Small helpers shared by the two presentation paths of the play window.

#include <SDL3/SDL_error.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct SDL_Surface;
struct SDL_Renderer;

namespace vesmira::video {

// SDL's error text survives the clean-up after a failure, so that the
// caller can still report why the window or context could not be made.
class KeepSdlError
{
public:
    KeepSdlError() : text(SDL_GetError()) {}
    ~KeepSdlError() { SDL_SetError("%s", text.c_str()); }
    KeepSdlError(const KeepSdlError&) = delete;
    KeepSdlError& operator=(const KeepSdlError&) = delete;

private:
    std::string text;
};

// Writes the surface as a BMP without alpha: screenshots are opaque whatever
// the picture's alpha channel held. The file is written whole or not at all,
// into a folder that exists, and never over a file already there.
bool saveOpaqueBmp(SDL_Surface* surface, const std::string& path);

// Draws with a temporary software renderer into `pixels`, resized to width x
// height with the bytes red, green, blue, alpha, as the OpenGL path uploads
// them. False, and nothing drawn, when the surface or renderer cannot be made.
bool paintRgba(int width, int height, std::vector<uint32_t>& pixels,
               const std::function<void(SDL_Renderer*)>& draw);

} // namespace vesmira::video
