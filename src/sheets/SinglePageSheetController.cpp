/*
 * Runs the modal sheet that previews and prints one envelope or label, either for the datafile
 * window's current record or for the clipboard's text. beginSheetWithSettings picks the text
 * source, stores the settings and record source, and shows the sheet. prepare then fills the
 * template pop-up from the menu registered through setTemplatesMenu, opens the selected template
 * and configures the PageViewController. After that it lays out the page and sizes the sheet to
 * the paper. A null m_templateDocument means no preview and nothing to print, and cancel writes
 * the pop-up's choice back into the settings.
 */
#include "SinglePageSheetController.h"

#include "DatafileSettingsData.h"
#include "Localization.h"
#include "PageRecordSource.h"
#include "PageView.h"
#include "PageViewController.h"
#include "PopUpButton.h"
#include "Presenter.h"
#include "TemplateDocument.h"
#include "VKWindowCategories.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// One menu source is shared by every sheet. The menu is a callback, so the menu is fetched afresh
// each time a pop-up is filled, and fixedItemCount top-level items are skipped.
struct TemplatesMenuSource {
    SinglePageSheetController::TemplatesMenu menu;
    int fixedItemCount = 0;
};

// This function-local static is created on the first call.
TemplatesMenuSource& templatesMenuSource()
{
    static TemplatesMenuSource source;
    return source;
}

// The registered action and the pop-up's activated signal both use this selector, so both reach
// selectTemplate.
const QString selectTemplateAction = QStringLiteral("selectTemplate:");

} // namespace

// Replaces the menu and the count together. While no menu is set, setUpTemplatesPopup leaves the
// pop-up empty.
void SinglePageSheetController::setTemplatesMenu(TemplatesMenu menu, int fixedItemCount)
{
    templatesMenuSource() = {std::move(menu), fixedItemCount};
}

// qobject_cast yields null for a sender that is not a QAction, and selectTemplate then keeps the
// pop-up's current selection.
SinglePageSheetController::SinglePageSheetController()
    : m_pageViewController(std::make_unique<PageViewController>(this))
{
    registerAction(QStringLiteral("hit:"), [this](QObject* sender) { hit(sender); });
    registerAction(QStringLiteral("printSingle:"), [this](QObject*) { printSingle(); });
    registerAction(QStringLiteral("printCurrentRecord:"),
                   [this](QObject*) { printCurrentRecord(); });
    registerAction(selectTemplateAction, [this](QObject* sender) {
        selectTemplate(qobject_cast<QAction*>(sender));
    });
}

SinglePageSheetController::~SinglePageSheetController() = default;

// Builds the pop-up row, a scroll area holding the PageView, and the Close and Print buttons. The
// pop-up goes through performAction, so it takes the same path as the selectTemplate: selector.
void SinglePageSheetController::buildInterface(QDialog* window)
{
    window->setWindowTitle(localized(QStringLiteral("Print Single Envelope or Label")));
    auto* column = new QVBoxLayout(window);
    auto* choice = new QHBoxLayout;
    m_templatesPopUp = new PopUpButton(window);
    m_templatesPopUp->setObjectName(QStringLiteral("templatesPopUp"));
    m_templatesPopUp->menu()->setTitle(QStringLiteral("SingleTemplates"));
    connect(m_templatesPopUp, &PopUpButton::activated, this,
            [this](QAction* item) { performAction(selectTemplateAction, item); });
    choice->addWidget(new QLabel(localized(QStringLiteral("Template:")), window));
    choice->addWidget(m_templatesPopUp, 1);
    column->addLayout(choice);

    m_previewScrollView = new QScrollArea(window);
    m_previewScrollView->setAlignment(Qt::AlignCenter);
    m_previewScrollView->setBackgroundRole(QPalette::Dark);
    m_pageView = new PageView(m_previewScrollView);
    m_previewScrollView->setWidget(m_pageView);
    // The engine draws into this view, so it must be set before prepare lays anything out.
    m_pageViewController->setPageView(m_pageView);
    column->addWidget(m_previewScrollView, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* close = new QPushButton(localized(QStringLiteral("Close")), window);
    setCancelButton(close);
    // Close sends cancel:, so closing the sheet also stores the chosen template name in the
    // settings.
    connectButton(close, QStringLiteral("cancel:"));
    m_printerButton = new QPushButton(localized(QStringLiteral("Print")), window);
    m_printerButton->setDefault(true);
    connectButton(m_printerButton, QStringLiteral("printSingle:"));
    buttons->addWidget(close);
    buttons->addWidget(m_printerButton);
    column->addLayout(buttons);
}

bool SinglePageSheetController::maintainButtons()
{
    // Nothing to print without a template.
    m_printerButton->setEnabled(m_templateDocument != nullptr);
    // Returns true on every call; only the Print button's state changes.
    return true;
}

void SinglePageSheetController::beginSheetWithSettings(
    std::shared_ptr<DatafileSettingsData> settings, QWidget* window,
    std::shared_ptr<PageRecordSource> editor, bool fromClipboard)
{
    // Only the top-level window is kept, so a child widget passed in still parents the sheet to
    // its window.
    window = window ? window->window() : nullptr;
    // Alt is read as the command runs; the clipboard counts when it holds text.
    m_optionKeyDown = false;
    QString clipboardText;
    // Either modifier query counts. Clipboard mode holds only when the clipboard has text: with
    // Alt held but only an image on the clipboard, m_optionKeyDown stays false and the record is
    // printed.
    if (fromClipboard || QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier ||
        QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
        const QMimeData* clipboard = QGuiApplication::clipboard()->mimeData();
        if (clipboard && clipboard->hasText()) {
            m_optionKeyDown = true;
            clipboardText = clipboard->text();
        }
    }
    // An empty string is set in record mode, so text from an earlier clipboard run is not reused.
    m_pageViewController->setAddressBlockText(m_optionKeyDown ? clipboardText : QString());
    m_settings = std::move(settings);
    m_editorWindowController = std::move(editor);
    beginSheetModalForWindow(window, {});
    // The alert comes after the sheet is shown, and only when a template opened but yields no
    // printable record.
    if (m_templateDocument && m_pageViewController->printableRecordCount() == 0)
        alertNoPrintableText();
}

bool SinglePageSheetController::prepare()
{
    // The result is discarded.
    this->window();
    // The pop-up must be filled first, because openSelectedTemplate reads its selection.
    setUpTemplatesPopup();
    openSelectedTemplate();
    PageViewController& engine = *m_pageViewController;
    engine.setEditorController(m_editorWindowController);
    engine.setShowingSingleTemplate(true);
    engine.setTextInPasteboard(m_optionKeyDown);
    // Without a record source, record 0 is used.
    engine.setCurrentRecord(m_editorWindowController ? m_editorWindowController->indexOfCurrentRecord()
                                                     : 0);
    engine.setStartingLabelRow(0, 0);
    // sizeToPaper reads m_pageView's size, so it runs after the layout.
    resetPageLayout();
    sizeToPaper();
    return true;
}

// The default name comes from the settings, or else from the first item. If no item has that name,
// the first item is chosen and the name updated: with "Old" saved and items A and B, A is selected
// and becomes the default. With an empty menu, null is selected.
void SinglePageSheetController::setUpTemplatesPopup()
{
    this->window();
    m_templatesPopUp->removeAllItems();
    const TemplatesMenuSource& source = templatesMenuSource();
    if (const QMenu* menu = source.menu ? source.menu() : nullptr)
        processTemplatesMenu(menu, source.fixedItemCount);

    m_defaultTemplateName = m_settings ? m_settings->defaultTemplateName() : QString();
    if (m_defaultTemplateName.isEmpty() && m_templatesPopUp->numberOfItems() > 0)
        m_defaultTemplateName = m_templatesPopUp->itemAtIndex(0)->text();
    QAction* chosen = nullptr;
    for (QAction* item : m_templatesPopUp->itemArray())
        if (item->text() == m_defaultTemplateName) {
            chosen = item;
            break;
        }
    // A template gone since it was last used: the first one.
    if (!chosen && m_templatesPopUp->numberOfItems() > 0) {
        chosen = m_templatesPopUp->itemAtIndex(0);
        m_defaultTemplateName = chosen->text();
    }
    m_templatesPopUp->selectItem(chosen);
    m_templatesPopUp->synchronizeTitleAndSelectedItem();
}

// Only the top level skips startingFromIndex items, and a negative index is clamped to 0. Submenus
// recurse from 0, separators are dropped, and each item is copied by title along with its
// represented object, the template path. For [New, Edit, separator, Folder{X, Y}, Z] with 2
// skipped, the pop-up gets X, Y, Z.
void SinglePageSheetController::processTemplatesMenu(const QMenu* menu, int startingFromIndex)
{
    const QList<QAction*> items = menu->actions();
    for (qsizetype index = std::max(startingFromIndex, 0); index < items.size(); ++index) {
        const QAction* item = items[index];
        if (const QMenu* folder = item->menu()) {
            processTemplatesMenu(folder, 0);
            continue;
        }
        if (item->isSeparator())
            continue;
        QAction* copy = m_templatesPopUp->menu()->addAction(item->text());
        PopUpButton::setRepresentedObject(copy, PopUpButton::representedObject(item));
    }
}

void SinglePageSheetController::openSelectedTemplate()
{
    QAction* selected = m_templatesPopUp->selectedItem();
    m_templatePath = selected ? PopUpButton::representedObject(selected).toString() : QString();
    // Only the label extension makes a label; every other suffix, including an empty path, means
    // envelope.
    m_templateFileType = QFileInfo(m_templatePath).suffix() == TemplateDocument::LabelExtension
                             ? TemplateDocument::LabelType
                             : TemplateDocument::EnvelopeType;
    // The previous template is released even when the new path is empty.
    m_templateDocument.reset();
    // No template in the menu: no preview and nothing to print.
    if (m_templatePath.isEmpty())
        return;
    m_templateDocument =
        TemplateDocument::templateForPrintingWithFile(m_templatePath, m_templateFileType, this);
}

// Without a template, the engine is emptied and both frames are zeroed, so the preview is blank.
// Both paths end in maintainButtons, so Print follows m_templateDocument.
void SinglePageSheetController::resetPageLayout()
{
    if (!m_templateDocument) {
        m_pageViewController->setTemplateSettings(nullptr);
        m_pageViewController->setPrintableRecords({});
        m_pageViewController->addDesignViews(0);
        m_pageView->setPaperFrame(QRectF());
        m_pageView->setPrintableFrame(QRectF());
        maintainButtons();
        return;
    }
    m_pageViewController->resetWithSettings(m_templateDocument->templateSettings(),
                                            m_templateDocument->masterGraphics(), false);
    maintainButtons();
}

void SinglePageSheetController::sizeToPaper()
{
    if (!m_templateDocument)
        return;
    // Measured from the size its controls give it: a sheet not yet shown still has the
    // default size of a window, far from what it shows in.
    if (QDialog* sheet = window(); !sheet->isVisible()) {
        if (QLayout* layout = sheet->layout())
            layout->activate();
        sheet->adjustSize();
        // A hidden window lays its controls out only when shown: the preview would keep the
        // size it had when last on screen, and the sheet be sized from that.
        if (QLayout* layout = sheet->layout()) {
            layout->invalidate();
            layout->activate();
        }
    }
    // The preview shows the whole paper where the screen has room for it.
    const int frame = m_previewScrollView->frameWidth() * 2;
    QSize wanted = m_pageView->size() + QSize(frame, frame);
    if (const QScreen* screen = window()->screen()) {
        // The room is the screen's available size, less the window's area outside the scroll view,
        // less a 40 by 80 margin, but never under 200 by 150. For a 1440x875 screen and a 600x500
        // window around a 560x400 scroll view, the room is 1360x695, so a 702x902 page is bounded
        // to 702x695.
        const QSize room = screen->availableSize() - (window()->size() -
                                                      m_previewScrollView->size()) -
                           QSize(40, 80);
        wanted = wanted.boundedTo(room.expandedTo(QSize(200, 150)));
    }
    VKWindowCategories::setFrameSoView(window(), m_previewScrollView, wanted, true);
    // Grown about its middle, a sheet near the screen's edge would reach past it.
    if (window()->isVisible())
        WindowPlacement::keepOnScreen(window());
}

// Unlike hit, this resizes the sheet, restarts at the first label row, and alerts when nothing is
// printable. A null item keeps the current selection.
void SinglePageSheetController::selectTemplate(QAction* item)
{
    if (item)
        m_templatesPopUp->selectItem(item);
    m_defaultTemplateName = m_templatesPopUp->titleOfSelectedItem();
    openSelectedTemplate();
    sizeToPaper();
    m_pageViewController->setStartingLabelRow(0, 0);
    resetPageLayout();
    if (m_templateDocument && m_pageViewController->printableRecordCount() == 0)
        alertNoPrintableText();
}

// Reopens and lays out the template while keeping the sheet's size and starting row.
void SinglePageSheetController::hit(QObject*)
{
    m_defaultTemplateName = m_templatesPopUp->titleOfSelectedItem();
    openSelectedTemplate();
    resetPageLayout();
}

void SinglePageSheetController::printSingle()
{
    if (m_templateDocument)
        m_templateDocument->printDocument();
}

// The same as printSingle; titleForAction names it "Print...".
void SinglePageSheetController::printCurrentRecord()
{
    printSingle();
}

void SinglePageSheetController::cancel(QObject* sender)
{
    // Nothing is saved without settings or without a selected item.
    if (m_settings && m_templatesPopUp->selectedItem())
        m_settings->setDefaultTemplateName(m_templatesPopUp->titleOfSelectedItem());
    VKSheetController::cancel(sender);
}

QString SinglePageSheetController::titleForAction(const QString& selector) const
{
    if (selector == QLatin1String("printCurrentRecord:"))
        return localized(QStringLiteral("Print..."));
    return VKSheetController::titleForAction(selector);
}

std::shared_ptr<TemplateSettingsData> SinglePageSheetController::templateSettings() const
{
    return m_templateDocument ? m_templateDocument->templateSettings() : nullptr;
}

// Ignores the path and returns the record source given to beginSheetWithSettings, which may be
// null.
std::shared_ptr<PageRecordSource> SinglePageSheetController::openDatafile(const QString&)
{
    return m_editorWindowController;
}

QString SinglePageSheetController::templateDisplayName() const
{
    return m_templateDocument ? m_templateDocument->displayName() : QString();
}

void SinglePageSheetController::alertNoPrintableText()
{
    AlertRequest alert;
    alert.messageText = localized(QStringLiteral("No printable text."));
    // The explanation follows the text source: clipboard text or the record's address block.
    alert.informativeText =
        m_optionKeyDown
            ? localized(QStringLiteral(
                  "Either the clipboard contains no text, or the clipboard text is too large."))
            : localized(QStringLiteral("Either the current record contains no address block "
                                       "text, or the address block text is too large."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    // The response is ignored.
    Presenter::shared().beginAlertSheet(alert, window(), [](const AlertResponse&) {});
}
