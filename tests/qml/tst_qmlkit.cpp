#include <QQmlEngine>
#include <QtQuickTest>

// Runs the interface kit's Qt Quick tests against the module as the program
// has it: compiled into resources and imported through "qrc:/".
class KitTestSetup : public QObject
{
    Q_OBJECT

public slots:
    void qmlEngineAvailable(QQmlEngine* engine) { engine->addImportPath(QStringLiteral("qrc:/")); }
};

QUICK_TEST_MAIN_WITH_SETUP(qmlkit, KitTestSetup)

#include "tst_qmlkit.moc"
