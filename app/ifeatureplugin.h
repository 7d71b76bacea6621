#pragma once

#include <QString>
#include <QtPlugin>

namespace vesmira {

class LibraryController;
class EmulationController;

// The root object of every feature plug-in in the "plugins" folder.
class IFeaturePlugin
{
public:
    virtual ~IFeaturePlugin() = default;

    // "cores", "covers" or "metadata".
    virtual QString name() const = 0;
    // Called once on the GUI thread right after loading: the plug-in builds its
    // coordinator as a child of the library controller, hands over its service
    // and connects its signals. A null library does nothing.
    virtual void attach(LibraryController* library, EmulationController* emu) = 0;
};

} // namespace vesmira

#define VesmiraFeaturePlugin_iid "com.vesmira.FeaturePlugin/1.0"
Q_DECLARE_INTERFACE(vesmira::IFeaturePlugin, VesmiraFeaturePlugin_iid)
