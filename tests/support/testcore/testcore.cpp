// The software-picture test core: draws a moving gradient in the pixel format
// its script asks for.

#include "testcore.h"

#include <vector>

using namespace testcore;

namespace {

// The last picture drawn, kept between frames so that still=1 can send it again; empty means none
// has been drawn since the game was loaded.
std::vector<uint8_t> pixels;
size_t stillPitch = 0;

// Keeps the top bits of each channel. 0xFF8040 becomes 0xFC08 in RGB565 (31, 32, 8) and 0x7E08 in
// the 5-5-5 layout (31, 16, 8), which any other format value also gets.
uint16_t pack16(uint32_t rgb, unsigned format)
{
    const unsigned r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (format == RETRO_PIXEL_FORMAT_RGB565)
        return uint16_t(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return uint16_t(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
}

} // namespace

bool testcoreGameLoaded()
{
    // Without this, still=1 would send the previous game's picture, whose size may differ from the
    // new script's.
    pixels.clear();
    return true;
}

void testcoreGameUnloaded() {}

void testcoreDeinit() {}

void testcoreDrawFrame()
{
    if (!callbacks.video)
        return;
    if (script.dupe && frame % 2 == 0) {
        callbacks.video(nullptr, script.width, script.height, 0);
        return;
    }
    const bool wide = script.format == RETRO_PIXEL_FORMAT_XRGB8888;
    const size_t bytesPerPixel = wide ? 4 : 2;
    if (!script.badBuffer.empty() && frame == script.faultFrame) {
        const size_t pitch = script.width * bytesPerPixel;
        // At 256 x 240 with 4 bytes a pixel the buffer holds 245760 bytes; with the pitch doubled
        // to 2048, row 120 starts exactly at its end.
        if (script.badBuffer == "video_pitch")
            callbacks.video(bufferBeforeAGap(pitch * script.height), script.width, script.height, 2 * pitch);
        else if (script.badBuffer == "video_freed")
            callbacks.video(freedBuffer(), script.width, script.height, pitch);
        else if (script.badBuffer == "video_huge") {
            const unsigned side = 16384;
            const size_t row = side * bytesPerPixel;
            callbacks.video(bufferBeforeAGap(row, row * side), side, side, row);
        }
        // A bad picture replaces this frame's own; the other kinds of bad buffer still get a
        // normal picture.
        if (script.badBuffer.starts_with("video"))
            return;
    }
    if (script.still && !pixels.empty()) {
        callbacks.video(pixels.data(), script.width, script.height, stillPitch);
        return;
    }
    // Rows padded on purpose: the pitch is not width times pixel size.
    const size_t pitch = script.width * bytesPerPixel + 32;
    pixels.resize(pitch * script.height);
    for (unsigned y = 0; y < script.height; ++y) {
        uint8_t* row = pixels.data() + y * pitch;
        for (unsigned x = 0; x < script.width; ++x) {
            const uint32_t rgb = pixelColour(x, y, frame);
            if (wide)
                reinterpret_cast<uint32_t*>(row)[x] = rgb;
            else
                reinterpret_cast<uint16_t*>(row)[x] = pack16(rgb, script.format);
        }
    }
    // Remembered with the pixels, because a repeated picture must be sent with the padded pitch it
    // was drawn with.
    stillPitch = pitch;
    callbacks.video(pixels.data(), script.width, script.height, pitch);
}
