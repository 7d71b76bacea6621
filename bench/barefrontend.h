#pragma once

// The least a front end does to play a libretro core in an SDL window: the
// core loaded with dlopen, its picture copied into a streaming texture in the
// core's own pixel format and drawn to fill the window with VSync, its sound
// queued into an SDL stream, no input. Benchmarks set the program beside it.
// One at a time per process (libretro callbacks carry no context).

#include <QByteArray>

#include <cstdint>
#include <string>

namespace bench::bare {

// Loads the core and the game (the ROM's bytes) and opens the window and the
// sound; `folder` is the core's system and save folder. Returns the core's
// frame rate, 0 on failure (SDL_GetError may say why).
double start(const std::string& corePath, const QByteArray& rom, const std::string& folder);
// One retro_run.
void runFrame();
// Pumps SDL's events and drops them.
void pumpEvents();
// Draws the last picture and presents it.
void present();
// Unloads the game and the core and closes the window and the sound.
void stop();
std::uint64_t framesRun();

} // namespace bench::bare
