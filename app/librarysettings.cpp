/*
 * Converts the stored settings to a LibrarySettings value and back, and holds the rules for
 * permitted values. The conversion functions answer unusable input with a default instead of an
 * error, and the controller's setters share them with load. load starts from a default-constructed
 * value, so most missing keys keep its defaults.
 */
#include "app/librarysettings.h"
#include "foundation/appidentity.h"

#include "app/settingskeys.h"
#include "core/coreregistry.h"
#include "foundation/paths.h"
#include "foundation/settingswrite.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>

namespace vesmira {

namespace librarysettings {

QString viewModeFrom(const QString& value)
{
    return value == QLatin1String("list") ? value : QStringLiteral("grid");
}

QString themeFrom(const QString& value)
{
    return value == QLatin1String("dark") ? value : QStringLiteral("light");
}

QString sortModeFrom(const QString& value)
{
    return value == QLatin1String("recent") ? value : QStringLiteral("title");
}

QString accentColorFrom(const QString& value)
{
    // Trimming comes first, so " #12ab34 " is accepted as "#12ab34"; "#fff" has four characters
    // and gives the default.
    const QString colour = value.trimmed();
    return colour.startsWith(QLatin1Char('#')) && colour.size() == 7 ? colour : QStringLiteral("#00b050");
}

double clampCoverSize(double value)
{
    // Comparisons with NaN are false, so std::clamp could hand it back, and setCoverSize would
    // then never find the size unchanged.
    if (std::isnan(value))
        return 0.0;
    return std::clamp(value, 0.0, 1.0);
}

double coverSizeFrom(const QVariant& stored)
{
    // Text-based stores (the INI files on this system) give a saved number
    // back as its decimal text, so text is tried as a number first.
    if (stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray) {
        const QString text = stored.toString();
        bool isNumber = false;
        const double number = text.toDouble(&isNumber);
        if (isNumber)
            return clampCoverSize(number);
        if (text == QLatin1String("small"))
            return 0.0;
        if (text == QLatin1String("large"))
            return 1.0;
        // Text that is neither a number nor one of the two names, such as "medium", lands in the
        // middle.
        return 0.5;
    }
    return clampCoverSize(stored.toDouble());
}

bool holdsKnownCore(const QString& folder)
{
    // One core file directly inside the folder is enough. Only its name is looked up, nothing is
    // loaded, and a missing folder gives false, which sends readSettings to the bundled folder.
    for (const CoreDescriptor& core : CoreRegistry::all()) {
        if (QFileInfo::exists(folder + QLatin1Char('/') + CoreRegistry::coreFileName(core)))
            return true;
    }
    return false;
}

} // namespace librarysettings

LibrarySettings LibrarySettings::load()
{
    using namespace librarysettings;
    const QSettings store(appidentity::organization(), appidentity::application());
    // viewMode is not read below and keeps its default; readSettings sets its own.
    LibrarySettings s;
    s.coresDir = store.value(settingskeys::coresDir(), paths::bundledCoresDir()).toString();
    s.theme = themeFrom(store.value(settingskeys::theme(), s.theme).toString());
    // Without a stored key the default arrives as a number and takes the last branch of
    // coverSizeFrom.
    s.coverSize = coverSizeFrom(store.value(settingskeys::coverSize(), s.coverSize));
    s.sortMode = sortModeFrom(store.value(settingskeys::sortMode(), s.sortMode).toString());
    // Only length and the leading "#" are checked on reading; surrounding
    // blanks are a setter's concern.
    const QString accent = store.value(settingskeys::accentColor(), s.accentColor).toString();
    if (accent.startsWith(QLatin1Char('#')) && accent.size() == 7)
        s.accentColor = accent;
    s.setupComplete = store.value(settingskeys::setupComplete(), false).toBool();
    return s;
}

bool LibrarySettings::save() const
{
    // Changing one setting rewrites all seven keys from this one value.
    return writeSettings({{settingskeys::coresDir(), coresDir},
                          {settingskeys::viewMode(), viewMode},
                          {settingskeys::theme(), theme},
                          {settingskeys::coverSize(), coverSize},
                          {settingskeys::sortMode(), sortMode},
                          {settingskeys::accentColor(), accentColor},
                          {settingskeys::setupComplete(), setupComplete}});
}

} // namespace vesmira
