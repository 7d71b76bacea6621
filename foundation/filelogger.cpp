#include "foundation/filelogger.h"

#include "foundation/paths.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>

namespace vesmira {

namespace {

QFile* logFile = nullptr;
QtMessageHandler previousHandler = nullptr;
QMutex& logMutex()
{
    static QMutex mutex;
    return mutex;
}

void fileLogHandler(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    {
        QMutexLocker lock(&logMutex());
        if (logFile && logFile->isOpen()) {
            QTextStream stream(logFile);
            stream << text << '\n';
            stream.flush();
            logFile->flush();
        }
    }
    // Qt's default handler already prints to stderr, which is where a
    // debugger or the terminal sees it; there is no separate debugger channel.
    if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

void installFileLogger()
{
    paths::ensureUserDirectories();
    {
        QMutexLocker lock(&logMutex());
        // Kept for the whole process: messages arrive until the very end.
        if (!logFile)
            logFile = new QFile(paths::logFilePath());
        // A later call retries a log file that could not be opened before.
        if (!logFile->isOpen())
            logFile->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
    }
    const QtMessageHandler replaced = qInstallMessageHandler(fileLogHandler);
    // A second call must not make the handler its own predecessor.
    if (replaced != fileLogHandler)
        previousHandler = replaced;
}

} // namespace vesmira
