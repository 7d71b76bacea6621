#pragma once

// Plumbing shared by Vesmira's own small libretro test cores: the callbacks
// the host hands over, the game script, save RAM, save states and the fault
// points. A variant supplies the picture (testcoreDrawFrame) and may react
// to a loaded game (testcoreGameLoaded); the rest of the libretro exports
// come from testcore_common.cpp.
//
// The "ROM" a test core plays is a small text script, one key=value per line:
//   fps=60            timing reported to the host (0 is passed on as is)
//   rate=44100        audio sample rate reported to the host
//   width=256 height=240
//   format=1          pixel format asked for (0, 1, 2; other values too)
//   sram=0            bytes of save RAM (memory id 0)
//   state=64          bytes of a save state (at least 32)
//   audio=batch       how samples are sent: batch, single or none
//   options=          option form registered while loading: legacy, v1, intl, v2, v2intl
//   shutdown=0        frame at which the core asks to shut down (0: never)
//   fault=            call that fails, filling the save RAM with 0xEE first:
//                     load, run, reset, serialize, unserialize, av_info,
//                     unload, deinit, memory (the save RAM's address, once the
//                     game has run); load_late (loading, after the
//                     variant's set-up: the OpenGL core's context request); the
//                     OpenGL core also context_reset and context_destroy;
//                     controller_port, serialize_size (see fault_frame),
//                     unserialize_retry (the host's second try of a state the
//                     core just refused: padded or cut to the core's size)
//   fault_kind=segv   segv, fpe, throw, abort (what an assert ends in),
//                     hang (the call never returns), locked (while the core
//                     holds a lock of its own, which every retro_init takes) or
//                     static_init (inside the initialiser of a function-local
//                     static that every retro_init uses: only a fault in init,
//                     asked through the environment, meets it before its first
//                     use; later it is a plain segv)
//   overread=0        bytes past the end of a state it is offered that the core
//                     reads, as a core does that reads on through a state cut
//                     short
//   partial_load=0    1: a state the core refuses still sets its frame counter
//                     first, as a core that takes in part of a bad state does
//   mark=/some/file   a file the core creates as it reaches its fault point, so
//                     a test knows it got there (it may never come back)
//   fault_frame=1     for fault=run, the frame that fails; for fault=memory,
//                     the frames that must have run first (0: the read as the
//                     game loads); for fault=serialize_size, the call that
//                     fails (a state load asks twice: for the state it keeps,
//                     then for the size it expects)
//   bad_buffer=       at frame fault_frame the core hands the host a buffer it
//                     must not read as given: video_pitch (the picture with twice
//                     its pitch, so its second half lies past the buffer's end),
//                     video_freed (a picture already given back to the system),
//                     audio_freed (a sound batch the same way), video_huge (a
//                     picture of 16384 x 16384 pixels whose buffer holds one
//                     row), audio_huge (a batch of 2^28 frames whose buffer
//                     holds one frame's sound); the OpenGL core also gl_texture
//                     (see testcore_gl.cpp)
//   reject=0          1: retro_load_game answers false; late: it answers false
//                     after the variant's set-up (the OpenGL core's request)
//   still=0           1: the first picture is sent again every frame (no drawing work)
//   dupe=0            1: every even frame repeats the previous one (null data)
//   dirs=check        while loading, the core takes its system and save folders
//                     and uses them without looking, as some cores open their own
//                     files there: a missing one raises the fault of fault_kind
//   dir=/some/folder  one more folder that must exist then (repeatable)
//
// Calls made before any game is loaded fail on request of the environment:
// VESMIRA_TESTCORE_FAULT names the call (api_version, set_environment, init,
// system_info) and VESMIRA_TESTCORE_FAULT_KIND the kind, as fault_kind does.

#include "host/libretro_api.h"

#include <cstdint>
#include <string>
#include <vector>

#define TESTCORE_EXPORT extern "C" __attribute__((visibility("default")))

namespace testcore {

struct Script
{
    double fps = 60.0;
    double rate = 44100.0;
    unsigned width = 256;
    unsigned height = 240;
    unsigned format = RETRO_PIXEL_FORMAT_XRGB8888;
    size_t sramSize = 0;
    size_t stateSize = 64;
    std::string audio = "batch";
    std::string options;
    uint64_t shutdownFrame = 0;
    std::string fault;
    std::string faultKind = "segv";
    uint64_t faultFrame = 1;
    bool partialLoad = false;
    size_t overread = 0;
    std::string mark;
    std::string badBuffer;
    bool reject = false;
    bool rejectLate = false;
    bool dupe = false;
    bool still = false;
    bool checkDirs = false;
    std::vector<std::string> dirs;
};

struct Callbacks
{
    retro_environment_t environment = nullptr;
    retro_video_refresh_t video = nullptr;
    retro_audio_sample_t sample = nullptr;
    retro_audio_sample_batch_t batch = nullptr;
    retro_input_poll_t poll = nullptr;
    retro_input_state_t input = nullptr;
};

extern Callbacks callbacks;
extern Script script;
extern uint64_t frame;
extern std::vector<uint8_t> saveRam;

// Parses a game script; unknown keys and malformed lines are skipped.
Script parseScript(const std::string& text);

// Raises the script's fault when `point` is its fault point.
void faultAt(const char* point);
// Raises the fault of the script's fault_kind now.
void raiseFault();
// Raises the fault the environment asks for when `point` is the call it names.
void startupFaultAt(const char* point);

// A buffer of `bytes` that can be read up to its end and no further: a read
// past it, up to `gap` bytes past (one page at least), faults. Made once per
// size and kept; the gap is only address space.
uint8_t* bufferBeforeAGap(size_t bytes, size_t gap = 0);
// An address where a buffer was until it was given back to the system; it
// stays unreadable for as long as the core is loaded.
const void* freedBuffer();

// The colour of pixel (x, y) in frame `frameNumber` as 0x00RRGGBB; the
// picture of each frame is different and easy to recompute.
uint32_t pixelColour(unsigned x, unsigned y, uint64_t frameNumber);

// The deterministic sample pair number `index` of the test tone.
void samplePair(uint64_t index, int16_t& left, int16_t& right);

} // namespace testcore

// Supplied by each variant.
void testcoreDrawFrame();
bool testcoreGameLoaded();
void testcoreGameUnloaded();
void testcoreDeinit();
