// The editor window's status bar, the record information it gives the palette, and
// its progress sheet for long work.
#include "EditorWindowController.h"

#include "ActionRouter.h"
#include "DatafileDocument.h"
#include "Localization.h"
#include "StringFormat.h"
#include "WindowInputGate.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLocale>
#include <QMainWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

#include <utility>

QString EditorWindowController::readOnlyStatusText() const
{
    using Reason = DatafileDocument::ReadOnlyReason;
    // None gives an empty string, which means the datafile can be saved in place. The return after
    // the switch covers any value the cases don't list.
    switch (datafileDocument()->readOnlyReason()) {
    case Reason::None:
        return {};
    case Reason::Requested:
        return localized(QStringLiteral("Read-only"));
    case Reason::ReadOnlySetting:
        return localized(QStringLiteral("Read-only: this datafile is set to open read-only"));
    case Reason::FileNotWritable:
        return localized(QStringLiteral("Read-only: the file or its folder cannot be written"));
    case Reason::LockedElsewhere:
        return localized(QStringLiteral("Read-only: the datafile is in use elsewhere"));
    case Reason::NoPassword:
        return localized(QStringLiteral("Read-only: the password was not given"));
    }
    return {};
}

void EditorWindowController::reloadStatusBar()
{
    // Returns until the status labels and the catalog exist; the other labels are used as if made
    // together with m_recordNumber.
    if (!m_recordNumber || !m_engine->catalog())
        return;
    m_readOnlyNote->setText(readOnlyStatusText());
    // The engine's index is zero-based, so index 0 shows as "#1".
    m_recordNumber->setText(
        stringWithFormat(localized(QStringLiteral("#%d")), m_engine->indexOfCurrentRecord() + 1));
    // The count selected in the engine's catalog, set against the length of the document catalog's
    // sorted array.
    m_selection->setText(
        stringWithFormat(localized(QStringLiteral("%d of %d selected")), m_engine->catalog()->countSelected(),
                         datafileDocument()->datafileCatalog()->sortedArray().size()));
}

void EditorWindowController::showStatusMessage(const QString& text)
{
    // Long enough to be read after a sheet closes; the record information comes back.
    constexpr int ShownFor = 20000; // ms
    // Does nothing unless the window is a QMainWindow, since only that has the status bar.
    if (auto* main = qobject_cast<QMainWindow*>(window()))
        main->statusBar()->showMessage(text, ShownFor);
}

qint64 EditorWindowController::recordSize(const RecordData& record)
{
    // Adds the sizes of the rich text, the plain text and every string-valued field; fields of any
    // other type add nothing.
    qint64 size = record.textRTFD().size() + record.textString().size();
    for (const PlistDictionary::Entry& field : record.fields()) {
        if (const QString* value = field.value.asString())
            size += value->size();
    }
    return size;
}

QString EditorWindowController::recordSizeText(qint64 size)
{
    // Above 1,000,000 the size is shown in MB, so 2,500,000 gives 2.5. From 1001 up to 1,000,000
    // it is shown in KB, so 1500 gives 1.5. At 1000 or less it is shown in bytes.
    if (size >= 1'000'001)
        return stringWithFormat(localized(QStringLiteral("%2f MB")), double(size) / 1'000'000.0);
    if (size < 1001)
        return stringWithFormat(localized(QStringLiteral("%lu Bytes")), qulonglong(size));
    return stringWithFormat(localized(QStringLiteral("%2f KB")), double(size) / 1'000.0);
}

QStringList EditorWindowController::recordInfo() const
{
    // Seven empty strings, so callers can read every slot even when there is no current record.
    if (!m_engine->currentRecord())
        return QStringList(7);
    const QLocale locale;
    // Each date is turned into local time and shown as a short date in the default locale.
    const auto date = [&](PlistDate stored) {
        return locale.toString(stored.toDateTime().toLocalTime().date(), QLocale::ShortFormat);
    };
    const RecordData& record = *m_engine->currentRecord();
    return {date(record.modifiedDate()),
            date(record.viewedDate()),
            date(record.createdDate()),
            record.modifiedBy(),
            record.viewedBy(),
            record.createdBy(),
            recordSizeText(recordSize(record))};
}

void EditorWindowController::beginProgressSheet(const QString& message)
{
    // The sheet is built on first use and reused after that. The Cancel button's visibility is set
    // here from the current action, and later by setProgressCancelAction.
    if (!m_progressPanel) {
        m_progressPanel = new QDialog(window());
        m_progressPanel->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(m_progressPanel);
        m_progressMessage = new QLabel(m_progressPanel);
        m_progressBar = new QProgressBar(m_progressPanel);
        m_progressBar->setTextVisible(false);
        layout->addWidget(m_progressMessage);
        layout->addWidget(m_progressBar);
        auto* buttons = new QDialogButtonBox(m_progressPanel);
        m_progressCancel =
            buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
        m_progressCancel->setVisible(bool(m_progressCancelAction));
        layout->addWidget(buttons);
        m_progressPanel->setMinimumWidth(360);
        // Both Cancel and Escape end in reject(), so the cancel action runs in one place for both.
        connect(buttons, &QDialogButtonBox::rejected, m_progressPanel, &QDialog::reject);
        // Escape rejects the sheet as well.
        connect(m_progressPanel, &QDialog::rejected, m_progressPanel, [this] {
            if (m_progressCancelAction)
                m_progressCancelAction();
        });
        // While a transfer's sheet has the keyboard, Quit and Close still reach the window.
        for (const auto& [key, selector] : {std::pair{Qt::Key_Q, "quit:"},
                                            std::pair{Qt::Key_W, "performClose:"}}) {
            auto* item = new QAction(m_progressPanel);
            item->setShortcut(QKeySequence(Qt::CTRL | key));
            item->setShortcutContext(Qt::WindowShortcut);
            // The command goes to the first responder of the window, with the QAction as its
            // sender.
            connect(item, &QAction::triggered, this, [this, item, command = QString::fromLatin1(selector)] {
                if (m_transferGate)
                    ActionRouter::sendAction(command, ActionRouter::firstResponderForWindow(window()),
                                             item);
            });
            m_progressPanel->addAction(item);
        }
    }
    m_progressMessage->setText(message);
    showProgressSheet();
}

void EditorWindowController::showProgressSheet()
{
    // A transfer's sheet leaves the window unblocked: its close box and menus work.
    if (m_transferGate) {
        m_progressPanel->setWindowModality(Qt::NonModal);
        m_progressPanel->show();
        m_progressPanel->raise();
        m_progressPanel->activateWindow();
    } else {
        m_progressPanel->open();
    }
}

void EditorWindowController::setProgressSheetShowsTransfer(bool transfer)
{
    // Nothing changes when the sheet is already in the asked-for mode.
    if (bool(m_transferGate) == transfer)
        return;
    if (transfer)
        m_transferGate = std::make_unique<WindowInputGate>(window());
    else
        m_transferGate.reset();
    // The window's modality changes only while the sheet is hidden.
    if (m_progressPanel && m_progressPanel->isVisible() &&
        (m_progressPanel->windowModality() == Qt::NonModal) != transfer) {
        m_progressPanel->hide();
        showProgressSheet();
    }
}

void EditorWindowController::startIndeterminateProgressPanel(const QString& message)
{
    startUnthreadedIndeterminateProgressPanel(message);
}

void EditorWindowController::startUnthreadedIndeterminateProgressPanel(const QString& message)
{
    beginProgressSheet(message);
    // A range of 0 to 0 makes QProgressBar show a busy indicator with no value.
    m_progressBar->setRange(0, 0);
}

void EditorWindowController::incrementProgressPanel(const QString& message)
{
    // Nothing happens if no sheet was ever made.
    if (!m_progressPanel)
        return;
    m_progressMessage->setText(message);
    // The work runs on this thread: paint the sheet and the window now.
    m_progressPanel->repaint();
    // The event loop is blocked by the work, so both are painted now rather than waiting for the
    // event loop.
    window()->repaint();
}

void EditorWindowController::startMailProgressPanel(const QString& message)
{
    // Reset before the reused sheet is shown, so a new mail run starts from zero.
    m_totalIncrements = 0;
    beginProgressSheet(message);
    m_progressBar->setRange(0, 100);
    m_progressBar->setValue(0);
}

void EditorWindowController::incrementMailProgressPanel(const QString& message, qint64 fileCount)
{
    if (!m_progressPanel)
        return;
    // No files means nothing to advance by.
    if (fileCount > 0) {
        // Each call adds 100 / fileCount, capped at 100. With 3 files the total goes 33.3, 66.7,
        // 100, and the bar shows 33, 66, 100 because the values are truncated.
        m_totalIncrements = std::min(100.0, m_totalIncrements + 100.0 / double(fileCount));
        m_progressBar->setValue(int(m_totalIncrements));
    }
    m_progressMessage->setText(message);
    m_progressPanel->repaint();
}

void EditorWindowController::setProgressCancelAction(std::function<void()> action)
{
    m_progressCancelAction = std::move(action);
    // If the sheet does not exist yet, the visibility is applied when it is built.
    if (m_progressCancel)
        m_progressCancel->setVisible(bool(m_progressCancelAction));
}

void EditorWindowController::endIndeterminateProgressPanel()
{
    if (!m_progressPanel)
        return;
    // Asked while the sheet still has it, the window manager hands the keyboard back.
    if (m_progressPanel->isActiveWindow())
        window()->activateWindow();
    m_progressPanel->hide();
    // Ending the sheet also ends transfer mode, so the next sheet is modal unless transfer mode is
    // set again.
    m_transferGate.reset();
}
