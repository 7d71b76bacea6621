// The environment requests a core sends its host, the core options it
// declares, and its log lines.

#include "host/libretrohost.h"

#include "host/sdlvideo.h"

#include <QDebug>
#include <QString>

#include <SDL3/SDL_error.h>

#include <cstdarg>
#include <cstdio>

namespace vesmira {

namespace {

// Writes `value` through a request's data pointer when there is one; the
// answer of such requests does not depend on it.
template <typename T> bool answer(void* data, T value)
{
    if (data)
        *static_cast<T*>(data) = value;
    return true;
}

bool answerDirectory(void* data, const std::string& dir)
{
    if (data)
        *static_cast<const char**>(data) = dir.c_str();
    return !dir.empty();
}

// The value a declared option starts with: its default, else its first choice.
template <typename Definition> const char* initialValue(const Definition& definition)
{
    return definition.default_value ? definition.default_value : definition.values[0].value;
}

} // namespace

bool LibretroHost::environment(unsigned cmd, void* data)
{
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_MESSAGE:
    case RETRO_ENVIRONMENT_SET_PERFORMANCE_LEVEL:
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
    case RETRO_ENVIRONMENT_SET_SUPPORT_NO_GAME:
    case RETRO_ENVIRONMENT_SET_SUBSYSTEM_INFO:
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_DISPLAY:
    case RETRO_ENVIRONMENT_SET_MESSAGE_EXT:
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS:
    case RETRO_ENVIRONMENT_SET_SUPPORT_ACHIEVEMENTS:
        return true;

    case RETRO_ENVIRONMENT_GET_CAN_DUPE:
        // The last picture stays on screen when a core repeats a frame, and
        // some cores refuse to run at all without this.
        return answer(data, true);

    case RETRO_ENVIRONMENT_SHUTDOWN:
        m_shutdownRequested = true;
        return true;

    case RETRO_ENVIRONMENT_GET_SYSTEM_DIRECTORY:
    case RETRO_ENVIRONMENT_GET_CORE_ASSETS_DIRECTORY:
        return answerDirectory(data, m_systemDir);
    case RETRO_ENVIRONMENT_GET_SAVE_DIRECTORY:
        return answerDirectory(data, m_saveDir);

    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT: {
        if (!data)
            return false;
        const unsigned format = *static_cast<const unsigned*>(data);
        if (format > RETRO_PIXEL_FORMAT_RGB565)
            return false;
        m_pixelFormat = format;
        return true;
    }

    case RETRO_ENVIRONMENT_SET_HW_RENDER:
        return setHardwareRender(data);

    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        if (!data)
            return false;
        auto* variable = static_cast<retro_variable*>(data);
        variable->value = nullptr;
        if (!variable->key)
            return false;
        const auto found = m_options.find(variable->key);
        if (found == m_options.end())
            return false;
        variable->value = found->second.c_str();
        return true;
    }

    case RETRO_ENVIRONMENT_SET_VARIABLES:
        registerLegacyVariables(static_cast<const retro_variable*>(data));
        return true;

    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        // Options keep their defaults for the whole session.
        return answer(data, false);

    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        if (data)
            static_cast<retro_log_callback*>(data)->log = logThunk;
        return true;

    case RETRO_ENVIRONMENT_SET_SYSTEM_AV_INFO: {
        if (!data)
            return true;
        const auto* av = static_cast<const retro_system_av_info*>(data);
        if (av->timing.fps > 1.0)
            m_fps = av->timing.fps;
        if (av->timing.sample_rate > 1.0)
            m_sampleRate = av->timing.sample_rate;
        if (m_video)
            m_video->setHardwareMaxGeometry(av->geometry.max_width, av->geometry.max_height);
        applyGeometry(av->geometry);
        return true;
    }

    case RETRO_ENVIRONMENT_SET_GEOMETRY:
        if (data)
            applyGeometry(*static_cast<const retro_game_geometry*>(data));
        return true;

    case RETRO_ENVIRONMENT_GET_LANGUAGE:
        return answer(data, unsigned(RETRO_LANGUAGE_ENGLISH));

    case RETRO_ENVIRONMENT_SET_SERIALIZATION_QUIRKS:
        if (data)
            *static_cast<uint64_t*>(data) &=
                RETRO_SERIALIZATION_QUIRK_INCOMPLETE | RETRO_SERIALIZATION_QUIRK_MUST_INITIALIZE |
                RETRO_SERIALIZATION_QUIRK_CORE_VARIABLE_SIZE | RETRO_SERIALIZATION_QUIRK_FRONT_VARIABLE_SIZE;
        return true;

    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        return answer(data, 2u);

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS:
        registerOptionDefinitions(static_cast<const retro_core_option_definition*>(data));
        return true;

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_INTL: {
        // Only the English table is used; the local one would need a language.
        const auto* intl = static_cast<const retro_core_options_intl*>(data);
        if (intl)
            registerOptionDefinitions(intl->us);
        return true;
    }

    case RETRO_ENVIRONMENT_GET_PREFERRED_HW_RENDER:
        return answer(data, unsigned(RETRO_HW_CONTEXT_OPENGL_CORE));

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
        // Registered, but answered false: option categories are not shown,
        // and the core then keeps to its plain option labels.
        const auto* options = static_cast<const retro_core_options_v2*>(data);
        if (options)
            registerOptionDefinitionsV2(options->definitions);
        return false;
    }

    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2_INTL: {
        const auto* intl = static_cast<const retro_core_options_v2_intl*>(data);
        if (intl && intl->us)
            registerOptionDefinitionsV2(intl->us->definitions);
        return false;
    }

    case RETRO_ENVIRONMENT_GET_INPUT_BITMASKS:
        return answer(data, true);

    case RETRO_ENVIRONMENT_GET_SAVESTATE_CONTEXT:
        return answer(data, int(RETRO_SAVESTATE_CONTEXT_NORMAL));

    default:
        return false;
    }
}

bool LibretroHost::setHardwareRender(void* data)
{
    if (!data || !m_video)
        return false;
    auto* callback = static_cast<retro_hw_render_callback*>(data);
    if (callback->context_type != RETRO_HW_CONTEXT_OPENGL &&
        callback->context_type != RETRO_HW_CONTEXT_OPENGL_CORE)
        return false;
    callback->get_current_framebuffer = SdlVideo::framebufferThunk;
    callback->get_proc_address = SdlVideo::procAddressThunk;
    if (!m_video->setupHardware(*callback, int(m_baseWidth), int(m_baseHeight))) {
        m_lastError = std::string("OpenGL context failed: ") + SDL_GetError();
        return false;
    }
    return true;
}

void LibretroHost::applyGeometry(const retro_game_geometry& geometry)
{
    if (geometry.base_width != 0)
        m_baseWidth = geometry.base_width;
    if (geometry.base_height != 0)
        m_baseHeight = geometry.base_height;
    if (m_video)
        m_video->resizeHardwareBuffers(m_baseWidth, m_baseHeight);
}

void LibretroHost::registerVariable(const char* key, const char* value)
{
    if (!key || !*key || !value || !*value)
        return;
    m_options[key] = value;
}

void LibretroHost::registerLegacyVariables(const retro_variable* variables)
{
    if (!variables)
        return;
    for (; variables->key; ++variables) {
        if (!variables->value)
            continue;
        // "Description; first|second|...": the first choice is the default.
        std::string_view text(variables->value);
        if (const size_t semicolon = text.find(';'); semicolon != std::string_view::npos)
            text.remove_prefix(semicolon + 1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        text = text.substr(0, text.find('|'));
        if (!text.empty())
            m_options[variables->key] = std::string(text);
    }
}

void LibretroHost::registerOptionDefinitions(const retro_core_option_definition* definitions)
{
    if (!definitions)
        return;
    for (; definitions->key; ++definitions)
        registerVariable(definitions->key, initialValue(*definitions));
}

void LibretroHost::registerOptionDefinitionsV2(const retro_core_option_v2_definition* definitions)
{
    if (!definitions)
        return;
    for (; definitions->key; ++definitions)
        registerVariable(definitions->key, initialValue(*definitions));
}

void LibretroHost::logThunk(retro_log_level, const char* fmt, ...)
{
    // The core's text is data here: it is formatted by the core's own format
    // string into a bounded buffer and then handed on as a plain string.
    char buffer[1024];
    buffer[0] = '\0';
    if (fmt) {
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(buffer, sizeof buffer, fmt, args);
        va_end(args);
    }
    // Called from the core's C code, which an exception must never cross.
    try {
        qInfo().noquote() << "[libretro]" << QString::fromUtf8(buffer);
    } catch (...) {
    }
}

} // namespace vesmira
