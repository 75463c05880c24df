#include "FreeformTextOptions.h"

#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "FindBoxView.h"
#include "FreeformTextView.h"
#include "LinkFinder.h"
#include "SpellChecker.h"
#include "SpellingHighlighter.h"
#include "UserDefaults.h"

#include <QHelpEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>
#include <QToolTip>

#include <utility>

namespace {

const QString SpellCheckerOffKey = QStringLiteral("GeneralSpellCheckerOff");

// Typing one of these ends a word, and with it perhaps an address.
bool endsWord(QChar c)
{
    return c.isSpace() || c == QChar::ParagraphSeparator || c == QLatin1Char(',') ||
           c == QLatin1Char(';') || c == QLatin1Char(')');
}

} // namespace

FreeformTextOptions::FreeformTextOptions(EditorWindowController& editor) : m_editor(editor) {}

FreeformTextOptions::~FreeformTextOptions()
{
    delete m_textSpelling.data();
    delete m_findBoxSpelling.data();
}

bool FreeformTextOptions::spellChecking() const
{
    return m_spellChecking;
}

void FreeformTextOptions::prepare()
{
    if (std::exchange(m_prepared, true))
        return;
    FreeformTextView* view = m_editor.freeformTextView();
    m_spellChecking = !UserDefaults::standardUserDefaults().boolForKey(SpellCheckerOffKey);
    if (m_spellChecking) {
        FindBoxView* findBox = m_editor.editorSearchController().searchField();
        m_findBoxSpelling = new SpellingHighlighter(
            findBox->document(), SpellChecker::shared(), [findBox](const auto& misspelled) {
                findBox->setExtraSelections(
                    SpellingHighlighter::underlines(findBox->document(), misspelled));
            });
    }
    view->viewport()->installEventFilter(this);
    watchText(view->loadedDocument());
    // A long text that went in in the background is a document of its own.
    connect(view, &FreeformTextView::documentReplaced, this,
            [this](QTextDocument* document) { watchText(document); });
}

void FreeformTextOptions::watchText(QTextDocument* document)
{
    FreeformTextView* view = m_editor.freeformTextView();
    // A highlighter goes with the document it is a child of.
    if (m_spellChecking) {
        m_textSpelling = new SpellingHighlighter(
            document, SpellChecker::shared(),
            [view](const auto& misspelled) { view->setMisspelledRanges(misspelled); });
    }
    disconnect(m_typing);
    m_typing =
        connect(document, &QTextDocument::contentsChange, this,
                [this, view, document](int position, int removed, int added) {
                    // Only the user's typing: a record loaded is read-only for this
                    // moment or quiet, and pasted text is found by its own command.
                    if (added != 1 || removed != 0 || view->isReadOnly() || !view->hasFocus())
                        return;
                    if (!endsWord(document->characterAt(position)))
                        return;
                    // After the edit: the document may not change while it tells of
                    // a change.
                    QTimer::singleShot(0, this, [this, position] { findLinksAround(position); });
                });
}

void FreeformTextOptions::findLinksAround(int position)
{
    FreeformTextView* view = m_editor.freeformTextView();
    // Before the document: a text loading in the background is read-only, and not waited
    // for.
    if (view->isReadOnly())
        return;
    QTextDocument* document = view->document();
    const QTextBlock block = document->findBlock(position);
    if (!block.isValid())
        return;
    QTextCursor cursor(document);
    bool joined = false;
    for (const LinkFinder::Link& link :
         LinkFinder::linksInString(block.text(), LinkFinder::Characters::FreeformText)) {
        const int start = block.position() + int(link.range.location);
        cursor.setPosition(start);
        cursor.setPosition(start + int(link.range.length), QTextCursor::KeepAnchor);
        // Text that is a link already keeps the link it has.
        QTextCursor first(document);
        first.setPosition(start + 1);
        if (first.charFormat().isAnchor())
            continue;
        if (!joined) {
            cursor.joinPreviousEditBlock();
            joined = true;
        }
        QTextCharFormat format;
        format.setAnchor(true);
        format.setAnchorHref(link.url);
        cursor.mergeCharFormat(format);
    }
    if (!joined)
        return;
    cursor.endEditBlock();
    view->showLinks();
}

bool FreeformTextOptions::eventFilter(QObject* watched, QEvent* event)
{
    FreeformTextView* view = m_editor.freeformTextView();
    if (event->type() == QEvent::ToolTip && view && watched == view->viewport()) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString link = view->anchorAt(help->pos());
        if (link.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), QUrl::fromPercentEncoding(link.toUtf8()), view->viewport());
        return true;
    }
    return QObject::eventFilter(watched, event);
}
