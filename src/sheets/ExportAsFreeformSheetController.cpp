/*
 * Runs the freeform export sheet: a template editor beside the datafile's field names. A click on
 * a name inserts that field as a token at the caret, and freeformTextFormat turns the finished
 * document into the export format. The settings passed in fill the list; prepare refills it,
 * clears the template, and sets its font from the same user defaults the address block reads. Copy
 * and paste inside the editor carry a document fragment so tokens survive, while other programs
 * receive plain text.
 */
#include "ExportAsFreeformSheetController.h"

#include "DatafileSettingsData.h"
#include "ExportAsFreeformTextAttachmentCell.h"
#include "Localization.h"
#include "Presenter.h"
#include "UserDefaults.h"
#include "UserGuide.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QListWidget>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace {

// A copied piece of the template, tokens and all; other programs see its plain text.
class TemplateFragment : public QMimeData {
public:
    explicit TemplateFragment(const QTextDocumentFragment& fragment) : m_fragment(fragment)
    {
        // Plain text is set as well, so a paste into another program still gets the characters.
        setText(fragment.toPlainText());
    }
    const QTextDocumentFragment& fragment() const { return m_fragment; }

private:
    QTextDocumentFragment m_fragment;
};

// The template's text view: what is copied from it and pasted back keeps its tokens,
// which neither plain text nor HTML can carry.
class TemplateTextEdit : public QTextEdit {
public:
    using QTextEdit::QTextEdit;

protected:
    QMimeData* createMimeDataFromSelection() const override
    {
        // The selection is copied as a fragment with all its character formats, so token formats
        // go with it.
        return new TemplateFragment(textCursor().selection());
    }
    void insertFromMimeData(const QMimeData* source) override
    {
        // Only data made by this editor is a TemplateFragment. Anything else, such as a copy from
        // another program, takes the base path, which inserts plain text while rich text is off.
        if (const auto* fragment = dynamic_cast<const TemplateFragment*>(source)) {
            QTextCursor cursor = textCursor();
            cursor.insertFragment(fragment->fragment());
            setTextCursor(cursor);
            return;
        }
        QTextEdit::insertFromMimeData(source);
    }
};

} // namespace

void ExportAsFreeformSheetController::buildInterface(QDialog* window)
{
    VKSheetController::buildInterface(window);
    addHelpButton();
    setWindowTitle(localized(QStringLiteral("Export As Freeform Text")));
    setPrompt(localized(QStringLiteral(
        "Write the text of each record. Click a field name to put in its contents.")));
    setOkayTitle(localized(QStringLiteral("Export…")));
    auto* row = new QHBoxLayout;
    m_freeformText = new TemplateTextEdit(contentArea());
    // With rich text off, tokens reach the editor only through field clicks or the fragment paste
    // above.
    m_freeformText->setAcceptRichText(false);
    m_freeformText->setMinimumSize(360, 240);
    ExportAsFreeformTextAttachmentCell::installInto(m_freeformText);
    m_fieldNameList = new QListWidget(contentArea());
    m_fieldNameList->setMaximumWidth(180);
    // Names cannot be edited in place, so a click only chooses a row for fieldNamesHit.
    m_fieldNameList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QObject::connect(m_fieldNameList, &QListWidget::itemClicked, this,
                     [this] { fieldNamesHit(m_fieldNameList); });
    row->addWidget(m_freeformText, 1);
    row->addWidget(m_fieldNameList);
    contentLayout()->addLayout(row);
}

void ExportAsFreeformSheetController::beginSheetWithSettings(
    std::shared_ptr<DatafileSettingsData> settings, const QString&, QWidget* window,
    bool openedReadOnly, DidEndCallback didEnd)
{
    // setSettings refills the list before the sheet is shown.
    setSettings(std::move(settings));
    beginSheetModalForWindow(window, std::move(didEnd));
    // The warning appears only when the file was opened read-only and its settings are
    // network-shared. Its response handler does nothing, since its one button is OK.
    if (openedReadOnly && m_settings && m_settings->networkShared()) {
        AlertRequest alert;
        alert.style = AlertRequest::Style::Informational;
        alert.messageText =
            localized(QStringLiteral("Changes to Datafile Settings will not be saved"));
        alert.informativeText = localized(QStringLiteral(
            "This datafile has been opened as read-only, so no changes can be saved."));
        alert.buttons = {localized(QStringLiteral("OK"))};
        Presenter::shared().beginAlertSheet(alert, this->window(), [](const AlertResponse&) {});
    }
}

void ExportAsFreeformSheetController::setSettings(std::shared_ptr<DatafileSettingsData> settings)
{
    m_settings = std::move(settings);
    reloadFieldNames();
}

void ExportAsFreeformSheetController::reloadFieldNames()
{
    // The list exists only after buildInterface, so an earlier call has nothing to fill.
    if (!m_fieldNameList)
        return;
    m_fieldNameList->clear();
    if (!m_settings)
        return;
    // Row n of the list is field n of the settings, as fieldNamesHit expects. A non-dictionary
    // entry gets an empty row to keep that match.
    for (const PlistValue& value : m_settings->fields()) {
        const PlistDictionary* definition = value.asDictionary();
        m_fieldNameList->addItem(
            definition ? definition->stringForKey(DatafileSettingsData::FieldNameKey) : QString());
    }
}

bool ExportAsFreeformSheetController::prepare()
{
    reloadFieldNames();
    m_freeformText->clear();
    // Both the current font and the document's default font are set, so typed text and text
    // without its own format use the template font.
    m_freeformText->setCurrentFont(font());
    m_freeformText->document()->setDefaultFont(font());
    if (m_fieldNameList->currentRow() > 0) {
        m_fieldNameList->clearSelection();
        m_fieldNameList->setCurrentRow(-1);
        m_fieldNameList->scrollToTop();
    }
    return VKSheetController::prepare();
}

void ExportAsFreeformSheetController::help(QObject*)
{
    UserGuide::openPage(QStringLiteral("FileExportFreeform.html"));
}

QFont ExportAsFreeformSheetController::font()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // These are the same keys and fallbacks as the address block's default fields font: an unset
    // name gives Helvetica, and a size below 1 gives 12 points. Example: size 0 with a name that
    // is not installed gives the application font at 12 points.
    const QString name = defaults.stringForKey(QStringLiteral("DefaultFieldsFontName"))
                             .value_or(QStringLiteral("Helvetica"));
    qint64 size = defaults.integerForKey(QStringLiteral("DefaultFieldsFontSize"));
    if (size < 1)
        size = 12;
    // Without such a family, the user's font of that size.
    QFont font = QFontDatabase::hasFamily(name) ? QFont(name) : QGuiApplication::font();
    font.setPointSizeF(double(size));
    return font;
}

void ExportAsFreeformSheetController::fieldNamesHit(QObject*)
{
    const int row = m_fieldNameList->currentRow();
    // With no settings, or a row outside the settings' fields, nothing is inserted.
    if (row < 0 || !m_settings || row >= m_settings->fields().size())
        return;
    const PlistDictionary* definition = m_settings->fields().at(row).asDictionary();
    if (!definition)
        return;
    QTextCursor cursor = m_freeformText->textCursor();
    // The token stores the field's name and identifier with the template font, replacing any
    // selection.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter),
                      ExportAsFreeformTextAttachmentCell::format(
                          definition->stringForKey(DatafileSettingsData::FieldNameKey),
                          definition->stringForKey(DatafileSettingsData::FieldIdentifierKey),
                          font()));
    // Typing goes on in the template's own font, not the token's.
    QTextCharFormat typing;
    typing.setFont(font());
    // setCharFormat sets the format for what is typed next at this cursor, and setting the cursor
    // back hands that format to the editor.
    cursor.setCharFormat(typing);
    m_freeformText->setTextCursor(cursor);
    m_freeformText->setFocus();
}

int ExportAsFreeformSheetController::numberOfRowsInTableView() const
{
    // Counts from the settings, the same source the list rows come from, and gives 0 with no
    // settings.
    return m_settings ? int(m_settings->fields().size()) : 0;
}

FreeformTextFormat ExportAsFreeformSheetController::freeformTextFormat() const
{
    // Before buildInterface there is no editor, and an empty format is returned.
    return m_freeformText ? FreeformTextFormat::fromDocument(*m_freeformText->document())
                          : FreeformTextFormat();
}
