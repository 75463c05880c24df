/*
 * Runs the modal Edit Design sheet, where copies of a template's graphics are edited on a
 * MutableDesignView sized to the label. beginSheetWithSettings copies the graphics, notes the
 * datafile the window shows and its field names, then shows the sheet and the tool palette.
 * prepare sizes the canvas, attaches the shared tool palette and its tool-change notification,
 * pulls stray graphics back onto the canvas, and only then gives the view a fresh UndoManager.
 * okay and cancel both pass through mayEnd and detach the copies from the canvas before the undo
 * manager is dropped. Menu commands other than Undo and Redo go through m_menuBinding to the
 * design view.
 */
#include "TemplateDesignSheetController.h"

#include "DesignCommandMenus.h"
#include "DesignToolPaletteController.h"
#include "Document.h"
#include "EditorWindowController.h"
#include "Graphic.h"
#include "Localization.h"
#include "MutableDesignView.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "RulerScrollView.h"
#include "TemplateSettingsData.h"
#include "UndoManager.h"
#include "UserGuide.h"

#include <QAction>
#include <QDialog>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Room around the label or envelope on each side, in points, for the scroll bars and the
// rulers: the canvas itself is the label.
constexpr double designMargin = 9;
// How far inside the canvas a graphic brought back lies.
constexpr double fitInset = 2;

// Every constructed sheet is added here, and its destructor removes it; sheetForWindow searches
// this list.
QList<TemplateDesignSheetController*>& sheets()
{
    static QList<TemplateDesignSheetController*> made;
    return made;
}

// A null graphic is never of any class.
bool isOfClass(const std::shared_ptr<Graphic>& graphic, const char* type)
{
    return graphic && graphic->graphicType() == QLatin1String(type);
}

} // namespace

// The binding's target is the design view, with this sheet set as its next responder each time it
// is asked. It is null until buildInterface has made the view.
TemplateDesignSheetController::TemplateDesignSheetController()
    : m_menuBinding([this]() -> Responder* {
          if (!m_designView)
              return nullptr;
          m_designView->setNextResponder(this);
          return m_designView;
      })
{
    sheets().append(this);
    registerAction(QStringLiteral("showTools:"), [this](QObject*) { showTools(); });
}

TemplateDesignSheetController::~TemplateDesignSheetController()
{
    sheets().removeAll(this);
}

TemplateDesignSheetController* TemplateDesignSheetController::sheetForWindow(const QWidget* window)
{
    // A null window matches nothing, even a sheet whose own window is null.
    for (TemplateDesignSheetController* sheet : sheets())
        if (window && sheet->window() == window)
            return sheet;
    return nullptr;
}

void TemplateDesignSheetController::buildInterface(QDialog* window)
{
    window->setWindowTitle(localized(QStringLiteral("Edit Design")));
    auto* box = new QVBoxLayout(window);
    auto* menuBar = new QMenuBar(window);
    QMenu* edit = menuBar->addMenu(localized(QStringLiteral("&Edit")));
    // Undo and Redo are plain actions calling this controller, not selectors bound through
    // m_menuBinding.
    m_undoItem = edit->addAction(localized(QStringLiteral("Undo")));
    m_undoItem->setShortcut(QKeySequence::Undo);
    m_redoItem = edit->addAction(localized(QStringLiteral("Redo")));
    m_redoItem->setShortcut(QKeySequence::Redo);
    for (QAction* item : {m_undoItem, m_redoItem})
        item->setShortcutContext(Qt::WindowShortcut);
    connect(m_undoItem, &QAction::triggered, this, [this] { undo(); });
    connect(m_redoItem, &QAction::triggered, this, [this] { redo(); });
    connect(edit, &QMenu::aboutToShow, this, [this] { validateUndoItems(); });
    box->setMenuBar(menuBar);
    // The shortcuts work with the menu closed too.
    window->addAction(m_undoItem);
    window->addAction(m_redoItem);
    // The window shortcut context keeps keys within this sheet. Only items that have a shortcut
    // are added to the window, so their keys also work with the menu closed.
    const auto bind = [this, window](QAction* item, const QString& selector) {
        m_menuBinding.bind(item, selector);
        item->setShortcutContext(Qt::WindowShortcut);
        if (!item->shortcut().isEmpty())
            window->addAction(item);
    };
    edit->addSeparator();
    DesignCommandMenus::addItems(edit, DesignCommandMenus::editItems(), bind);
    m_menuBinding.validateWhenShown(edit);
    QMenu* arrange = menuBar->addMenu(localized(QStringLiteral("&Arrange")));
    DesignCommandMenus::addItems(arrange, DesignCommandMenus::arrangeItems(), bind);
    // The palette closed with its title bar's button comes back from here.
    arrange->addSeparator();
    bind(arrange->addAction(localized(QStringLiteral("Show Tools"))), QStringLiteral("showTools:"));
    m_menuBinding.validateWhenShown(arrange);
    // A menu closed with an item off must not keep its key off: a command checks again
    // when it is sent.
    for (QMenu* menu : {edit, arrange})
        connect(menu, &QMenu::aboutToHide, this, [menu] {
            for (QAction* item : menu->actions())
                item->setEnabled(true);
        });

    m_scrollView = new RulerScrollView(window);
    m_scrollView->setFrameShape(QFrame::NoFrame);
    // Not resizable, so the design view keeps the fixed label size set in prepare.
    m_scrollView->setWidgetResizable(false);
    m_designView = new MutableDesignView;
    m_designView->setObjectName(QStringLiteral("designView"));
    m_scrollView->setWidget(m_designView);
    box->addWidget(m_scrollView, 1, Qt::AlignHCenter);
    box->addLayout(makeButtonRow());
}

void TemplateDesignSheetController::beginSheetWithSettings(
    std::shared_ptr<TemplateSettingsData> settings, const GraphicList& graphics,
    EditorWindowController* editorWindowController, QWidget* docWindow, DidEndCallback didEnd)
{
    // The result is discarded; the calls below use m_designView, which buildInterface creates.
    window();
    m_docWindow = docWindow;
    setTemplateSettings(std::move(settings));
    // The undo of one opening ends with it; the design is fitted before anything counts.
    m_undoManager = std::make_unique<UndoManager>();
    // The new manager stays detached while the copies are placed and fitted, and prepare attaches
    // it last.
    m_designView->setUndoManager(nullptr);
    setGraphics(graphics);
    // m_shownDatafileURL is empty when there is no editor or it has no document, and field names
    // are absent without an editor.
    m_hasAssociatedDatafile = editorWindowController != nullptr;
    m_shownDatafileURL = editorWindowController && editorWindowController->document()
                             ? editorWindowController->document()->fileURL()
                             : QUrl();
    m_fieldNames = editorWindowController
                       ? std::optional<QStringList>(editorWindowController->engine().fieldNames())
                       : std::nullopt;
    beginSheetModalForWindow(docWindow, std::move(didEnd));
    showTools();
}

// Without a list, the view gets an empty one and m_graphics is null. Otherwise, null entries are
// skipped and each graphic is copied and pointed at the view, so cancelling leaves the caller's
// graphics untouched.
void TemplateDesignSheetController::setGraphics(const std::optional<GraphicList>& graphics)
{
    if (!graphics) {
        m_graphics.reset();
        m_designView->setGraphics(std::make_shared<GraphicList>());
        return;
    }
    // Only the copies point at the canvas; the template's own graphics stay as they are.
    auto copies = std::make_shared<GraphicList>();
    for (const std::shared_ptr<Graphic>& graphic : *graphics) {
        if (!graphic)
            continue;
        std::shared_ptr<Graphic> copy = graphic->copy();
        copy->setDesignView(m_designView);
        copies->append(copy);
    }
    m_graphics = copies;
    m_designView->setGraphics(copies);
    m_designView->setDraft(true);
}

// Adds the margin on each side: a 288 by 144 label gives 306 by 162. Without settings, the size is
// empty.
QSizeF TemplateDesignSheetController::designSize() const
{
    if (!m_templateSettings)
        return {};
    return {m_templateSettings->width() + 2 * designMargin,
            m_templateSettings->height() + 2 * designMargin};
}

QRectF TemplateDesignSheetController::labelRect() const
{
    if (!m_templateSettings)
        return {};
    // This is in canvas coordinates, with its origin at the label's corner.
    return {0, 0, m_templateSettings->width(), m_templateSettings->height()};
}

bool TemplateDesignSheetController::prepare()
{
    QDialog* sheet = window();
    const QSize size = designSize().toSize();
    m_designView->setFixedSize(labelRect().size().toSize());
    m_designView->setIsEnvelope(m_templateSettings && m_templateSettings->isEnvelope());
    m_designView->setClickable(true);
    // The scroll view takes the design's size first, so that the sheet's smallest size is
    // the one this label allows, not what the last design (an envelope) needed.
    m_scrollView->setContentSize(size);
    // The layout is activated before adjustSize, so the sheet is sized from the content size set
    // just above.
    if (QLayout* layout = sheet->layout())
        layout->activate();
    sheet->adjustSize();
    // The canvas is the sheet's first responder: its rulers show as it takes the focus.
    m_designView->setFocus();

    DesignToolPaletteController& palette =
        DesignToolPaletteController::sharedDesignToolPaletteController();
    setToolPaletteController(&palette);
    m_designView->setToolPaletteController(&palette);
    palette.setMainWindow(nullptr);
    palette.setMainWindow(sheet);
    palette.setDocWindow(m_docWindow);

    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Removing before adding keeps a repeated prepare from observing twice.
    center.removeObserver(this, DesignToolPaletteController::DesignSelectedToolDidChange);
    center.addObserver(DesignToolPaletteController::DesignSelectedToolDidChange, &palette, this,
                       [this](const Notification&) { selectedDesignToolDidChange(); });
    // Called once directly, so the cursor matches the palette's current tool before any change.
    selectedDesignToolDidChange();
    // Fitting happens before the undo manager is attached, so these moves cannot be undone.
    forceElementFit();
    m_designView->setUndoManager(m_undoManager.get());
    return true;
}

// A zero width or height counts as 1, so a flat line can still meet the canvas. Other graphics
// move only when wholly off the canvas, going to (2,2) at the same size: one at (-50,-50,20,20)
// becomes (2,2,20,20).
void TemplateDesignSheetController::forceElementFit()
{
    if (!m_graphics)
        return;
    const QRectF canvas = labelRect();
    for (const std::shared_ptr<Graphic>& graphic : std::as_const(*m_graphics)) {
        const QRectF bounds = graphic->bounds();
        const QRectF counted(bounds.topLeft(), QSizeF(bounds.width() == 0 ? 1 : bounds.width(),
                                                      bounds.height() == 0 ? 1 : bounds.height()));
        if (!isOfClass(graphic, "AddressGraphic")) {
            if (!counted.intersects(canvas))
                graphic->setBounds(QRectF(QPointF(fitInset, fitInset), counted.size()));
            continue;
        }
        // The test uses the raw bounds and the uninset canvas, so a block touching the edge is
        // left alone.
        if (canvas.contains(bounds))
            continue;
        // The block is cut back to what lies on the canvas; with nothing left it comes
        // back at the corner, no larger than the canvas.
        const QRectF inside = canvas.adjusted(fitInset, fitInset, -fitInset, -fitInset);
        // For a 288 by 144 canvas, the inset area spans 2 to 286 and 2 to 142. A block at
        // (200,100,150,80) is cut to (200,100,86,42).
        const QRectF cut = counted & inside;
        if (cut.width() > 0 && cut.height() > 0)
            graphic->setBounds(cut);
        else
            graphic->setBounds(QRectF(fitInset, fitInset,
                                      std::min(counted.width(), inside.width()),
                                      std::min(counted.height(), inside.height())));
    }
}

void TemplateDesignSheetController::selectedDesignToolDidChange()
{
    // The arrow is shown when there is no palette or no tool is chosen; otherwise the creation
    // cursor is shown.
    const bool arrow = !m_toolPaletteController || !m_toolPaletteController->currentGraphicClass();
    m_designView->setCursor(arrow ? QCursor(Qt::ArrowCursor) : GraphicClass::creationCursor());
}

void TemplateDesignSheetController::showTools()
{
    if (m_toolPaletteController)
        m_toolPaletteController->showPalette();
}

void TemplateDesignSheetController::invalidateGraphic(const std::shared_ptr<Graphic>& graphic)
{
    m_designView->invalidateGraphic(graphic);
}

bool TemplateDesignSheetController::hasAddressGraphic() const
{
    // Returns false when there is no list.
    return m_graphics && std::any_of(m_graphics->cbegin(), m_graphics->cend(), [](const auto& g) {
               return isOfClass(g, "AddressGraphic");
           });
}

bool TemplateDesignSheetController::hasFieldGraphic() const
{
    return m_graphics && std::any_of(m_graphics->cbegin(), m_graphics->cend(), [](const auto& g) {
               return isOfClass(g, "FieldGraphic");
           });
}

// Both okay and cancel stop when this returns false, which happens when the canvas is not
// clickable. A gesture in progress is finished with a synthetic mouse-up, and then the palette is
// detached and the font panel closed.
bool TemplateDesignSheetController::mayEnd()
{
    if (!m_designView->clickable()) {
        Presenter::shared().beep();
        return false;
    }
    // A gesture cut off by the ending ends where it is.
    if (m_designView->isTracking())
        m_designView->mouseUp({QPointF(), Qt::NoModifier, 1});
    detachPalette();
    Presenter::shared().closeFontPanel();
    return true;
}

// Does nothing without a palette. Otherwise it closes and disables the palette and stops the
// tool-change notification.
void TemplateDesignSheetController::detachPalette()
{
    if (!m_toolPaletteController)
        return;
    m_toolPaletteController->setMainWindow(nullptr);
    m_toolPaletteController->close();
    m_toolPaletteController->disable();
    NotificationCenter::defaultCenter().removeObserver(
        this, DesignToolPaletteController::DesignSelectedToolDidChange);
}

void TemplateDesignSheetController::releaseDesign()
{
    // The canvas and its undo go with the sheet: the graphics no longer point at them.
    m_designView->setUndoManager(nullptr);
    if (m_graphics)
        for (const std::shared_ptr<Graphic>& graphic : std::as_const(*m_graphics))
            graphic->setDesignView(nullptr);
}

void TemplateDesignSheetController::okay(QObject* sender)
{
    // The sheet stays open, with nothing changed, when it may not end.
    if (!mayEnd())
        return;
    m_designView->endEditing();
    m_designView->clearSelection();
    if (m_templateSettings) {
        // The datafile link is cleared when there are neither address nor field graphics. It is
        // set to the shown file only when the link is empty and that URL is a local file.
        if (!hasAddressGraphic() && !hasFieldGraphic()) {
            // A design without record-dependent graphics no longer depends on a datafile.
            m_templateSettings->setAssociatedDatafile(QString());
            m_templateSettings->setAssociatedDatafileURL(QUrl());
        } else if (m_templateSettings->associatedDatafileURL().isEmpty() &&
                   m_shownDatafileURL.isLocalFile()) {
            // One that depends on records again takes the datafile its window still shows
            // them from, so that the file names what the window prints.
            m_templateSettings->setAssociatedDatafileURL(m_shownDatafileURL);
        }
    }
    releaseDesign();
    VKSheetController::okay(sender);
    // The manager is dropped only after the base okay; releaseDesign has already detached it from
    // the view.
    m_undoManager.reset();
}

void TemplateDesignSheetController::cancel(QObject* sender)
{
    if (!mayEnd())
        return;
    m_designView->endEditing();
    if (m_graphics)
        for (const std::shared_ptr<Graphic>& graphic : std::as_const(*m_graphics))
            graphic->handleCancel();
    m_designView->clearSelection();
    releaseDesign();
    VKSheetController::cancel(sender);
    m_undoManager.reset();
}

void TemplateDesignSheetController::help(QObject*)
{
    UserGuide::openPage(QStringLiteral("TemplatesEditDesign.html"));
}

// Titles read "Undo" or "Undo <action name>". Both items are disabled without a manager, with
// nothing to undo or redo, or while the view tracks a gesture.
void TemplateDesignSheetController::validateUndoItems()
{
    UndoManager* undo = m_undoManager.get();
    const QString undoName = undo ? undo->undoActionName() : QString();
    const QString redoName = undo ? undo->redoActionName() : QString();
    m_undoItem->setText(undoName.isEmpty() ? localized(QStringLiteral("Undo"))
                                           : localized(QStringLiteral("Undo")) + ' ' + undoName);
    m_redoItem->setText(redoName.isEmpty() ? localized(QStringLiteral("Redo"))
                                           : localized(QStringLiteral("Redo")) + ' ' + redoName);
    m_undoItem->setEnabled(undo && undo->canUndo() && !m_designView->isTracking());
    m_redoItem->setEnabled(undo && undo->canRedo() && !m_designView->isTracking());
}

void TemplateDesignSheetController::undo()
{
    // Revalidated first, because a shortcut can fire without the menu having been shown.
    validateUndoItems();
    if (!m_undoItem->isEnabled())
        return;
    // Editing in progress ends before the undo, and the titles are refreshed after it.
    m_designView->endEditing();
    m_undoManager->undo();
    validateUndoItems();
}

void TemplateDesignSheetController::redo()
{
    // Applies the same checks as undo, here for redo.
    validateUndoItems();
    if (!m_redoItem->isEnabled())
        return;
    m_designView->endEditing();
    m_undoManager->redo();
    validateUndoItems();
}
