/*
 * Registers the print and page-layout actions with the feature context and turns each into a print
 * job built from the datafile's records. Most commands commit editing, get margins and text
 * options from the stored settings or a margins sheet (chooseValues), then build a BasicPrintView
 * and append each record's fields and text to its text storage. They apply tab stops and hand the
 * view to the presenter's print operation. Printing records individually runs one operation per
 * record, all sharing one PrintSession, and moves to the next record from each completion
 * callback. m_printMode must be set before printInfoForView is called, since it picks whether
 * list-view or basic-view print info is read.
 */
#include "EditorPrintController.h"

#include "BasicPrintView.h"
#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "FreeformTextView.h"
#include "Localization.h"
#include "Presenter.h"
#include "PrintMarginsSheetController.h"
#include "RichText.h"
#include "StringFormat.h"
#include "UserDefaults.h"

#include <QDialog>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocumentFragment>

namespace {

// Number of hyphens in the rule printed between records in a continuous print.
constexpr int SeparatorRuleLength = 50;

// The format for every plain run inserted here: the given font, always in black.
QTextCharFormat regularFormat(const QFont& font)
{
    QTextCharFormat format;
    format.setFont(font);
    format.setForeground(QColor(Qt::black));
    return format;
}

} // namespace

// Two newlines, 50 hyphens, two newlines (54 characters), so the rule stands on its own line with
// a blank line above and below it.
QString EditorPrintController::recordSeparator()
{
    return QStringLiteral("\n\n") + QString(SeparatorRuleLength, QLatin1Char('-')) +
           QStringLiteral("\n\n");
}

// Each of the seven actions ignores its sender argument and calls the matching method on this
// controller.
EditorPrintController::EditorPrintController(FeatureContext& context) : m_context(context)
{
    m_context.registerAction(QStringLiteral("printDocument:"),
                             [this](QObject*) { printDocument(); });
    m_context.registerAction(QStringLiteral("printCurrentRecord:"),
                             [this](QObject*) { printCurrentRecord(); });
    m_context.registerAction(QStringLiteral("printAllIndividualBasicViewRecords:"),
                             [this](QObject*) { printAllIndividualBasicViewRecords(); });
    m_context.registerAction(QStringLiteral("printAllContinuousBasicViewRecords:"),
                             [this](QObject*) { printAllContinuousBasicViewRecords(); });
    m_context.registerAction(QStringLiteral("printAllListViewRecords:"),
                             [this](QObject*) { printAllListViewRecords(); });
    m_context.registerAction(QStringLiteral("printSelection:"),
                             [this](QObject*) { printSelection(); });
    m_context.registerAction(QStringLiteral("runPageLayout:"),
                             [this](QObject*) { runPageLayout(); });
}

EditorPrintController::~EditorPrintController() = default;

// Printing the document is the same as printing the current record.
void EditorPrintController::printDocument()
{
    printCurrentRecord();
}

// Editing is committed first so the record fetched holds what was just typed; nothing is printed
// when the current index yields no record.
void EditorPrintController::printCurrentRecord()
{
    commitEditing();
    CurrentRecordEngine& engine = m_context.engine();
    if (const std::shared_ptr<RecordData> record = engine.recordAtIndex(engine.indexOfCurrentRecord()))
        printRecord(record);
}

// The current index is saved now because the sheet callback numbers the record from
// m_currentRecord; Basic mode makes printInfoForView read the basic-view print info. The QPointer
// makes the callback do nothing if the controller is gone when the sheet ends.
void EditorPrintController::printRecord(const std::shared_ptr<RecordData>& record)
{
    m_currentRecord = m_context.engine().indexOfCurrentRecord();
    m_printMode = QStringLiteral("Basic");
    const QPointer<EditorPrintController> self(this);
    chooseValues(false, [self, record](const Values& values) {
        if (self)
            self->currentRecordPrintMarginsSheetDidEnd(record, values);
    });
}

// A null view means the margins did not fit the paper and the user was already alerted. The record
// prints as number m_currentRecord + 1, so index 4 prints as record 5.
void EditorPrintController::currentRecordPrintMarginsSheetDidEnd(
    const std::shared_ptr<RecordData>& record, const Values& values)
{
    PrintInfo printInfo = printInfoForView();
    const std::shared_ptr<BasicPrintView> view =
        makeRecordPrintView(printInfo, values, m_context.window());
    if (!view)
        return;
    applyTabStops(view->textStorage(),
                  appendRecordText(view->textStorage(), *record, m_currentRecord + 1, values));
    printOnWindow(printInfo, view);
}

// Prints every selected record in one view, one after another, in a single print job.
void EditorPrintController::printAllContinuousBasicViewRecords()
{
    commitEditing();
    m_printMode = QStringLiteral("Basic");
    const QPointer<EditorPrintController> self(this);
    chooseValues(false, [self](const Values& values) {
        if (self)
            self->basicViewContinuousPrintMarginsSheetDidEnd(values);
    });
}

// Each index from 0 to the selected count is fetched; indexes with no record are skipped. Records
// print numbered i + 1, so index 2 prints as record 3.
void EditorPrintController::basicViewContinuousPrintMarginsSheetDidEnd(const Values& values)
{
    PrintInfo printInfo = printInfoForView();
    const std::shared_ptr<BasicPrintView> view =
        makeRecordPrintView(printInfo, values, m_context.window());
    if (!view)
        return;
    const CurrentRecordEngine& engine = m_context.engine();
    QTextDocument& text = view->textStorage();
    const QTextCharFormat regular = regularFormat(m_context.settings()->textFont());
    // Overwritten by each appended record, so the last record's tab stops are the ones applied to
    // the whole document.
    QList<double> tabStops;
    for (qint64 i = 0; i < engine.selectedRecordCount(); ++i) {
        const std::shared_ptr<RecordData> record = engine.recordAtIndex(i);
        if (!record)
            continue;
        // The separator is appended at the end before each index above 0, giving exactly one rule
        // between consecutive records.
        if (i > 0) {
            QTextCursor cursor(&text);
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(recordSeparator(), regular);
        }
        tabStops = appendRecordText(text, *record, i + 1, values);
    }
    applyTabStops(text, tabStops);
    printOnWindow(printInfo, view);
}

// Counters and print info are reset before the sheet opens, and the sheet callback uses this
// captured print info. With zero selected records it returns before any sheet is shown.
void EditorPrintController::printAllIndividualBasicViewRecords()
{
    commitEditing();
    CurrentRecordEngine& engine = m_context.engine();
    m_printMode = QStringLiteral("Basic");
    m_recordCount = engine.selectedRecordCount();
    m_currentRecord = 0;
    m_storedPrintInfo = printInfoForView();
    if (m_recordCount == 0)
        return;
    const QPointer<EditorPrintController> self(this);
    chooseValues(false, [self](const Values& values) {
        if (self)
            self->basicViewIndividualPrintMarginsSheetDidEnd(values);
    });
}

// A failed fit stores nullopt in m_individualGeometry, and nothing is printed. A fresh session is
// shared by every record's print operation. The progress panel is started before the first record.
void EditorPrintController::basicViewIndividualPrintMarginsSheetDidEnd(const Values& values)
{
    // Every record goes on the same paper with the same margins.
    m_individualGeometry =
        applyMargins(m_storedPrintInfo, values.margins, values.printHeader, m_context.window());
    if (!m_individualGeometry)
        return;
    setHeaderAndFooterDefaults(values.printHeader);
    m_individualValues = values;
    m_session = std::make_shared<PrintSession>();
    m_context.progress().startIndeterminateProgressPanel(localized(QStringLiteral("Preparing...")));
    printIndividualRecords();
}

// Guards against re-entry: if a print operation completes synchronously inside
// printIndividualRecord, printOperationDidRun calls back here. That nested call only sets
// m_nextIndividualRecordDue, and the loop below prints the next record. So three records finishing
// synchronously make three passes of one loop, not three nested calls, and the stack depth stays
// the same whatever the record count.
void EditorPrintController::printIndividualRecords()
{
    if (m_printingIndividualRecord) {
        m_nextIndividualRecordDue = true;
        return;
    }
    m_printingIndividualRecord = true;
    do {
        m_nextIndividualRecordDue = false;
        printIndividualRecord();
    } while (m_nextIndividualRecordDue);
    m_printingIndividualRecord = false;
}

// A missing record ends the whole print. Each record gets its own view from the shared geometry
// and stored print info.
void EditorPrintController::printIndividualRecord()
{
    const std::shared_ptr<RecordData> record = m_context.engine().recordAtIndex(m_currentRecord);
    if (!record) {
        endIndividualPrint();
        return;
    }
    const std::shared_ptr<BasicPrintView> view =
        makePrintView(*m_individualGeometry, m_storedPrintInfo, m_individualValues.printHeader);
    applyTabStops(view->textStorage(), appendRecordText(view->textStorage(), *record,
                                                        m_currentRecord + 1, m_individualValues));
    PrintOperationRequest request;
    request.printInfo = m_storedPrintInfo;
    request.view = view;
    // Only the first record shows the print panel; later records run without it, using the shared
    // session.
    request.showsPrintPanel = m_currentRecord == 0;
    request.session = m_session;
    request.fileNameProposal = m_context.document()->nameWithoutExtension();
    const QPointer<EditorPrintController> self(this);
    runPrintOperation(request, m_context.progress().progressPanel(),
                      [self](const PrintOperationResult& result) {
                          if (self)
                              self->printOperationDidRun(result);
                      });
}

// After the increment the index is compared with the count: with 3 records, finishing index 2
// makes it 3 and ends the print. The progress text shows the next record's 1-based number, so
// after index 0 finishes it reads "Printing record# 2".
void EditorPrintController::printOperationDidRun(const PrintOperationResult& result)
{
    // A cancelled first print panel ends the print; a later record that fails is passed by.
    if (!result.success && m_currentRecord == 0) {
        endIndividualPrint();
        return;
    }
    ++m_currentRecord;
    if (m_currentRecord >= m_recordCount) {
        endIndividualPrint();
        return;
    }
    m_context.progress().incrementProgressPanel(
        stringWithFormat(localized(QStringLiteral("Printing record# %d")), m_currentRecord + 1));
    printIndividualRecords();
}

// Reached on every way an individual print ends: a missing record, a cancelled first panel, or the
// last record done.
void EditorPrintController::endIndividualPrint()
{
    m_context.progress().endIndeterminateProgressPanel();
    // The file of a print to PDF is complete once its session goes.
    m_session.reset();
}

// Prints the Freeform Text Area's selection with its own formatting, using fixed margins of 1.0 on
// every side and no header rather than the stored margins. Without a selection it beeps and prints
// nothing.
void EditorPrintController::printSelection()
{
    const QTextCursor selection = m_context.host().freeformTextView()->textCursor();
    if (!selection.hasSelection()) {
        Presenter::shared().beep();
        return;
    }
    m_printMode = QStringLiteral("Basic");
    PrintInfo printInfo = printInfoForView();
    const std::optional<PrintPageGeometry> geometry =
        applyMargins(printInfo, PrintMargins{1.0f, 1.0f, 1.0f, 1.0f}, false, m_context.window());
    if (!geometry)
        return;
    const std::shared_ptr<BasicPrintView> view = makePrintView(*geometry, printInfo, false);
    QTextCursor(&view->textStorage()).insertFragment(selection.selection());
    printOnWindow(printInfo, view);
}

// The mode is List only when the settings have fields and their mode is "List", the same test
// setPrintInfoForView uses, so the print info read here and the one written back share a slot. The
// document's print info is set to the view's before the panel runs. An accepted result is stored
// on both the document and the view's settings. Cancelling leaves only that earlier assignment.
void EditorPrintController::runPageLayout()
{
    // Read from where it is kept: the settings of the view in front.
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const bool list = !settings->fields().isEmpty() && settings->mode() == QLatin1String("List");
    m_printMode = list ? QStringLiteral("List") : QStringLiteral("Basic");
    DatafileDocument* document = m_context.document();
    const PrintInfo printInfo = printInfoForView();
    document->setPrintInfo(printInfo);
    const QPointer<EditorPrintController> self(this);
    const QPointer<DatafileDocument> guardedDocument(document);
    Presenter::shared().runPageLayout(
        printInfo, m_context.window(),
        [self, guardedDocument](const std::optional<PrintInfo>& accepted) {
            if (!self || !guardedDocument || !accepted)
                return;
            guardedDocument->setPrintInfo(*accepted);
            self->setPrintInfoForView(*accepted);
        });
}

// Uses the print info stored for the view that m_printMode names, falling back to the document's
// when none is stored.
PrintInfo EditorPrintController::printInfoForView() const
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const std::optional<PrintInfo> stored = m_printMode == QLatin1String("List")
                                                ? settings->listViewPrintInfo()
                                                : settings->basicViewPrintInfo();
    return stored ? *stored : m_context.document()->printInfo();
}

// Passing nullopt stores the document's print info. The slot is chosen from the settings' fields
// and mode, not from m_printMode. The settings are marked changed unless view-change updates are
// switched off globally.
void EditorPrintController::setPrintInfoForView(const std::optional<PrintInfo>& printInfo)
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const PrintInfo stored = printInfo ? *printInfo : m_context.document()->printInfo();
    if (!settings->fields().isEmpty() && settings->mode() == QLatin1String("List"))
        settings->setListViewPrintInfo(stored);
    else
        settings->setBasicViewPrintInfo(stored);
    if (!DatafileSettingsData::noUpdateForViewChanges())
        settings->setDatafileSettingsDidChange(true);
}

// Saves the header flag in user defaults under PrintHeaderAndFooterKey.
void EditorPrintController::setHeaderAndFooterDefaults(bool flag)
{
    UserDefaults::standardUserDefaults().setBool(flag, PrintHeaderAndFooterKey);
}

// Appends one record at the end of text and returns the tab stops its field layout needs. Bold
// ranges are relative to the start of the inserted text: with start 120, a range at 5 of length 6
// bolds positions 125 to 131. The record's own text follows the field text.
QList<double> EditorPrintController::appendRecordText(QTextDocument& text, const RecordData& record,
                                                      qint64 number, const Values& values) const
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const QFont font = settings->textFont();
    const RecordPrintText printed = RecordPrintText::forRecord(
        record, number, settings->fields(), settings->textName(), values.text, font);
    const QTextCharFormat regular = regularFormat(font);
    QTextCursor cursor(&text);
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    cursor.insertText(printed.text, regular);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    for (const RecordPrintText::Range& range : printed.boldRanges) {
        QTextCursor marked(&text);
        marked.setPosition(start + int(range.location));
        marked.setPosition(start + int(range.location + range.length), QTextCursor::KeepAnchor);
        marked.mergeCharFormat(bold);
    }

    // The rich text when there is some that can be read, else the plain text.
    RichTextResult rich;
    // Rich text is skipped on mobile or when the record has no RTFD data. The plain string, in the
    // regular format, is used whenever parsing fails or yields an empty document.
    if (!m_context.isMobile() && !record.textRTFD().isEmpty())
        rich = RichText::fromRtfd(record.textRTFD());
    cursor.movePosition(QTextCursor::End);
    if (rich.ok() && rich.document && !rich.document->isEmpty())
        cursor.insertFragment(QTextDocumentFragment(rich.document.get()));
    else
        cursor.insertText(record.textString(), regular);
    return printed.tabStops;
}

// No stops leaves the document untouched. Otherwise each stop is converted with
// PrintableView::documentTabPosition and made a left tab, and the list is merged into every block,
// so all paragraphs share the same tabs.
void EditorPrintController::applyTabStops(QTextDocument& text, const QList<double>& stops)
{
    if (stops.isEmpty())
        return;
    QList<QTextOption::Tab> tabs;
    for (double stop : stops)
        tabs.append(QTextOption::Tab(PrintableView::documentTabPosition(stop), QTextOption::LeftTab));
    QTextBlockFormat format;
    format.setTabPositions(tabs);
    QTextCursor everything(&text);
    everything.select(QTextCursor::Document);
    everything.mergeBlockFormat(format);
}

// Margins, units and the header flag come from the list-view or basic-view settings. The three
// text options always come from the basic-view settings.
EditorPrintController::Values EditorPrintController::valuesFromSettings(bool listView) const
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    Values values;
    if (listView) {
        values.margins.top = settings->listViewPrintTopMargin();
        values.margins.bottom = settings->listViewPrintBottomMargin();
        values.margins.left = settings->listViewPrintLeftMargin();
        values.margins.right = settings->listViewPrintRightMargin();
        values.useInches = settings->listViewPrintUseInches();
        values.printHeader = settings->listViewPrintHeader();
    } else {
        values.margins.top = settings->basicViewPrintTopMargin();
        values.margins.bottom = settings->basicViewPrintBottomMargin();
        values.margins.left = settings->basicViewPrintLeftMargin();
        values.margins.right = settings->basicViewPrintRightMargin();
        values.useInches = settings->basicViewPrintUseInches();
        values.printHeader = settings->basicViewPrintHeader();
    }
    values.text.dontPrintEmptyFields = settings->basicViewDontPrintEmptyFields();
    values.text.printBoldFieldNames = settings->basicViewPrintBoldFieldNames();
    values.text.printRecordNumbers = settings->basicViewPrintRecordNumbers();
    return values;
}

// Mirrors valuesFromSettings slot for slot, and always marks the settings changed.
void EditorPrintController::storeValues(const Values& values, bool listView)
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    if (listView) {
        settings->setListViewPrintTopMargin(values.margins.top);
        settings->setListViewPrintBottomMargin(values.margins.bottom);
        settings->setListViewPrintLeftMargin(values.margins.left);
        settings->setListViewPrintRightMargin(values.margins.right);
        settings->setListViewPrintUseInches(values.useInches);
        settings->setListViewPrintHeader(values.printHeader);
    } else {
        settings->setBasicViewPrintTopMargin(values.margins.top);
        settings->setBasicViewPrintBottomMargin(values.margins.bottom);
        settings->setBasicViewPrintLeftMargin(values.margins.left);
        settings->setBasicViewPrintRightMargin(values.margins.right);
        settings->setBasicViewPrintUseInches(values.useInches);
        settings->setBasicViewPrintHeader(values.printHeader);
    }
    settings->setBasicViewDontPrintEmptyFields(values.text.dontPrintEmptyFields);
    settings->setBasicViewPrintBoldFieldNames(values.text.printBoldFieldNames);
    settings->setBasicViewPrintRecordNumbers(values.text.printRecordNumbers);
    settings->setDatafileSettingsDidChange(true);
}

// When the settings hide margins, print runs at once with the stored values and no sheet appears.
// Otherwise the sheet opens with the stored values.
void EditorPrintController::chooseValues(bool listView, std::function<void(const Values&)> print)
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const Values stored = valuesFromSettings(listView);
    if (settings->hideMargins()) {
        print(stored);
        return;
    }
    auto* sheet = VKSheetController::controller<PrintMarginsSheetController>();
    const QPointer<EditorPrintController> self(this);
    // However the sheet ends, the print goes on with what it holds.
    const auto didEnd = [self, sheet, listView, print = std::move(print)](QWidget*, int) {
        if (!self)
            return;
        Values values;
        values.margins = {sheet->topMargin(), sheet->bottomMargin(), sheet->leftMargin(),
                          sheet->rightMargin()};
        values.useInches = sheet->useInches();
        values.text = {sheet->dontPrintEmptyFields(), sheet->printBoldFieldNames(),
                       sheet->printRecordNumbers()};
        values.printHeader = sheet->printHeader();
        self->m_context.settings()->setHideMargins(sheet->hideMargins());
        self->storeValues(values, listView);
        print(values);
    };
    sheet->beginSheetWithTopMargin(stored.margins.top, stored.margins.bottom, stored.margins.left,
                                   stored.margins.right, stored.text.dontPrintEmptyFields,
                                   stored.text.printBoldFieldNames, stored.text.printRecordNumbers,
                                   stored.useInches, stored.printHeader, listView, settings,
                                   m_context.window(), didEnd);
}

// The page geometry comes from the paper size, the presenter's imageable bounds, the margins and
// the header flag. If it does not fit, the user is alerted, nullopt is returned and printInfo is
// left unchanged. Otherwise the geometry's margins are written into the caller's printInfo.
std::optional<PrintPageGeometry>
EditorPrintController::applyMargins(PrintInfo& printInfo, const PrintMargins& margins,
                                    bool printHeader, QWidget* window)
{
    const PrintPageGeometry geometry =
        PrintPageGeometry::forPaper(printInfo.paperSize(),
                                    Presenter::shared().imageablePageBounds(printInfo), margins,
                                    printHeader);
    if (!geometry.fits()) {
        alertMarginsTooLarge(window);
        return std::nullopt;
    }
    printInfo.setTopMargin(geometry.margins.top);
    printInfo.setBottomMargin(geometry.margins.bottom);
    printInfo.setLeftMargin(geometry.margins.left);
    printInfo.setRightMargin(geometry.margins.right);
    return geometry;
}

// The alert needs no answer; its response handler does nothing.
void EditorPrintController::alertMarginsTooLarge(QWidget* window)
{
    AlertRequest alert;
    alert.messageText = localized(QStringLiteral("The margins are too large for the paper."));
    alert.informativeText = localized(QStringLiteral("Make the margins smaller and print again."));
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}

// The view's body rect and scaling come from the geometry and print info, and its job title from
// the document's display name. The header rect is set even when the header is off; the flag
// decides whether it prints.
std::shared_ptr<BasicPrintView>
EditorPrintController::makePrintView(const PrintPageGeometry& geometry, const PrintInfo& printInfo,
                                     bool printHeader) const
{
    auto view = std::make_shared<BasicPrintView>(geometry.body, printInfo.scalingFactor());
    view->setPrintJobTitle(m_context.document()->displayName());
    view->setHeaderRect(geometry.headerRect);
    view->setPrintHeader(printHeader);
    return view;
}

// Returns nullptr when the margins do not fit. The header choice is saved to user defaults before
// the view is built.
std::shared_ptr<BasicPrintView>
EditorPrintController::makeRecordPrintView(PrintInfo& printInfo, const Values& values,
                                           QWidget* window)
{
    const std::optional<PrintPageGeometry> geometry =
        applyMargins(printInfo, values.margins, values.printHeader, window);
    if (!geometry)
        return nullptr;
    setHeaderAndFooterDefaults(values.printHeader);
    return makePrintView(*geometry, printInfo, values.printHeader);
}

// Every completion first reports an unwritable print file against the editor window, which for
// individual records is not the progress panel the operation runs on. That report is skipped once
// the controller is gone, but didRun still runs and does its own guarding. didRun may be empty.
void EditorPrintController::runPrintOperation(const PrintOperationRequest& request, QWidget* window,
                                              std::function<void(const PrintOperationResult&)> didRun)
{
    const QPointer<EditorPrintController> self(this);
    const QPointer<QWidget> editorWindow(m_context.window());
    Presenter::shared().runPrintOperation(
        request, window,
        [self, editorWindow, didRun = std::move(didRun)](const PrintOperationResult& result) {
            if (self)
                reportUnwritablePrintFile(result, editorWindow);
            if (didRun)
                didRun(result);
        });
}

// A single print operation with no session and no completion step.
void EditorPrintController::printOnWindow(const PrintInfo& printInfo,
                                          const std::shared_ptr<PrintableView>& view)
{
    PrintOperationRequest request;
    request.printInfo = printInfo;
    request.view = view;
    request.fileNameProposal = m_context.document()->nameWithoutExtension();
    runPrintOperation(request, m_context.window());
}

// Ends editing in the host window, then has the engine save the record if it needs saving.
void EditorPrintController::commitEditing()
{
    m_context.host().endEditing();
    m_context.engine().saveIfDifferentRecord(nullptr);
}

