// Battery saves (the core's save RAM beside the ROM's name) and save states.
// Both files hold the core's bytes exactly; both are written to a temporary
// file and renamed over the old one, so a failed write never costs the
// previous save.

#include "host/libretrohost.h"

#include "foundation/atomicfile.h"
#include "foundation/paths.h"
#include "host/statebuffer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace vesmira {

namespace {

const char* const kStateTooLarge = "Not enough memory for this core's save state.";
const char* const kSaveCrash = "The emulator core crashed while saving the state. The game was ended.";
const char* const kLoadCrash = "The emulator core crashed while loading the state. The game was ended.";

} // namespace

bool LibretroHost::hasSaveRam() const
{
    return !m_saveDir.empty() && m_api.get_memory_size && m_api.get_memory_data &&
           m_api.get_memory_size(RETRO_MEMORY_SAVE_RAM) != 0 &&
           m_api.get_memory_data(RETRO_MEMORY_SAVE_RAM) != nullptr;
}

std::filesystem::path LibretroHost::sramPath() const
{
    // Only the last extension goes: "Game.v1.nes" keeps "Game.v1".
    std::filesystem::path path(std::u8string(m_saveDir.begin(), m_saveDir.end()));
    path /= m_romPath.stem();
    path += ".srm";
    return path;
}

bool LibretroHost::loadSram()
{
    m_sramData = nullptr;
    m_sramSize = 0;
    m_sramCopied = false;
    if (!hasSaveRam())
        return false;
    const size_t size = m_api.get_memory_size(RETRO_MEMORY_SAVE_RAM);
    auto* data = static_cast<unsigned char*>(m_api.get_memory_data(RETRO_MEMORY_SAVE_RAM));
    m_sramCopy.resize(size);
    m_sramSpare.resize(size);
    m_sramData = data;
    m_sramSize = size;
    std::ifstream file(sramPath(), std::ios::binary);
    if (!file)
        return false;
    // A longer file fills only the save RAM; a shorter one only its own
    // length, the rest keeps what the core put there.
    file.read(reinterpret_cast<char*>(data), std::streamsize(size));
    return true;
}

void LibretroHost::copySram()
{
    if (!m_sramData)
        return;
    // Read by our own code under a guard of its own: an address the core
    // gave that cannot be read faults in this copy, which leaves the core
    // as it was. Copying then stops for this game; the last whole copy stays.
    const coreguard::Outcome copied =
        coreguard::run([this] { std::memcpy(m_sramSpare.data(), m_sramData, m_sramSize); });
    if (copied != coreguard::Outcome::Completed) {
        qWarning() << "The core's battery RAM could not be read; its last copy is kept";
        m_sramData = nullptr;
        return;
    }
    m_sramSpare.swap(m_sramCopy);
    m_sramCopied = true;
}

bool LibretroHost::persistSram()
{
    if (!m_gameLoaded && !(m_faulted && m_sramCopied))
        return true;
    if (m_sramWritten)
        return m_sramResult;
    m_sramWritten = true;
    m_sramResult = m_faulted ? writeSramCopy() : writeSram();
    return m_sramResult;
}

bool LibretroHost::writeSramCopy()
{
    if (!m_sramCopied)
        return true;
    qInfo() << "Writing the battery save as it stood before the core crashed";
    return writeSramFile(QByteArray::fromRawData(reinterpret_cast<const char*>(m_sramCopy.data()),
                                                 qsizetype(m_sramCopy.size())));
}

bool LibretroHost::writeSram()
{
    // Taken out of the core's memory inside the guard: a core whose memory
    // calls crash, or hand out a bad address, ends only its game.
    bool present = false;
    QByteArray bytes;
    if (!survived(coreguard::run([&] {
                      present = hasSaveRam();
                      if (present)
                          bytes = QByteArray(
                              static_cast<const char*>(m_api.get_memory_data(RETRO_MEMORY_SAVE_RAM)),
                              qsizetype(m_api.get_memory_size(RETRO_MEMORY_SAVE_RAM)));
                  }),
                  "retro_get_memory_data")) {
        m_sramFaulted = true;
        return writeSramCopy();
    }
    return !present || writeSramFile(bytes);
}

bool LibretroHost::writeSramFile(const QByteArray& bytes)
{
    m_saveError.clear();
    const QString path = paths::fromFs(sramPath());
    QString error;
    if (writeFileAtomically(path, bytes, &error))
        return true;
    qWarning() << "Battery save write failed" << path << error;
    m_saveError = error.toStdString();
    return false;
}

bool LibretroHost::serializeState(StateBuffer& buffer)
{
    if (!m_gameLoaded || !m_api.serialize || !m_api.serialize_size) {
        m_lastError = "This core does not support save states.";
        return false;
    }
    size_t size = 0;
    if (!survived(coreguard::run([&] { size = m_api.serialize_size(); }), "retro_serialize_size")) {
        m_lastError = kSaveCrash;
        return false;
    }
    if (size == 0) {
        m_lastError = "Save state size is zero.";
        return false;
    }
    // The size is the core's word: one far beyond memory is refused, never
    // thrown at the caller (nor, under AddressSanitizer, fatal).
    if (!buffer.allocate(size)) {
        m_lastError = kStateTooLarge;
        return false;
    }
    bool serialized = false;
    if (!survived(coreguard::run([&] { serialized = m_api.serialize(buffer.data(), buffer.size()); }),
                  "retro_serialize")) {
        m_lastError = kSaveCrash;
        return false;
    }
    if (!serialized) {
        m_lastError = "Core refused to serialize state.";
        return false;
    }
    return true;
}

bool LibretroHost::saveState(const std::filesystem::path& path)
{
    std::lock_guard lock(m_mutex);
    m_saveError.clear();
    StateBuffer buffer;
    if (!serializeState(buffer))
        return false;
    const size_t size = buffer.size();
    const QString target = paths::fromFs(path);
    QString error;
    if (!writeFileAtomically(
            target, QByteArray::fromRawData(reinterpret_cast<const char*>(buffer.data()), qsizetype(size)),
            &error)) {
        // Shown in the play window's overlay: short, and says what to do.
        m_lastError = "Save state not written. Free disk space or check the states folder.";
        m_saveError = error.toStdString();
        qWarning() << "Save state write failed" << target << error;
        return false;
    }
    qInfo() << "Saved state" << target << "bytes" << size;
    return true;
}

bool LibretroHost::loadState(const std::filesystem::path& path)
{
    std::lock_guard lock(m_mutex);
    if (!m_gameLoaded || !m_api.unserialize) {
        m_lastError = "This core does not support save states.";
        return false;
    }
    const QString source = paths::fromFs(path);
    QFile file(source);
    if (!file.open(QIODevice::ReadOnly)) {
        m_lastError = "Save state not found.";
        qWarning() << "Save state missing" << source;
        return false;
    }
    QByteArray data = file.readAll();
    file.close();
    if (data.isEmpty()) {
        m_lastError = "Could not read save state file.";
        return false;
    }

    // The game as it runs now, put back when the core refuses the file: a
    // core may take in part of a state before it finds it wrong, and the
    // player's game must not pay for a file that was never loaded.
    m_sramWritten = false;
    const std::string errorBefore = m_lastError;
    StateBuffer before;
    const bool haveBefore = serializeState(before);
    m_lastError = errorBefore;
    if (m_faulted) {
        m_lastError = kLoadCrash;
        return false;
    }

    const size_t fileSize = size_t(data.size());
    size_t coreSize = fileSize;
    if (m_api.serialize_size &&
        !survived(coreguard::run([&] { coreSize = m_api.serialize_size(); }), "retro_serialize_size")) {
        m_lastError = kLoadCrash;
        return false;
    }
    // Each try hands the core a buffer of exactly the size it is told.
    StateBuffer offered;
    bool accepted = false;
    const auto offer = [&](size_t size) {
        if (!offered.allocate(size)) {
            m_lastError = kStateTooLarge;
            return false;
        }
        std::memcpy(offered.data(), data.constData(), std::min(size, fileSize));
        return true;
    };
    const auto tryOffered = [&] {
        return survived(coreguard::run([&] { accepted = m_api.unserialize(offered.data(), offered.size()); }),
                        "retro_unserialize");
    };
    if (!offer(fileSize))
        return false;
    bool alive = tryOffered();
    // A state from another build of the core may be a little shorter or
    // longer than this build expects: one more try, padded with zeros or cut.
    if (alive && !accepted && coreSize != 0 && coreSize != fileSize) {
        if (!offer(coreSize))
            return false;
        alive = tryOffered();
    }
    if (!alive) {
        m_lastError = kLoadCrash;
        return false;
    }
    if (!accepted) {
        m_lastError = "Core refused to load this save state.";
        qWarning() << "Save state rejected" << source << "file" << fileSize << "core" << coreSize;
        if (haveBefore) {
            bool restored = false;
            if (!survived(coreguard::run([&] { restored = m_api.unserialize(before.data(), before.size()); }),
                          "retro_unserialize")) {
                m_lastError = kLoadCrash;
                return false;
            }
            if (restored)
                copySram();
            else
                qWarning() << "The game's state from before the load could not be put back";
        }
        return false;
    }
    copySram();
    qInfo() << "Loaded state" << source << "bytes" << fileSize;
    return true;
}

} // namespace vesmira
