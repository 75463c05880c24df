/*
 * Routes named actions along a chain of responders linked by nextResponder(), and stops each walk
 * when the chain loops back on itself. A view gets its own responder through a dynamic widget
 * property that holds a raw pointer. A window's first responder is the responder of its nearest
 * focused view, relinked onto the window's controller. Without such a view it is the controller
 * itself, or else the application's delegate. Sending and validating find their target by the same
 * walk, so the responder that performs an action is also the one that enables it.
 */
#include "ActionRouter.h"

#include "Application.h"
#include "Responder.h"
#include "WindowController.h"
#include "WindowFocus.h"

#include <QApplication>
#include <QSet>
#include <QVariant>
#include <QWidget>

namespace {
const char* const viewResponderProperty = "norvaViewResponder";
}

Responder* ActionRouter::targetForAction(const QString& selector, Responder* firstResponder)
{
    // A chain linked back onto itself ends at the first responder met twice.
    QSet<const Responder*> visited;
    for (Responder* responder = firstResponder; responder && !visited.contains(responder);
         responder = responder->nextResponder()) {
        if (responder->respondsToAction(selector)) {
            return responder;
        }
        visited.insert(responder);
    }
    return nullptr;
}

bool ActionRouter::sendAction(const QString& selector, Responder* firstResponder, QObject* sender)
{
    Responder* target = targetForAction(selector, firstResponder);
    return target && target->performAction(selector, sender);
}

bool ActionRouter::validateAction(const QString& selector, Responder* firstResponder)
{
    Responder* target = targetForAction(selector, firstResponder);
    if (!target || !target->validateAction(selector))
        return false;
    // The walk asks every responder in the chain, including those beyond the target, so any one of
    // them can disable an action that another responder handles.
    QSet<const Responder*> visited;
    for (Responder* responder = firstResponder; responder && !visited.contains(responder);
         responder = responder->nextResponder()) {
        if (!responder->permitsAction(selector))
            return false;
        visited.insert(responder);
    }
    return true;
}

void ActionRouter::setResponderForView(QWidget* view, Responder* responder)
{
    // Storing an invalid QVariant removes the dynamic property instead of keeping a null pointer,
    // so responderForView() then finds nothing.
    if (view)
        view->setProperty(viewResponderProperty,
                          responder ? QVariant::fromValue(static_cast<void*>(responder))
                                    : QVariant());
}

Responder* ActionRouter::responderForView(const QWidget* view)
{
    return view ? static_cast<Responder*>(view->property(viewResponderProperty).value<void*>())
                : nullptr;
}

namespace {

Responder* firstResponderFrom(QWidget* window, QWidget* focused)
{
    Responder* windowResponder = WindowController::controllerForWindow(window);
    if (!windowResponder)
        windowResponder = dynamic_cast<Responder*>(Application::shared().delegate());
    // A focus widget that belongs to another window tells nothing about this one, so the window's
    // controller or the delegate answers instead.
    if (focused && focused->window() != window)
        focused = nullptr;
    // The walk stops below the top-level window, so a responder set on the window itself is never
    // used; the nearest focused ancestor that has one wins.
    for (QWidget* view = focused; view && view != window; view = view->parentWidget()) {
        if (Responder* own = ActionRouter::responderForView(view)) {
            // The link is set again on every call, so the view's chain always continues to the
            // current window's controller or delegate.
            own->setNextResponder(windowResponder);
            return own;
        }
    }
    return windowResponder;
}

} // namespace

Responder* ActionRouter::firstResponder()
{
    // With no active window for a moment, as after a sheet of ours closed, the commands
    // still go to the window in front rather than to the application alone.
    return firstResponderFrom(WindowFocus::keyWindow(), QApplication::focusWidget());
}

Responder* ActionRouter::firstResponderForWindow(QWidget* window)
{
    // A child widget stands for its top-level window, both for the key-window comparison and for
    // the controller lookup.
    if (window)
        window = window->window();
    if (window && window == WindowFocus::keyWindow())
        return firstResponder();
    // For an inactive window, focusWidget() is the widget that gets the focus back once the window
    // is activated.
    return firstResponderFrom(window, window ? window->focusWidget() : nullptr);
}
