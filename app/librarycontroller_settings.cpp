/*
 * Keeps the user's settings and the list filters in memory and writes the settings back when one
 * changes. readSettings fills the fields; after that the setters follow one pattern: clean the
 * value, stop if nothing changed, store it, save, then emit, so listeners find the new value in
 * place. The system and search filters take the same route through changeFilter but are not saved.
 */
#include "app/ilaunchservice.h"
#include "app/librarycontroller.h"
#include "app/librarysettings.h"
#include "app/settingskeys.h"
#include "foundation/paths.h"
#include "foundation/settingswrite.h"
#include "play/emulationcontroller.h"

#include <cmath>

namespace vesmira {

using namespace librarysettings;

namespace {
// Slider steps below this are noise from dragging, not a new size.
constexpr double coverSizeEpsilon = 0.0005;
} // namespace

// Emits no change signals, so whoever has read a field before this call is not told of the new
// value.
void LibraryController::readSettings(bool libraryHasGames)
{
    const LibrarySettings stored = LibrarySettings::load();
    m_coresDir = stored.coresDir;
    // The stored view mode is not restored: each read returns to the grid and all systems, and the
    // store is brought into line at once.
    m_viewMode = QStringLiteral("grid");
    m_currentSystem = QStringLiteral("all");
    writeSettings({{settingskeys::viewMode(), m_viewMode}});
    m_theme = stored.theme;
    m_coverSize = stored.coverSize;
    m_sortMode = stored.sortMode;
    m_accentColor = stored.accentColor;
    // Kept in memory only: the store keeps the user's folder until the next
    // save, so a drive that is merely missing this time costs nothing.
    if (!holdsKnownCore(m_coresDir))
        m_coresDir = paths::bundledCoresDir();
    m_setupComplete = stored.setupComplete;
    if (!m_setupComplete && libraryHasGames) {
        m_setupComplete = true;
        // Only this key is written. saveSettings would also store m_coresDir, which may be the
        // bundled fallback by now, over the user's own folder.
        writeSettings({{settingskeys::setupComplete(), true}});
    }
}

// save writes each key, so a field not copied here would reach the store with the default of
// LibrarySettings.
void LibraryController::saveSettings() const
{
    LibrarySettings s;
    s.coresDir = m_coresDir;
    s.viewMode = m_viewMode;
    s.theme = m_theme;
    s.coverSize = m_coverSize;
    s.sortMode = m_sortMode;
    s.accentColor = m_accentColor;
    s.setupComplete = m_setupComplete;
    s.save();
}

bool LibraryController::changeFilter(QString& field, const QString& value)
{
    if (value == field)
        return false;
    field = value;
    // Filtering comes before the signals, so a listener that looks at the list sees the new
    // selection.
    applyFilter();
    emit filterChanged();
    emit currentSystemNameChanged();
    return true;
}

// Expects a value that is already cleaned. With the light theme set, an unknown theme name arrives
// as "light", equals the field, and nothing is saved or signalled.
bool LibraryController::changeSetting(QString& field, const QString& value)
{
    if (value == field)
        return false;
    field = value;
    saveSettings();
    return true;
}

void LibraryController::setCurrentSystem(const QString& system)
{
    changeFilter(m_currentSystem, system);
}

void LibraryController::setSearch(const QString& text)
{
    changeFilter(m_search, text);
}

void LibraryController::clearSearch()
{
    changeFilter(m_search, QString());
}

void LibraryController::setViewMode(const QString& mode)
{
    if (changeSetting(m_viewMode, viewModeFrom(mode)))
        emit viewModeChanged();
}

void LibraryController::setTheme(const QString& theme)
{
    if (changeSetting(m_theme, themeFrom(theme)))
        emit themeChanged();
}

void LibraryController::setCoverSize(double size)
{
    const double value = clampCoverSize(size);
    // The comparison is with the last accepted size, so slow drags still add up: from 0.5, a step
    // to 0.5004 is dropped, but 0.5006 is taken.
    if (std::abs(value - m_coverSize) < coverSizeEpsilon)
        return;
    m_coverSize = value;
    saveSettings();
    emit coverSizeChanged();
}

void LibraryController::setSortMode(const QString& mode)
{
    if (!changeSetting(m_sortMode, sortModeFrom(mode)))
        return;
    applyFilter();
    emit sortModeChanged();
}

void LibraryController::setAccentColor(const QString& colour)
{
    if (!changeSetting(m_accentColor, accentColorFrom(colour)))
        return;
    // Reads m_accentColor, so it must follow changeSetting.
    applyWindowIcon();
    emit accentColorChanged();
}

void LibraryController::setCoresDir(const QString& dir)
{
    const QString value = localPath(dir);
    if (value == m_coresDir)
        return;
    m_coresDir = value;
    // A launch service attached later misses nothing, since attachLaunch hands it m_coresDir.
    if (m_launch)
        m_launch->setCoresDir(value);
    else if (m_emu)
        m_emu->setCoresDir(value);
    saveSettings();
    emit coresDirChanged();
}

void LibraryController::completeSetup()
{
    if (m_setupComplete)
        return;
    m_setupComplete = true;
    saveSettings();
    emit setupCompleteChanged();
}

} // namespace vesmira
