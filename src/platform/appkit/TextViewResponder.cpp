/*
 * Lets a QTextEdit or QPlainTextEdit answer the standard edit commands in the responder chain. The
 * constructor captures a state function for the concrete view type, registers the commands and
 * hooks the document's undo signals. validateAction and ownsStep read that state fresh on each
 * call. When the text has nothing to undo or redo, undo: and redo: go on to nextResponder(), from
 * the menu actions and, through UndoKeyFilter, from the keys. Step names are kept in m_stepNames
 * by undo count, and m_stepEnds lists the counts at which steps end.
 */
#include "TextViewResponder.h"

#include "ActionRouter.h"
#include "Localization.h"

#include <QKeyEvent>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// A text view takes the Undo and Redo keys for itself; while it has no step to take, they
// go to the menu items instead.
class UndoKeyFilter : public QObject {
public:
    UndoKeyFilter(QWidget* view, std::function<bool(const QString&)> ownsStep)
        : QObject(view), m_ownsStep(std::move(ownsStep))
    {
        view->installEventFilter(this);
    }

    // ShortcutOverride is where a focused widget claims a key before application shortcuts see it.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::ShortcutOverride)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString selector = key->matches(QKeySequence::Undo)   ? QStringLiteral("undo:")
                                 : key->matches(QKeySequence::Redo) ? QStringLiteral("redo:")
                                                                    : QString();
        if (selector.isEmpty() || m_ownsStep(selector))
            return false;
        // Ignoring the override and filtering the event keeps the view from claiming the key, so
        // the Undo or Redo shortcut of the menu gets it.
        event->ignore();
        return true;
    }

private:
    std::function<bool(const QString&)> m_ownsStep;
};

} // namespace

// A template lets both view types share this code, since their common Qt base has no document() or
// textCursor().
template <typename View> TextViewResponder::State TextViewResponder::stateOf(const View* view)
{
    const QTextDocument* document = view->document();
    return State{!view->isReadOnly(),          view->textCursor().hasSelection(),
                 view->canPaste(),             document->isUndoAvailable(),
                 document->isRedoAvailable(),  document->isEmpty()};
}

TextViewResponder::TextViewResponder(QTextEdit* view)
    : m_view(view), m_document(view->document()), m_state([view] { return stateOf(view); })
{
    registerCommands(view, m_document);
}

TextViewResponder::TextViewResponder(QPlainTextEdit* view)
    : m_view(view), m_document(view->document()), m_state([view] { return stateOf(view); })
{
    registerCommands(view, m_document);
}

TextViewResponder::~TextViewResponder()
{
    // The connected lambdas capture this; cutting them stops a document that outlives the
    // responder from calling into it.
    for (const QMetaObject::Connection& connection : {m_stepAdded, m_undoEmptied, m_redoEmptied})
        QObject::disconnect(connection);
    // The filter is a child of the view; deleting it here removes it while the view lives on.
    delete m_keyFilter;
    ActionRouter::setResponderForView(m_view, nullptr);
}

void TextViewResponder::setDocument(QTextDocument* document)
{
    // The old document's signals are cut and its steps forgotten, because its undo counts mean
    // nothing for the new one.
    for (const QMetaObject::Connection& connection : {m_stepAdded, m_undoEmptied, m_redoEmptied})
        QObject::disconnect(connection);
    m_document = document;
    m_stepEnds.clear();
    m_stepNames.clear();
    // The text's undo counts its changes, several to a step: each step is known by the
    // count at its end. A new step takes the place of every step that could be redone.
    m_stepAdded = QObject::connect(document, &QTextDocument::undoCommandAdded, m_view, [this] {
        // Example: with ends [2, 5, 7], undoing to count 4 and then editing gives count 5, so 7
        // and 5 are removed and 5 is appended, giving [2, 5]; names keyed 5 or above are dropped.
        const int end = m_document->availableUndoSteps();
        while (!m_stepEnds.isEmpty() && m_stepEnds.last() >= end)
            m_stepEnds.removeLast();
        m_stepEnds.append(end);
        m_stepNames.removeIf([end](const auto& step) { return step.key() >= end; });
    });
    // Emptied (a text loaded anew), the undo forgets its steps.
    const auto forgetWhenEmpty = [this] {
        if (!m_document->isUndoAvailable() && !m_document->isRedoAvailable()) {
            m_stepEnds.clear();
            m_stepNames.clear();
        }
    };
    m_undoEmptied =
        QObject::connect(document, &QTextDocument::undoAvailable, m_view, forgetWhenEmpty);
    m_redoEmptied =
        QObject::connect(document, &QTextDocument::redoAvailable, m_view, forgetWhenEmpty);
}

void TextViewResponder::registerCommands(QWidget* view, QTextDocument* document)
{
    setDocument(document);
    for (const char* command : {"cut", "copy", "paste", "selectAll"}) {
        // These are slots on both view types, so invoking them by name lets one lambda serve
        // either view.
        registerAction(QString::fromLatin1(command) + QLatin1Char(':'), [view, command](QObject*) {
            QMetaObject::invokeMethod(view, command);
        });
    }
    for (const char* command : {"undo", "redo"}) {
        const QString selector = QString::fromLatin1(command) + QLatin1Char(':');
        // If the text owns the step, the view performs it; otherwise the action goes on along the
        // chain with the original sender.
        registerAction(selector, [this, view, command, selector](QObject* sender) {
            if (ownsStep(selector))
                QMetaObject::invokeMethod(view, command);
            else
                ActionRouter::sendAction(selector, nextResponder(), sender);
        });
    }
    // The view is the filter's parent; the destructor deletes it explicitly.
    m_keyFilter =
        new UndoKeyFilter(view, [this](const QString& selector) { return ownsStep(selector); });
    ActionRouter::setResponderForView(view, this);
}

// Any selector other than undo: is treated as redo:.
bool TextViewResponder::ownsStep(const QString& selector) const
{
    const State state = m_state();
    if (selector == QLatin1String("undo:"))
        return state.editable && state.undoAvailable;
    return state.editable && state.redoAvailable;
}

// Example: a read-only view with a selection enables copy: but not cut: or paste:.
bool TextViewResponder::validateAction(const QString& selector) const
{
    const State state = m_state();
    if (selector == QLatin1String("cut:"))
        return state.editable && state.hasSelection;
    if (selector == QLatin1String("copy:"))
        return state.hasSelection;
    if (selector == QLatin1String("paste:"))
        return state.editable && state.canPaste;
    if (selector == QLatin1String("selectAll:"))
        return !state.empty;
    // Enabled when either the text or a later responder can take the step.
    if (selector == QLatin1String("undo:") || selector == QLatin1String("redo:"))
        return ownsStep(selector) || ActionRouter::validateAction(selector, nextResponder());
    return Responder::validateAction(selector);
}

// Keyed by the count after the step, the same key m_stepEnds uses, so a new edit that replaces the
// step drops the name; with no undo available the name is discarded.
void TextViewResponder::setActionName(const QString& name)
{
    if (m_document->isUndoAvailable())
        m_stepNames.insert(m_document->availableUndoSteps(), name);
}

QString TextViewResponder::undoActionName() const
{
    // The step Undo takes is the one that ends at the current count.
    return m_document->isUndoAvailable() ? m_stepNames.value(m_document->availableUndoSteps())
                                         : QString();
}

QString TextViewResponder::redoActionName() const
{
    if (!m_document->isRedoAvailable())
        return {};
    // Redo redoes the step ending at the first recorded end above the current count. Example: with
    // ends [2, 5, 7] and count 5, the end is 7, so its name is given.
    const auto next =
        std::upper_bound(m_stepEnds.cbegin(), m_stepEnds.cend(), m_document->availableUndoSteps());
    return next == m_stepEnds.cend() ? QString() : m_stepNames.value(*next);
}

QString TextViewResponder::titleForAction(const QString& selector) const
{
    const bool undo = selector == QLatin1String("undo:");
    if (!undo && selector != QLatin1String("redo:"))
        return {};
    // When the text does not own the step, the title is whatever the responder that would take the
    // action gives.
    if (!ownsStep(selector)) {
        const Responder* target = ActionRouter::targetForAction(selector, nextResponder());
        return target ? target->titleForAction(selector) : QString();
    }
    const QString name = undo ? undoActionName() : redoActionName();
    if (name.isEmpty())
        return {};
    // Example: a step named Sort gives the localized Undo, a space and Sort.
    return localized(undo ? QStringLiteral("Undo") : QStringLiteral("Redo")) + u' ' + name;
}
