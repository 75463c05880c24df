/*
 * Runs the conflict step of a sync: a list of record identifiers is walked one at a time, and the
 * local and remote editor windows each load the record with the current identifier.
 * initSyncController must come first. It stores both editors and both callbacks, switches the
 * windows to Basic when the local datafile has fields, builds the window once and places it below
 * the two record windows. Previous, Next, a table click and Record Finished move or shorten the
 * list through m_IDindex and selectCurrentRow. Done fires its callback only once the list is
 * empty, and Cancel or the close box fires the other. closeWindow restores the local window's
 * earlier view and hides the window without counting as a cancel.
 */
#include "SynchronizationController.h"

#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "EditorWindowController.h"
#include "Localization.h"
#include "VKArrayCategories.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// The mode both editor windows are switched into; switchBack only restores a window that is still
// in it.
const QString BasicMode = QStringLiteral("Basic");

} // namespace

SynchronizationController::SynchronizationController() = default;

SynchronizationController::~SynchronizationController() = default;

// Called once, since initSyncController checks m_window first. The window has no parent, so the
// unique_ptr owns it, and the table, buttons and layouts are its children. The event filter lets
// eventFilter see its Close events.
void SynchronizationController::makeWindow()
{
    m_window = std::make_unique<QWidget>(nullptr, Qt::Tool);
    m_window->setObjectName(WindowName);
    m_window->setWindowTitle(localized(QStringLiteral("Synchronization Conflicts")));
    m_window->installEventFilter(this);
    auto* layout = new QVBoxLayout(m_window.get());
    m_recordListTable = new QTableWidget(0, 2, m_window.get());
    // Each header item carries its column identifier under Qt::UserRole, and reloadTable reads it
    // back to ask tableViewObjectValue for that column. A column's position and its identifier
    // could therefore differ without breaking the lookup; here both are 0 and 1.
    const std::pair<int, const char*> columns[] = {{LocalNumberColumn, "Local Record"},
                                                   {RemoteNumberColumn, "Remote Record"}};
    for (const auto& [identifier, title] : columns) {
        auto* header = new QTableWidgetItem(localized(QString::fromLatin1(title)));
        header->setData(Qt::UserRole, identifier);
        m_recordListTable->setHorizontalHeaderItem(identifier, header);
    }
    // Read-only cells and single whole-row selection let selectRow show exactly one current
    // conflict, and header clicks do nothing.
    m_recordListTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_recordListTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_recordListTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_recordListTable->verticalHeader()->hide();
    m_recordListTable->horizontalHeader()->setStretchLastSection(true);
    m_recordListTable->horizontalHeader()->setSectionsClickable(false);
    // The click goes through clickedTable, which reads currentRow rather than the cell
    // coordinates.
    connect(m_recordListTable, &QTableWidget::cellClicked, this, [this] { clickedTable(); });
    layout->addWidget(m_recordListTable);

    auto* navigation = new QHBoxLayout;
    m_previousButton = new QPushButton(localized(QStringLiteral("Previous")), m_window.get());
    m_nextButton = new QPushButton(localized(QStringLiteral("Next")), m_window.get());
    m_recordFinishedButton = new QPushButton(localized(QStringLiteral("Record Finished")), m_window.get());
    navigation->addWidget(m_previousButton);
    navigation->addWidget(m_nextButton);
    navigation->addStretch();
    navigation->addWidget(m_recordFinishedButton);
    layout->addLayout(navigation);
    auto* ending = new QHBoxLayout;
    m_cancelButton = new QPushButton(localized(QStringLiteral("Cancel")), m_window.get());
    m_doneButton = new QPushButton(localized(QStringLiteral("Done")), m_window.get());
    ending->addStretch();
    ending->addWidget(m_cancelButton);
    ending->addWidget(m_doneButton);
    layout->addLayout(ending);
    connect(m_previousButton, &QPushButton::clicked, this, [this] { clickedPreviousButton(); });
    connect(m_nextButton, &QPushButton::clicked, this, [this] { clickedNextButton(); });
    connect(m_recordFinishedButton, &QPushButton::clicked, this,
            [this] { clickedRecordFinishedButton(); });
    connect(m_cancelButton, &QPushButton::clicked, this, [this] { clickedCancelButton(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { clickedDoneButton(); });
    // WindowSize is the size inside the decorations; placeBelow grows it by the local window's
    // decorations when it places the frame.
    m_window->resize(WindowSize);
}

// Returns nothing when the window already shows Basic, so switchBack later has nothing to undo.
// Otherwise it captures the mode and the settings-changed flag before overwriting them: a window
// in mode M with the flag false yields View{M, false}. It then marks the settings changed and
// moves the table controller to Basic, when there is one.
std::optional<SynchronizationController::View>
SynchronizationController::switchToBasicView(EditorWindowController& editor)
{
    const std::shared_ptr<DatafileSettingsData> settings = editor.settings();
    if (settings->mode() == BasicMode)
        return std::nullopt;
    const View before{settings->mode(), settings->datafileSettingsDidChange()};
    editor.toolbarController().setToolbarViewButton(BasicMode);
    settings->setMode(BasicMode);
    settings->setDatafileSettingsDidChange(true);
    if (EditorTableController* tables = editor.tableController())
        tables->changeMode(BasicMode);
    return before;
}

// Does nothing unless the window is still in Basic, so a view the user picked in the meantime is
// kept. Otherwise it restores the toolbar button, the mode, the table's mode and the
// settings-changed flag, so the visit to Basic alone does not leave the settings marked changed.
void SynchronizationController::switchBack(EditorWindowController& editor, const View& view)
{
    const std::shared_ptr<DatafileSettingsData> settings = editor.settings();
    if (settings->mode() != BasicMode)
        return;
    editor.toolbarController().setToolbarViewButton(view.mode);
    settings->setMode(view.mode);
    settings->setDatafileSettingsDidChange(view.settingsChanged);
    if (EditorTableController* tables = editor.tableController())
        tables->changeMode(view.mode);
}

// Only the local window's earlier view is kept. The remote window's result is dropped, so that
// window stays in Basic.
void SynchronizationController::initSyncController(EditorWindowController& local,
                                                   EditorWindowController& remote,
                                                   const QStringList& recordList,
                                                   int creationMethod,
                                                   EditorWindowController* sender, Finished done,
                                                   Finished cancelled)
{
    m_creationMethod = creationMethod;
    m_sender = sender;
    m_localDatafile = &local;
    m_remoteDatafile = &remote;
    m_done = std::move(done);
    m_cancelled = std::move(cancelled);
    // One record at a time in both windows, side by side.
    if (!local.settings()->fields().isEmpty()) {
        m_localViewBefore = switchToBasicView(local);
        switchToBasicView(remote);
    }
    if (!m_window)
        makeWindow();
    // The index starts at 0, so the first identifier shows first. An empty list leaves
    // selectCurrentRow doing nothing and updateNavigation disabling navigation.
    m_unresolvedRecordIDs = recordList;
    m_IDindex = 0;
    reloadTable();
    selectCurrentRow();
    updateNavigation();
    remote.window()->raise();
    remote.window()->update();
    // Done stays disabled until Record Finished empties the list, which enables it.
    m_doneButton->setEnabled(false);
    // Placed before show, so the window opens already in position.
    placeBelow(local.window(), remote.window());
    // A tool window of the local window, where the user edits: the window manager keeps it
    // in front of that one. Its native window is made now to be told so.
    m_window->winId();
    m_window->windowHandle()->setTransientParent(local.window()->windowHandle());
    // The remote window's native window is filtered, so focus or a click there lets eventFilter
    // raise this window again. This only happens if that native window already exists.
    if (QWindow* remoteWindow = remote.window()->windowHandle())
        remoteWindow->installEventFilter(this);
    m_window->show();
    m_window->raise();
}

// Example: a local frame at x 0 to 799 and a remote frame at 800 to 1599, both with their bottom
// at 599, unite to a rectangle whose centre x is 799. With no side decorations the 360-wide frame
// starts at x 619 and y 600. It is then fitted into the available area of the screen under that
// centre.
void SynchronizationController::placeBelow(const QWidget* local, const QWidget* remote)
{
    // Centred under the two record windows, so that neither covers it. It is not framed yet:
    // placed by what its frame will hold, its decorations taken to be the local window's.
    const QMargins decorations = WindowPlacement::decorationsOf(local);
    const QRect records = local->frameGeometry().united(remote->frameGeometry());
    QRect frame(QPoint(), m_window->size().grownBy(decorations));
    frame.moveTopLeft(QPoint(records.center().x() - frame.width() / 2, records.bottom() + 1));
    frame = WindowPlacement::fitted(frame, WindowPlacement::availableGeometryAt(records.center()));
    // setGeometry takes the area inside the frame, so the decorations added for placement come off
    // again.
    m_window->setGeometry(frame.marginsRemoved(decorations));
}

// Column identifier 0 asks the local editor, and any other asks the remote one. A row outside the
// list, or an editor that is gone (the QPointer is null), gives an empty cell. A record not found
// shows "0", and index 4 shows "5".
QString SynchronizationController::tableViewObjectValue(int columnIdentifier, qsizetype row) const
{
    if (row < 0 || row >= m_unresolvedRecordIDs.size())
        return QString();
    EditorWindowController* editor = columnIdentifier != 0 ? m_remoteDatafile : m_localDatafile;
    if (!editor)
        return QString();
    const qint64 index = editor->engine().indexOfRecordWithIdentifier(m_unresolvedRecordIDs.at(row));
    return QString::asprintf("%ld", index == VKArrayCategories::NotFound ? 0L : long(index + 1));
}

// Rebuilds every cell from the current list, so after a removal the rows shift up and each number
// stays with its identifier.
void SynchronizationController::reloadTable()
{
    m_recordListTable->setRowCount(int(m_unresolvedRecordIDs.size()));
    for (int row = 0; row < m_recordListTable->rowCount(); ++row) {
        for (int column = 0; column < m_recordListTable->columnCount(); ++column) {
            const int identifier =
                m_recordListTable->horizontalHeaderItem(column)->data(Qt::UserRole).toInt();
            m_recordListTable->setItem(row, column,
                                       new QTableWidgetItem(tableViewObjectValue(identifier, row)));
        }
    }
}

// Expects m_IDindex to lie within the list; every caller keeps it there. It loads the record into
// each editor that still exists.
void SynchronizationController::selectCurrentRow()
{
    if (m_unresolvedRecordIDs.isEmpty())
        return;
    m_recordListTable->clearSelection();
    m_recordListTable->selectRow(int(m_IDindex));
    const QString& identifier = m_unresolvedRecordIDs.at(m_IDindex);
    for (EditorWindowController* editor : {m_localDatafile.data(), m_remoteDatafile.data()}) {
        if (!editor)
            continue;
        CurrentRecordEngine& engine = editor->engine();
        const qint64 index = engine.indexOfRecordWithIdentifier(identifier);
        // One not shown there leaves the window at its first record.
        engine.loadRecordAtIndex(index);
    }
}

void SynchronizationController::updateNavigation()
{
    // With every record finished there is nothing left to move to or finish.
    const bool any = !m_unresolvedRecordIDs.isEmpty();
    m_previousButton->setEnabled(any);
    m_nextButton->setEnabled(any);
    m_recordFinishedButton->setEnabled(any);
}

void SynchronizationController::clickedNextButton()
{
    if (m_unresolvedRecordIDs.isEmpty())
        return;
    // Wraps around: with 3 records, index 2 goes to 0.
    m_IDindex = m_IDindex + 1 >= m_unresolvedRecordIDs.size() ? 0 : m_IDindex + 1;
    selectCurrentRow();
}

void SynchronizationController::clickedPreviousButton()
{
    if (m_unresolvedRecordIDs.isEmpty())
        return;
    // Wraps around: with 3 records, index 0 goes to 2.
    m_IDindex = m_IDindex == 0 ? m_unresolvedRecordIDs.size() - 1 : m_IDindex - 1;
    selectCurrentRow();
}

void SynchronizationController::clickedRecordFinishedButton()
{
    if (m_unresolvedRecordIDs.isEmpty())
        return;
    // The index now points at the record that followed the removed one.
    m_unresolvedRecordIDs.removeAt(m_IDindex);
    // The last removal clears the table, disables navigation and enables Done, without loading any
    // record.
    if (m_unresolvedRecordIDs.isEmpty()) {
        reloadTable();
        updateNavigation();
        m_doneButton->setEnabled(true);
        return;
    }
    // Removing the last row wraps to the first: with 3 records and index 2, the size becomes 2, so
    // the index becomes 0.
    if (m_IDindex >= m_unresolvedRecordIDs.size())
        m_IDindex = 0;
    reloadTable();
    selectCurrentRow();
}

void SynchronizationController::clickedTable()
{
    const int row = m_recordListTable->currentRow();
    // currentRow can be -1 when no row is current; that case, like any row outside the list, is
    // ignored.
    if (row < 0 || row >= m_unresolvedRecordIDs.size())
        return;
    m_IDindex = row;
    selectCurrentRow();
}

void SynchronizationController::clickedDoneButton()
{
    // Fires only with the list empty and the callback not yet used.
    if (!m_unresolvedRecordIDs.isEmpty() || !m_done)
        return;
    // std::exchange empties m_done before the call, so a second click or a re-entrant call does
    // nothing.
    std::exchange(m_done, {})();
}

void SynchronizationController::clickedCancelButton()
{
    // Same pattern as Done: the cancel callback runs at most once.
    if (Finished cancelled = std::exchange(m_cancelled, {}))
        cancelled();
}

void SynchronizationController::closeWindow()
{
    // The user's window comes back in the view it had, before it is saved.
    if (const std::optional<View> view = std::exchange(m_localViewBefore, std::nullopt);
        view && m_localDatafile)
        switchBack(*m_localDatafile, *view);
    // From here on, eventFilter neither treats a Close as a cancel nor raises the window.
    m_closing = true;
    if (m_window)
        m_window->hide();
}

bool SynchronizationController::eventFilter(QObject* watched, QEvent* event)
{
    // Closed by its close box: the sync is given up, as with Cancel.
    if (watched == m_window.get() && event->type() == QEvent::Close && !m_closing) {
        clickedCancelButton();
        // Returning false lets the close go ahead.
        return false;
    }
    // A click into the remote window brings that one over it, the active one or not: it
    // comes back in front.
    const QEvent::Type type = event->type();
    if ((type == QEvent::FocusIn || type == QEvent::MouseButtonPress) && m_remoteDatafile &&
        watched == m_remoteDatafile->window()->windowHandle() && m_window &&
        m_window->isVisible() && !m_closing)
        m_window->raise();
    // Every event is passed on; the filter only watches.
    return QObject::eventFilter(watched, event);
}
