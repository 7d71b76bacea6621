#pragma once

#include "app/ifeatureplugin.h"

#include <QObject>

namespace vesmira {

// The feature plug-in "metadata": gives the library controller its metadata
// service and wires the service's signals to it.
class MetadataPlugin : public QObject, public IFeaturePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VesmiraFeaturePlugin_iid)
    Q_INTERFACES(vesmira::IFeaturePlugin)
public:
    QString name() const override;
    void attach(LibraryController* library, EmulationController* emu) override;
};

} // namespace vesmira
