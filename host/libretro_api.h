/*
 * Declares the binary contract between the host and a core loaded as a library: request numbers,
 * shared struct layouts and function pointer types. The host hands its callbacks to the core
 * through the setter entry points, the environment callback before retro_init, then loads a game
 * and calls retro_run once per frame. During those calls the core calls back for video, audio,
 * input and environment requests. Each request passes an untyped pointer whose real type depends
 * on the command number, so both sides must agree on numbers, field order and field types.
 */
#pragma once

/*
 * The libretro application interface, version 1, as far as Vesmira uses it:
 * the entry points a core exports, the callbacks it is given, and the
 * environment requests the host answers. Written from the published interface
 * description; names and numbers follow it so cores and host agree on the ABI.
 * Plain C so that the small test cores can include it too.
 */

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define RETRO_API_VERSION 1

/* Input devices and joypad button ids. */
#define RETRO_DEVICE_NONE 0
#define RETRO_DEVICE_JOYPAD 1
#define RETRO_DEVICE_MOUSE 2
#define RETRO_DEVICE_KEYBOARD 3
#define RETRO_DEVICE_LIGHTGUN 4
#define RETRO_DEVICE_ANALOG 5
#define RETRO_DEVICE_POINTER 6

/* The ids double as bit positions in the answer to RETRO_DEVICE_ID_JOYPAD_MASK: START is 3, so it
   sets 1 << 3 = 8. Id 15 takes the top bit of the int16_t result, which makes that mask negative. */
#define RETRO_DEVICE_ID_JOYPAD_B 0
#define RETRO_DEVICE_ID_JOYPAD_Y 1
#define RETRO_DEVICE_ID_JOYPAD_SELECT 2
#define RETRO_DEVICE_ID_JOYPAD_START 3
#define RETRO_DEVICE_ID_JOYPAD_UP 4
#define RETRO_DEVICE_ID_JOYPAD_DOWN 5
#define RETRO_DEVICE_ID_JOYPAD_LEFT 6
#define RETRO_DEVICE_ID_JOYPAD_RIGHT 7
#define RETRO_DEVICE_ID_JOYPAD_A 8
#define RETRO_DEVICE_ID_JOYPAD_X 9
#define RETRO_DEVICE_ID_JOYPAD_L 10
#define RETRO_DEVICE_ID_JOYPAD_R 11
#define RETRO_DEVICE_ID_JOYPAD_L2 12
#define RETRO_DEVICE_ID_JOYPAD_R2 13
#define RETRO_DEVICE_ID_JOYPAD_L3 14
#define RETRO_DEVICE_ID_JOYPAD_R3 15
/* Asks for all buttons at once as a bit mask (when GET_INPUT_BITMASKS said yes). */
#define RETRO_DEVICE_ID_JOYPAD_MASK 256

/* Memory regions of retro_get_memory_data / retro_get_memory_size. */
#define RETRO_MEMORY_SAVE_RAM 0
#define RETRO_MEMORY_RTC 1
#define RETRO_MEMORY_SYSTEM_RAM 2
#define RETRO_MEMORY_VIDEO_RAM 3

/* Passed as frame data by a core that rendered into the host's framebuffer. */
#define RETRO_HW_FRAME_BUFFER_VALID ((void*)-1)

#define RETRO_LANGUAGE_ENGLISH 0
/* Written through the request's pointer as an int, whereas the language above is written as an
   unsigned. */
#define RETRO_SAVESTATE_CONTEXT_NORMAL 0

/* Environment requests. Experimental ones are only valid with the flag added. */
#define RETRO_ENVIRONMENT_EXPERIMENTAL 0x10000
#define RETRO_ENVIRONMENT_SET_ROTATION 1
#define RETRO_ENVIRONMENT_GET_OVERSCAN 2
#define RETRO_ENVIRONMENT_GET_CAN_DUPE 3
#define RETRO_ENVIRONMENT_SET_MESSAGE 6
#define RETRO_ENVIRONMENT_SHUTDOWN 7
#define RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL 8
#define RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY 9
#define RETRO_ENVIRONMENT_SET_PIXEL_FORMAT 10
#define RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS 11
#define RETRO_ENVIRONMENT_SET_KEYBOARD_CALLBACK 12
#define RETRO_ENVIRONMENT_SET_DISK_CONTROL_INTERFACE 13
#define RETRO_ENVIRONMENT_SET_HW_RENDER 14
#define RETRO_ENVIRONMENT_GET_VARIABLE 15
#define RETRO_ENVIRONMENT_SET_VARIABLES 16
#define RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE 17
#define RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME 18
#define RETRO_ENVIRONMENT_GET_LIBRETRO_PATH 19
#define RETRO_ENVIRONMENT_SET_FRAME_TIME_CALLBACK 21
#define RETRO_ENVIRONMENT_SET_AUDIO_CALLBACK 22
#define RETRO_ENVIRONMENT_GET_RUMBLE_INTERFACE 23
#define RETRO_ENVIRONMENT_GET_INPUT_DEVICE_CAPABILITIES 24
#define RETRO_ENVIRONMENT_GET_LOG_INTERFACE 27
#define RETRO_ENVIRONMENT_GET_PERF_INTERFACE 28
#define RETRO_ENVIRONMENT_GET_CORE_ASSETS_DIRECTORY 30
#define RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY 31
#define RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO 32
#define RETRO_ENVIRONMENT_SET_PROC_ADDRESS_CALLBACK 33
#define RETRO_ENVIRONMENT_SET_SUBSYSTEM_INFO 34
#define RETRO_ENVIRONMENT_SET_CONTROLLER_INFO 35
/* The flag is part of the number a core sends: 36 becomes 0x10024. LibretroHost::environment
   matches the combined value, so a plain 36 falls to its default case and is answered false. */
#define RETRO_ENVIRONMENT_SET_MEMORY_MAPS (36 | RETRO_ENVIRONMENT_EXPERIMENTAL)
#define RETRO_ENVIRONMENT_SET_GEOMETRY 37
#define RETRO_ENVIRONMENT_GET_USERNAME 38
#define RETRO_ENVIRONMENT_GET_LANGUAGE 39
#define RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS (42 | RETRO_ENVIRONMENT_EXPERIMENTAL)
#define RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS 44
#define RETRO_ENVIRONMENT_GET_INPUT_BITMASKS (51 | RETRO_ENVIRONMENT_EXPERIMENTAL)
/* The host answers 2 here, yet it still registers options sent through the older SET_CORE_OPTIONS
   and SET_VARIABLES requests. */
#define RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION 52
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS 53
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL 54
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY 55
#define RETRO_ENVIRONMENT_GET_PREFERRED_HW_RENDER 56
#define RETRO_ENVIRONMENT_GET_DISK_CONTROL_INTERFACE_VERSION 57
#define RETRO_ENVIRONMENT_GET_MESSAGE_INTERFACE_VERSION 59
#define RETRO_ENVIRONMENT_SET_MESSAGE_EXT 60
#define RETRO_ENVIRONMENT_GET_INPUT_MAX_USERS 61
#define RETRO_ENVIRONMENT_GET_GAME_INFO_EXT 66
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2 67
#define RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL 68
#define RETRO_ENVIRONMENT_SET_VARIABLE 70
#define RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT (72 | RETRO_ENVIRONMENT_EXPERIMENTAL)

/* Flags of SET_SERIALIZATION_QUIRKS (a 64-bit value). */
#define RETRO_SERIALIZATION_QUIRK_INCOMPLETE (1 << 0)
#define RETRO_SERIALIZATION_QUIRK_MUST_INITIALIZE (1 << 1)
#define RETRO_SERIALIZATION_QUIRK_CORE_VARIABLE_SIZE (1 << 2)
#define RETRO_SERIALIZATION_QUIRK_FRONT_VARIABLE_SIZE (1 << 3)
/* The host keeps the four bits above, 0x0F, and clears this one and the two below in the core's
   value: 0x2A comes back as 0x0A. */
#define RETRO_SERIALIZATION_QUIRK_FRONT_FIXED_SIZE (1 << 4)
#define RETRO_SERIALIZATION_QUIRK_ENDIAN_DEPENDENT (1 << 5)
#define RETRO_SERIALIZATION_QUIRK_PLATFORM_DEPENDENT (1 << 6)

/* Fixes the size of the values arrays inside the option structs, so it is part of the ABI. Another
   number would move default_value and break stepping through a core's array. */
#define RETRO_NUM_CORE_OPTION_VALUES_MAX 128

/* The host accepts 0 to 2 and refuses anything larger. The huge last value makes the enum wide
   enough for 32 bits, as in the other enums here. */
typedef enum retro_pixel_format {
    RETRO_PIXEL_FORMAT_0RGB1555 = 0,
    RETRO_PIXEL_FORMAT_XRGB8888 = 1,
    RETRO_PIXEL_FORMAT_RGB565 = 2,
    RETRO_PIXEL_FORMAT_UNKNOWN = 0x7fffffff
} retro_pixel_format;

typedef enum retro_log_level {
    RETRO_LOG_DEBUG = 0,
    RETRO_LOG_INFO,
    RETRO_LOG_WARN,
    RETRO_LOG_ERROR,
    RETRO_LOG_DUMMY = 0x7fffffff
} retro_log_level;

/* setHardwareRender accepts OPENGL and OPENGL_CORE and refuses the other types. OPENGL_CORE is
   what the host names as preferred. */
typedef enum retro_hw_context_type {
    RETRO_HW_CONTEXT_NONE = 0,
    RETRO_HW_CONTEXT_OPENGL = 1,
    RETRO_HW_CONTEXT_OPENGLES2 = 2,
    RETRO_HW_CONTEXT_OPENGL_CORE = 3,
    RETRO_HW_CONTEXT_OPENGLES3 = 4,
    RETRO_HW_CONTEXT_OPENGLES_VERSION = 5,
    RETRO_HW_CONTEXT_VULKAN = 6,
    RETRO_HW_CONTEXT_D3D11 = 7,
    RETRO_HW_CONTEXT_D3D10 = 8,
    RETRO_HW_CONTEXT_D3D12 = 9,
    RETRO_HW_CONTEXT_D3D9 = 10,
    RETRO_HW_CONTEXT_DUMMY = 0x7fffffff
} retro_hw_context_type;

/* Callbacks the host hands to the core. */
typedef bool (*retro_environment_t)(unsigned cmd, void* data);
/* Null data means the previous frame is repeated. The pitch is in bytes and may exceed the visible
   row: 256 RGB565 pixels need at least 512. */
typedef void (*retro_video_refresh_t)(const void* data, unsigned width, unsigned height, size_t pitch);
typedef void (*retro_audio_sample_t)(int16_t left, int16_t right);
/* Counts stereo frames, not samples: 100 frames are 200 int16_t values, left and right
   interleaved. */
typedef size_t (*retro_audio_sample_batch_t)(const int16_t* data, size_t frames);
typedef void (*retro_input_poll_t)(void);
typedef int16_t (*retro_input_state_t)(unsigned port, unsigned device, unsigned index, unsigned id);
typedef void (*retro_log_printf_t)(enum retro_log_level level, const char* fmt, ...);

/* The core supplies the struct and the host fills in the pointer. */
struct retro_log_callback
{
    retro_log_printf_t log;
};

/* The strings belong to the core. Extensions are separated by '|', and need_fullpath means the
   core opens the file by its path itself. */
struct retro_system_info
{
    const char* library_name;
    const char* library_version;
    const char* valid_extensions;
    bool need_fullpath;
    bool block_extract;
};

/* The base size is the current picture and the max size bounds later changes. applyGeometry skips
   a zero base width or height and keeps the earlier one. */
struct retro_game_geometry
{
    unsigned base_width;
    unsigned base_height;
    unsigned max_width;
    unsigned max_height;
    float aspect_ratio;
};

/* In SET_SYSTEM_AV_INFO the host takes a rate only when it is above 1.0, so a zero leaves the
   earlier value in place. */
struct retro_system_timing
{
    double fps;
    double sample_rate;
};

struct retro_system_av_info
{
    struct retro_game_geometry geometry;
    struct retro_system_timing timing;
};

struct retro_game_info
{
    const char* path;
    const void* data;
    size_t size;
    const char* meta;
};

/* For GET_VARIABLE this is one struct with the key going in and the value coming out. For
   SET_VARIABLES it is an array ended by a null key, and "Speed; slow|fast" registers "slow". */
struct retro_variable
{
    const char* key;
    const char* value;
};

struct retro_core_option_value
{
    const char* value;
    const char* label;
};

/* Arrays of these end at an entry with a null key. A null default_value makes the host start with
   values[0]. */
struct retro_core_option_definition
{
    const char* key;
    const char* desc;
    const char* info;
    struct retro_core_option_value values[RETRO_NUM_CORE_OPTION_VALUES_MAX];
    const char* default_value;
};

/* The host registers the us table and ignores local. */
struct retro_core_options_intl
{
    struct retro_core_option_definition* us;
    struct retro_core_option_definition* local;
};

struct retro_core_option_v2_category
{
    const char* key;
    const char* desc;
    const char* info;
};

/* Has more fields than the first version, so the two arrays step by different sizes and cannot
   share a pointer type. */
struct retro_core_option_v2_definition
{
    const char* key;
    const char* desc;
    const char* desc_categorized;
    const char* info;
    const char* info_categorized;
    const char* category_key;
    struct retro_core_option_value values[RETRO_NUM_CORE_OPTION_VALUES_MAX];
    const char* default_value;
};

struct retro_core_options_v2
{
    struct retro_core_option_v2_category* categories;
    struct retro_core_option_v2_definition* definitions;
};

struct retro_core_options_v2_intl
{
    struct retro_core_options_v2* us;
    struct retro_core_options_v2* local;
};

typedef void (*retro_hw_context_reset_t)(void);
/* Returns the OpenGL framebuffer name as an integer, not an address. */
typedef uintptr_t (*retro_hw_get_current_framebuffer_t)(void);
/* A generic function pointer that must be cast to the function's real type before it is called. */
typedef void (*retro_proc_address_t)(void);
typedef retro_proc_address_t (*retro_hw_get_proc_address_t)(const char* sym);

/* Filled from both sides: the core sets the context type and its own callbacks, and the host
   writes get_current_framebuffer and get_proc_address before it sets up the context. */
struct retro_hw_render_callback
{
    enum retro_hw_context_type context_type;
    retro_hw_context_reset_t context_reset;
    retro_hw_get_current_framebuffer_t get_current_framebuffer;
    retro_hw_get_proc_address_t get_proc_address;
    bool depth;
    bool stencil;
    bool bottom_left_origin;
    unsigned version_major;
    unsigned version_minor;
    bool cache_context;
    retro_hw_context_reset_t context_destroy;
    bool debug_context;
};

/* Entry points a core library exports, as the host calls them. */
typedef void (*retro_set_environment_fn)(retro_environment_t);
typedef void (*retro_set_video_refresh_fn)(retro_video_refresh_t);
typedef void (*retro_set_audio_sample_fn)(retro_audio_sample_t);
typedef void (*retro_set_audio_sample_batch_fn)(retro_audio_sample_batch_t);
typedef void (*retro_set_input_poll_fn)(retro_input_poll_t);
typedef void (*retro_set_input_state_fn)(retro_input_state_t);
typedef void (*retro_init_fn)(void);
typedef void (*retro_deinit_fn)(void);
typedef unsigned (*retro_api_version_fn)(void);
typedef void (*retro_get_system_info_fn)(struct retro_system_info*);
typedef void (*retro_get_system_av_info_fn)(struct retro_system_av_info*);
typedef void (*retro_set_controller_port_device_fn)(unsigned port, unsigned device);
typedef void (*retro_reset_fn)(void);
typedef void (*retro_run_fn)(void);
typedef bool (*retro_load_game_fn)(const struct retro_game_info*);
typedef void (*retro_unload_game_fn)(void);
/* The memory stays the core's own, and its length comes from retro_get_memory_size for the same
   id. */
typedef void* (*retro_get_memory_data_fn)(unsigned id);
typedef size_t (*retro_get_memory_size_fn)(unsigned id);
typedef size_t (*retro_serialize_size_fn)(void);
/* The buffer is the caller's, sized beforehand with retro_serialize_size. */
typedef bool (*retro_serialize_fn)(void* data, size_t size);
typedef bool (*retro_unserialize_fn)(const void* data, size_t size);

#ifdef __cplusplus
}
#endif
