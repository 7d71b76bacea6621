#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

class QCoreApplication;
class QEvent;

namespace vesmira {

// Tells the later presses of a double or triple click (or the later taps of
// a double tap) from clicks of their own, so that an action a click started
// is not started again by the rest of that click: the press itself (a
// button's click, a list's double click) or the surface it lands on once the
// first press has closed a menu or a dialog. Presses count as one click the
// way the window system counts them: by their own time stamps, the
// double-click interval and distance, so a first press that keeps the window
// busy for a while changes nothing.
class RepeatedClicks : public QObject
{
    Q_OBJECT
public:
    explicit RepeatedClicks(QObject* parent = nullptr) : QObject(parent) {}

    // Watches the presses, taps and keys of a GUI application; nothing
    // otherwise.
    void watch(QCoreApplication* application);

    // True, and from then on false for every later press of the click that
    // is being handled; always true for input that is no click (a key, or no
    // input at all).
    bool claim();

    // Whether the latest press belongs to a click that has been claimed,
    // until the next press or key: what that click opened ignores the rest
    // of it.
    bool restOfClaimedClick() const { return m_current != 0 && m_current == m_claimed; }

    // A game has ended. The play window is not watched here: when a click on
    // it ended the game, its later presses land on the window that the play
    // window left uncovered. So a click that starts within the double-click
    // interval after the end counts as already claimed.
    void gameEnded() { m_gameEnded.start(); }

signals:
    // On a claim that changes it, and before the press or key that changes
    // it reaches any item.
    void restOfClaimedClickChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Counted apart from every mouse button.
    static constexpr int TouchButton = -1;
    void notePress(quint64 time, QPointF at, int button, int distance, bool samePress);

    quint64 m_clicks = 0;  // clicks seen so far
    quint64 m_current = 0; // the click the latest press belongs to; 0 after a key
    quint64 m_claimed = 0;
    quint64 m_lastPressTime = 0;
    QPointF m_lastPressAt;
    int m_lastButton = 0;
    QElapsedTimer m_gameEnded; // invalid once a click or a key came after the end
};

} // namespace vesmira
