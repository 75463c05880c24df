/*
 * Builds and runs the window that shows a template's pages: a main window with a scroll area
 * around a PageView, a status bar with page and selection counts, and a toolbar. Menu and toolbar
 * actions are registered by selector name and mostly handed to the PageViewController, which holds
 * the layout and the record source the records come from. prepare lays the pages out again, places
 * and shows the window and raises the alerts; the test and disassociate actions run it again.
 * eventFilter turns activation into the key and main window handlers and defers placement fixes
 * until the window manager's frame is known. A record source's open-template count is released
 * before another datafile is chosen and when the window closes.
 */
#include "TemplatePageWindowController.h"

#include "AssociateDatafileSheetController.h"
#include "DatafileDocument.h"
#include "DatafileRecordSource.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "FieldGraphic.h"
#include "FileURL.h"
#include "LabelCopiesSheetController.h"
#include "Localization.h"
#include "NonPrintableRecordsEditor.h"
#include "NotificationCenter.h"
#include "PageRecordSource.h"
#include "PageView.h"
#include "PageViewController.h"
#include "PopUpButton.h"
#include "Presenter.h"
#include "StringFormat.h"
#include "TemplateDocument.h"
#include "TemplatePageSheetController.h"
#include "TemplatePageToolbarController.h"
#include "Toolbar.h"
#include "VKSharedController.h"
#include "WindowFrameAutosave.h"
#include "WindowPlacement.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

namespace {

// The page-turning selectors; each index matches the same index in recordActions and pageTitles,
// which registerActions and titleForAction rely on.
const QString pageActions[] = {QStringLiteral("goToFirstPage:"),
                               QStringLiteral("goToPreviousPage:"), QStringLiteral("goToNextPage:"),
                               QStringLiteral("goToLastPage:")};
// In the order of pageActions: the item at index i names the same turn as pageActions[i].
const QString recordActions[] = {
    QStringLiteral("goToFirstRecord:"), QStringLiteral("goToPreviousRecord:"),
    QStringLiteral("goToNextRecord:"), QStringLiteral("goToLastRecord:")};
// The titles the record items take in titleForAction, in the same order as recordActions.
const QString pageTitles[] = {QStringLiteral("First Page"), QStringLiteral("Previous Page"),
                              QStringLiteral("Next Page"), QStringLiteral("Last Page")};

// A flat status-bar button that never takes keyboard focus, so clicking it leaves focus where it
// was.
QPushButton* statusBarButton(QStatusBar* bar, const char* name)
{
    auto* button = new QPushButton(bar);
    button->setObjectName(QLatin1String(name));
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// The page view controller is made in the initializer list because the handlers registered in the
// constructor capture it.
TemplatePageWindowController::TemplatePageWindowController(InstallMenus installMenus)
    : m_installMenus(std::move(installMenus)),
      m_pageViewController(std::make_unique<PageViewController>(this)),
      m_templatePageToolbarController(std::make_unique<TemplatePageToolbarController>())
{
    m_templatePageToolbarController->setEditorWindowController(this);
    registerActions();
}

void TemplatePageWindowController::registerActions()
{
    PageViewController& engine = *m_pageViewController;
    // Each lambda holds a reference to the engine, which this controller owns for as long as the
    // registered handlers live.
    const std::function<void()> turns[] = {
        [&engine] { engine.goToFirstPage(); }, [&engine] { engine.goToPreviousPage(); },
        [&engine] { engine.goToNextPage(); }, [&engine] { engine.goToLastPage(); }};
    for (int i = 0; i < 4; ++i) {
        const std::function<void()> turn = turns[i];
        // The layout first follows the current selection, so the turn works on the pages of the
        // records now selected; the status bar then shows the new page number.
        registerAction(pageActions[i], [this, turn](QObject*) {
            followSelection();
            turn();
            reloadStatusBar();
        });
        // The Records menu's items turn the pages here.
        const QString page = pageActions[i];
        // A record item forwards to the page item of the same index through performAction, so
        // goToNextRecord: runs the goToNextPage: handler.
        registerAction(recordActions[i],
                       [this, page](QObject* sender) { performAction(page, sender); });
    }
    // The shared print item prints the template's pages.
    registerAction(QStringLiteral("printCurrentRecord:"), [this](QObject* sender) {
        // Without a shown document nothing is printed.
        if (Document* shown = document())
            shown->performAction(QStringLiteral("printDocument:"), sender);
    });
    registerAction(QStringLiteral("testNonPrintableRecords:"),
                   [this](QObject*) { testNonPrintableRecords(); });
    registerAction(QStringLiteral("editLabelCopies:"), [this](QObject*) { editLabelCopies(); });
    registerAction(QStringLiteral("editPageLayout:"),
                   [this](QObject* sender) { editPageLayout(sender); });
    registerAction(QStringLiteral("associateDatafile:"), [this](QObject*) { associateDatafile(); });
    // A sender that is no QAction becomes null here, and selectDatafile then finds no path and
    // returns.
    registerAction(QStringLiteral("selectDatafile:"),
                   [this](QObject* sender) { selectDatafile(qobject_cast<QAction*>(sender)); });
    registerAction(QStringLiteral("disassociateDatafile:"),
                   [this](QObject*) { disassociateDatafile(); });
    registerDesignActions();
}

// Notifications stop before any member goes, so no observer block runs on a half-destroyed
// controller.
TemplatePageWindowController::~TemplatePageWindowController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The toolbar goes before the window that shows it.
    m_templatePageToolbarController.reset();
}

// Null when no document is shown or the shown one is no TemplateDocument.
TemplateDocument* TemplatePageWindowController::templateDocument() const
{
    return qobject_cast<TemplateDocument*>(document());
}

// The raw pointers kept here (m_mainWindow, m_pageArea, m_pageView and the buttons) point into the
// widget tree the returned window owns; the scroll area, page view and buttons are its children
// and go with it.
std::unique_ptr<QWidget> TemplatePageWindowController::makeWindow()
{
    auto window = std::make_unique<QMainWindow>();
    m_mainWindow = window.get();
    // Menus are put in only when a callback was given.
    if (m_installMenus)
        m_installMenus(window->menuBar());
    m_pageArea = new QScrollArea(window.get());
    m_pageArea->setAlignment(Qt::AlignCenter);
    m_pageArea->setBackgroundRole(QPalette::Dark);
    m_pageView = new PageView(m_pageArea);
    m_pageArea->setWidget(m_pageView);
    // The page view controller gets its view before the toolbar is set up.
    m_pageViewController->setPageView(m_pageView);
    window->setCentralWidget(m_pageArea);
    QStatusBar* bar = window->statusBar();
    m_recordNumberButton = statusBarButton(bar, "recordNumberButton");
    m_selectionButton = statusBarButton(bar, "selectionButton");
    bar->addWidget(m_recordNumberButton);
    bar->addPermanentWidget(m_selectionButton);
    m_templatePageToolbarController->setWindow(window.get());
    m_templatePageToolbarController->setup();
    // Installed last, so activation, move and resize events of the finished window reach
    // eventFilter.
    window->installEventFilter(this);
    return window;
}

bool TemplatePageWindowController::eventFilter(QObject* watched, QEvent* event)
{
    // Only the main window's events are looked at; the frame differs from the client size only
    // once decorations are known.
    if (watched == m_mainWindow) {
        // Its decorations, known once the window manager has framed it, may take a
        // cascaded window past the screen's edge; a window placed before that may stand
        // where another does. Put right once the window manager is done placing it.
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize ||
             event->type() == QEvent::WindowActivate) &&
            (m_keepOnScreenWhenFramed || m_cascadeOffOthersWhenFramed) &&
            m_mainWindow->frameGeometry().size() != m_mainWindow->size()) {
            // Each flag is cleared as it is read, so each fix runs once per time prepare sets it;
            // the values go to the deferred call.
            const bool keep = std::exchange(m_keepOnScreenWhenFramed, false);
            const bool cascadeOff = std::exchange(m_cascadeOffOthersWhenFramed, false);
            // A zero-delay call runs after the current event is handled; with the window as
            // context it is dropped if the window is destroyed first.
            QTimer::singleShot(0, m_mainWindow, [shown = m_mainWindow, keep, cascadeOff] {
                if (keep)
                    WindowPlacement::keepOnScreen(shown);
                if (cascadeOff)
                    WindowPlacement::cascadeOffOthers(shown);
            });
        }
        // Activation makes this window both key and main; deactivation only resigns key.
        if (event->type() == QEvent::WindowActivate) {
            windowDidBecomeKey();
            windowDidBecomeMain();
        } else if (event->type() == QEvent::WindowDeactivate) {
            windowDidResignKey();
        }
    }
    // No event is consumed here: the base class decides.
    return WindowController::eventFilter(watched, event);
}

// The toolbar is enabled only while the window is active (see windowDidResignKey).
void TemplatePageWindowController::windowDidBecomeKey()
{
    if (Toolbar* toolbar = m_templatePageToolbarController->toolbar())
        if (QToolBar* bar = toolbar->toolBar())
            bar->setEnabled(true);
}

void TemplatePageWindowController::windowDidResignKey()
{
    if (Toolbar* toolbar = m_templatePageToolbarController->toolbar())
        if (QToolBar* bar = toolbar->toolBar())
            bar->setEnabled(false);
}

// Every activation refreshes the datafile menu and the layout's selection before the non-printable
// records are looked at.
void TemplatePageWindowController::windowDidBecomeMain()
{
    m_templatePageToolbarController->updateDatafileMenu();
    followSelection();
    NonPrintableRecordsEditor* editor = nonPrintableRecordsEditor();
    // The flag stops the hand-over from starting again while it is running.
    if (!editor || m_handingOverActivation)
        return;
    // The cached flag is refreshed from the editor on each activation.
    m_editingNonPrintableRecords = editor->editingNonPrintableRecords();
    if (!m_editingNonPrintableRecords)
        return;
    // The records that do not fit are edited in the datafile's window: it comes first.
    const auto* source =
        dynamic_cast<DatafileRecordSource*>(m_pageViewController->editorWindowController().get());
    // Only a DatafileRecordSource names a window to hand over to; any other source, or a datafile
    // window not yet loaded, leaves this window in front.
    EditorWindowController* datafileEditor = source ? source->editor() : nullptr;
    if (!datafileEditor || !datafileEditor->isWindowLoaded())
        return;
    m_handingOverActivation = true;
    QWidget* datafileWindow = datafileEditor->window();
    datafileWindow->raise();
    datafileWindow->activateWindow();
    m_handingOverActivation = false;
}

// Lays out, places and shows the window. It may run more than once for the same window, so
// observers are removed first and the connection below is unique.
void TemplatePageWindowController::prepare()
{
    QWidget* shown = window();
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.removeObserver(this);
    m_editingNonPrintableRecords = false;
    m_datafilePath.clear();
    // A saved template opens where the user left its window.
    bool framed = false;
    // Only a local file gives a path to keep the frame under; an untitled template has no saved
    // frame and is sized and cascaded instead.
    if (document() && document()->fileURL().isLocalFile()) {
        const QString path = document()->fileURL().toLocalFile();
        framed = WindowFrameAutosave::setFrameUsingName(shown, path);
        WindowFrameAutosave::setFrameAutosaveName(shown, path);
    }
    // Qt::UniqueConnection keeps a second prepare from connecting the rename handler twice.
    if (document())
        connect(document(), &Document::fileURLChanged, this,
                &TemplatePageWindowController::keepFrameUnderFileName, Qt::UniqueConnection);
    m_pageViewController->setShowingSingleTemplate(false);
    resetPageLayout();
    // The sizes at layout time, which pageSheetDidEnd compares with the new ones.
    if (TemplateDocument* shownDocument = templateDocument()) {
        m_originalLabelWidth = shownDocument->templateSettings()->width();
        m_originalLabelHeight = shownDocument->templateSettings()->height();
    }
    // A restored frame keeps its saved size; otherwise the window fits the paper.
    if (!framed)
        sizeWindowToPaper();
    // Placed before it shows, so that what opens over it at once is centred on it.
    if (!framed && !std::exchange(m_placed, true)) {
        WindowPlacement::cascade(shown);
        // The cascade starts where a window placed otherwise (a datafile's) may stand: off
        // it before it shows, and again once framed, when every frame is known.
        WindowPlacement::cascadeOffOthers(shown);
        m_keepOnScreenWhenFramed = true;
        m_cascadeOffOthersWhenFramed = true;
    } else {
        WindowPlacement::keepOnScreen(shown);
        // A template saved where another window now is opens beside it, not over it: told
        // once the window manager has framed it, as the other windows are. A window laid
        // out again before that (a new template is prepared twice) keeps the check.
        if (framed && !shown->isVisible())
            WindowPlacement::cascadeOffOthers(shown);
        // Once set, the pending check stays set until eventFilter runs it.
        m_cascadeOffOthersWhenFramed = m_cascadeOffOthersWhenFramed || framed;
    }
    reloadStatusBar();
    showWindow();
    shown->raise();
    shown->activateWindow();
    // An alert held back while the window was hidden is shown now that the window is visible.
    if (std::exchange(m_datafileRequiredPending, false))
        showDatafileRequiredAlert();
    // Comes after the window shows, so its sheet has a visible window to attach to.
    handleNonPrintableRecords();
    // The block checks the sender against the document shown when the notification arrives.
    center.addObserver(TemplateDocument::RevertedTemplateWindow, document(), this,
                       [this](const Notification& notification) {
                           if (notification.object == document())
                               templateReverted();
                       });
}

// Connected to the document's fileURLChanged in prepare; a non-local URL or a window not yet made
// changes nothing.
void TemplatePageWindowController::keepFrameUnderFileName()
{
    // Saved under a name, the window keeps its place and size under it from now on.
    if (!document() || !document()->fileURL().isLocalFile() || !isWindowLoaded())
        return;
    const QString path = document()->fileURL().toLocalFile();
    // The present frame is saved under the new path first, so the window keeps its place rather
    // than taking any older frame stored under that name.
    WindowFrameAutosave::saveFrameUsingName(window(), path);
    WindowFrameAutosave::setFrameAutosaveName(window(), path);
}

// After a revert the layout is rebuilt from the reverted settings and graphics, and the counts
// follow.
void TemplatePageWindowController::templateReverted()
{
    resetPageLayout();
    reloadStatusBar();
}

// For a 612×792 page view, a frame width of 1 (2 for both sides) and a 15-pixel scroll bar, the
// area needs 629×809; with a window 900 high around an 820-high area, the bars add 80, giving
// 629×889, widened to the window's minimum width if that is larger and cut to the screen's free
// area less 40 in height.
void TemplatePageWindowController::sizeWindowToPaper()
{
    QWidget* shown = window();
    // The whole paper in view beside the scroll bars, where the screen has room for it;
    // the window's bars (menu bar, toolbar, status bar) come on top.
    const int frame = m_pageArea->frameWidth() * 2;
    const int scroller = m_pageArea->verticalScrollBar()->sizeHint().width();
    QSize wanted = m_pageView->size() + QSize(frame + scroller, frame + scroller) +
                   QSize(0, shown->height() - m_pageArea->height());
    wanted.setWidth(std::max(wanted.width(), shown->minimumSizeHint().width()));
    if (const QScreen* screen = shown->screen())
        wanted = wanted.boundedTo(screen->availableSize() - QSize(0, 40));
    shown->resize(wanted);
}

void TemplatePageWindowController::reloadStatusBar()
{
    // The result is unused: the call is made so that the window, and with it the buttons, exist.
    window();
    const PageViewController& engine = *m_pageViewController;
    const quint64 count = engine.pageCount();
    // Nothing to print shows no page at all.
    const quint64 shown = count == 0 ? 0 : engine.currentPage() + 1;
    // Exactly one page takes the singular text.
    m_recordNumberButton->setText(
        count != 1 ? stringWithFormat(localized(QStringLiteral("%d of %d pages")), shown, count)
                   : stringWithFormat(localized(QStringLiteral("%d of %d page")), shown, 1));
    // Records that fit over all records: 8 printable and 2 too large read "8 of 10 selected".
    m_selectionButton->setText(stringWithFormat(
        localized(QStringLiteral("%d of %d selected")), engine.printableRecordCount(),
        engine.printableRecordCount() + engine.nonPrintableRecordCount()));
}

// Null when there is no record source or the source is no NonPrintableRecordsEditor.
NonPrintableRecordsEditor* TemplatePageWindowController::nonPrintableRecordsEditor() const
{
    return dynamic_cast<NonPrintableRecordsEditor*>(
        m_pageViewController->editorWindowController().get());
}

// Asks whether to edit the records too large for the template; with none, nothing is shown.
void TemplatePageWindowController::handleNonPrintableRecords()
{
    const qint64 count = m_pageViewController->nonPrintableRecordCount();
    if (count == 0)
        return;
    AlertRequest alert;
    if (count == 1) {
        alert.messageText =
            localized(QStringLiteral("There is 1 record that is too large to fit this template."));
        alert.informativeText =
            localized(QStringLiteral("Do you want to edit the problem record?"));
    } else {
        alert.messageText =
            stringWithFormat(localized(QStringLiteral(
                                 "There are %d records that are too large to fit this template.")),
                             count);
        alert.informativeText =
            localized(QStringLiteral("Do you want to edit the problem records?"));
    }
    alert.buttons = {localized(QStringLiteral("Edit Records")),
                     localized(QStringLiteral("Do Nothing"))};
    // It comes after each change of the template: Quit still goes through.
    alert.quitPassesThrough = true;
    // The editor is looked up again when the answer comes, as the record source may have changed
    // while the sheet was up.
    Presenter::shared().beginAlertSheet(alert, window(), [this](const AlertResponse& response) {
        NonPrintableRecordsEditor* editor = nonPrintableRecordsEditor();
        // Edit Records with an editor present hands the editor the printable records and this
        // controller; any other answer only takes the editor's own state.
        if (response.returnCode == AlertFirstButtonReturn && editor) {
            m_editingNonPrintableRecords = true;
            editor->editNonPrintableRecords(m_pageViewController->printableRecords(), this);
        } else {
            m_editingNonPrintableRecords = editor && editor->editingNonPrintableRecords();
        }
    });
}

// The current record is saved and reloaded first so its edits are counted, then prepare lays out
// again and raises its own alert for records that do not fit.
void TemplatePageWindowController::testNonPrintableRecords()
{
    if (const std::shared_ptr<PageRecordSource>& records =
            m_pageViewController->editorWindowController())
        records->saveAndReloadCurrentRecord();
    prepare();
    // Only an empty result gets the all-fit message.
    if (m_pageViewController->nonPrintableRecordCount() == 0)
        showAlert(localized(QStringLiteral("All records fit on this template.")), QString());
}

void TemplatePageWindowController::showAlert(const QString& message, const QString& information)
{
    AlertRequest alert;
    alert.messageText = message;
    alert.informativeText = information;
    alert.buttons = {localized(QStringLiteral("OK"))};
    // A single OK button whose answer is ignored.
    Presenter::shared().beginAlertSheet(alert, window(), [](const AlertResponse&) {});
}

bool TemplatePageWindowController::templateChanged() const
{
    return document() && document()->isDocumentEdited();
}

// Marks the document edited through its change count.
void TemplatePageWindowController::setTemplateChanged()
{
    if (document())
        document()->updateChangeCount(Document::ChangeType::Done);
}

// A selector that is neither handled here nor page- or record-turning is left to the base class.
bool TemplatePageWindowController::validateAction(const QString& selector) const
{
    const PageViewController& engine = *m_pageViewController;
    // Turning needs a second page; at none, the last page would lie before the first.
    if (std::find(std::begin(pageActions), std::end(pageActions), selector) !=
            std::end(pageActions) ||
        std::find(std::begin(recordActions), std::end(recordActions), selector) !=
            std::end(recordActions))
        return engine.pageCount() > 1;
    if (selector == QLatin1String("editLabelCopies:")) {
        const GraphicList& design = engine.masterGraphics();
        // Copies make sense with an address graphic or any design element whose dynamic type is
        // exactly FieldGraphic; subclasses and null entries do not count.
        return engine.addressGraphic() ||
               std::any_of(design.cbegin(), design.cend(), [](const auto& graphic) {
                   return graphic && typeid(*graphic) == typeid(FieldGraphic);
               });
    }
    if (selector == QLatin1String("testNonPrintableRecords:"))
        return bool(engine.addressGraphic());
    // Printing is offered only when the shown document handles printDocument:.
    if (selector == QLatin1String("printCurrentRecord:"))
        return document() && document()->respondsToAction(QStringLiteral("printDocument:"));
    return WindowController::validateAction(selector);
}

QString TemplatePageWindowController::titleForAction(const QString& selector) const
{
    // Each record item takes the page title of the same index.
    for (int i = 0; i < 4; ++i)
        if (selector == recordActions[i])
            return localized(pageTitles[i]);
    // Apart from the File menu's own Print item, which does the same.
    if (selector == QLatin1String("printCurrentRecord:"))
        return localized(QStringLiteral("Print Pages..."));
    return WindowController::titleForAction(selector);
}

// Rebuilds the layout from the template's settings and design; without a template document nothing
// changes.
void TemplatePageWindowController::resetPageLayout()
{
    TemplateDocument* document = templateDocument();
    if (!document)
        return;
    // Called so the page view exists before the layout is reset onto it.
    window();
    m_pageViewController->resetWithSettings(document->templateSettings(),
                                            document->masterGraphics(), false);
    const std::shared_ptr<PageRecordSource>& records =
        m_pageViewController->editorWindowController();
    // The selection laid out, which followSelection compares against; no record source gives an
    // empty list.
    m_laidOutSelection = records ? records->selectedIdentifiers() : QStringList();
}

// Lays out again only when the record source's selection differs from the one last laid out.
void TemplatePageWindowController::followSelection()
{
    const std::shared_ptr<PageRecordSource>& records =
        m_pageViewController->editorWindowController();
    // The records that do not fit are being edited: the selection is theirs for now.
    const NonPrintableRecordsEditor* editor = nonPrintableRecordsEditor();
    if (!records || (editor && editor->editingNonPrintableRecords()))
        return;
    // Unchanged, the list is the one laid out, shared: nothing is compared.
    const QStringList selected = records->selectedIdentifiers();
    // An unchanged selection shares data with the stored list and is caught without a compare;
    // equal but separate lists still skip the layout.
    if (selected.isSharedWith(m_laidOutSelection) || selected == m_laidOutSelection)
        return;
    resetPageLayout();
    reloadStatusBar();
}

// Gives a new DatafileRecordSource over the datafile's editor, or null when the path opens no
// DatafileDocument or its editor is no EditorWindowController.
std::shared_ptr<PageRecordSource> TemplatePageWindowController::openDatafile(const QString& path)
{
    // The editor of the document this opening answers, whichever window is in front. A
    // datafile already open stays where it is: the template's window is the one in front.
    const QUrl url = QUrl::fromLocalFile(path);
    // A document already open for the URL is reused; otherwise it is opened and shown.
    Document* open = DocumentController::shared().documentForURL(url);
    auto* datafile = qobject_cast<DatafileDocument*>(
        open ? open : DocumentController::shared().openDocumentWithContentsOfURL(url, true));
    auto* editor = datafile ? dynamic_cast<EditorWindowController*>(datafile->editor()) : nullptr;
    if (!editor)
        return nullptr;
    return std::make_shared<DatafileRecordSource>(editor);
}

QString TemplatePageWindowController::templateDisplayName() const
{
    return document() ? document()->displayName() : localized(QStringLiteral("Untitled"));
}

// The display name is stored with the title so a later rename can be recognised.
void TemplatePageWindowController::setWindowTitle(const QString& title)
{
    m_pageTitle = title;
    m_pageTitleName = templateDisplayName();
    synchronizeWindowTitleWithDocumentName();
}

QString
TemplatePageWindowController::windowTitleForDocumentDisplayName(const QString& displayName) const
{
    // Without a stored title the window shows the plain display name.
    if (m_pageTitle.isEmpty())
        return displayName;
    // Saved under another name, the template keeps its datafile's part of the title.
    if (m_pageTitle.startsWith(m_pageTitleName))
        return displayName + m_pageTitle.mid(m_pageTitleName.size());
    return m_pageTitle;
}

// Tells the user once per needed datafile URL (an empty URL when none) that a datafile must be
// chosen.
void TemplatePageWindowController::showDatafileRequiredAlert()
{
    QWidget* shown = window();
    // A hidden window only marks the alert pending; prepare shows it after the window shows.
    if (!shown->isVisible()) {
        m_datafileRequiredPending = true;
        return;
    }
    // Once for each datafile the template names (or for none), not after every change
    // laid out again while it is still missing.
    const TemplateDocument* shownDocument = templateDocument();
    const QUrl needed =
        shownDocument ? shownDocument->templateSettings()->associatedDatafileURL() : QUrl();
    if (m_datafileRequiredToldFor == needed)
        return;
    m_datafileRequiredToldFor = needed;
    // The window comes to the front first so the sheet is seen.
    shown->raise();
    shown->activateWindow();
    AlertRequest alert;
    alert.messageText =
        localized(QStringLiteral("Please select a datafile from the popup menu on this window."));
    alert.informativeText =
        localized(QStringLiteral("A datafile is required, because the template includes an address "
                                 "block or field contents."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    // It comes unasked, as the window opens: Quit still goes through.
    alert.quitPassesThrough = true;
    Presenter::shared().beginAlertSheet(alert, shown, [](const AlertResponse&) {});
}

// Called as the window closes: the document's notifications stop reaching this controller.
void TemplatePageWindowController::windowWillClose()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The datafile no longer waits for this template.
    releaseDatafile();
}

// The count is lowered only when the record source was told of this template, so a source never
// counted is not decremented; the controller is cleared in either case.
void TemplatePageWindowController::releaseDatafile()
{
    if (m_pageViewController->editorWindowControllerInformed())
        if (const std::shared_ptr<PageRecordSource>& records =
                m_pageViewController->editorWindowController())
            records->decrementOpenTemplateCount();
    m_pageViewController->setEditorController(nullptr);
}

// Opens the label copies sheet on the present copy count; a QPointer catches a document closed
// while the sheet is up.
void TemplatePageWindowController::editLabelCopies()
{
    TemplateDocument* shownDocument = templateDocument();
    if (!shownDocument)
        return;
    auto* sheet = VKSheetController::controller<LabelCopiesSheetController>();
    sheet->beginLabelCopiesSheetForWindow(
        window(), shownDocument->templateSettings()->labelCopies(),
        [this, sheet, document = QPointer<TemplateDocument>(shownDocument)](QWidget*,
                                                                            int returnCode) {
            // Only return code 1 applies the sheet's value.
            if (returnCode != 1 || !document)
                return;
            document->setTemplateDocumentEdited(true);
            document->templateSettings()->setLabelCopies(sheet->labelCopies());
            m_pageViewController->setLabelCopies(sheet->labelCopies());
            // The record arrays are rebuilt with the new copy count before the layout is reset
            // onto them.
            m_pageViewController->buildRecordArrays();
            resetPageLayout();
            reloadStatusBar();
            handleNonPrintableRecords();
        });
}

// Opens the page layout sheet for the template's settings and design.
void TemplatePageWindowController::editPageLayout(QObject* sender)
{
    TemplateDocument* shownDocument = templateDocument();
    if (!shownDocument)
        return;
    const std::shared_ptr<TemplateSettingsData>& settings = shownDocument->templateSettings();
    // An address block needs a datafile before the layout can be changed.
    if (settings->associatedDatafileURL().isEmpty() && m_pageViewController->addressGraphic()) {
        showAlert(localized(QStringLiteral("You must select an associated datafile for this "
                                           "template before editing the page layout further.")),
                  localized(QStringLiteral("The template includes an address block, but has no "
                                           "datafile set to get addresses from.")));
        return;
    }
    // The sizes before the sheet, against which pageSheetDidEnd measures the change.
    m_originalLabelWidth = settings->width();
    m_originalLabelHeight = settings->height();
    TemplatePageSheetController* sheet =
        TemplatePageSheetController::controllerForTemplate(settings->isEnvelope());
    // Right after a new template was made, Page Setup comes first.
    const bool fromApplication = sender && sender == VKSharedController::mainController();
    sheet->beginSheetWithSettings(
        settings, shownDocument->masterGraphics(), window(),
        [this, sheet, document = QPointer<TemplateDocument>(shownDocument)](QWidget*,
                                                                            int returnCode) {
            if (!document)
                return;
            if (returnCode != 1) {
                // On cancel the template's edited flag is set back to what the document itself
                // reports.
                document->setTemplateDocumentEdited(document->isDocumentEdited());
                return;
            }
            // Accepted: the sheet's settings are applied.
            pageSheetDidEnd(*sheet);
        },
        fromApplication);
}

void TemplatePageWindowController::pageSheetDidEnd(TemplatePageSheetController& sheet)
{
    TemplateDocument* shownDocument = templateDocument();
    // Assumes a template document is still shown; only the editPageLayout callback calls this,
    // after checking its document.
    shownDocument->setTemplateDocumentEdited(true);
    shownDocument->setTemplateSettings(sheet.settings());
    resetPageLayout();
    reloadStatusBar();
    const std::shared_ptr<TemplateSettingsData>& settings = shownDocument->templateSettings();
    // A change of more than 1 in either size counts: 288 to 288.5 does not, 288 to 290 does.
    const bool resized =
        std::abs(double(settings->height()) - double(m_originalLabelHeight)) > 1.0 ||
        std::abs(double(settings->width()) - double(m_originalLabelWidth)) > 1.0;
    // The warning matters only when the design has elements to refit.
    if (resized && !m_pageViewController->masterGraphics().isEmpty())
        showAlert(localized(QStringLiteral("The label/envelope dimensions have changed.")),
                  localized(QStringLiteral("You should click the Edit Design button in this "
                                           "window and make sure that all the design elements "
                                           "still fit.")));
    sizeWindowToPaper();
}

// The callback ignores the return code: a chosen item with a path is selected, and page layout
// then opens in either case.
void TemplatePageWindowController::associateDatafile()
{
    auto* sheet = VKSheetController::controller<AssociateDatafileSheetController>();
    sheet->beginDatafileSheetForWindow(window(), [this, sheet](QWidget*, int) {
        QAction* chosen = sheet->selectedDatafile();
        if (chosen && !PopUpButton::representedObject(chosen).toString().isEmpty())
            selectDatafile(chosen);
        // The main controller as sender makes editPageLayout treat this as coming from the
        // application.
        editPageLayout(VKSharedController::mainController());
    });
}

// Points the template at the datafile the menu item represents.
void TemplatePageWindowController::selectDatafile(QAction* item)
{
    TemplateDocument* shownDocument = templateDocument();
    const QString path = item ? PopUpButton::representedObject(item).toString() : QString();
    // The menu's face and its title items name no datafile.
    if (!shownDocument || path.isEmpty())
        return;
    // The old record source is released before the new URL is set, so its open-template count
    // drops first.
    releaseDatafile();
    shownDocument->setTemplateDocumentEdited(true);
    m_datafilePath = path;
    // The file name without its last suffix: "Clients.list.txt" gives "Clients.list".
    m_datafileShortName = QFileInfo(path).completeBaseName();
    shownDocument->templateSettings()->setAssociatedDatafileURL(
        QUrl::fromLocalFile(FileURL::expandTilde(path)));
    // The starting row and first label offset return to zero for the new datafile.
    m_pageViewController->setStartingLabelRow(0, 0);
    m_pageViewController->setFirstLabelOffset(0);
    resetPageLayout();
    handleNonPrintableRecords();
    reloadStatusBar();
    window()->raise();
}

// Clears the datafile from the settings and title, releases the record source and lays the window
// out again.
void TemplatePageWindowController::disassociateDatafile()
{
    TemplateDocument* shownDocument = templateDocument();
    if (!shownDocument)
        return;
    const std::shared_ptr<TemplateSettingsData>& settings = shownDocument->templateSettings();
    // A datafile that could not be opened is let go as well: only a template without
    // any datafile has nothing to drop.
    if (!m_pageViewController->editorWindowController() &&
        settings->associatedDatafileURL().isEmpty())
        return;
    shownDocument->setTemplateDocumentEdited(true);
    settings->setAssociatedDatafile(QString());
    settings->setAssociatedDatafileURL(QUrl());
    // The datafile's part of the title goes with the datafile.
    m_pageTitle.clear();
    synchronizeWindowTitleWithDocumentName();
    releaseDatafile();
    prepare();
    reloadStatusBar();
}
