#include "FieldCellEditor.h"

#include "LinkLook.h"
#include "RecordData.h"
#include "TextWrapping.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

FieldCellEditor::FieldCellEditor(QWidget* parent) : QPlainTextEdit(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    setWraps(false);
    document()->setDocumentMargin(1);
    // Setting the margin is a step of the text's undo: an empty field would open with
    // something to undo, and Undo would never reach what was typed into another field.
    document()->clearUndoRedoStacks();
    viewport()->setMouseTracking(true);
    connect(this, &QPlainTextEdit::textChanged, this, &FieldCellEditor::textDidChange);
}

void FieldCellEditor::setText(const QString& text)
{
    // A hidden editor learns its size only as it is shown: a long value laid out before
    // would be laid out again then, which takes seconds.
    if (!isVisible() && text.size() > TextWrapping::LongestShapedText) {
        m_textToShow = text;
        return;
    }
    m_textToShow.reset();
    loadText(text);
}

void FieldCellEditor::loadText(const QString& text)
{
    if (text == toPlainText())
        return;
    const bool changing = std::exchange(m_changingText, true);
    const QString cleaned = RecordData::cleanedFieldValue(text);
    // Before the text, so that it is laid out once, in the mode and font it needs.
    setLongWord(TextWrapping::hasLongWord(cleaned));
    const QFont::StyleStrategy shaping = cleaned.size() > TextWrapping::LongestShapedText
                                             ? QFont::PreferNoShaping
                                             : QFont::PreferDefault;
    if (font().styleStrategy() != shaping) {
        QFont shown = font();
        shown.setStyleStrategy(shaping);
        setFont(shown);
    }
    setPlainText(cleaned);
    m_changingText = changing;
    setLinks({});
}

void FieldCellEditor::showEvent(QShowEvent* event)
{
    QPlainTextEdit::showEvent(event);
    showHeldText();
}

void FieldCellEditor::showHeldText()
{
    if (m_textToShow)
        loadText(*std::exchange(m_textToShow, std::nullopt));
}

void FieldCellEditor::setCursorPosition(int position)
{
    // Positions are in the text, which goes in now even in an editor never shown.
    showHeldText();
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(position, 0, int(toPlainText().size())));
    setTextCursor(cursor);
}

void FieldCellEditor::setSelection(int start, int length)
{
    showHeldText();
    const int size = int(toPlainText().size());
    QTextCursor cursor = textCursor();
    cursor.setPosition(std::clamp(start, 0, size));
    cursor.setPosition(std::clamp(start + length, 0, size), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
}

QPair<int, int> FieldCellEditor::selectedRange() const
{
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()};
}

void FieldCellEditor::setTextColor(const QColor& color)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, color);
    setPalette(colours);
}

void FieldCellEditor::setWraps(bool wraps)
{
    m_wraps = wraps;
    setLineWrapMode(wraps || m_longWord ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void FieldCellEditor::setLongWord(bool longWord)
{
    if (longWord == m_longWord && wordWrapMode() == TextWrapping::wrapMode(longWord))
        return;
    m_longWord = longWord;
    // A line as long as such a word is shaped whole again at every blink of the caret: it
    // wraps, even in a cell that does not.
    setWordWrapMode(TextWrapping::wrapMode(longWord));
    setWraps(m_wraps);
}

void FieldCellEditor::textDidChange()
{
    if (m_changingText)
        return;
    const bool changing = std::exchange(m_changingText, true);
    // In place, from the end, so that the positions still to clean stay where they were:
    // a break becomes a space and a stray control goes (pasted from another program). The
    // caret and selection move with the text, and the cleaning joins the user's own edit so
    // that one undo takes back both.
    const QString text = toPlainText();
    QTextCursor cleaner(document());
    bool joined = false;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const bool stray = RecordData::isStrayControl(text.at(i));
        if (!stray && !RecordData::isFieldBreak(text.at(i)))
            continue;
        if (!joined) {
            cleaner.joinPreviousEditBlock();
            joined = true;
        }
        cleaner.setPosition(int(i));
        cleaner.setPosition(int(i) + 1, QTextCursor::KeepAnchor);
        cleaner.insertText(stray ? QString() : QStringLiteral(" "));
    }
    if (joined)
        cleaner.endEditBlock();
    // Cleaning turns white space into spaces only: the words are those of the text read.
    setLongWord(TextWrapping::hasLongWord(text));
    m_changingText = changing;
    setLinks({});
    Q_EMIT fieldTextChanged();
}

void FieldCellEditor::setLinks(QList<Link> links)
{
    if (links == m_links)
        return;
    m_links = std::move(links);
    showLinks();
}

void FieldCellEditor::showLinks()
{
    QList<QTextEdit::ExtraSelection> selections;
    for (const Link& link : std::as_const(m_links))
        selections.append(
            linkLook(document(), int(link.location), int(link.location + link.length), palette()));
    setExtraSelections(selections);
}

std::optional<FieldCellEditor::Link> FieldCellEditor::linkAt(const QPoint& point) const
{
    if (m_links.isEmpty())
        return std::nullopt;
    // The nearest caret position lies left or right of the character under the point.
    const QTextCursor cursor = cursorForPosition(point);
    const qsizetype position = cursor.position();
    const qsizetype character = point.x() < cursorRect(cursor).left() ? position - 1 : position;
    for (const Link& link : m_links) {
        if (character >= link.location && character < link.location + link.length)
            return link;
    }
    return std::nullopt;
}

void FieldCellEditor::mousePressEvent(QMouseEvent* event)
{
    m_pressedLink.reset();
    if (event->button() == Qt::LeftButton && event->modifiers() == linkOpeningModifiers)
        m_pressedLink = linkAt(event->position().toPoint());
    QPlainTextEdit::mousePressEvent(event);
}

void FieldCellEditor::mouseMoveEvent(QMouseEvent* event)
{
    const bool opens =
        event->modifiers() == linkOpeningModifiers && linkAt(event->position().toPoint());
    viewport()->setCursor(opens ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QPlainTextEdit::mouseMoveEvent(event);
}

bool FieldCellEditor::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<Link> link = linkAt(help->pos()))
            QToolTip::showText(help->globalPos(), linkToolTip(link->url), viewport());
        else
            QToolTip::hideText();
        return true;
    }
    return QPlainTextEdit::viewportEvent(event);
}

void FieldCellEditor::mouseReleaseEvent(QMouseEvent* event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    const std::optional<Link> pressed = std::exchange(m_pressedLink, std::nullopt);
    // A drag that selected text is not a click on the link.
    if (pressed && event->button() == Qt::LeftButton && !textCursor().hasSelection() &&
        linkAt(event->position().toPoint()) == pressed)
        Q_EMIT linkClicked(pressed->url);
}
