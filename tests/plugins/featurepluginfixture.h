#pragma once

#include "app/ifeatureplugin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPluginLoader>
#include <QtTest>

namespace vesmira::test {

// Loads a copy of a built feature plug-in from <folder>/plugins, as the
// program loads every file of its plugins folder, after checking the metadata
// block that the loader reads before loading. Check QTest::currentTestFailed()
// after the call.
inline void loadFeaturePluginCopy(const QString& builtModule, const QString& folder, const QString& className,
                                  IFeaturePlugin** plugin, QJsonObject* metaData = nullptr)
{
    const QString pluginPath = folder + "/plugins/" + QFileInfo(builtModule).fileName();
    QVERIFY(QDir().mkpath(folder + "/plugins"));
    QVERIFY(QFile::copy(builtModule, pluginPath));
    QPluginLoader loader(pluginPath);
    QCOMPARE(loader.metaData().value("IID").toString(), QStringLiteral(VesmiraFeaturePlugin_iid));
    QCOMPARE(loader.metaData().value("className").toString(), className);
    if (metaData)
        *metaData = loader.metaData().value("MetaData").toObject();
    QObject* instance = loader.instance();
    QVERIFY2(instance, qPrintable(loader.errorString()));
    *plugin = qobject_cast<IFeaturePlugin*>(instance);
    QVERIFY(*plugin);
    // Loading the same file again gives the same root object.
    QCOMPARE(QPluginLoader(pluginPath).instance(), instance);
}

// The first child of parent whose class is className ("vesmira::CoverCoordinator").
inline QObject* childOfClass(const QObject* parent, const char* className)
{
    for (QObject* child : parent->children()) {
        if (QByteArray(child->metaObject()->className()) == className)
            return child;
    }
    return nullptr;
}

} // namespace vesmira::test
