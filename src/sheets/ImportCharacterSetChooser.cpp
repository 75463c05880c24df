/*
 * Lets the user choose the character set for an import whose set was only guessed. offer keeps the
 * bytes, the guess and the set guessed for lines that are not UTF-8, then fills the combo box.
 * Each set gets one item whose data is its name, except that UTF-8, when such lines exist, becomes
 * one item for each candidate set of those lines, marked with OtherBytesCharsetRole. offer then
 * selects the guess and shows a preview, and withdraw clears everything and hides the widget.
 * chosenCharset, chosenOtherBytesCharset and chosenText all read the current item, and a null
 * m_bytes means the widget is not offered.
 */
#include "ImportCharacterSetChooser.h"

#include "CharsetGuess.h"
#include "Localization.h"
#include "StringFormat.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The set an item of UTF-8 with other lines reads those lines in.
constexpr int OtherBytesCharsetRole = Qt::UserRole + 1;

} // namespace

ImportCharacterSetChooser::ImportCharacterSetChooser(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("characterSetNote"));
    m_note->setWordWrap(true);
    layout->addWidget(m_note);
    auto* row = new QFormLayout();
    m_charsets = new QComboBox(this);
    m_charsets->setObjectName(QStringLiteral("characterSet"));
    // The name of UTF-8 with another set's lines is long; it is read whole.
    m_charsets->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    row->addRow(localized(QStringLiteral("Character set:")), m_charsets);
    layout->addLayout(row);
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("characterSetPreview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The height fits PreviewLines lines plus 12 pixels for the frame; the width is about 48
    // average characters.
    m_preview->setFixedHeight(m_preview->fontMetrics().lineSpacing() * PreviewLines + 12);
    m_preview->setMinimumWidth(m_preview->fontMetrics().averageCharWidth() * 48);
    layout->addWidget(m_preview);
    // Each change of choice redraws the preview. offer and withdraw block this signal while they
    // refill the box.
    connect(m_charsets, &QComboBox::currentIndexChanged, this, [this] { showPreview(); });
    // The widget stays hidden until offer is called.
    hide();
}

void ImportCharacterSetChooser::offer(const QByteArray& bytes,
                                      const TextFileDecoding::Reading& reading)
{
    m_bytes = bytes;
    m_guess = reading.charset;
    m_otherBytesCharset = reading.otherBytesCharset;
    // The note depends on whether some lines were read in a set other than UTF-8.
    m_note->setText(
        m_otherBytesCharset.isEmpty()
            ? localized(QStringLiteral("The file does not say which character set it is in. Check "
                                       "its first lines, and choose another set if they read "
                                       "wrong."))
            : localized(QStringLiteral("The file is in UTF-8 but for some lines, read in another "
                                       "character set. Check those lines, and choose another set "
                                       "if they read wrong.")));
    // Clearing and refilling the box would fire currentIndexChanged once per change; the preview
    // is drawn once at the end instead.
    const QSignalBlocker blocker(m_charsets);
    m_charsets->clear();
    // Gives the localized description followed by the label in parentheses, or the label alone
    // when there is no description.
    const auto named = [](const QByteArray& charset) {
        const QString description = CharsetGuess::description(charset);
        const QString label = CharsetGuess::label(charset);
        return description.isEmpty() ? label
                                     : localized(description) + QStringLiteral(" (") + label + u')';
    };
    for (const QByteArray& charset : reading.charsets) {
        // Each set gets one item, and UTF-8 does too when every line is UTF-8.
        if (charset != "UTF-8" || m_otherBytesCharset.isEmpty()) {
            m_charsets->addItem(named(charset), charset);
            continue;
        }
        // The other lines in each set that reads them, the guess first.
        for (const QByteArray& other : reading.otherBytesCharsets) {
            m_charsets->addItem(
                stringWithFormat(localized(QStringLiteral("UTF-8, other lines %@")), named(other)),
                charset);
            // All the expanded items carry "UTF-8" as their data and differ only in this role's
            // data.
            m_charsets->setItemData(m_charsets->count() - 1, other, OtherBytesCharsetRole);
        }
    }
    // findData returns the first matching item, which for expanded UTF-8 is the first other set.
    // When the guess is not listed, -1 becomes 0 and the first item is chosen.
    m_charsets->setCurrentIndex(std::max(0, m_charsets->findData(m_guess)));
    showPreview();
    show();
}

void ImportCharacterSetChooser::withdraw()
{
    // A null m_bytes makes isOffered false and turns showPreview off.
    m_bytes = QByteArray();
    m_guess = QByteArray();
    m_otherBytesCharset = QByteArray();
    const QSignalBlocker blocker(m_charsets);
    m_charsets->clear();
    m_preview->clear();
    hide();
}

QByteArray ImportCharacterSetChooser::chosenCharset() const
{
    // With an empty box, the current data is invalid and an empty set name is returned.
    return m_charsets->currentData().toByteArray();
}

bool ImportCharacterSetChooser::utf8WithOtherBytesChosen() const
{
    // Only the expanded UTF-8 items carry other-lines data, so any other item gives false.
    return !chosenOtherBytesCharset().isEmpty();
}

QByteArray ImportCharacterSetChooser::chosenOtherBytesCharset() const
{
    return m_charsets->currentData(OtherBytesCharsetRole).toByteArray();
}

QString ImportCharacterSetChooser::chosenText() const
{
    if (utf8WithOtherBytesChosen())
        return TextFileDecoding::decodeAsUtf8With(m_bytes, chosenOtherBytesCharset().constData());
    return TextFileDecoding::decodeAs(m_bytes, chosenCharset().constData());
}

void ImportCharacterSetChooser::showPreview()
{
    if (m_bytes.isNull())
        return;
    if (utf8WithOtherBytesChosen()) {
        // The lines that are not UTF-8, wherever they stand: the rest reads as it must.
        QStringList shown;
        // Up to PreviewLines lines that are not UTF-8 are decoded one at a time, stripped of their
        // line ends, and shown with their line numbers.
        for (const TextFileDecoding::Line& line :
             TextFileDecoding::linesNotUtf8(m_bytes, PreviewLines)) {
            QString text = TextFileDecoding::decodeAsUtf8With(
                line.bytes, chosenOtherBytesCharset().constData());
            while (text.endsWith(u'\n') || text.endsWith(u'\r'))
                text.chop(1);
            shown.append(stringWithFormat(localized(QStringLiteral("Line %d, not UTF-8: %@")),
                                          qint64(line.number), text));
        }
        m_preview->setPlainText(shown.join(u'\n'));
        return;
    }
    // Enough bytes for the lines shown, cut after a line end, which no set takes into a
    // character.
    qsizetype end = 0;
    // The cut moves past up to PreviewLines newlines. For example, "a\nb\nc" gives 2, then 4, then
    // finds no newline and keeps all 5 bytes; a file of ten lines keeps its first six.
    for (int line = 0; line < PreviewLines; ++line) {
        const qsizetype next = m_bytes.indexOf('\n', end);
        if (next < 0) {
            end = m_bytes.size();
            break;
        }
        end = next + 1;
    }
    QString text =
        TextFileDecoding::decodeAs(QByteArrayView(m_bytes).first(end), chosenCharset().constData());
    // Trailing line ends are removed so the preview does not end with an empty line.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    m_preview->setPlainText(text);
}
