#include "WindowFocus.h"

#include "WindowController.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {

bool takesKeyboard(const QWidget* window)
{
    if (!window || !window->isWindow() || !window->isVisible() || window->isMinimized())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// Follows the activation of our windows, most recent first.
class FrontWindows : public QObject {
public:
    static FrontWindows& shared()
    {
        static QPointer<FrontWindows> instance;
        if (!instance) {
            instance = new FrontWindows(QCoreApplication::instance());
            if (QCoreApplication* application = QCoreApplication::instance())
                application->installEventFilter(instance);
        }
        return *instance;
    }

    void broughtToFront(QWidget* window)
    {
        ++m_order;
        m_windows.removeAll(window);
        m_windows.removeAll(nullptr);
        m_windows.prepend(window);
    }

    quint64 order() const { return m_order; }

    // Grows only when the program brings a window forward.
    quint64 orderedFront() const { return m_orderedFront; }
    void countOrderedFront() { ++m_orderedFront; }

    QWidget* front(const QWidget* except = nullptr) const
    {
        for (const QPointer<QWidget>& window : m_windows) {
            if (window != except && takesKeyboard(window))
                return window;
        }
        return nullptr;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!watched->isWidgetType())
            return QObject::eventFilter(watched, event);
        auto* window = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::WindowActivate && window->isWindow() && takesKeyboard(window))
            broughtToFront(window);
        // A window that had the keyboard, or a sheet or panel of a window, went away by our
        // own doing (not minimised): the window manager may give the keyboard to none of
        // ours, or to one behind another.
        const Qt::WindowType type = window->windowType();
        if (event->type() == QEvent::Hide && !event->spontaneous() && window->isWindow() &&
            type != Qt::Popup && type != Qt::ToolTip) {
            QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
            const bool hadKeyboard = (!m_windows.isEmpty() && m_windows.first() == window) ||
                                     QApplication::activeWindow() == window;
            if (hadKeyboard || takesKeyboard(owner))
                WindowFocus::giveFocusBack(owner, m_order);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;

    QList<QPointer<QWidget>> m_windows;
    quint64 m_order = 0;
    quint64 m_orderedFront = 0;
};

bool acceptsFocus(const QWidget* view, const QWidget* window)
{
    return view && view != window && view->window() == window && view->isVisible() &&
           view->isEnabled() && (view->focusPolicy() & Qt::TabFocus);
}

} // namespace

QWidget* WindowFocus::keyWindow()
{
    QWidget* active = QApplication::activeWindow();
    if (active && active->isVisible())
        return active;
    return FrontWindows::shared().front();
}

void WindowFocus::orderFront(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    window->show();
    window->raise();
    window->activateWindow();
    FrontWindows::shared().broughtToFront(window);
    FrontWindows::shared().countOrderedFront();
}

quint64 WindowFocus::frontOrder()
{
    return FrontWindows::shared().order();
}

void WindowFocus::giveFocusBack(QWidget* window, quint64 since)
{
    FrontWindows& windows = FrontWindows::shared();
    const QPointer<QWidget> given = window ? window->window() : nullptr;
    QTimer::singleShot(0, &windows, [&windows, given, since] {
        QWidget* target = windows.order() > since ? windows.front() : nullptr;
        if (!target)
            target = takesKeyboard(given) ? given.data() : windows.front();
        if (!target)
            return;
        if (QApplication::activeWindow() != target) {
            target->raise();
            target->activateWindow();
        }
        focusInto(target);
        // Other windows closing at the same time can make the window manager give the
        // keyboard to none of ours, or back to the window a closed sheet belonged to: asked
        // a few times more, unless the program itself brought a window forward meanwhile.
        const QPointer<QWidget> asked = target;
        const quint64 ordered = windows.orderedFront();
        for (int retry = 1; retry <= 5; ++retry) {
            QTimer::singleShot(retry * 100, &windows, [asked, given, ordered, &windows] {
                const QWidget* active = QApplication::activeWindow();
                const bool lost =
                    !active || !active->isVisible() || (active == given.data() && given != asked);
                if (lost && takesKeyboard(asked) && windows.orderedFront() == ordered) {
                    asked->raise();
                    asked->activateWindow();
                }
            });
        }
    });
}

void WindowFocus::focusInto(QWidget* window)
{
    if (!window)
        return;
    window = window->window();
    const QWidget* focused = QApplication::focusWidget();
    if (focused && focused->window() == window && focused->isVisible())
        return;
    QWidget* view = window->focusWidget();
    if (!acceptsFocus(view, window)) {
        WindowController* controller = WindowController::controllerForWindow(window);
        view = controller ? controller->initialFirstResponder() : nullptr;
    }
    for (QWidget* next = window->nextInFocusChain(); !acceptsFocus(view, window) && next != window;
         next = next->nextInFocusChain())
        view = next;
    if (acceptsFocus(view, window))
        view->setFocus(Qt::OtherFocusReason);
}
