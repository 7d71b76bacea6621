#pragma once

// Helpers of the play-window tests: SDL set-up, reading pixels back from the
// window, a screenshot file, and pushing mouse and key events as the window
// system would.

#include <SDL3/SDL.h>

#include <QtTest>

#include <algorithm>
#include <cstdint>
#include <string>

namespace vesmira::test {

inline bool initSdlVideo()
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    return SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// 0xRRGGBB of one pixel of a surface of any format.
inline uint32_t surfacePixel(SDL_Surface* surface, int x, int y)
{
    Uint8 r = 0, g = 0, b = 0, a = 0;
    if (!SDL_ReadSurfacePixel(surface, x, y, &r, &g, &b, &a))
        return 0xFFFFFFFFu;
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// What the renderer's target holds now, as 0xRRGGBB at (x, y).
inline uint32_t renderedPixel(SDL_Renderer* renderer, int x, int y)
{
    const SDL_Rect one{x, y, 1, 1};
    SDL_Surface* surface = SDL_RenderReadPixels(renderer, &one);
    if (!surface)
        return 0xFFFFFFFFu;
    const uint32_t pixel = surfacePixel(surface, 0, 0);
    SDL_DestroySurface(surface);
    return pixel;
}

inline uint32_t rgb(int r, int g, int b)
{
    return (uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b);
}

// Colour of `top` (alpha a) blended over `below`, as SDL's blend mode does.
inline uint32_t blended(uint32_t top, int alpha, uint32_t below)
{
    auto channel = [&](int shift) {
        const int t = int((top >> shift) & 0xFF), u = int((below >> shift) & 0xFF);
        return uint32_t((t * alpha + u * (255 - alpha)) / 255) << shift;
    };
    return channel(16) | channel(8) | channel(0);
}

inline bool nearColour(uint32_t a, uint32_t b, int tolerance = 3)
{
    for (int shift : {16, 8, 0}) {
        if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance)
            return false;
    }
    return true;
}

// A screenshot file as the tests look at it.
struct Shot
{
    int width = 0, height = 0;
    uint32_t top = 0, centre = 0, bottom = 0; // middle column: near the top, the centre, near the bottom
    bool hasAlpha = true;
};

inline Shot readShot(const QString& path)
{
    Shot shot;
    SDL_Surface* s = SDL_LoadBMP(path.toUtf8().constData());
    if (!s)
        return shot;
    shot.width = s->w;
    shot.height = s->h;
    shot.top = surfacePixel(s, s->w / 2, std::min(2, s->h - 1));
    shot.centre = surfacePixel(s, s->w / 2, s->h / 2);
    shot.bottom = surfacePixel(s, s->w / 2, std::max(s->h - 3, 0));
    shot.hasAlpha = SDL_ISPIXELFORMAT_ALPHA(s->format);
    SDL_DestroySurface(s);
    return shot;
}

// clicks: 1 for a single press, 2 for the second press of a double click.
inline void pushMouseButton(SDL_Window* window, float x, float y, Uint8 button = SDL_BUTTON_LEFT,
                            Uint8 clicks = 1)
{
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_BUTTON_DOWN;
    event.button.windowID = SDL_GetWindowID(window);
    event.button.button = button;
    event.button.down = true;
    event.button.clicks = clicks;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
}

inline void pushMouseMotion(SDL_Window* window, float x, float y)
{
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_MOTION;
    event.motion.windowID = SDL_GetWindowID(window);
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

inline void pushMouseWheel(SDL_Window* window, float x, float y, float steps)
{
    SDL_Event event{};
    event.type = SDL_EVENT_MOUSE_WHEEL;
    event.wheel.windowID = SDL_GetWindowID(window);
    event.wheel.y = steps;
    event.wheel.mouse_x = x;
    event.wheel.mouse_y = y;
    event.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&event);
}

inline void pushKeyDown(SDL_Window* window, SDL_Scancode scancode)
{
    SDL_Event event{};
    event.type = SDL_EVENT_KEY_DOWN;
    event.key.windowID = SDL_GetWindowID(window);
    event.key.scancode = scancode;
    event.key.down = true;
    SDL_PushEvent(&event);
}

} // namespace vesmira::test
