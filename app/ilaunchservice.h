#pragma once

#include "app/app_export.h"

#include <QString>

namespace vesmira {

struct GameRecord;

// What the library controller asks of the launch plug-in: starting games,
// and downloading the core libraries they need.
class VESMIRA_APP_EXPORT ILaunchService
{
public:
    ILaunchService();
    virtual ~ILaunchService();

    // Keeps the cores folder for later launches and downloads and hands it to
    // the emulation controller; empty means the default cores folder.
    virtual void setCoresDir(const QString& dir) = 0;
    virtual bool fetchingCores() const = 0;
    virtual int coreDone() const = 0;
    virtual int coreTotal() const = 0;
    // Distinct core library files of the core table found in no search folder.
    virtual int missingCoreCount() const = 0;
    // True only when a play session started; a missing BIOS, a core still to
    // download and every failure are reported through the service's signals.
    virtual bool launchGame(const QString& path, const QString& coreId, bool ignoreBios,
                            const GameRecord& game) = 0;
    virtual void downloadMissingCores() = 0;
    // fileName: a core's library file name; an empty name does nothing.
    virtual void downloadCore(const QString& fileName) = 0;
};

} // namespace vesmira
