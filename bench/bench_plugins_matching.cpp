// How well covers and metadata find real games: real dump names ("Title
// (Region) (Rev 1)") of four systems, four in five of them in the database
// and the listing, the fifth only in the library; every fourth of those is
// there a second time as a revision, and every seventh has a beta image in
// the listing as well. Prints the share of games in the database that get
// their own record or box art, the share of all games that get another
// game's, the share given pre-release art, and how many answers (the record's
// fields, the chosen file) change when the database and the listing come in
// another order.
#include "core/systemdatabases.h"
#include "library/romtitle.h"
#include "plugins/covers/thumbnailnames.h"
#include "plugins/metadata/datmatch.h"
#include "plugins/metadata/datparser.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <random>

using namespace vesmira;

namespace {

struct Game
{
    QString name; // the dump name, without extension
    QString extension;
    QString database;
    bool listed; // in the database and the listing
};

struct Variant
{
    const char* file;
    const char* extension;
    const char* database;
};

struct System
{
    const char* id;
    QList<Variant> variants;
};

QStringList readNames(const QString& file)
{
    QFile f(QStringLiteral(VESMIRA_DUMP_NAMES "/") + file);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(f.fileName()));
    QStringList names;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed());
    }
    return names;
}

// Which game a name stands for, independent of the code under test: the
// name without its bracketed tags.
QString identity(QString name)
{
    static const QRegularExpression tags(QStringLiteral(R"(\s*(\([^)]*\)|\[[^\]]*\]))"));
    return name.remove(tags).trimmed().toLower();
}

// The server's spelling of a name in a file name.
QString serverSpelling(QString name)
{
    static const QRegularExpression forbidden(QStringLiteral(R"([&*/:`<>?\\|"])"));
    return name.replace(forbidden, QStringLiteral("_"));
}

// A library holds other dumps of the same games: another region, or the
// tags of an older naming scheme.
QString libraryName(const QString& name, qsizetype i)
{
    const QString title = name.section(QStringLiteral(" ("), 0, 0);
    switch (i % 3) {
    case 1:
        return title + QStringLiteral(" (Europe)");
    case 2:
        return title + QStringLiteral(" (U) [!]");
    default:
        return name;
    }
}

// The genre names the game; the developer names the entry, so that a record
// whose fields come from another entry of the same game shows.
QByteArray datFile(const QStringList& names)
{
    QByteArray text = "clrmamepro (\n\tname \"bench\"\n)\n\n";
    for (const QString& name : names)
        text += "game (\n\tname \"" + name.toUtf8() + "\"\n\tgenre \"" + identity(name).toUtf8() +
                "\"\n\tdeveloper \"" + name.toUtf8() + "\"\n)\n\n";
    return text;
}

// A listing sorted by name puts a beta before its release: "X (USA)
// (Beta).png" before "X (USA).png". A beta's name often carries a region
// alone where the release's carries languages too: "X (Europe) (Beta)"
// beside "X (Europe, Brazil) (En)".
QStringList withBetas(const QStringList& names)
{
    QStringList listed;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (i % 14 == 0)
            listed << names.at(i) + QStringLiteral(" (Beta)");
        else if (i % 14 == 7)
            listed << names.at(i).section(QStringLiteral(" ("), 0, 0) + QStringLiteral(" (Europe) (Beta)");
        listed << names.at(i);
    }
    return listed;
}

// A listing page as a web server writes one: names percent-encoded except
// the characters servers leave alone, apostrophes among them.
QByteArray listingPage(const QStringList& names)
{
    QByteArray page = "<html><body><pre><a href=\"../\">../</a>\n";
    for (const QString& name : names) {
        const QString file = serverSpelling(name) + ".png";
        page += "<a href=\"" + QUrl::toPercentEncoding(file, "()'!,") + "\">" + file.toUtf8() + "</a>\n";
    }
    return page + "</pre></body></html>\n";
}

struct Answers
{
    QStringList metadata; // the matched record's identity per game, or ""
    QStringList records;  // the matched record's title and entry per game
    QStringList covers;   // the chosen file's identity per game, or ""
    QStringList files;    // the chosen file per game, or ""
};

Answers answer(const QString& systemId, const QList<Game>& games, const QHash<QString, QStringList>& listed,
               bool shuffled)
{
    std::mt19937 random(7);
    QHash<QString, DatIndex> indexes;
    QHash<QString, ThumbnailListing> listings;
    for (auto it = listed.cbegin(); it != listed.cend(); ++it) {
        QStringList names = it.value();
        QStringList files = withBetas(names);
        if (shuffled) {
            std::shuffle(names.begin(), names.end(), random);
            std::shuffle(files.begin(), files.end(), random);
        }
        parseDat(indexes[it.key()], datFile(names), QStringLiteral("genre"));
        parseDat(indexes[it.key()], datFile(names), QStringLiteral("developer"));
        listings.insert(it.key(), parseThumbnailListing(listingPage(files)));
    }
    Answers answers;
    for (const Game& game : games) {
        const QString path = "/roms/" + game.name + game.extension;
        const QString title = cleanRomTitle(game.name);
        const QStringList order = systemDatabaseNames(QString::fromLatin1(systemId.toLatin1()), path);
        QList<const DatIndex*> own;
        for (const QString& database : order)
            own << &indexes[database];
        // A CRC of nothing in the database: matching goes by name.
        const DatInfo info = matchEntry(own, path, title, QStringLiteral("FFFFFFFF"));
        answers.metadata << info.genre;
        answers.records << info.title + QLatin1Char('|') + info.developer;
        QString chosen;
        for (const QString& database : order) {
            chosen = chooseThumbnailName(title, path, listings.value(database));
            if (!chosen.isEmpty())
                break;
        }
        answers.covers << (chosen.isEmpty() ? QString() : identity(chosen.chopped(4)));
        answers.files << chosen;
    }
    return answers;
}

void report(const char* name, double figure, const char* unit, const char* target)
{
    std::printf("%s: %.1f %s (target: %s)\n", name, figure, unit, target);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The parser's per-file lines would drown the figures.
    qSetMessagePattern(QStringLiteral("%{if-warning}%{message}%{endif}"));
    const QList<System> systems{
        {"nes", {{"nes.txt", ".nes", "Nintendo - Nintendo Entertainment System"}}},
        {"snes", {{"snes.txt", ".sfc", "Nintendo - Super Nintendo Entertainment System"}}},
        {"genesis", {{"genesis.txt", ".md", "Sega - Mega Drive - Genesis"}}},
        {"gb", {{"gb.txt", ".gb", "Nintendo - Game Boy"}, {"gbc.txt", ".gbc", "Nintendo - Game Boy Color"}}},
    };
    for (const System& system : systems) {
        QList<Game> games;
        QHash<QString, QStringList> listed; // database -> names
        for (const Variant& variant : system.variants) {
            const QStringList names = readNames(QString::fromLatin1(variant.file));
            for (qsizetype i = 0; i < names.size(); ++i) {
                const bool inDatabase = i % 5 != 4;
                games.append({libraryName(names.at(i), i), QString::fromLatin1(variant.extension),
                              QString::fromLatin1(variant.database), inDatabase});
                if (inDatabase)
                    listed[QString::fromLatin1(variant.database)] << names.at(i);
                if (inDatabase && i % 4 == 0 && !names.at(i).contains(QLatin1String("(Rev")))
                    listed[QString::fromLatin1(variant.database)] << names.at(i) + QStringLiteral(" (Rev 1)");
            }
        }
        QSet<QString> known;
        for (const Game& game : games) {
            if (game.listed)
                known.insert(identity(game.name));
        }
        const Answers answers = answer(QString::fromLatin1(system.id), games, listed, false);
        const Answers shuffled = answer(QString::fromLatin1(system.id), games, listed, true);
        int present = 0, metadataRight = 0, metadataWrong = 0, coverRight = 0, coverWrong = 0, preRelease = 0,
            changed = 0;
        for (qsizetype i = 0; i < games.size(); ++i) {
            const QString own = identity(games.at(i).name);
            const QString ownFile = identity(serverSpelling(games.at(i).name));
            present += known.contains(own) ? 1 : 0;
            const QString metadata = answers.metadata.at(i);
            const QString cover = answers.covers.at(i);
            metadataRight += metadata == own ? 1 : 0;
            metadataWrong += !metadata.isEmpty() && metadata != own ? 1 : 0;
            coverRight += cover == ownFile ? 1 : 0;
            coverWrong += !cover.isEmpty() && cover != ownFile ? 1 : 0;
            preRelease += answers.files.at(i).contains(QLatin1String("(Beta)")) ? 1 : 0;
            changed +=
                answers.records.at(i) != shuffled.records.at(i) || answers.files.at(i) != shuffled.files.at(i)
                    ? 1
                    : 0;
        }
        const QByteArray id = system.id;
        const int all = int(games.size());
        std::printf("%s dump names, %d of them in the database: %d games (target: none)\n", id.constData(),
                    present, all);
        report(qPrintable(
                   QString("metadata %1 games in the database matched to their own record").arg(system.id)),
               100.0 * metadataRight / present, "%", ">= 95");
        report(qPrintable(QString("metadata %1 games matched to another game").arg(system.id)),
               100.0 * metadataWrong / all, "%", "0");
        report(qPrintable(QString("covers %1 games in the listing given their own box art").arg(system.id)),
               100.0 * coverRight / present, "%", ">= 95");
        report(qPrintable(QString("covers %1 games given another game's box art").arg(system.id)),
               100.0 * coverWrong / all, "%", "0");
        report(qPrintable(QString("covers %1 release games given pre-release box art").arg(system.id)),
               100.0 * preRelease / all, "%", "0");
        std::printf("%s answers that change with the file order: %d games (target: 0)\n", id.constData(),
                    changed);
    }
    return 0;
}
