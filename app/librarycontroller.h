#pragma once

#include "app/app_export.h"
#include "app/repeatedclicks.h"
#include "library/gamelibrary.h"
#include "library/gamelistmodel.h"
#include "library/selectedgame.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

class QThread;

namespace vesmira {

class EmulationController;
class ILaunchService;
class ICoverService;
class IMetadataService;
class LibraryScanWorker;

// The object QML sees as "library": the game database connection of the GUI
// thread with its list and detail objects, the view settings, the filter,
// the side bar's system list, the status line, the background scan thread,
// and the forwarding of launch, cover, metadata and core requests to the
// feature plug-ins' services (which may be missing). GUI thread only.
class VESMIRA_APP_EXPORT LibraryController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(vesmira::GameListModel* games READ games CONSTANT)
    Q_PROPERTY(QString currentSystem READ currentSystem WRITE setCurrentSystem NOTIFY filterChanged)
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY filterChanged)
    Q_PROPERTY(QString coresDir READ coresDir WRITE setCoresDir NOTIFY coresDirChanged)
    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(QVariantList coreSummaries READ coreSummaries NOTIFY coresDirChanged)
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(QString theme READ theme WRITE setTheme NOTIFY themeChanged)
    Q_PROPERTY(double coverSize READ coverSize WRITE setCoverSize NOTIFY coverSizeChanged)
    Q_PROPERTY(QString sortMode READ sortMode WRITE setSortMode NOTIFY sortModeChanged)
    Q_PROPERTY(QString accentColor READ accentColor WRITE setAccentColor NOTIFY accentColorChanged)
    Q_PROPERTY(QString brandIcon READ brandIcon NOTIFY accentColorChanged)
    Q_PROPERTY(QString brandLogo READ brandLogo NOTIFY accentColorChanged)
    Q_PROPERTY(QString selectedPath READ selectedPath NOTIFY selectedGameChanged)
    Q_PROPERTY(vesmira::SelectedGame* selectedGame READ selectedGame CONSTANT)
    Q_PROPERTY(QString systemDir READ systemDir CONSTANT)
    Q_PROPERTY(QString userDataDir READ userDataDir CONSTANT)
    Q_PROPERTY(bool fetchingCovers READ fetchingCovers NOTIFY coverProgressChanged)
    Q_PROPERTY(int coverDone READ coverDone NOTIFY coverProgressChanged)
    Q_PROPERTY(int coverTotal READ coverTotal NOTIFY coverProgressChanged)
    Q_PROPERTY(double coverProgress READ coverProgress NOTIFY coverProgressChanged)
    Q_PROPERTY(QString currentSystemName READ currentSystemName NOTIFY currentSystemNameChanged)
    Q_PROPERTY(QVariantList systemList READ systemList NOTIFY systemListChanged)
    Q_PROPERTY(int favoritesCount READ favoritesCount NOTIFY favoritesCountChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(bool setupComplete READ setupComplete NOTIFY setupCompleteChanged)
    Q_PROPERTY(bool fetchingCores READ fetchingCores NOTIFY coreProgressChanged)
    Q_PROPERTY(int coreDone READ coreDone NOTIFY coreProgressChanged)
    Q_PROPERTY(int coreTotal READ coreTotal NOTIFY coreProgressChanged)
    Q_PROPERTY(int missingCoreCount READ missingCoreCount NOTIFY coresDirChanged)
    Q_PROPERTY(bool fetchingMetadata READ fetchingMetadata NOTIFY metadataProgressChanged)
    Q_PROPERTY(int metadataDone READ metadataDone NOTIFY metadataProgressChanged)
    Q_PROPERTY(int metadataTotal READ metadataTotal NOTIFY metadataProgressChanged)
    Q_PROPERTY(bool restOfClaimedClick READ restOfClaimedClick NOTIFY restOfClaimedClickChanged)

public:
    // Opens the database (setting a damaged one aside) and reads the
    // settings. The games are read on the scan thread, started here, and
    // fill the list and the system list when they arrive; the look-up of
    // covers on disk for games without one follows them there.
    explicit LibraryController(EmulationController* emu, QObject* parent = nullptr);
    // Stops the scan thread (cancel flag, quit, wait) before anything goes.
    ~LibraryController() override;

    // Properties.
    GameListModel* games() { return &m_games; }
    QString currentSystem() const { return m_currentSystem; }
    void setCurrentSystem(const QString& system);
    QString search() const { return m_search; }
    void setSearch(const QString& text);
    QString coresDir() const { return m_coresDir; }
    void setCoresDir(const QString& dir);
    QStringList folders() const;
    QString status() const { return m_status; }
    QString viewMode() const { return m_viewMode; }
    void setViewMode(const QString& mode);
    QString theme() const { return m_theme; }
    void setTheme(const QString& theme);
    double coverSize() const { return m_coverSize; }
    void setCoverSize(double size);
    QString sortMode() const { return m_sortMode; }
    void setSortMode(const QString& mode);
    QString accentColor() const { return m_accentColor; }
    void setAccentColor(const QString& colour);
    QString brandIcon() const;
    QString brandLogo() const;
    QString selectedPath() const { return m_selectedPath; }
    SelectedGame* selectedGame() { return &m_selectedGame; }
    QString systemDir() const;
    QString userDataDir() const;
    bool fetchingCovers() const;
    int coverDone() const;
    int coverTotal() const;
    double coverProgress() const;
    QString currentSystemName() const;
    QVariantList systemList() const { return m_systemList; }
    int favoritesCount() const { return m_favoritesCount; }
    bool scanning() const { return m_scanning; }
    bool setupComplete() const { return m_setupComplete; }
    bool fetchingCores() const;
    int coreDone() const;
    int coreTotal() const;
    int missingCoreCount() const;
    bool fetchingMetadata() const;
    int metadataDone() const;
    int metadataTotal() const;
    // True from the claim of a click that started a game (or asked whether
    // to) until a press of another click or a key: what that click opened
    // takes none of its later presses for a press of its own.
    bool restOfClaimedClick() const { return m_repeatedClicks.restOfClaimedClick(); }

    // Called from QML.
    Q_INVOKABLE QVariantList coreSummaries() const;
    Q_INVOKABLE void addFolder(const QString& path);
    Q_INVOKABLE void removeFolder(const QString& path);
    Q_INVOKABLE void importRoms(const QString& path);
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void toggleFavorite(const QString& path);
    // False, and nothing started, when asked by a later press of the click
    // that already started a game.
    Q_INVOKABLE bool launchGame(const QString& path, const QString& coreId, bool ignoreBios = false);
    Q_INVOKABLE void selectGame(const QString& path);
    Q_INVOKABLE void clearSelection();
    Q_INVOKABLE void clearSearch();
    Q_INVOKABLE QVariantMap aboutInfo() const;
    Q_INVOKABLE bool openRom(const QString& path);
    Q_INVOKABLE QString coreStatus(const QString& coreId) const;
    Q_INVOKABLE void importUrls(const QVariantList& urls);
    Q_INVOKABLE void removeGame(const QString& path);
    Q_INVOKABLE void revealGame(const QString& path);
    Q_INVOKABLE void fetchCover(const QString& path);
    Q_INVOKABLE QVariantList biosStatus() const;
    Q_INVOKABLE void openUserFolder(const QString& kind);
    Q_INVOKABLE QString userFolder(const QString& kind) const;
    Q_INVOKABLE void completeSetup();
    Q_INVOKABLE void downloadMissingCores();
    Q_INVOKABLE void downloadCore(const QString& fileName);
    Q_INVOKABLE void fetchMissingMetadata();
    Q_INVOKABLE bool createStartMenuShortcut();
    Q_INVOKABLE QString titleInitial(const QString& title) const;
    // Whether a path or "file:" URL names a folder (the folder chooser's
    // typed path).
    Q_INVOKABLE bool isFolder(const QString& path) const;
    // Why the folder at a path or "file:" URL cannot be listed, as the
    // system says it; empty when it can, and when it is no folder.
    Q_INVOKABLE QString folderReadError(const QString& path) const;

    // For the program and the plug-ins.
    void setStatus(const QString& text);
    void markGamePlayed(const QString& path);
    void attachLaunch(ILaunchService* service);
    void attachCovers(ICoverService* service);
    void attachMetadata(IMetadataService* service);
    void applyWindowIcon();
    // Asks the cover service, then the metadata service, for what the
    // library's games lack; each only while attached.
    void fetchMissingCovers();
    GameLibrary& gameLibrary() { return m_gameLibrary; }
    GameListModel& gameModel() { return m_games; }

signals:
    void filterChanged();
    // The shown system's name: with the filter, and when the system list
    // it is read from is built again.
    void currentSystemNameChanged();
    void coresDirChanged();
    void foldersChanged();
    void statusChanged();
    void viewModeChanged();
    void themeChanged();
    void coverSizeChanged();
    void sortModeChanged();
    void accentColorChanged();
    void selectedGameChanged();
    void confirmLaunch(const QString& path, const QString& coreId, const QString& message);
    void errorOccurred(const QString& message);
    void systemListChanged();
    void favoritesCountChanged();
    void coverProgressChanged();
    void scanningChanged();
    void setupCompleteChanged();
    void coreProgressChanged();
    void metadataProgressChanged();
    void restOfClaimedClickChanged();

private:
    // Opens the database; a file found damaged is set aside and a new one
    // begun. Its integrity is checked on the scan thread, before the games
    // are read there.
    void openGameLibrary();
    void tellUnopenedLibrary(const QString& reason);
    void setAsideDamagedLibrary(const QString& reason);
    void onIntegrityFailed(const QString& reason, bool damaged);
    // The file has been checked (and set aside if damaged): the jobs asked
    // for meanwhile go to the scan thread.
    void finishStartRead();
    // A job for then, in the order asked; a waited-for one goes before the
    // others and before the look-up of covers that starts them.
    void afterStartRead(std::function<void()> job, bool waitedFor = false);
    void readSettings(bool libraryHasGames);
    void saveSettings() const;
    // Store a changed value, then apply the filter and notify, or save every
    // setting; false when the value was already there.
    bool changeFilter(QString& field, const QString& value);
    bool changeSetting(QString& field, const QString& value);
    void applyFilter();
    void rebuildSystemList();
    // Queues the look-up of covers on disk for games without a usable one.
    void lookUpCoversOnDisk();
    void onCoversFound(const QList<QPair<QString, QString>>& covers);
    void onAllGamesRead(const GameList& games);
    void releaseOnScanThread(GameList games);
    // Re-reads every game, applies the filter, rebuilds the system list.
    void refreshList();
    // fromJob: the list a scan or import read at its end.
    void fillList(GameList games, bool fromJob = false);
    // At a job's end: the list the job read, when it sent one.
    void takeJobList();
    // Reloads the selected game (or clears it) and emits selectedGameChanged.
    void refreshSelectedGame();
    void ensureScanWorker();
    void startImport(const QStringList& sources);
    // Imports one game on the scan thread; onGameImported() launches it.
    void importFile(const QString& source);
    void onGameImported(const QString& copied, const QStringList& problems);
    void setScanning(bool scanning);
    void onScanProgress(int found);
    void showScanProgress();
    void onScanFinished(int found);
    void onImportCopyProgress(int copied);
    void onImportFinished(int copied, int found);
    // Sets the status a finished job ends with (its failure, if it had one)
    // and tells what it could not do.
    void endJob(const QString& doneText);
    // Tells the user, in one message, what the last job or import could not do.
    void reportProblems(const QStringList& problems);

    EmulationController* m_emu;
    GameLibrary m_gameLibrary;
    GameListModel m_games;
    SelectedGame m_selectedGame;
    // Tells a click of its own from the rest of the click that started a game.
    RepeatedClicks m_repeatedClicks;
    ILaunchService* m_launch = nullptr;
    IMetadataService* m_metadata = nullptr;
    ICoverService* m_covers = nullptr;
    QThread* m_scanThread = nullptr;
    LibraryScanWorker* m_scanWorker = nullptr;
    bool m_scanning = false;
    bool m_setupComplete = false;
    QString m_currentSystem = QStringLiteral("all");
    QString m_search;
    QString m_coresDir;
    QString m_status = QStringLiteral("Ready");
    QString m_viewMode = QStringLiteral("grid");
    QString m_theme = QStringLiteral("light");
    double m_coverSize = 0.5;
    QString m_sortMode = QStringLiteral("title");
    QString m_accentColor = QStringLiteral("#00b050");
    QString m_selectedPath;
    QVariantList m_systemList;
    int m_favoritesCount = 0;
    // What the running job reported it could not do (and what went wrong at
    // start); told when the job ends.
    QStringList m_jobProblems;
    // Why the running job stopped early, if it did.
    QStringList m_jobFailures;
    // A scan of unchanged files reports progress faster than a status line
    // can be laid out: at most one progress text per interval is shown, the
    // latest count when it ends.
    QTimer m_scanProgressPause;
    int m_scanProgressFound = -1; // not shown yet; -1 when none waits
    // The games as the running job left them, read on its thread.
    std::optional<GameList> m_jobList;
    bool m_constructed = false;
    // Whether the list holds a read yet; until then the one read at start is
    // on its way from the scan thread.
    bool m_listFilled = false;
    bool m_startReadDone = false;
    QList<std::function<void()>> m_afterStartRead;
    QList<std::function<void()>> m_waitedForAfterStartRead;
};

} // namespace vesmira
