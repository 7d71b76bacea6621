/*
 * A read-only view of one game for property bindings. All properties share the changed signal, so
 * a binding reads its value again after each load or clear, even when that value stayed the same.
 * The getters just return members, which keeps repeated reads free of disk and table access.
 * load() and clear() are the public ways to alter the members, and load() assigns every one of
 * them, so it needs no reset first.
 */
#pragma once

#include "library/gamerecord.h"
#include "library/library_export.h"

#include <QObject>
#include <QString>

namespace vesmira {

// What the details pane shows about the selected game: the stored record and
// facts derived from the core table, the BIOS table, the file and its save
// states, all computed once per load. GUI thread only.
class VESMIRA_LIBRARY_EXPORT SelectedGame : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString path READ path NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString system READ system NOTIFY changed)
    Q_PROPERTY(QString systemName READ systemName NOTIFY changed)
    Q_PROPERTY(QString coreId READ coreId NOTIFY changed)
    Q_PROPERTY(QString coverPath READ coverPath NOTIFY changed)
    Q_PROPERTY(bool favorite READ favorite NOTIFY changed)
    Q_PROPERTY(QString lastPlayedText READ lastPlayedText NOTIFY changed)
    Q_PROPERTY(bool biosMissing READ biosMissing NOTIFY changed)
    Q_PROPERTY(QString biosNote READ biosNote NOTIFY changed)
    Q_PROPERTY(bool hasCover READ hasCover NOTIFY changed)
    Q_PROPERTY(QString year READ year NOTIFY changed)
    Q_PROPERTY(QString genre READ genre NOTIFY changed)
    Q_PROPERTY(QString developer READ developer NOTIFY changed)
    Q_PROPERTY(QString publisher READ publisher NOTIFY changed)
    Q_PROPERTY(QString franchise READ franchise NOTIFY changed)
    Q_PROPERTY(QString players READ players NOTIFY changed)
    Q_PROPERTY(QString rating READ rating NOTIFY changed)
    Q_PROPERTY(QString fileName READ fileName NOTIFY changed)
    Q_PROPERTY(QString folder READ folder NOTIFY changed)
    Q_PROPERTY(QString extension READ extension NOTIFY changed)
    Q_PROPERTY(QString fileSizeText READ fileSizeText NOTIFY changed)
    Q_PROPERTY(QString coreName READ coreName NOTIFY changed)
    Q_PROPERTY(QString coreFile READ coreFile NOTIFY changed)
    Q_PROPERTY(QString region READ region NOTIFY changed)
    Q_PROPERTY(int saveCount READ saveCount NOTIFY changed)
    Q_PROPERTY(QString lastSaveText READ lastSaveText NOTIFY changed)
public:
    // A parent, when given, owns this object and deletes it, as usual for a QObject.
    explicit SelectedGame(QObject* parent = nullptr);

    // Computes every property from the record, then emits changed once. A
    // record without a path acts as clear().
    void load(const GameRecord& game);
    // Forgets the game and emits changed; does nothing when none is held.
    void clear();

    // Empty exactly while no game is held.
    QString path() const { return m_path; }
    QString title() const { return m_title; }
    QString system() const { return m_system; }
    // The core table's name for the system, or the record's system id when the core is unknown.
    QString systemName() const { return m_systemName; }
    QString coreId() const { return m_coreId; }
    // A file URL in text form, not a plain path; empty when the record names no cover.
    QString coverPath() const { return m_coverPath; }
    bool favorite() const { return m_favorite; }
    // Reads "Never" for a game without a valid last-played date, and is empty only while no game
    // is held.
    QString lastPlayedText() const { return m_lastPlayedText; }
    bool biosMissing() const { return m_biosMissing; }
    QString biosNote() const { return m_biosNote; }
    // Tells whether the record names a cover; the image file itself is not looked for.
    bool hasCover() const { return m_hasCover; }
    QString year() const { return m_year; }
    QString genre() const { return m_genre; }
    QString developer() const { return m_developer; }
    QString publisher() const { return m_publisher; }
    QString franchise() const { return m_franchise; }
    QString players() const { return m_players; }
    QString rating() const { return m_rating; }
    QString fileName() const { return m_fileName; }
    QString folder() const { return m_folder; }
    QString extension() const { return m_extension; }
    // A file that does not exist is formatted as size 0.
    QString fileSizeText() const { return m_fileSizeText; }
    QString coreName() const { return m_coreName; }
    // Empty when the core table does not know the core id, whereas coreName then shows that id.
    QString coreFile() const { return m_coreFile; }
    // Worked out from the title at load time, not stored in the record.
    QString region() const { return m_region; }
    // Summed over the folders of all cores that have states for this game.
    int saveCount() const { return m_saveCount; }
    // Empty when there are no states, unlike lastPlayedText, which has a word for that case.
    QString lastSaveText() const { return m_lastSaveText; }

signals:
    // Emitted after the last member is assigned, so a slot that reads several properties sees them
    // all from the same game.
    void changed();

private:
    // Empties the members silently; the caller has to emit changed.
    void reset();

    QString m_path;
    QString m_title;
    QString m_system;
    QString m_systemName;
    QString m_coreId;
    QString m_coverPath;
    // The plain types carry initial values because, unlike QString, they would otherwise start
    // undefined; reset() returns to the same values.
    bool m_favorite = false;
    QString m_lastPlayedText;
    bool m_biosMissing = false;
    QString m_biosNote;
    bool m_hasCover = false;
    QString m_year;
    QString m_genre;
    QString m_developer;
    QString m_publisher;
    QString m_franchise;
    QString m_players;
    QString m_rating;
    QString m_fileName;
    QString m_folder;
    QString m_extension;
    QString m_fileSizeText;
    QString m_coreName;
    QString m_coreFile;
    QString m_region;
    int m_saveCount = 0;
    QString m_lastSaveText;
};

} // namespace vesmira
