#pragma once

#include "app/ifeatureplugin.h"

#include <QObject>

class QThread;

namespace vesmira::test {

// A feature plug-in standing for a worker that is stuck in a system call when
// the program ends: its thread reads a pipe that nobody writes. Its
// coordinator stops the thread with a short bound, as every coordinator
// does, and so leaves it behind.
class StuckWorkerPlugin : public QObject, public IFeaturePlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VesmiraFeaturePlugin_iid FILE "stuckworkerplugin.json")
    Q_INTERFACES(vesmira::IFeaturePlugin)
public:
    QString name() const override;
    void attach(LibraryController* library, EmulationController* emu) override;
};

class StuckWorker : public QObject
{
    Q_OBJECT
public:
    explicit StuckWorker(QObject* parent);
    ~StuckWorker() override;

private:
    int m_pipe[2] = {-1, -1};
    QThread* m_thread = nullptr;
};

} // namespace vesmira::test
