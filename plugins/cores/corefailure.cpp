/*
 * Words the reasons for failed core downloads for the user. The general text for a reason comes
 * from sentence; downloadMessage joins such texts for a whole run, while launchMessage words a
 * single core's failure and falls back on sentence only for some reasons.
 */
#include "plugins/cores/corefailure.h"

#include <QDir>

namespace vesmira::corefailure {

QString sentence(Reason reason, const QString& coresDir, bool several)
{
    switch (reason) {
    case Reason::Unreachable:
        return QStringLiteral("The core server cannot be reached. Check your internet connection and try "
                              "again.");
    case Reason::TooSlow:
        return QStringLiteral("The server was too slow. Try again later.");
    case Reason::NotOffered:
        return several ? QStringLiteral("The core server does not offer them.")
                       : QStringLiteral("The core server does not offer it.");
    case Reason::TooLarge:
        return QStringLiteral("The server sent more than any core archive holds.");
    case Reason::RefusedRedirect:
        return QStringLiteral("The core server sent the download on to an address that is not allowed.");
    case Reason::Connection:
        return QStringLiteral("The connection to the core server failed. Try again later.");
    case Reason::NoSource:
        return QStringLiteral("No core server address in the settings may be used.");
    case Reason::CannotWrite:
        return QStringLiteral("The cores folder %1 cannot be written. Make room on its disk or check its "
                              "permissions, then try again.")
            .arg(QDir::toNativeSeparators(coresDir));
    case Reason::NotInstalled:
        return QStringLiteral("The downloaded archive could not be installed into the cores folder.");
    }
    // With no default label above, compilers can warn about an enumerator that has no case. Only a
    // value outside the enumerators gets here.
    return {};
}

QString downloadMessage(const QStringList& fileNames, const QList<Reason>& reasons, const QString& coresDir)
{
    QStringList why;
    for (const Reason reason : reasons) {
        // Singular or plural follows the number of files in the message, not how many of them
        // failed for this reason.
        const QString text = sentence(reason, coresDir, fileNames.size() > 1);
        // Compares texts, keeping the order of first appearance: Unreachable, TooSlow, Unreachable
        // gives two sentences, not three.
        if (!why.contains(text))
            why << text;
    }
    const QString what =
        fileNames.size() == 1 ? fileNames.first() : QStringLiteral("%1 cores").arg(fileNames.size());
    // Both values go in through one arg call, so a "%1" or "%2" inside a file name or folder path
    // stays as it is. Chained calls could replace it.
    return QStringLiteral("Could not download %1. %2").arg(what, why.join(QLatin1Char(' ')));
}

QString launchMessage(Reason reason, const QString& coresDir)
{
    switch (reason) {
    case Reason::TooSlow:
        return QStringLiteral("Could not download the core: the server was too slow. Try again later from "
                              "Settings \u2192 Cores.");
    case Reason::TooLarge:
    case Reason::CannotWrite:
    case Reason::NotInstalled:
        // The connection was fine: asking to check it would send the user
        // the wrong way.
        return QStringLiteral("Could not download the core. ") + sentence(reason, coresDir);
    default:
        return QStringLiteral("Could not download the core. Check your internet connection and try again "
                              "from Settings \u2192 Cores.");
    }
}

} // namespace vesmira::corefailure
