#include "main/pluginloader.h"

#include "app/ifeatureplugin.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QPluginLoader>

namespace vesmira {

void loadFeaturePlugins(LibraryController* library, EmulationController* emu)
{
    loadFeaturePluginsFrom(QCoreApplication::applicationDirPath() + QStringLiteral("/plugins"), library, emu);
}

QStringList loadFeaturePluginsFrom(const QString& folder, LibraryController* library,
                                   EmulationController* emu)
{
    QStringList attached;
    const QDir dir(folder);
    // A missing folder lists nothing.
    const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files) {
        // The loader goes out of scope without unload(): the library stays
        // loaded, and with it the plug-in object and its coordinator.
        QPluginLoader loader(file.absoluteFilePath());
        QObject* instance = loader.instance();
        if (!instance) {
            qWarning() << "Plugin load failed" << file.fileName() << loader.errorString();
            continue;
        }
        if (auto* plugin = qobject_cast<IFeaturePlugin*>(instance)) {
            plugin->attach(library, emu);
            attached << plugin->name();
        }
    }
    return attached;
}

} // namespace vesmira
