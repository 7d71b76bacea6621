#include "app/icoverservice.h"
#include "app/ilaunchservice.h"
#include "app/imetadataservice.h"
#include "app/librarycontroller.h"

// Forwarding to the plug-ins' services. Each reads the pointer at the call:
// a missing plug-in gives false, 0 or nothing.
namespace vesmira {

void LibraryController::attachLaunch(ILaunchService* service)
{
    m_launch = service;
    if (m_launch)
        m_launch->setCoresDir(m_coresDir);
}

void LibraryController::attachCovers(ICoverService* service)
{
    m_covers = service;
}

void LibraryController::attachMetadata(IMetadataService* service)
{
    m_metadata = service;
}

bool LibraryController::fetchingCores() const
{
    return m_launch && m_launch->fetchingCores();
}

int LibraryController::coreDone() const
{
    return m_launch ? m_launch->coreDone() : 0;
}

int LibraryController::coreTotal() const
{
    return m_launch ? m_launch->coreTotal() : 0;
}

int LibraryController::missingCoreCount() const
{
    return m_launch ? m_launch->missingCoreCount() : 0;
}

void LibraryController::downloadMissingCores()
{
    if (m_launch)
        m_launch->downloadMissingCores();
}

void LibraryController::downloadCore(const QString& fileName)
{
    if (m_launch)
        m_launch->downloadCore(fileName);
}

bool LibraryController::fetchingCovers() const
{
    return m_covers && m_covers->fetchingCovers();
}

int LibraryController::coverDone() const
{
    return m_covers ? m_covers->coverDone() : 0;
}

int LibraryController::coverTotal() const
{
    return m_covers ? m_covers->coverTotal() : 0;
}

double LibraryController::coverProgress() const
{
    return m_covers ? m_covers->coverProgress() : 0.0;
}

void LibraryController::fetchCover(const QString& path)
{
    if (m_covers)
        m_covers->fetchCover(m_gameLibrary.gameByPath(path));
}

bool LibraryController::fetchingMetadata() const
{
    return m_metadata && m_metadata->fetchingMetadata();
}

int LibraryController::metadataDone() const
{
    return m_metadata ? m_metadata->metadataDone() : 0;
}

int LibraryController::metadataTotal() const
{
    return m_metadata ? m_metadata->metadataTotal() : 0;
}

// The model holds every game as the database has it (every write is read
// back into it or patched into it), so the services get its list instead of
// a fresh read of the whole table.
void LibraryController::fetchMissingMetadata()
{
    if (m_metadata)
        m_metadata->fetchMissingMetadata(m_games.allGames());
}

void LibraryController::fetchMissingCovers()
{
    if (m_covers)
        m_covers->fetchMissingCovers(m_games.allGames());
    if (m_metadata)
        m_metadata->fetchMissingMetadata(m_games.allGames());
}

} // namespace vesmira
