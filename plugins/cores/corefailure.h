#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Why a core was not installed, and how the user is told. Pure functions.
namespace vesmira::corefailure {

enum class Reason {
    Unreachable,     // no connection to either server
    TooSlow,         // a server sent too little for too long
    NotOffered,      // an error status, or a placeholder instead of an archive
    TooLarge,        // more than any core archive holds
    RefusedRedirect, // sent on to an address that is not allowed
    Connection,      // any other failure of the transfer
    NoSource,        // no core server address may be used
    CannotWrite,     // the cores folder takes no more
    NotInstalled,    // the archive arrived, but no core came of it
};

// One sentence for the user, saying what to do where there is something;
// several tells that it is about more than one core.
QString sentence(Reason reason, const QString& coresDir, bool several = false);

// The failures of one download as the user hears them: "Could not download"
// and the core's file name (one failed) or the count (several), then each
// distinct reason once, in the order they came.
QString downloadMessage(const QStringList& fileNames, const QList<Reason>& reasons, const QString& coresDir);

// What a launch waiting for the core says when the download failed.
QString launchMessage(Reason reason, const QString& coresDir);

} // namespace vesmira::corefailure
