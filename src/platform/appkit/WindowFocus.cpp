#include "WindowFocus.h"

#include "WindowController.h"

#include <QApplication>
#include <QEvent>
#include <QList>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>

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
        m_windows.removeIf(
            [window](const InFront& entry) { return !entry.window || entry.window == window; });
        m_windows.prepend({window, m_order});
    }

    quint64 order() const { return m_order; }

    // Whether a window other than the given one was activated or brought to the front
    // after the count was taken.
    bool otherInFrontSince(quint64 order, const QWidget* window) const
    {
        return std::any_of(m_windows.cbegin(), m_windows.cend(), [&](const InFront& entry) {
            return entry.order > order && entry.window && entry.window != window;
        });
    }

    QWidget* front(const QWidget* except = nullptr) const
    {
        for (const InFront& entry : m_windows) {
            if (entry.window != except && takesKeyboard(entry.window))
                return entry.window;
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
            const bool hadKeyboard = (!m_windows.isEmpty() && m_windows.first().window == window) ||
                                     QApplication::activeWindow() == window;
            if (hadKeyboard || takesKeyboard(owner))
                WindowFocus::giveFocusBack(owner, m_order);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    using QObject::QObject;

    struct InFront {
        QPointer<QWidget> window;
        quint64 order = 0;
    };
    // Most recent first.
    QList<InFront> m_windows;
    quint64 m_order = 0;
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
        // Other windows closing at the same time can leave the keyboard with none of ours: it
        // is asked a few times more, until another of our windows is activated or brought
        // forward, by the user or the program, which then keeps it.
        const QPointer<QWidget> asked = target;
        const quint64 handedBack = windows.order();
        for (int retry = 1; retry <= 5; ++retry) {
            QTimer::singleShot(retry * 100, &windows, [asked, handedBack, &windows] {
                if (!takesKeyboard(asked) || windows.otherInFrontSince(handedBack, asked))
                    return;
                const QWidget* active = QApplication::activeWindow();
                if (!active || !active->isVisible()) {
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
