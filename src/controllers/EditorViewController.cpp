/*
 * The view side of an editor window: switching between list and basic mode while keeping the
 * current field, row, selection and focus, restoring and storing each mode's window frame and
 * split height in the datafile settings, and widening the window to a print width. Window events
 * feed noteFrameChange, which waits for the window manager to add its decorations and move the
 * window, then calls settleFrame once; only after that are frame changes stored as the user's. The
 * split is set up only once the window is visible. A clone stores no frames, split heights or
 * print margins.
 */
#include "EditorViewController.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorSplitView.h"
#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "EditorWindowController.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "ListViewModel.h"
#include "Presenter.h"
#include "PrintPageGeometry.h"
#include "RXTableView.h"
#include "SplitViewGeometry.h"
#include "WindowFrameString.h"
#include "WindowPlacement.h"
#include "ZoomMarginsSheetController.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// How long the window manager's moves of a newly framed window may pause before it counts
// as placed.
constexpr int FramingQuietMilliseconds = 300;

// Zero when there is no primary screen; both frame-string conversions take this height.
int primaryScreenHeight()
{
    const QScreen* primary = QGuiApplication::primaryScreen();
    return primary ? primary->geometry().height() : 0;
}

// A field is hidden only when its definition is a dictionary whose show key is false; a missing
// key or a non-dictionary value counts as shown.
bool fieldShows(const PlistValue& value)
{
    const PlistDictionary* definition = value.asDictionary();
    const PlistValue* show = definition ? definition->find(DatafileSettingsData::FieldShowKey) : nullptr;
    return !show || show->boolValue();
}

} // namespace

EditorViewController::EditorViewController(EditorWindowController& editor) : m_editor(editor)
{
    // The command does nothing while the datafile syncs; the views' own switches still run.
    m_editor.registerAction(QStringLiteral("switchView:"), [this](QObject*) {
        if (!m_editor.nowSyncing())
            switchView();
    });
    m_editor.registerAction(QStringLiteral("zoomToPrintingSize:"),
                            [this](QObject*) { zoomToPrintingSize(); });
    m_editor.registerAction(QStringLiteral("activateFieldInNextRecord:"),
                            [this](QObject*) { activateFieldInNextRecord(); });
    m_editor.registerAction(QStringLiteral("updateLineWrapping:"), [this](QObject*) {
        if (EditorTableController* tables = m_editor.tableController())
            tables->updateLineWrapping();
    });
}

EditorViewController::~EditorViewController() = default;

void EditorViewController::setSplitView(EditorSplitView* splitView)
{
    // Pane resizes reach didResizeSubviews, which ignores them until setupSplitterView has
    // finished.
    m_splitView = splitView;
    connect(splitView, &EditorSplitView::didResizeSubviews, this,
            &EditorViewController::didResizeSubviews);
}

bool EditorViewController::listMode() const
{
    return m_editor.settings()->mode() == EditorTableController::ListMode;
}

bool EditorViewController::canMarkSettingsChanged() const
{
    return !m_editor.engine().isClone() && !DatafileSettingsData::noUpdateForViewChanges();
}

// Switching

qint64 EditorViewController::listColumnForField(const PlistArray& fields, qint64 field,
                                                qint64 columnCount)
{
    // Counts the shown fields up to and including the given one; the column is that count minus
    // one. With fields shown, hidden, shown, field 2 gives a count of 2 and column 1. A hidden
    // leading field gives 0, and the result is clamped to the last column.
    qint64 shown = 0;
    for (qint64 index = 0; index <= field && index < fields.size(); ++index)
        shown += fieldShows(fields.at(index)) ? 1 : 0;
    return std::clamp<qint64>(shown - 1, 0, std::max<qint64>(columnCount - 1, 0));
}

qint64 EditorViewController::fieldForListColumn(const PlistArray& fields, qint64 column)
{
    // Each hidden field scanned pushes the answer one further, and the loop bound moves with it.
    // With fields shown, hidden, shown, column 1 becomes field 2 after skipping field 1. The
    // result is clamped to the last field.
    qint64 field = column;
    for (qint64 index = 0; index <= field && index < fields.size(); ++index)
        field += fieldShows(fields.at(index)) ? 0 : 1;
    return std::clamp<qint64>(field, 0, std::max<qint64>(fields.size() - 1, 0));
}

void EditorViewController::switchView()
{
    EditorTableController* tables = m_editor.tableController();
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    FreeformTextView* text = m_editor.freeformTextView();
    const bool textWasActive = text && text->hasFocus();
    const bool cellWasActive = m_editor.tableViewActive();
    // The frame and split are re-read after the mode is stored, because currentViewFrame and
    // currentSplitHeight read the mode from the settings.
    const auto changeMode = [&](const QString& mode) {
        settings->setMode(mode);
        if (canMarkSettingsChanged())
            settings->setDatafileSettingsDidChange(true);
        tables->changeMode(mode);
        m_editor.toolbarController().setToolbarViewButton(mode);
        // The view's own frame and split.
        m_splitViewPrefsSet = false;
        if (!currentViewFrame().isEmpty())
            applyViewFrame();
        setupSplitterView();
    };
    const PlistArray fields = settings->fields();
    // With no fields there is nothing to map, so the command always goes to list mode.
    if (fields.isEmpty()) {
        changeMode(EditorTableController::ListMode);
        return;
    }

    // The selection is read before endEditing, which closes the cell editor.
    std::optional<QPair<int, int>> range;
    if (const FieldCellEditor* cell = tables->currentTableView()->cellEditor())
        range = cell->selectedRange();
    tables->endEditing();
    // The record is updated so an edit in progress is kept before the view changes.
    m_editor.engine().updateCurrentRecord();

    // Decided before changeMode, since listMode reads the mode stored in the settings.
    const bool toList = !listMode();
    const qint64 current = qint64(tables->currentField());
    qint64 field = 0;
    qint64 row = 0;
    if (toList) {
        field = listColumnForField(fields, current, tables->listViewModel()->columnCount());
        row = m_editor.engine().indexOfCurrentRecord();
    } else {
        field = fieldForListColumn(fields, current);
        // In basic mode each field is a row, so the row to select is the field itself.
        row = field;
    }
    tables->setCurrentField(quint64(field));
    changeMode(toList ? EditorTableController::ListMode : EditorTableController::BasicMode);

    RXTableView* table = tables->currentTableView();
    table->clearSelection();
    table->selectRow(int(row));
    table->scrollTo(table->model()->index(int(row), 0));
    // Focus returns to where it was: the text area, the same field with the earlier selection (0,
    // 0 when no cell was being edited), or else the find box.
    if (textWasActive) {
        m_editor.activateFreeformText();
    } else if (cellWasActive) {
        m_editor.engine().setLastHitField(field);
        tables->selectRangeInField(table, field, row, range ? range->first : 0,
                                   range ? range->second : 0, false);
    } else {
        m_editor.activateFindBox();
    }
}

// Frames

QString EditorViewController::currentViewFrame() const
{
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    return listMode() ? settings->listViewFrame() : settings->basicViewFrame();
}

void EditorViewController::setCurrentViewFrame(const QString& frame)
{
    if (m_editor.engine().isClone())
        return;
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    // Only a different frame is written, so an unchanged frame does not touch the settings.
    if (listMode()) {
        if (settings->listViewFrame() != frame)
            settings->setListViewFrame(frame, m_editor.preparing());
    } else if (settings->basicViewFrame() != frame) {
        settings->setBasicViewFrame(frame, m_editor.preparing());
    }
}

void EditorViewController::applyViewFrame()
{
    // The stored frames are the first window's: a clone keeps its own, beside it.
    if (m_editor.engine().isClone())
        return;
    QWidget* window = m_editor.window();
    const std::optional<QRect> frame =
        WindowFrameString::toGeometry(currentViewFrame(), primaryScreenHeight());
    if (!frame) {
        // Nothing usable stored: the window cascades from the last one, and the frame it
        // is first shown in becomes the view's.
        m_restoredFrame.reset();
        if (!m_frameSettled) {
            WindowPlacement::cascade(window);
            m_cascaded = true;
        }
        return;
    }
    // The stored frame includes the window manager's decorations: the window goes where
    // the frame's corner was, and its size leaves them room once they are known.
    const QRect kept = WindowPlacement::fitted(*frame, WindowPlacement::availableGeometryAt(frame->center()));
    window->move(kept.topLeft());
    // Once settled, the decorations are known and are subtracted at once. Before that, the whole
    // frame size is given and settleFrame corrects it later.
    if (m_frameSettled) {
        window->resize(kept.size() - (window->frameGeometry().size() - window->size()));
        return;
    }
    m_restoredFrame = kept;
    window->resize(kept.size());
}

void EditorViewController::storeWindowFrame(bool preparing)
{
    QWidget* window = m_editor.window();
    // Without a document, or in a clone, nothing is stored.
    if (!m_editor.document() || m_editor.engine().isClone())
        return;
    const QScreen* screen = window->screen();
    // The frame includes the decorations and is converted against the window's screen and the
    // primary screen's height.
    const QString frame = WindowFrameString::fromGeometry(
        window->frameGeometry(), screen ? screen->geometry() : QRect(), primaryScreenHeight());
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    if (listMode()) {
        if (settings->listViewFrame() != frame)
            settings->setListViewFrame(frame, preparing);
    } else if (settings->basicViewFrame() != frame) {
        settings->setBasicViewFrame(frame, preparing);
    }
}

void EditorViewController::noteFrameChange()
{
    QWidget* window = m_editor.window();
    if (!window->isVisible())
        return;
    if (m_frameSettled) {
        storeWindowFrame(false);
        return;
    }
    // The decorations are known once the window manager has framed the window; it may
    // move the window into place a moment after, as its title bar comes.
    if (window->frameGeometry().size() != window->size()) {
        // The timer is created once and restarted on every change, so settleFrame runs only after
        // the window has stayed still for FramingQuietMilliseconds. While the frame size still
        // equals the client size, nothing is scheduled.
        if (!m_framingGoesOn) {
            m_framingGoesOn = new QTimer(this);
            m_framingGoesOn->setSingleShot(true);
            connect(m_framingGoesOn, &QTimer::timeout, this, [this] { settleFrame(); });
        }
        m_framingGoesOn->start(FramingQuietMilliseconds);
    }
}

void EditorViewController::windowWasFramed()
{
    // A framing still in progress is left for the timer to settle.
    if (m_framingGoesOn && m_framingGoesOn->isActive())
        return;
    settleFrame();
}

void EditorViewController::settleFrame()
{
    // Runs once per controller; later changes go through storeWindowFrame(false).
    if (m_frameSettled)
        return;
    QWidget* window = m_editor.window();
    if (m_restoredFrame) {
        // Example: a restored frame of 800×600 with decorations of 0×28 gives a client size of
        // 800×572. An invalid size, from decorations larger than the frame, is not applied.
        const QSize decorations = window->frameGeometry().size() - window->size();
        const QSize client = m_restoredFrame->size() - decorations;
        if (client != window->size() && client.isValid())
            window->resize(client);
        m_restoredFrame.reset();
    }
    // Its decorations may take a cascaded window past the screen's edge.
    if (std::exchange(m_cascaded, false))
        WindowPlacement::keepOnScreen(window);
    // Where the window first stands is no change of the user's.
    storeWindowFrame(true);
    m_frameSettled = true;
}

// Drops the pending restore and cascade, so settleFrame neither resizes the window nor pulls it on
// screen; it still stores the window's frame.
void EditorViewController::keepGivenFrame()
{
    m_restoredFrame.reset();
    m_cascaded = false;
}

void EditorViewController::windowDidShow()
{
    // Completes a split setup that was put off because the window was not yet visible.
    if (m_splitSetupPending)
        setupSplitterView();
}

void EditorViewController::windowDidMove()
{
    noteFrameChange();
}

void EditorViewController::windowDidResize()
{
    if (m_editor.engine().isClone()) {
        // A clone shows what the first window has, at any size.
        if (m_frameSettled)
            m_editor.followFirstWindow();
        return;
    }
    noteFrameChange();
    // The basic view wraps lines to the window width, so a resize has to rewrap them.
    if (!listMode() && m_editor.tableController())
        m_editor.tableController()->updateLineWrapping();
}

void EditorViewController::windowDidBecomeMain()
{
    noteFrameChange();
}

void EditorViewController::windowWillClose()
{
    // A frame is stored only after settling and while visible; before that the window may not be
    // in its real place.
    if (m_frameSettled && m_editor.window()->isVisible())
        storeWindowFrame(false);
}

// The split

float EditorViewController::currentSplitHeight() const
{
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    return SplitViewGeometry::readStoredHeight(listMode() ? settings->listSplitHeight()
                                                          : settings->basicSplitHeight());
}

void EditorViewController::setCurrentSplitHeight(float height)
{
    storeSplitHeight(height, true);
}

// Writes the current mode's split height only when it differs. Only a user's change marks the
// datafile settings as changed, and not when view changes are set to cause no update.
void EditorViewController::storeSplitHeight(float height, bool usersChange)
{
    if (m_editor.engine().isClone())
        return;
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    const float stored = listMode() ? settings->listSplitHeight() : settings->basicSplitHeight();
    if (stored == height)
        return;
    if (listMode())
        settings->setListSplitHeight(height);
    else
        settings->setBasicSplitHeight(height);
    if (usersChange && !DatafileSettingsData::noUpdateForViewChanges())
        settings->setDatafileSettingsDidChange(true);
}

void EditorViewController::setupSplitterView()
{
    m_splitViewPrefsSet = false;
    // The split has its height once the window is shown.
    m_splitSetupPending = !m_splitView || !m_editor.window()->isVisible();
    if (m_splitSetupPending)
        return;
    // The setup may return a height to store back and pane heights to apply; either may be absent.
    const SplitViewGeometry::Setup setup =
        SplitViewGeometry::setup(m_splitView->height(), m_splitView->handleWidth(),
                                 currentSplitHeight(), m_splitView->topHeight());
    // What the view opens with is no change of the user's.
    if (setup.storeBack)
        storeSplitHeight(*setup.storeBack, false);
    if (setup.heights)
        m_splitView->setHeights(int(setup.heights->top), int(setup.heights->bottom));
    // From here on, pane resizes are stored as the user's.
    m_splitViewPrefsSet = true;
}

void EditorViewController::didResizeSubviews()
{
    if (!m_splitViewPrefsSet)
        return;
    setCurrentSplitHeight(SplitViewGeometry::storedHeightFor(m_splitView->topHeight()));
    noteFrameChange();
}

void EditorViewController::changeSplitViewForNewFBDatafile()
{
    EditorTableController* tables = m_editor.tableController();
    if (!m_splitView || !tables)
        return;
    // The top pane grows by three list rows, taken from the bottom pane but never more than it
    // has. With 20-pixel rows it grows by 60; if the bottom pane has only 40, it takes 40.
    const int grow = 3 * tables->listTableView()->verticalHeader()->defaultSectionSize();
    const QList<int> sizes = m_splitView->sizes();
    const int taken = std::min(grow, sizes.value(1));
    m_splitView->setHeights(sizes.value(0) + taken, sizes.value(1) - taken);
    // Stores the new split and notes the frame as a user's change.
    didResizeSubviews();
}

// Focus

void EditorViewController::activateFieldInNextRecord()
{
    EditorTableController* tables = m_editor.tableController();
    if (!tables)
        return;
    RXTableView* table = tables->currentTableView();
    table->setFocus();
    // The field is saved before moving to the next record and the table hit, then set back, so the
    // same field is selected in the next record.
    const quint64 field = tables->currentField();
    m_editor.goToNextRecord();
    tables->tableViewHit();
    tables->setCurrentField(field);
    tables->selectRangeInField(table, qint64(field), m_editor.engine().indexOfCurrentRecord(), 0, 0,
                               false);
}

// Zoom to printing size

double EditorViewController::zoomWidth(QSizeF paper, const QRectF& imageableBounds,
                                       float& leftMargin, float& rightMargin, bool basicView)
{
    // Each margin is raised to at least the paper's minimum and written back through the reference
    // parameters. Example: on 612-point paper with 72-point margins the width is 468, or 484 in
    // the basic view, capped at the imageable width.
    const PrintMargins minimum = PrintPageGeometry::minimumMargins(paper, imageableBounds, false);
    leftMargin = std::max(minimum.left, leftMargin);
    rightMargin = std::max(minimum.right, rightMargin);
    const double width = paper.width() - rightMargin - leftMargin + (basicView ? 16.0 : 0.0);
    return std::min(width, imageableBounds.width());
}

void EditorViewController::zoomToPrintingSize()
{
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    // With no fields the list view is never used, so the basic view's margins apply.
    const bool list = !settings->fields().isEmpty() && listMode();
    auto* sheet = VKSheetController::controller<ZoomMarginsSheetController>();
    // The callback does nothing if the controller is destroyed while the sheet is open.
    const QPointer<EditorViewController> self(this);
    sheet->beginSheetWithLeftMargin(
        list ? settings->listViewPrintLeftMargin() : settings->basicViewPrintLeftMargin(),
        list ? settings->listViewPrintRightMargin() : settings->basicViewPrintRightMargin(),
        list ? settings->listViewPrintUseInches() : settings->basicViewPrintUseInches(), settings,
        m_editor.window(), [self, sheet](QWidget*, int) {
            // Whatever the sheet ended with, the window takes the width.
            if (self)
                self->zoomToPrintingSizeDidEnd(sheet);
        });
}

void EditorViewController::zoomToPrintingSizeDidEnd(ZoomMarginsSheetController* sheet)
{
    const std::shared_ptr<DatafileSettingsData> settings = m_editor.settings();
    const bool list = !settings->fields().isEmpty() && listMode();
    float left = sheet->leftMargin();
    float right = sheet->rightMargin();
    // A clone still zooms with the margins from the sheet but does not store them.
    if (!m_editor.engine().isClone()) {
        if (list) {
            settings->setListViewPrintLeftMargin(left);
            settings->setListViewPrintRightMargin(right);
            settings->setListViewPrintUseInches(sheet->useInches());
        } else {
            settings->setBasicViewPrintLeftMargin(left);
            settings->setBasicViewPrintRightMargin(right);
            settings->setBasicViewPrintUseInches(sheet->useInches());
        }
        settings->setDatafileSettingsDidChange(true);
    }
    const std::optional<PrintInfo> stored =
        list ? settings->listViewPrintInfo() : settings->basicViewPrintInfo();
    // The view's own print info is used when it is stored; otherwise the document's is used.
    const PrintInfo printInfo = stored ? *stored : m_editor.document()->printInfo();
    const QRectF bounds = Presenter::shared().imageablePageBounds(printInfo);
    const double width = zoomWidth(printInfo.paperSize(), bounds, left, right, !list);

    QWidget* window = m_editor.window();
    const QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect visible = screen->availableGeometry();
    const QSize decorations = window->frameGeometry().size() - window->size();
    // Margins wider than the paper leave the window as narrow as it can be, and a paper
    // wider than the screen (any size can be stored) leaves it as wide as the screen.
    const int frameWidth =
        std::isfinite(width) ? int(std::clamp(width, 0.0, double(visible.width()))) : 0;
    const int clientWidth =
        std::max(window->minimumSizeHint().width(), frameWidth - decorations.width());
    // The window moves to the top-left of the screen's available area and fills its height, less
    // the decorations.
    window->move(visible.topLeft());
    window->resize(std::max(clientWidth, window->minimumWidth()),
                   visible.height() - decorations.height());
}
