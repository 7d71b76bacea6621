#pragma once

#include "app/ifeatureplugin.h"

#include <QObject>

namespace vesmira {

// The feature plug-in "cores": gives the library controller its launch
// service and wires the service's signals to it.
class CoresPlugin : public QObject, public IFeaturePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VesmiraFeaturePlugin_iid FILE "coresplugin.json")
    Q_INTERFACES(vesmira::IFeaturePlugin)
public:
    QString name() const override;
    void attach(LibraryController* library, EmulationController* emu) override;
};

} // namespace vesmira
