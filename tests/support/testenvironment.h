#pragma once

#include <QString>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QtTest>

namespace vesmira::test {

// Gives the test process fresh per-user folders (XDG data, config, cache and
// runtime) under one temporary directory, and the application identity the
// program sets, so that settings, the database and the log never touch the
// real user's files. Call before the application object exists.
void initTestEnvironment();

// The root of the temporary folders made by initTestEnvironment().
QString testRoot();

// Folder of the real Debian libretro cores the tests play; empty when the
// setup script has not extracted them.
QString testCoresDir();

// Path of one real core ("nestopia", "gambatte", "mgba") or empty.
QString realCorePath(const QString& shortName);

} // namespace vesmira::test

// QTEST_MAIN with the temporary per-user folders set up first; a
// QGuiApplication, since images, the offscreen platform and QML need one.
#define VESMIRA_TEST_MAIN(TestClass)                                                                         \
    int main(int argc, char** argv)                                                                          \
    {                                                                                                        \
        vesmira::test::initTestEnvironment();                                                                \
        QGuiApplication app(argc, argv);                                                                     \
        vesmira::test::applyApplicationIdentity();                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        TestClass tc;                                                                                        \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }

namespace vesmira::test {
// Application and organisation name "Vesmira", version "0.1.2", as main() sets them.
void applyApplicationIdentity();
} // namespace vesmira::test
