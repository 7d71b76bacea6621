#include "library/gamelist.h"

#include "library/parallelparts.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <thread>
#include <utility>
#include <vector>

namespace vesmira {

namespace {

// Ends every title in the folded block: a noncharacter, which no name and
// no typed search holds.
constexpr QChar titleEnd(0xFFFF);

qint64 playedValue(const QDateTime& time)
{
    return time.isValid() ? time.toMSecsSinceEpoch() : GameList::neverPlayed;
}

// Titles in the default locale's order. The C and POSIX locales have none:
// Qt then compares UTF-16 units, which puts every capital before every small
// letter, so they take the common alphabet order English uses.
QCollator titleCollator()
{
    const QLocale locale;
    return QCollator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
}

// Below this many games a list is built on one thread.
constexpr qsizetype minGamesPerPart = 10000;

} // namespace

QString GameList::searchForm(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toCaseFolded();
}

GameList::GameList(QList<GameRecord> games) : m_games(std::move(games))
{
    const qsizetype count = m_games.size();
    const int parts = partsFor(count, minGamesPerPart);
    // Collation keys and the title order, a part of the games per thread;
    // meanwhile this thread indexes the paths, systems and times.
    std::vector<QList<QCollatorSortKey>> keys(parts);
    QList<int> order(count);
    std::iota(order.begin(), order.end(), 0);
    std::vector<std::thread> threads;
    for (int part = 0; part < parts; ++part) {
        threads.emplace_back([&, part] {
            // Collators are not shared between threads.
            const QCollator collator = titleCollator();
            // Plain names rather than a structured binding: the sort's
            // comparison captures them, which older clang refuses.
            const std::pair<qsizetype, qsizetype> range = partRange(count, parts, part);
            const qsizetype begin = range.first, end = range.second;
            keys[part].reserve(end - begin);
            for (qsizetype i = begin; i < end; ++i)
                keys[part].append(collator.sortKey(m_games.at(i).title));
            std::stable_sort(order.begin() + begin, order.begin() + end, [&](int a, int b) {
                return keys[part].at(a - begin).compare(keys[part].at(b - begin)) < 0;
            });
        });
    }

    m_indexByPath.reserve(count);
    m_systemOf.reserve(count);
    m_playedAt.reserve(count);
    QHash<QString, int> systemIds;
    for (qsizetype i = 0; i < count; ++i) {
        const GameRecord& game = m_games.at(i);
        auto system = systemIds.constFind(game.system);
        if (system == systemIds.constEnd()) {
            system = systemIds.insert(game.system, int(m_systems.size()));
            m_systems.append(game.system);
        }
        m_systemOf.append(*system);
        m_playedAt.append(playedValue(game.lastPlayed));
    }
    // The first game with a path wins, as a search from the front would find it.
    for (qsizetype i = count - 1; i >= 0; --i)
        m_indexByPath[m_games.at(i).path] = i;
    foldTitles();

    for (std::thread& thread : threads)
        thread.join();
    m_titleKeys.reserve(count);
    for (QList<QCollatorSortKey>& part : keys)
        m_titleKeys.append(std::move(part));
    m_titleOrder = std::move(order);
    mergeParts(parts);
}

const QList<int>& GameList::titleOrder()
{
    if (!m_titleOrderStale)
        return m_titleOrder;
    const qsizetype count = m_games.size();
    const int parts = partsFor(count, minGamesPerPart);
    m_titleOrder.resize(count);
    std::iota(m_titleOrder.begin(), m_titleOrder.end(), 0);
    runInParts(parts, [this, count, parts](int part) {
        const auto [begin, end] = partRange(count, parts, part);
        std::stable_sort(m_titleOrder.begin() + begin, m_titleOrder.begin() + end, byKey());
    });
    mergeParts(parts);
    m_titleOrderStale = false;
    return m_titleOrder;
}

// Each part of m_titleOrder is sorted; merging neighbours keeps equal titles
// in index order, as one stable sort of the whole would.
void GameList::mergeParts(int parts)
{
    const qsizetype count = m_games.size();
    for (int width = 1; width < parts; width *= 2) {
        for (int first = 0; first + width < parts; first += 2 * width) {
            const qsizetype begin = partRange(count, parts, first).first;
            const qsizetype middle = partRange(count, parts, first + width).first;
            const qsizetype end = partRange(count, parts, std::min(first + 2 * width, parts) - 1).second;
            std::inplace_merge(m_titleOrder.begin() + begin, m_titleOrder.begin() + middle,
                               m_titleOrder.begin() + end, byKey());
        }
    }
}

void GameList::foldTitles()
{
    m_foldedTitles.clear();
    m_foldedStart.resize(m_games.size());
    for (qsizetype i = 0; i < m_games.size(); ++i) {
        m_foldedStart[i] = m_foldedTitles.size();
        m_foldedTitles += searchForm(m_games.at(i).title);
        m_foldedTitles += titleEnd;
    }
    m_foldedRenamed.clear();
}

QList<bool> GameList::titlesContaining(const QString& text, const QList<int>* among) const
{
    QList<bool> found(m_games.size(), text.isEmpty());
    const QString folded = searchForm(text);
    if (text.isEmpty() || folded.contains(titleEnd)) // no title holds it
        return found;
    // The first character is looked for with Qt's vectorised scan and the
    // rest compared where it is found. A general string search costs far
    // more on the one to five letters most searches hold, and a near miss
    // costs little in text made of short titles.
    const QStringView titles(m_foldedTitles);
    const QChar first = folded.front();
    const QStringView rest = QStringView(folded).sliced(1);
    const auto find = [&](QStringView in, qsizetype from) {
        while ((from = in.indexOf(first, from)) >= 0) {
            if (in.mid(from + 1, rest.size()) == rest)
                return from;
            ++from;
        }
        return from;
    };
    const qsizetype count = m_foldedStart.size();
    if (among && among->size() * 4 < count) {
        // Looking in each title alone costs up to twice as much per title as
        // one pass over all of them, and more for long titles: it pays once
        // few are left.
        for (int i : *among) {
            const qsizetype begin = m_foldedStart.at(i);
            const qsizetype end = (i + 1 < count ? m_foldedStart.at(i + 1) : titles.size()) - 1;
            found[i] = find(titles.sliced(begin, end - begin), 0) >= 0;
        }
    } else {
        qsizetype index = 0;
        qsizetype at = 0;
        while ((at = find(titles, at)) >= 0) {
            // Matches come in order, so the title a match lies in is found by
            // walking on; a match never spans two titles.
            while (index + 1 < count && m_foldedStart.at(index + 1) <= at)
                ++index;
            found[index] = true;
            // On to the next title: one match per title is enough.
            if (++index == count)
                break;
            at = m_foldedStart.at(index);
        }
    }
    for (auto renamed = m_foldedRenamed.cbegin(); renamed != m_foldedRenamed.cend(); ++renamed)
        found[renamed.key()] = renamed.value().contains(folded, Qt::CaseSensitive);
    return found;
}

void GameList::setFavorite(qsizetype index, bool favorite)
{
    m_games[index].favorite = favorite;
}

void GameList::setCoverPath(qsizetype index, const QString& coverPath)
{
    m_games[index].coverPath = coverPath;
}

void GameList::applyMetadata(qsizetype index, const GameMetadata& metadata)
{
    GameRecord& game = m_games[index];
    const auto take = [](QString& field, const QString& value) {
        if (!value.isEmpty())
            field = value;
    };
    if (!metadata.title.isEmpty() && metadata.title != game.title) {
        game.title = metadata.title;
        m_titleKeys[index] = titleCollator().sortKey(metadata.title);
        // A renamed title is searched on its own until there are so many
        // that folding the whole block again (from the titles as they are
        // now) costs less.
        m_foldedRenamed.insert(index, searchForm(metadata.title));
        if (m_foldedRenamed.size() > m_games.size() / 8)
            foldTitles();
        m_titleOrderStale = true;
    }
    take(game.year, metadata.year);
    take(game.genre, metadata.genre);
    take(game.developer, metadata.developer);
    take(game.publisher, metadata.publisher);
    take(game.franchise, metadata.franchise);
    take(game.players, metadata.players);
    take(game.rating, metadata.rating);
    take(game.crc, metadata.crc);
}

void GameList::setLastPlayed(qsizetype index, const QDateTime& time)
{
    m_games[index].lastPlayed = time;
    m_playedAt[index] = playedValue(time);
}

} // namespace vesmira
