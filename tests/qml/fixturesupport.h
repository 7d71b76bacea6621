#pragma once

// Shared by the fixtures of the Qt Quick tests that run the real application
// objects.

#include "app/icoverservice.h"
#include "app/imetadataservice.h"
#include "app/librarycontroller.h"
#include "play/emulationcontroller.h"
#include "tests/support/romgenerator.h"
#include "tests/support/testenvironment.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace vesmira::test {

// The progress the cover and metadata plug-ins report, set by a test; the
// library controller reads it as from the real plug-ins, which it stands in
// for while it lives.
class ProgressStandIn : public ICoverService, public IMetadataService
{
public:
    explicit ProgressStandIn(LibraryController* library) : m_library(library)
    {
        m_library->attachCovers(this);
        m_library->attachMetadata(this);
    }
    ~ProgressStandIn() override
    {
        m_library->attachCovers(nullptr);
        m_library->attachMetadata(nullptr);
    }
    ProgressStandIn(const ProgressStandIn&) = delete;
    ProgressStandIn& operator=(const ProgressStandIn&) = delete;

    void setCovers(bool fetching, int done, int total)
    {
        m_covers = fetching;
        m_coversDone = done;
        m_coversTotal = total;
        emit m_library->coverProgressChanged();
    }

    void setMetadata(bool fetching, int done, int total)
    {
        m_metadata = fetching;
        m_metadataDone = done;
        m_metadataTotal = total;
        emit m_library->metadataProgressChanged();
    }

    bool fetchingCovers() const override { return m_covers; }
    int coverDone() const override { return m_coversDone; }
    int coverTotal() const override { return m_coversTotal; }
    int coversSaved() const override { return 0; }
    double coverProgress() const override
    {
        return m_coversTotal > 0 ? double(m_coversDone) / m_coversTotal : 0.0;
    }
    // Like the cover plug-in, a run over games without covers announces
    // itself in the library's status, replacing what was there.
    void fetchMissingCovers(const QList<GameRecord>& games) override
    {
        if (m_announceCoverRuns && !games.isEmpty())
            m_library->setStatus(QStringLiteral("Downloading missing covers\u2026"));
    }
    void setAnnounceCoverRuns(bool on) { m_announceCoverRuns = on; }
    void fetchCover(const GameRecord&) override {}

    bool fetchingMetadata() const override { return m_metadata; }
    int metadataDone() const override { return m_metadataDone; }
    int metadataTotal() const override { return m_metadataTotal; }
    void fetchMissingMetadata(const QList<GameRecord>&) override {}

    void applyPending(GameLibrary*, GameListModel*, SelectedGame*) override {}

private:
    LibraryController* m_library;
    bool m_announceCoverRuns = false;
    bool m_covers = false;
    int m_coversDone = 0;
    int m_coversTotal = 0;
    bool m_metadata = false;
    int m_metadataDone = 0;
    int m_metadataTotal = 0;
};

// Clicks of one or more presses at one point of an item, as the window
// system delivers them: each press and release stamped with its own time,
// 60 ms apart, so that Qt itself takes the second press for a double click.
// Each click comes long after the one before.
class RepeatedClicker
{
public:
    void click(QQuickItem* item, qreal x, qreal y, int count)
    {
        QQuickWindow* window = item ? item->window() : nullptr;
        if (!window)
            qFatal("RepeatedClicker: no item in a window");
        const QPointF local = item->mapToScene(QPointF(x, y));
        const QPointF global = window->mapToGlobal(local);
        m_stamp += 10000;
        for (int i = 0; i < count; ++i) {
            qt_handleMouseEvent(window, local, global, Qt::LeftButton, Qt::LeftButton,
                                QEvent::MouseButtonPress, Qt::NoModifier, m_stamp);
            qt_handleMouseEvent(window, local, global, Qt::NoButton, Qt::LeftButton,
                                QEvent::MouseButtonRelease, Qt::NoModifier, m_stamp + 20);
            QCoreApplication::processEvents();
            m_stamp += 60;
        }
    }

private:
    ulong m_stamp = 1'000'000;
};

// Plays a generated NES game on the real nestopia core; false when the test
// cores are not installed or the launch fails.
inline bool playGeneratedNesGame(EmulationController* emu)
{
    if (realCorePath(QStringLiteral("nestopia")).isEmpty())
        return false;
    const QString rom = testRoot() + QStringLiteral("/play/Running Game.nes");
    if (!writeRom(rom, makeNesRom(false)))
        return false;
    emu->setCoresDir(testCoresDir());
    return emu->launch(rom, QStringLiteral("nestopia"));
}

} // namespace vesmira::test
