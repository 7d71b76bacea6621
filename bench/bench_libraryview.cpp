// Scrolls the game grid over a large library from top to bottom, one frame
// per step, and reports the frame times and the process's peak resident
// memory. Covers are real PNG files larger than any card, so every new card
// decodes its own.
//
//   bench_libraryview [games] [covers] [pixels per frame]

#include "app/librarycontroller.h"
#include "foundation/appidentity.h"
#include "foundation/paths.h"
#include "library/gamelibrary.h"
#include "library/gamerecord.h"
#include "play/emulationcontroller.h"

#include <QColor>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vesmira;

namespace {

const char* const systems[][2] = {{"nes", ".nes"},    {"snes", ".sfc"}, {"gba", ".gba"}, {"gb", ".gb"},
                                  {"genesis", ".md"}, {"sms", ".sms"},  {"n64", ".n64"}, {"nds", ".nds"}};
// Parallel to systems: entry n is the core for systems[n], so both arrays need the same order and
// the eight entries that i % 8 in seedLibrary counts on.
const char* const coreIds[] = {"nestopia", "snes9x", "mgba",        "gambatte",
                               "genesis",  "sms",    "mupen64plus", "desmume"};

// Twenty distinct cover pictures, copied to as many files as needed: each
// file still decodes on its own, since the image cache keys on the path.
void writeCovers(const QString& folder, int count, QStringList& out)
{
    QDir().mkpath(folder);
    QStringList originals;
    for (int i = 0; i < 20; ++i) {
        QImage image(600, 840, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 18, 160, 200));
        QPainter painter(&image);
        // Twelve bands 70 pixels apart span the full height of 840. The hue wraps at 360 because
        // the sum passes it: picture 19, band 11 gives 342 + 275 = 617, so hue 257.
        for (int band = 0; band < 12; ++band)
            painter.fillRect(0, band * 70, 600, 30, QColor::fromHsv((i * 18 + band * 25) % 360, 200, 120));
        painter.end();
        const QString path = QString("%1/original%2.png").arg(folder).arg(i);
        image.save(path, "PNG");
        originals << path;
    }
    for (int i = 0; i < count; ++i) {
        const QString path = QString("%1/cover%2.png").arg(folder).arg(i, 5, 10, QChar('0'));
        // File 25 is a copy of original 5. The paths go into out in index order, which seedLibrary
        // uses to pair them with games.
        QFile::copy(originals[i % originals.size()], path);
        out << path;
    }
}

// Writes straight to the database and closes it before main builds the controller. Only the cover
// files exist on disk; the games are records whose paths lead to no file.
void seedLibrary(int games, int covers)
{
    QStringList coverFiles;
    writeCovers(paths::userDataDir() + "/bench-covers", covers, coverFiles);
    GameLibrary library;
    if (!library.open(paths::libraryDbPath(), QStringLiteral("seed")))
        qFatal("cannot open the game database");
    // One transaction around the whole batch, so that the games are not committed one by one.
    library.beginTransaction();
    for (int i = 0; i < games; ++i) {
        // Game 10 gets index 2, so gba, .gba and mgba, and as a multiple of five also
        // coverFiles[2]. Five and eight share no factor, so covers reach every system.
        const int system = i % 8;
        GameRecord game;
        game.path = QString("%1/%2/Game %3%4")
                        .arg(paths::romsDir(), systems[system][0])
                        .arg(i, 5, 10, QChar('0'))
                        .arg(systems[system][1]);
        // The padding makes text order match number order up to 99999, which keeps the covers
        // evenly spread when the titles are sorted.
        game.title = QString("Game %1").arg(i, 5, 10, QChar('0'));
        game.system = systems[system][0];
        game.coreId = coreIds[system];
        // Covers spread over the whole list, one game in five.
        if (i % 5 == 0 && i / 5 < coverFiles.size())
            game.coverPath = coverFiles[i / 5];
        library.upsertGame(game);
        if (!game.coverPath.isEmpty())
            library.setCoverPath(game.path, game.coverPath);
    }
    library.commitTransaction();
    library.close();
}

// The kernel's high-water mark, which does not drop when memory is released. The line holds a
// label, a figure in kB and the unit; the figure is divided by 1024. Gives 0 if the file or the
// line is absent.
double peakRssMegabytes()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

const char* rootQml = R"(
import QtQuick
import Vesmira 1.0

Item {
    width: 1320
    height: 840

    Row {
        anchors.fill: parent

        Sidebar {
            width: 236
            height: parent.height
        }
        GameGrid {
            width: parent.width - 237
            height: parent.height
        }
    }
}
)";

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir scratch;
    // Points the user folders into the scratch directory before anything asks for a path, so the
    // seeding stays out of the user's own library.
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"})
        qputenv(variable, QFile::encodeName(scratch.filePath(variable)));
    // Has to precede QGuiApplication, which picks its platform plugin on construction. A platform
    // already chosen in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(appidentity::application());
    QCoreApplication::setOrganizationName(appidentity::organization());
    const int games = argc > 1 ? QByteArray(argv[1]).toInt() : 10000;
    const int covers = argc > 2 ? QByteArray(argv[2]).toInt() : 2000;
    const double step = argc > 3 ? QByteArray(argv[3]).toDouble() : 140;

    paths::ensureUserDirectories();
    seedLibrary(games, covers);

    auto emu = std::make_unique<EmulationController>();
    // Keeps a plain pointer to emu, so emu is declared first and destroyed last. The view,
    // declared later still, goes before both objects its QML refers to.
    auto library = std::make_unique<LibraryController>(emu.get());
    const double startRss = peakRssMegabytes();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral("qrc:/"));
    // Both names are set before the source is loaded, so the bindings find them on first
    // evaluation.
    view.rootContext()->setContextProperty("library", library.get());
    view.rootContext()->setContextProperty("emu", emu.get());
    const QString rootFile = scratch.filePath("BenchRoot.qml");
    {
        // The inner block closes the file, which flushes the text before the view reads it.
        QFile file(rootFile);
        file.open(QIODevice::WriteOnly);
        file.write(rootQml);
    }
    view.setSource(QUrl::fromLocalFile(rootFile));
    if (view.status() != QQuickView::Ready) {
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();

    QQuickItem* grid = view.rootObject()->findChild<QQuickItem*>("grid");
    if (!grid)
        qFatal("no grid");

    // One frame: from the scroll step until the window has shown it.
    QEventLoop frameLoop;
    // Queued, so quit runs from the GUI thread's event loop even when a render thread emits the
    // signal.
    QObject::connect(&view, &QQuickWindow::frameSwapped, &frameLoop, &QEventLoop::quit, Qt::QueuedConnection);
    // Ends the wait after a second if no frame arrives; such a step is then recorded as about 1000
    // ms.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &frameLoop, &QEventLoop::quit);
    auto nextFrame = [&] {
        guard.start(1000);
        frameLoop.exec();
        guard.stop();
    };
    // Ten untimed frames let the window settle first. Each needs update(), since an unchanged
    // scene is not redrawn.
    for (int i = 0; i < 10; ++i) {
        view.update();
        nextFrame();
    }

    std::vector<double> frames;
    const double top = grid->property("originY").toDouble();
    // The contentY at which the last row meets the lower edge of the grid.
    const double bottom = top + grid->property("contentHeight").toDouble() - grid->height();
    QElapsedTimer total;
    total.start();
    // The limit of bottom + step lets one last, clamped step land on the end. From 0 to 9160 in
    // steps of 140, y reaches 9240 and is cut to 9160. Content that fits the grid gives no frames,
    // and the percentiles print 0.
    for (double y = top + step; y < bottom + step; y += step) {
        QElapsedTimer frame;
        frame.start();
        grid->setProperty("contentY", std::min(y, bottom));
        nextFrame();
        frames.push_back(frame.nsecsElapsed() / 1e6);
    }
    const double seconds = total.elapsed() / 1000.0;

    std::printf("libraryview_scroll_frame_median: %.2f ms (target: < 16 ms; %zu frames of %.0f px, %d games, "
                "%d covers)\n",
                percentile(frames, 0.5), frames.size(), step, games, covers);
    std::printf("libraryview_scroll_frame_p95: %.2f ms (target: none, for information)\n",
                percentile(frames, 0.95));
    std::printf("libraryview_scroll_frame_max: %.2f ms (target: none, for information)\n",
                percentile(frames, 1.0));
    std::printf("libraryview_scroll_total: %.1f s (target: none, for information)\n", seconds);
    std::printf("libraryview_peak_rss: %.0f MB (target: < 400 MB; %.0f MB before the window)\n",
                peakRssMegabytes(), startRss);
    return 0;
}
