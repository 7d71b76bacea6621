#pragma once

#include <QtGlobal>

// The code under test logs what it refuses or parses; over millions of
// inputs that is all a run would print, and printing is what it would spend
// its time on. Only fatal messages still reach stderr.
inline void silenceQtMessages()
{
    static const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (type == QtFatalMsg)
                previous(type, context, message);
        });
}
