#include "app/repeatedclicks.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QStyleHints>

namespace vesmira {

void RepeatedClicks::watch(QCoreApplication* application)
{
    if (qobject_cast<QGuiApplication*>(application))
        application->installEventFilter(this);
}

bool RepeatedClicks::claim()
{
    if (m_current != 0 && m_current == m_claimed)
        return false;
    m_claimed = m_current;
    return true;
}

bool RepeatedClicks::eventFilter(QObject* watched, QEvent* event)
{
    // An event reaches its window first, then each item it is handed to:
    // counted at the window only.
    if (!watched->isWindowType())
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        m_current = 0;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<const QMouseEvent*>(event);
        const QStyleHints* hints = QGuiApplication::styleHints();
        const quint64 time = mouse->timestamp();
        const QPointF at = mouse->globalPosition();
        const QPointF moved = at - m_lastPressAt;
        const int distance = hints->mouseDoubleClickDistance();
        // Qt sends the second press of a double click twice: as a press,
        // then as a double click.
        const bool samePress = event->type() == QEvent::MouseButtonDblClick;
        const bool sameClick =
            m_current != 0 && int(mouse->button()) == m_lastButton &&
            (samePress || (time >= m_lastPressTime &&
                           time - m_lastPressTime < quint64(hints->mouseDoubleClickInterval()) &&
                           moved.x() * moved.x() + moved.y() * moved.y() <= double(distance) * distance));
        if (!sameClick)
            m_current = ++m_clicks;
        m_lastPressTime = time;
        m_lastPressAt = at;
        m_lastButton = int(mouse->button());
        break;
    }
    default:
        break;
    }
    return false;
}

} // namespace vesmira
