#pragma once

#include <QString>
#include <QStringList>

namespace vesmira::test {

// FIFOs behind symbolic links with game names, as an odd or hostile ROM
// folder may hold them. Opening one for reading the usual way waits for a
// writer for ever; release() plays that writer once for every reader stuck
// there, so a test of code that still blocks can fail instead of hanging.
class FifoTrap
{
public:
    FifoTrap() = default;
    ~FifoTrap(); // releases, then removes what it made
    FifoTrap(const FifoTrap&) = delete;
    FifoTrap& operator=(const FifoTrap&) = delete;

    // Makes a FIFO beside linkPath and the link to it; false when the file
    // system cannot hold FIFOs.
    bool add(const QString& linkPath);
    // Lets every reader blocked in opening one of the FIFOs go on (it then
    // reads an empty file). True when one was waiting.
    bool release();

private:
    QStringList m_fifos;
    QStringList m_links;
};

} // namespace vesmira::test
