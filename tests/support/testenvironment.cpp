/*
 * Points the variables that name per-user folders at a temporary tree and picks display and sound
 * defaults that need no hardware. One static pointer owns the tree: initTestEnvironment() sets it,
 * testRoot() reads it and an exit handler clears it. The core lookups don't use it and return an
 * empty string when nothing is found.
 */
#include "testenvironment.h"
#include "foundation/appidentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace vesmira::test {

namespace {
QTemporaryDir* rootDir = nullptr;
}

void initTestEnvironment()
{
    // A second call keeps the first tree and doesn't register the exit handler again.
    if (rootDir)
        return;
    rootDir = new QTemporaryDir(QDir::tempPath() + "/vesmira-test-XXXXXX");
    const QString root = rootDir->path();
    const struct
    {
        const char* variable;
        const char* folder;
    } folders[] = {
        {"XDG_DATA_HOME", "data"},
        {"XDG_CONFIG_HOME", "config"},
        {"XDG_CACHE_HOME", "cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
        {"HOME", "home"},
    };
    for (const auto& f : folders) {
        const QString path = root + "/" + f.folder;
        QDir().mkpath(path);
        // The XDG specification wants the runtime folder open to its owner only.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(f.variable, QFile::encodeName(path));
    }
    // Let the fault guard and crash reporting stay local to the test.
    qputenv("VESMIRA_SENTRY_DISABLED", "1");
    // A value already set wins, so a test can still be run on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("SDL_AUDIO_DRIVER"))
        qputenv("SDL_AUDIO_DRIVER", "dummy");
    std::atexit([] {
        delete rootDir;
        rootDir = nullptr;
    });
}

void applyApplicationIdentity()
{
    QCoreApplication::setApplicationName(appidentity::application());
    QCoreApplication::setOrganizationName(appidentity::organization());
    QCoreApplication::setApplicationVersion("0.1.2");
}

QString testRoot()
{
    return rootDir ? rootDir->path() : QString();
}

QString testCoresDir()
{
    // The variable overrides the built-in folder; if it names no folder, the result is empty, with
    // no fallback.
    QString dir = qEnvironmentVariable("VESMIRA_TEST_CORES");
    if (dir.isEmpty())
        dir = QStringLiteral(VESMIRA_TEST_CORES_DIR);
    return QFileInfo(dir).isDir() ? dir : QString();
}

QString realCorePath(const QString& shortName)
{
    const QString dir = testCoresDir();
    if (dir.isEmpty())
        return {};
    const QString path = dir + "/" + shortName + "_libretro.so";
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace vesmira::test
