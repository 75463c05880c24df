/*
 * Holds the workings every import sheet shares: choosing a file or folder through an open panel,
 * reading and decoding it on a worker, showing the destination sheet, and sending records to a new
 * or the current datafile. runOpenPanel must run first: on this thread it stores the maker, the
 * editor in front, the preferred character set and the file's names, and it clears any earlier
 * guess. decodeImportText, running on the worker, may store an uncertain guess, which
 * beginImportSheetOffering then moves into the chooser. OK goes through takeCharacterSetChoice and
 * then runImportDidEnd, which relies on importTarget having set m_target. Every memory failure
 * ends in the same message, built from OutOfMemoryFormat and the file name.
 */
#include "ImportSheetBase.h"

#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "Document.h"
#include "DocumentController.h"
#include "EditorWindowController.h"
#include "FeatureContext.h"
#include "ImportCharacterSetChooser.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "MemoryReserve.h"
#include "Presenter.h"
#include "RecordData.h"
#include "StringFormat.h"
#include "TextFileDecoding.h"
#include "UserDefaults.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QRadioButton>

#include <algorithm>
#include <new>

// The three destination buttons share one exclusive group. The label below them is indented under
// the buttons and shows which datafile append and merge mean. The layout order is buttons, label,
// a gap, the names box, then the chooser.
void ImportSheetBase::buildInterface(QDialog* window)
{
    VKSheetController::buildInterface(window);
    setWindowTitle(localized(QStringLiteral("Import")));
    setPrompt(localized(QStringLiteral("Import the records into:")));
    setOkayTitle(localized(QStringLiteral("Import")));
    auto* destinations = new QButtonGroup(window);
    m_createNew = new QRadioButton(localized(QStringLiteral("A new datafile")), contentArea());
    m_appendToCurrent = new QRadioButton(
        localized(QStringLiteral("The end of the current datafile")), contentArea());
    m_mergeIntoCurrent = new QRadioButton(
        localized(QStringLiteral("The current datafile, without duplicate records")),
        contentArea());
    m_currentDatafileName = new QLabel(contentArea());
    m_currentDatafileName->setIndent(20);
    m_namesInFirstRecord = new QCheckBox(
        localized(QStringLiteral("The first record holds the field names")), contentArea());
    for (QRadioButton* button : {m_createNew, m_appendToCurrent, m_mergeIntoCurrent}) {
        destinations->addButton(button);
        contentLayout()->addWidget(button);
    }
    contentLayout()->addWidget(m_currentDatafileName);
    contentLayout()->addSpacing(8);
    contentLayout()->addWidget(m_namesInFirstRecord);
    m_characterSet = new ImportCharacterSetChooser(contentArea());
    contentLayout()->addWidget(m_characterSet);
}

// An unset default becomes an empty string through value_or, so this returns an empty byte array.
QByteArray ImportSheetBase::preferredCharset()
{
    return UserDefaults::standardUserDefaults()
        .stringForKey(ImportCharacterSetKey)
        .value_or(QString())
        .toLatin1();
}

// TextFileDecoding::read takes the declared set first, then m_preferredCharset. No reading gives
// nothing here, and openImportFile treats that as no text.
std::optional<QString> ImportSheetBase::decodeImportText(const QByteArray& bytes,
                                                         QByteArrayView declaredCharset)
{
    std::optional<TextFileDecoding::Reading> reading =
        TextFileDecoding::read(bytes, m_preferredCharset, declaredCharset);
    if (!reading)
        return std::nullopt;
    // Only an uncertain reading is kept, with its text cleared so the copy does not hold the text
    // twice. The caller still gets the text through the move below.
    if (!reading->certain) {
        m_guessedBytes = bytes;
        m_guess = reading;
        m_guess->text = QString();
    }
    return std::move(reading->text);
}

// Returns early when no file offered a guess, because the chooser was then withdrawn or never
// shown.
void ImportSheetBase::takeCharacterSetChoice()
{
    if (!m_characterSet || !m_characterSet->isOffered())
        return;
    // Stores the chosen set even when it matches the guess, so preferredCharset() gives it to the
    // next import.
    UserDefaults::standardUserDefaults().setObject(
        QString::fromLatin1(m_characterSet->chosenCharset()), ImportCharacterSetKey);
    // A second reading goes to the importer only when the choice changed the text, so an unchanged
    // choice costs no reparse.
    if (m_characterSet->choiceDiffersFromGuess())
        takeRereadText(m_characterSet->chosenText());
    m_characterSet->withdraw();
}

bool ImportSheetBase::appendToCurrentIsOn() const
{
    return m_appendToCurrent && m_appendToCurrent->isChecked();
}

bool ImportSheetBase::createNewIsOn() const
{
    return m_createNew && m_createNew->isChecked();
}

bool ImportSheetBase::mergeIntoCurrentIsOn() const
{
    return m_mergeIntoCurrent && m_mergeIntoCurrent->isChecked();
}

bool ImportSheetBase::namesInFirstRecordIsOn() const
{
    return m_namesInFirstRecord && m_namesInFirstRecord->isChecked();
}

// m_current is a QPointer, so a deleted controller reads as null, and isOpenEditor then answers
// false.
EditorWindowController* ImportSheetBase::currentEditor() const
{
    return isOpenEditor(m_current) ? m_current.data() : nullptr;
}

bool ImportSheetBase::isOpenEditor(const EditorWindowController* editor)
{
    if (!editor)
        return false;
    // A controller counts as open only when its document is still among the DocumentController's
    // documents and the controller itself is still one of that document's window controllers.
    Document* document = editor->document();
    const std::vector<Document*>& open = DocumentController::shared().documents();
    if (std::find(open.begin(), open.end(), document) == open.end())
        return false;
    for (const std::unique_ptr<WindowController>& controller : document->windowControllers()) {
        if (controller.get() == editor)
            return true;
    }
    return false;
}

QWidget* ImportSheetBase::currentWindow() const
{
    EditorWindowController* current = currentEditor();
    return current ? current->featureContext().window() : nullptr;
}

// Collects the text that the other overload hands to its parse callback. The result is nothing
// when that overload returns false, which also covers empty or undecodable text.
std::optional<QString> ImportSheetBase::openImportFile(NewDatafileMaker sender,
                                                       const OpenPanelKind& kind)
{
    std::optional<QString> text;
    if (!openImportFile(std::move(sender), kind, [&](QString&& read) { text = std::move(read); }))
        return std::nullopt;
    return text;
}

bool ImportSheetBase::openImportFile(NewDatafileMaker sender, const OpenPanelKind& kind,
                                     const std::function<void(QString&& text)>& parse)
{
    const std::optional<QString> path = chooseImportFile(std::move(sender), kind);
    if (!path)
        return false;
    // Becomes false only once the text has been decoded, is not empty, and no stop has been asked
    // for.
    bool empty = true;
    const bool read = readImportFile(*path, [&](QByteArray&& bytes, const std::atomic<bool>& stop) {
        std::optional<QString> text = decodeImportText(bytes);
        // The bytes go before the parse makes its values.
        bytes = QByteArray();
        // Undecodable text, empty text and a stop asked for during decoding all skip the parse.
        if (!text || text->isEmpty() || stop)
            return;
        empty = false;
        parse(std::move(*text));
    });
    // Only a successful read is reported as empty here. Failed reads were already reported by
    // readImportFile, and a stop raises no message.
    if (read && empty)
        ImportRecordSink::reportNothingImported(currentWindow());
    return read && !empty;
}

bool ImportSheetBase::readImportFile(const QString& path,
                                     const std::function<void(QByteArray&& bytes)>& parse)
{
    return readImportFile(
        path, [&](QByteArray&& bytes, const std::atomic<bool>&) { parse(std::move(bytes)); });
}

bool ImportSheetBase::readImportFile(
    const QString& path,
    const std::function<void(QByteArray&& bytes, const std::atomic<bool>& stop)>& parse)
{
    // Set on the worker and read here only after runStoppable has returned, so both threads never
    // use it at once.
    QString failure;
    const ImportFileWork::Outcome outcome = ImportFileWork::runStoppable(
        localized(QStringLiteral("Reading...")), [&](const std::atomic<bool>& stop) {
            ImportFileWork::Read read = ImportFileWork::readFile(path, &stop);
            failure = std::move(read.failure);
            // The parse runs only on bytes read whole: with no failure, and with no stop asked for
            // during the read.
            if (failure.isEmpty() && !stop)
                parse(std::move(read.bytes), stop);
        });
    // Stopped by the user: nothing to tell.
    if (outcome == ImportFileWork::Outcome::Stopped)
        return false;
    // Running out of memory in the read or in the parse replaces any reading failure with the
    // memory message naming the file.
    if (outcome == ImportFileWork::Outcome::OutOfMemory)
        failure = stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat),
                                   QFileInfo(path).fileName());
    if (!failure.isEmpty()) {
        reportNotImported(failure);
        return false;
    }
    return true;
}

void ImportSheetBase::reportNotImported(const QString& reason) const
{
    ImportRecordSink::reportNothingImported(currentWindow(), reason);
}

QString ImportSheetBase::leftOutLines(const QList<LeftOutFile>& leftOut)
{
    QStringList lines;
    // With 13 files left out and LeftOutFilesNamed at 10, there are ten "name: reason" lines and
    // then "and 3 more". With 10 or fewer, no count line is added, and an empty list gives an
    // empty string.
    for (const LeftOutFile& file : leftOut.first(std::min(leftOut.size(), LeftOutFilesNamed)))
        lines.append(
            stringWithFormat(localized(QStringLiteral("%@: %@")), file.fileName, file.reason));
    if (leftOut.size() > LeftOutFilesNamed)
        lines.append(stringWithFormat(localized(QStringLiteral("and %d more")),
                                      qint64(leftOut.size() - LeftOutFilesNamed)));
    return lines.join(u'\n');
}

void ImportSheetBase::reportFilesLeftOut(FeatureContext& target, bool createNew,
                                         const QString& details)
{
    // Told instead of saved, as the other imports do with what they left out: the user
    // saves once the message is read.
    if (createNew)
        bringToFront(target);
    // The alert has only OK and its response is ignored. It goes on the target's window, which is
    // already in front when the datafile is new.
    AlertRequest alert;
    alert.messageText = localized(FilesLeftOutMessage);
    alert.informativeText = details;
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, target.window(), [](const AlertResponse&) {});
}

std::optional<qint64> ImportSheetBase::addRecords(FeatureContext& target,
                                                  const QList<ImportRecordSink::Record>& records,
                                                  const ImportRecordSink::Flags& flags)
{
    // The slice for begin 100 and end 250 is records.mid(100, 150), which is 150 records starting
    // at index 100.
    return addRecords(
        target, records.size(),
        [&](qsizetype begin, qsizetype end) { return records.mid(begin, end - begin); }, flags);
}

std::optional<qint64> ImportSheetBase::addRecords(FeatureContext& target, qsizetype count,
                                                  const ImportRecordSink::Slices& slice,
                                                  const ImportRecordSink::Flags& flags)
{
    // Other windows answer between slices: an import begun in one gets a controller of its
    // own, this one's file and choices staying as they are.
    const InUse adding(*this);
    target.progress().startIndeterminateProgressPanel(localized(QStringLiteral("Importing...")));
    // Cancel or Escape on the sheet stops between slices.
    bool stopped = false;
    // The cancel action captures a local by reference, so it is cleared on both paths before the
    // function returns.
    target.progress().setCancelAction([&stopped] { stopped = true; });
    qint64 added = 0;
    try {
        // The sink asks the stop callback between slices. On bad_alloc the panel is closed before
        // the report, so the alert does not sit behind the progress panel.
        added = ImportRecordSink::add(target, count, slice, flags, [&stopped] { return stopped; });
    } catch (const std::bad_alloc&) {
        target.progress().setCancelAction({});
        target.progress().endIndeterminateProgressPanel();
        reportOutOfMemory(target);
        return std::nullopt;
    }
    target.progress().setCancelAction({});
    target.progress().endIndeterminateProgressPanel();
    return added;
}

void ImportSheetBase::reportOutOfMemory(FeatureContext& target)
{
    // The new datafile is closed before the message, so that the message falls back to the current
    // datafile's window or to none.
    dropNewDatafile(target);
    reportNotImported(stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat), fileName()));
}

void ImportSheetBase::dropNewDatafile(FeatureContext& target)
{
    // Nothing is closed when the records were meant for the current datafile. A target with no
    // document is also left alone.
    if (createNewIsOn()) {
        if (DatafileDocument* made = target.document())
            made->close();
    }
}

bool ImportSheetBase::runForTarget(FeatureContext& target,
                                   const std::function<void(const std::atomic<bool>& stop)>& work)
{
    // Each outcome is handled: Done keeps the target, Stopped drops a new datafile without a word,
    // and OutOfMemory drops it and tells the user.
    switch (ImportFileWork::runStoppable(localized(QStringLiteral("Importing...")), work)) {
    case ImportFileWork::Outcome::Done:
        return true;
    case ImportFileWork::Outcome::Stopped:
        dropNewDatafile(target);
        return false;
    case ImportFileWork::Outcome::OutOfMemory:
        reportOutOfMemory(target);
        return false;
    }
    return false;
}

std::optional<QString> ImportSheetBase::chooseImportFile(NewDatafileMaker sender,
                                                         const OpenPanelKind& kind)
{
    OpenPanelRequest request;
    request.fileTypes = kind.fileTypes;
    request.message = kind.message;
    request.packageTypes = kind.packageTypes;
    return runOpenPanel(std::move(sender), request);
}

std::optional<QString> ImportSheetBase::chooseImportFolder(NewDatafileMaker sender,
                                                           const QString& message)
{
    OpenPanelRequest request;
    request.message = message;
    request.prompt = localized(QStringLiteral("Select"));
    // Only folders can be chosen. The folder is taken as chosen, without resolving it through an
    // alias.
    request.canChooseFiles = false;
    request.canChooseDirectories = true;
    request.resolvesAliases = false;
    return runOpenPanel(std::move(sender), request);
}

std::optional<QString> ImportSheetBase::runOpenPanel(NewDatafileMaker sender,
                                                     const OpenPanelRequest& request)
{
    // Earlier guess state is cleared here, so that a file read with certainty never offers the
    // guess left over from the previous import.
    m_sender = std::move(sender);
    m_guessedBytes = QByteArray();
    m_guess.reset();
    // Read here, not on the worker that reads the file.
    m_preferredCharset = preferredCharset();
    // The datafile in front now is the one meant, whatever comes to the front later.
    m_current = EditorWindowController::mainEditor();
    // The panel has no parent window and is run before any read. A cancelled panel or a URL that
    // is not a local file gives nothing, and only the first choice is used.
    const QList<QUrl> chosen = Presenter::shared().runOpenPanel(request, nullptr);
    if (chosen.isEmpty() || !chosen.constFirst().isLocalFile())
        return std::nullopt;
    const QString path = chosen.constFirst().toLocalFile();
    // For "names.backup.csv", fileName is "names.backup.csv" and the draft name is "names.backup".
    m_fileName = QFileInfo(path).fileName();
    m_newFilename = QFileInfo(path).completeBaseName();
    return path;
}

bool ImportSheetBase::beginImportSheet(qsizetype incomingFieldCount)
{
    // Refused before anything is made for them: every field is a definition, a column
    // and a row of the window.
    if (incomingFieldCount > DatafileSettingsData::MostFieldsMade) {
        // The message names the file, its field count and the limit. The sheet never opens in that
        // case.
        reportNotImported(stringWithFormat(localized(TooManyFieldsFormat), fileName(),
                                           qint64(incomingFieldCount),
                                           qint64(DatafileSettingsData::MostFieldsMade)));
        return false;
    }
    EditorWindowController* current = currentEditor();
    // Append and merge need an exact match: a current datafile of 5 fields with a file of 6 offers
    // only a new datafile.
    beginImportSheetOffering(current &&
                             current->engine().currentRecordNumberOfFields() == incomingFieldCount);
    return true;
}

void ImportSheetBase::beginImportSheetOffering(bool currentIsSuitable)
{
    window();
    EditorWindowController* current = currentEditor();
    // A suitable answer from the caller is not enough: the noted editor must also still be open.
    const bool suitable = current && currentIsSuitable;
    // Every sheet starts on a new datafile with the names box cleared, so choices from the last
    // import do not carry over.
    m_appendToCurrent->setChecked(false);
    m_createNew->setChecked(true);
    m_mergeIntoCurrent->setChecked(false);
    m_namesInFirstRecord->setChecked(false);
    m_appendToCurrent->setEnabled(suitable);
    m_mergeIntoCurrent->setEnabled(suitable);
    m_currentDatafileName->setText(suitable ? current->featureContext().host().windowTitle()
                                            : localized(NoSuitableDatafile));
    // std::exchange empties the members as the guess is handed over, so no later sheet can show it
    // again.
    if (m_guess)
        m_characterSet->offer(std::exchange(m_guessedBytes, {}), *std::exchange(m_guess, {}));
    else
        m_characterSet->withdraw();
    // As tall as what it shows: the lines of a file are shown for one file and not the next.
    // A hidden window's layouts learn of a child shown or hidden only when told, and
    // adjustSize() would keep its old size.
    contentLayout()->invalidate();
    contentArea()->updateGeometry();
    window()->layout()->activate();
    QSize size = window()->sizeHint();
    // When height depends on width, as with wrapped text, the height at the hint's width replaces
    // the hint's own height.
    if (window()->layout()->hasHeightForWidth())
        size.setHeight(window()->layout()->totalHeightForWidth(size.width()));
    window()->resize(size);
    // Code 1 is OK. The character-set choice is taken first, so takeRereadText has replaced the
    // text before importDidEnd uses it. Any other code only withdraws the chooser.
    beginSheetModalForWindow(nullptr, [this](QWidget*, int returnCode) {
        if (returnCode == 1) {
            takeCharacterSetChoice();
            runImportDidEnd();
        } else {
            m_characterSet->withdraw();
        }
    });
}

void ImportSheetBase::runImportDidEnd()
{
    // Cleared first, so that a target from an earlier import is never taken for this one when the
    // catch below runs.
    m_target = nullptr;
    try {
        importDidEnd();
    } catch (const std::bad_alloc&) {
        // What is held back is the room to close the progress, the datafile made and to say so.
        MemoryReserve::release();
        // A target that is still open has its progress panel closed, and if it was made for this
        // import, it is closed. Otherwise only the message is shown, on the current window.
        if (EditorWindowController* target = m_target; isOpenEditor(target)) {
            FeatureContext& context = target->featureContext();
            context.progress().setCancelAction({});
            context.progress().endIndeterminateProgressPanel();
            reportOutOfMemory(context);
        } else {
            reportNotImported(
                stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat), fileName()));
        }
    }
}

FeatureContext* ImportSheetBase::importTarget(const std::optional<QStringList>& fieldNames,
                                              const std::optional<QString>& draftName,
                                              const std::optional<QString>& textName)
{
    // Names read from the file, as its values, leave out the controls no datafile can hold.
    std::optional<QStringList> names = fieldNames;
    // Each name is cleaned the same way the file's values are.
    if (names) {
        for (QString& name : *names)
            name = RecordData::withoutStrayControls(std::move(name));
    }
    EditorWindowController* target = nullptr;
    if (createNewIsOn()) {
        // What the new datafile and its window take runs out of memory as the records would:
        // the half-made datafile goes again (its maker sees to it), and the user is told.
        const MemoryReserve::Watch memory;
        try {
            // With no maker, the target stays null and is reported below as a datafile that could
            // not be made. The draft name falls back to the chosen file's base name.
            target =
                m_sender ? m_sender(names, textName, draftName.value_or(m_newFilename)) : nullptr;
            memory.check();
        } catch (const std::bad_alloc&) {
            MemoryReserve::release();
            // target is set here only when the maker returned before the throw.
            if (isOpenEditor(target))
                target->datafileDocument()->close();
            reportNotImported(
                stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat), fileName()));
            return nullptr;
        }
    } else {
        target = currentEditor();
    }
    // Set before the null check, so that runImportDidEnd can close the new datafile should a later
    // step run out of memory.
    m_target = target;
    if (!target) {
        // The reason depends on which destination the sheet chose. The alert has no window, since
        // there is no target to hold it.
        ImportRecordSink::reportNothingImported(
            nullptr,
            createNewIsOn()
                ? localized(QStringLiteral("A new datafile for them could not be made."))
                : localized(QStringLiteral("The datafile they were meant for is no longer open.")));
        return nullptr;
    }
    return &target->featureContext();
}

void ImportSheetBase::bringToFront(FeatureContext& target)
{
    // The host becomes the main window first. Its widget, when there is one, is then shown, raised
    // and activated.
    target.host().makeMain();
    if (QWidget* window = target.window()) {
        window->show();
        window->raise();
        window->activateWindow();
    }
}
