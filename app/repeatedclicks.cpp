#include "app/repeatedclicks.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTouchEvent>

namespace vesmira {

void RepeatedClicks::watch(QCoreApplication* application)
{
    if (qobject_cast<QGuiApplication*>(application))
        application->installEventFilter(this);
}

bool RepeatedClicks::claim()
{
    if (restOfClaimedClick())
        return false;
    m_claimed = m_current;
    if (restOfClaimedClick())
        emit restOfClaimedClickChanged();
    return true;
}

bool RepeatedClicks::eventFilter(QObject* watched, QEvent* event)
{
    // An event reaches its window first, then each item it is handed to:
    // counted at the window only.
    if (!watched->isWindowType())
        return false;
    const bool wasRest = restOfClaimedClick();
    switch (event->type()) {
    case QEvent::KeyPress:
        m_current = 0;
        m_gameEnded.invalidate();
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        // A tap is counted as a touch, below, whatever mouse events it may
        // also be turned into.
        if (mouse->device() && mouse->device()->type() == QInputDevice::DeviceType::TouchScreen)
            break;
        // Qt sends the second press of a double click twice: as a press,
        // then as a double click.
        notePress(mouse->timestamp(), mouse->globalPosition(), int(mouse->button()),
                  QGuiApplication::styleHints()->mouseDoubleClickDistance(),
                  event->type() == QEvent::MouseButtonDblClick);
        break;
    }
    case QEvent::TouchBegin: {
        // Qt Quick hands a tap to its items as a click of the mouse, and a
        // second tap as a double click: a tap counts as a press.
        const auto* touch = static_cast<const QTouchEvent*>(event);
        if (!touch->points().isEmpty())
            notePress(touch->timestamp(), touch->points().first().globalPosition(), TouchButton,
                      QGuiApplication::styleHints()->touchDoubleTapDistance(), false);
        break;
    }
    default:
        break;
    }
    if (restOfClaimedClick() != wasRest)
        emit restOfClaimedClickChanged();
    return false;
}

void RepeatedClicks::notePress(quint64 time, QPointF at, int button, int distance, bool samePress)
{
    const QPointF moved = at - m_lastPressAt;
    const bool sameClick =
        m_current != 0 && button == m_lastButton &&
        (samePress ||
         (time >= m_lastPressTime &&
          time - m_lastPressTime < quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
          moved.x() * moved.x() + moved.y() * moved.y() <= double(distance) * distance));
    if (!sameClick) {
        m_current = ++m_clicks;
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        if (m_gameEnded.isValid() && !m_gameEnded.hasExpired(interval))
            m_claimed = m_current;
        m_gameEnded.invalidate();
    }
    m_lastPressTime = time;
    m_lastPressAt = at;
    m_lastButton = button;
}

} // namespace vesmira
