/*
 * Keeps user input away from one window's content by filtering every event the application
 * delivers. blocks makes the decision and eventFilter swallows whatever it rejects. Only the
 * mouse, key, wheel, touch, tablet and drag kinds listed below count as input. Events for another
 * top-level window, or for a menu bar or any view inside one, pass.
 */
#include "WindowInputGate.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QWidget>

namespace {

// Shortcuts are left alone: the window's menu items sort out which of them work.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

WindowInputGate::WindowInputGate(QWidget* window) : m_window(window)
{
    // The filter sits on the application rather than on the window, so that input aimed at any of
    // the window's views reaches it before the view.
    QApplication::instance()->installEventFilter(this);
}

WindowInputGate::~WindowInputGate()
{
    if (QCoreApplication* application = QApplication::instance())
        application->removeEventFilter(this);
}

bool WindowInputGate::blocks(QObject* receiver, const QEvent* event) const
{
    // Once the window is destroyed, the QPointer reads null and nothing is blocked any more.
    if (!m_window || !isUserInput(event->type()) || !receiver->isWidgetType())
        return false;
    const auto* widget = static_cast<const QWidget*>(receiver);
    if (widget->window() != m_window)
        return false;
    for (const QWidget* view = widget; view; view = view->parentWidget())
        if (qobject_cast<const QMenuBar*>(view))
            return false;
    return true;
}

bool WindowInputGate::eventFilter(QObject* receiver, QEvent* event)
{
    return blocks(receiver, event) || QObject::eventFilter(receiver, event);
}
