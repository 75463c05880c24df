/*
 * Keeps an address-block layout editable as rich text, with typed text running between field
 * tokens. Each token is one object-replacement character whose character format carries the field,
 * and choosing a name in the list inserts a new token at the caret. loadLayout decodes the
 * settings' stored bytes into segments and shows them, and layout walks the document's blocks and
 * fragments back into segments. storeLayout writes either the untouched loaded bytes or freshly
 * encoded ones. setFields must run before a field can be chosen, since each list row is looked up
 * in the array the list was filled from.
 */
#include "AddressBlockLayoutEditor.h"

#include "DatafileSettingsData.h"
#include "SettingsTextAttachmentCell.h"
#include "UserDefaults.h"

#include <QAbstractButton>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {

// Both font getters read these two user defaults keys, and the export sheet reads the same names
// as literals.
const QString DefaultFieldsFontNameKey = QStringLiteral("DefaultFieldsFontName");
const QString DefaultFieldsFontSizeKey = QStringLiteral("DefaultFieldsFontSize");

// The family itself when it is installed, else the user font's.
QString installedFamily(const std::optional<QString>& family)
{
    // An unset family and one that is not installed both fall back to the application font's
    // family.
    return family && QFontDatabase::hasFamily(*family) ? *family : QGuiApplication::font().family();
}

// Only family and point size are set, so a merge with this format overwrites just those two
// properties of a fragment.
QTextCharFormat textFormat(const ArchivedFont& font)
{
    QTextCharFormat format;
    format.setFontFamilies({font.name()});
    format.setFontPointSize(font.size());
    return format;
}

} // namespace

// Both widgets are children of the given parent, and so is this object, so all three go when that
// parent goes. Key presses on the list come through eventFilter, where Return and Enter choose a
// field as a click does.
AddressBlockLayoutEditor::AddressBlockLayoutEditor(QWidget* parent) : QObject(parent)
{
    m_layoutEditor = new QTextEdit(parent);
    // Pasted rich text arrives as plain text, so no outside formatting enters the layout.
    m_layoutEditor->setAcceptRichText(false);
    SettingsTextAttachmentCell::installInto(m_layoutEditor);
    m_addressFieldNames = new QListWidget(parent);
    // A click chooses a field, and so does Return. Not itemActivated: a double-click is a
    // click and an activation, which would make two tokens of one choice.
    connect(m_addressFieldNames, &QListWidget::itemClicked, this, [this] { addressFieldNamesHit(); });
    m_addressFieldNames->installEventFilter(this);
}

bool AddressBlockLayoutEditor::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the list are handled here. A consumed Return or Enter is not passed on,
    // so the list's own handling of that key does not also run.
    if (watched == m_addressFieldNames && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            addressFieldNamesHit();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

// A stored size below 1 becomes 12 points. A stored name that is not installed falls back to the
// application font, even though Helvetica is the unset default. Example: name unset and size 0
// give Helvetica at 12 when Helvetica is installed.
ArchivedFont AddressBlockLayoutEditor::defaultFieldsFont()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const qint64 size = defaults.integerForKey(DefaultFieldsFontSizeKey);
    return ArchivedFont(installedFamily(defaults.stringForKey(DefaultFieldsFontNameKey)
                                            .value_or(QStringLiteral("Helvetica"))),
                        size >= 1 ? double(size) : 12.0);
}

// Unlike defaultFieldsFont, neither the name nor the size gets a fallback. An unset name goes
// straight to the application font's family, and the size reaches ArchivedFont as stored, 0 or
// negative included.
ArchivedFont AddressBlockLayoutEditor::tokenFont()
{
    const UserDefaults& defaults = UserDefaults::standardUserDefaults();
    return ArchivedFont(installedFamily(defaults.stringForKey(DefaultFieldsFontNameKey)),
                        double(defaults.integerForKey(DefaultFieldsFontSizeKey)));
}

// The button is held by a QPointer, so once it is deleted addressFieldNamesHit skips the source
// switch instead of touching it.
void AddressBlockLayoutEditor::setFieldBasedSource(QAbstractButton* button,
                                                   std::function<void()> addressModeRadioHit)
{
    m_fieldBasedSource = button;
    m_addressModeRadioHit = std::move(addressModeRadioHit);
}

// The list is kept in step with the array: row n names entry n of m_fields. An entry that is not a
// dictionary still gets an empty row, so the later rows keep their index.
void AddressBlockLayoutEditor::setFields(const PlistArray& fields)
{
    m_fields = fields;
    m_addressFieldNames->clear();
    for (const PlistValue& field : fields) {
        const PlistDictionary* definition = field.asDictionary();
        m_addressFieldNames->addItem(
            definition ? definition->stringForKey(DatafileSettingsData::FieldNameKey) : QString());
    }
}

void AddressBlockLayoutEditor::addressFieldNamesHit()
{
    // The source is switched, and its callback run, before the row checks below. So even a click
    // that chooses no field turns field-based mode on; the callback runs only when the button was
    // off.
    if (m_fieldBasedSource && !m_fieldBasedSource->isChecked()) {
        m_fieldBasedSource->setChecked(true);
        if (m_addressModeRadioHit)
            m_addressModeRadioHit();
    }
    const int row = m_addressFieldNames->currentRow();
    const QListWidgetItem* item = m_addressFieldNames->currentItem();
    // Returning here covers an empty list, a row with no matching field definition, and a current
    // row whose item is not selected.
    if (row < 0 || row >= m_fields.size() || !item || !item->isSelected())
        return;
    const PlistDictionary* field = m_fields.at(row).asDictionary();
    if (!field)
        return;
    // The token carries the field's name and identifier, drawn in tokenFont and the cell's token
    // colour.
    const AddressBlockLayout::Segment token = AddressBlockLayout::Segment::field(
        field->stringForKey(DatafileSettingsData::FieldNameKey),
        field->stringForKey(DatafileSettingsData::FieldIdentifierKey), tokenFont(),
        SettingsTextAttachmentCell::tokenColor());
    // The editor's own cursor is used, so a selection is replaced by the token. Setting the cursor
    // back leaves the caret after it, and focus returns to the editor so typing can go on.
    QTextCursor cursor = m_layoutEditor->textCursor();
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      SettingsTextAttachmentCell::format(token));
    m_layoutEditor->setTextCursor(cursor);
    m_layoutEditor->setFocus();
}

void AddressBlockLayoutEditor::setEditorFont()
{
    // Tokens keep the look of their own format: only the typed text takes the font.
    const ArchivedFont font = defaultFieldsFont();
    // The merge over the whole document changes family and size on every fragment. The widget font
    // and current font then decide what new typing uses.
    QTextCursor all(m_layoutEditor->document());
    all.select(QTextCursor::Document);
    all.mergeCharFormat(textFormat(font));
    QFont editorFont = QGuiApplication::font();
    editorFont.setFamily(font.name());
    editorFont.setPointSizeF(font.size());
    m_layoutEditor->setFont(editorFont);
    m_layoutEditor->setCurrentFont(editorFont);
}

void AddressBlockLayoutEditor::showLayout(const AddressBlockLayout& layout)
{
    QTextCursor cursor(m_layoutEditor->document());
    const QTextCharFormat text = textFormat(defaultFieldsFont());
    for (const AddressBlockLayout::Segment& segment : layout.segments()) {
        // A field segment becomes one replacement character whose format is built from the segment
        // itself, so it keeps what the archive gave it.
        if (segment.kind == AddressBlockLayout::Segment::Kind::Field) {
            cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                              SettingsTextAttachmentCell::format(segment));
            continue;
        }
        QString typed = segment.text;
        typed.remove(QChar::ObjectReplacementCharacter); // a token the archive lost
        cursor.insertText(typed, text);
    }
}

// The stored bytes are kept whether or not they decode. If the user leaves the editor alone,
// storeLayout writes back even bytes that could not be read.
void AddressBlockLayoutEditor::loadLayout(const DatafileSettingsData& settings)
{
    m_layoutEditor->clear();
    m_loadedData = settings.addressBlockLayout();
    if (m_loadedData) {
        if (const std::optional<AddressBlockLayout> layout = AddressBlockLayout::fromData(*m_loadedData))
            showLayout(*layout);
    }
    // The font is set after the content, so loaded text takes the default fields font. The
    // modified flag is reset last, because the insertions and the font merge above mark the
    // document modified.
    setEditorFont();
    m_layoutEditor->moveCursor(QTextCursor::Start);
    m_layoutEditor->document()->setModified(false);
    if (m_addressFieldNames->currentRow() > 0)
        m_addressFieldNames->clearSelection();
    m_addressFieldNames->scrollToTop();
}

AddressBlockLayout AddressBlockLayoutEditor::layout() const
{
    AddressBlockLayout layout({}, defaultFieldsFont());
    const QTextDocument* document = m_layoutEditor->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A newline goes before each block after the first. Example: two paragraphs give text,
        // newline, text.
        if (block != document->begin())
            layout.appendText(QStringLiteral("\n"));
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            // Example: three adjacent tokens with equal formats can form one fragment of length 3,
            // which yields three field segments.
            if (const auto token = SettingsTextAttachmentCell::token(part.charFormat())) {
                // Tokens side by side may share one fragment.
                for (qsizetype count = 0; count < part.length(); ++count)
                    layout.appendField(*token);
                continue;
            }
            QString typed = part.text();
            // Line separators inside a block, such as those from Shift+Return, become newlines
            // like block breaks do.
            typed.replace(QChar::LineSeparator, QLatin1Char('\n'));
            // Stray replacement characters without a token format are dropped, as showLayout drops
            // them on load.
            typed.remove(QChar::ObjectReplacementCharacter);
            layout.appendText(typed);
        }
    }
    return layout;
}

void AddressBlockLayoutEditor::storeLayout(DatafileSettingsData& settings)
{
    // If the editor is unchanged since loadLayout, the loaded bytes are written back. Otherwise
    // the font is reapplied so every fragment carries the default fields font, and the layout is
    // encoded. Those bytes become the new loaded data, so a second store without edits writes them
    // again.
    if (m_loadedData && !m_layoutEditor->document()->isModified()) {
        settings.setAddressBlockLayout(m_loadedData);
        return;
    }
    setEditorFont();
    m_loadedData = layout().toData();
    settings.setAddressBlockLayout(m_loadedData);
    m_layoutEditor->document()->setModified(false);
}
