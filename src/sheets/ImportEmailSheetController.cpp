#include "ImportEmailSheetController.h"

#include "BackgroundRelease.h"
#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "EditorSortController.h"
#include "EditorWindowController.h"
#include "EmailMessage.h"
#include "EmailTextReader.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "Mailbox.h"
#include "MailboxRecordStream.h"
#include "MemoryReserve.h"
#include "Presenter.h"
#include "RecordData.h"
#include "RegularFile.h"
#include "SortCriteriaData.h"
#include "StopKeyMonitor.h"
#include "StringFormat.h"
#include "SubsetSortedData.h"
#include "TextFileDecoding.h"
#include "ThreadStart.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRadioButton>
#include <QThread>

#include <atomic>

namespace {

QStringList emailFieldNames()
{
    QStringList names;
    for (const QString& name : EmailMessage::fieldNames())
        names.append(localized(name));
    return names;
}

} // namespace

ImportRecordSink::Record ImportEmailSheetController::recordFor(const EmailMessage::Content& content,
                                                               bool textOnly,
                                                               EmailTextReader& reader)
{
    ImportRecordSink::Record record;
    for (const std::optional<QString>& value : content.fields)
        record.values.append(value.value_or(QString()));
    EmailMessage::RecordText text = reader.recordText(content, textOnly);
    // Here, where the message is made: a message can be hundreds of megabytes.
    if (text.text)
        record.text = RecordData::withoutStrayControls(std::move(*text.text));
    record.textWithoutStrayControls = true;
    record.rtfd = std::move(text.rtfd);
    return record;
}

ImportRecordSink::Record ImportEmailSheetController::recordFor(const EmailMessage::Content& content,
                                                               bool textOnly)
{
    EmailTextReader reader;
    return recordFor(content, textOnly, reader);
}

namespace {

EditorWindowController* editorOf(FeatureContext& target)
{
    if (DatafileDocument* document = target.document()) {
        for (const std::unique_ptr<WindowController>& controller : document->windowControllers()) {
            auto* editor = dynamic_cast<EditorWindowController*>(controller.get());
            if (editor && &editor->featureContext() == &target)
                return editor;
        }
    }
    return nullptr;
}

// By the Date field, as e-mail dates, newest first.
void sortNewestFirst(FeatureContext& target)
{
    if (EditorWindowController* editor = editorOf(target)) {
        editor->sortController().setSortColumn(EmailMessage::DateField);
        editor->sortController().sortDatafileByCriterion(SortCriteriaData::EmailDateKind, true);
    }
}

// The work waits while the main thread does it.
void onMainThread(const std::function<void()>& work)
{
    QMetaObject::invokeMethod(QCoreApplication::instance(), work, Qt::BlockingQueuedConnection);
}

} // namespace

struct ImportEmailSheetController::FolderRun {
    int client = 2;
    QString folderPath;
    // The message files listed before the worker began.
    QStringList files;
    bool textOnly = false;
    bool mergeIntoCurrent = false;
    bool createNew = false;
    QPointer<EditorWindowController> target;
    QPointer<ImportEmailSheetController> controller;
    // Where "No records were imported." goes: the window in front as the command was given.
    QPointer<QWidget> reportWindow;
    // The files that could not be read, and why; the worker's until it is through.
    QList<LeftOutFile> leftOut;
    bool stopped = false;
    // Made on the main thread before the worker starts, gone once it is through.
    std::unique_ptr<StopKeyMonitor> stopKeys;
    std::atomic<bool> cancelled{false};
    qint64 added = 0;
    // Records wait here a moment and go in together: each addition walks the whole
    // catalog, so one a message would make a large folder quadratic.
    QList<ImportRecordSink::Record> pending;
    QElapsedTimer sincePendingAdded;
    // What went in, made on the main thread as the worker starts: taken out again when memory
    // runs out.
    std::unique_ptr<ImportRecordSink::Additions> additions;
    // Memory ran out, here or on the worker: the records that went in went again.
    bool outOfMemory = false;

    void addPending()
    {
        if (target && additions && !pending.isEmpty() && !outOfMemory) {
            try {
                additions->insert(std::exchange(pending, {}));
            } catch (const std::bad_alloc&) {
                outOfMemory = true;
                cancelled = true;
            }
        }
        pending.clear();
        sincePendingAdded.start();
    }
};

ImportEmailSheetController::~ImportEmailSheetController()
{
    if (m_importEmailThread && m_importEmailThread->isRunning()) {
        // The worker may be waiting for this thread: let it through to its end.
        m_folderRun->cancelled = true;
        while (!m_importEmailThread->wait(QDeadlineTimer(20)))
            QCoreApplication::processEvents();
    }
}

void ImportEmailSheetController::buildInterface(QDialog* window)
{
    ImportSheetBase::buildInterface(window);
    namesInFirstRecord()->hide();
    auto* kinds = new QButtonGroup(window);
    m_importHTML =
        new QRadioButton(localized(QStringLiteral("Rich text from HTML messages")), contentArea());
    m_importText = new QRadioButton(localized(QStringLiteral("Plain text only")), contentArea());
    m_importHTML->setChecked(true);
    contentLayout()->addSpacing(8);
    for (QRadioButton* button : {m_importHTML, m_importText}) {
        kinds->addButton(button);
        contentLayout()->addWidget(button);
    }
}

bool ImportEmailSheetController::importTextOnly() const
{
    return m_importText && m_importText->isChecked();
}

void ImportEmailSheetController::importEmailFile(int client, NewDatafileMaker sender)
{
    OpenPanelKind kind;
    kind.message = localized(QStringLiteral("Select a message File to Import"));
    const std::optional<QString> path = chooseImportFile(std::move(sender), kind);
    if (!path)
        return;
    setEmailClient(client);
    // Read only once the user said where the records go.
    m_emailFilePath = *path;
    m_emailFolderPath = *path;
    m_folderImport = false;
    beginEmailSheet();
}

void ImportEmailSheetController::importEmailFolder(int client, NewDatafileMaker sender)
{
    m_emailFolderName = QStringLiteral("Email");
    const std::optional<QString> folder = chooseImportFolder(
        std::move(sender), localized(QStringLiteral("Select a Messages Folder to Import")));
    if (!folder)
        return;
    setEmailClient(client);
    m_emailFolderPath = *folder;
    m_emailFolderName = stringWithFormat(localized(QStringLiteral("%@ Email")),
                                         QFileInfo(*folder).completeBaseName());
    m_folderImport = true;
    beginEmailSheet();
}

void ImportEmailSheetController::beginEmailSheet()
{
    beginImportSheet(EmailMessage::FieldCount);
}

void ImportEmailSheetController::importDidEnd()
{
    if (m_folderImport)
        importEmailFolderDidEnd(1);
    else
        importEmailFileDidEnd(1);
}

void ImportEmailSheetController::importEmailFileDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    // Other windows answer while the messages go in: an import begun in one gets a
    // controller of its own.
    const InUse importing(*this);
    // Read and looked over before any datafile is made for it: the file may have gone since
    // it was chosen, or hold no message.
    QByteArray mailbox;
    std::optional<QString> noMessage;
    if (!readImportFile(m_emailFilePath, [&](QByteArray&& bytes) {
            mailbox = std::move(bytes);
            noMessage = whyNoMessage(mailbox, m_emailClient);
        }))
        return;
    if (noMessage) {
        reportNotImported(noMessage->isEmpty()
                              ? stringWithFormat(localized(NoMessageFormat), fileName())
                              : *noMessage);
        return;
    }
    FeatureContext* target = importTarget(emailFieldNames(), QStringLiteral("Email"),
                                          localized(QStringLiteral("Message")));
    if (!target)
        return;
    const bool createNew = createNewIsOn();
    if (!createNew && target->hasCurrentRecordEngine())
        target->engine().goToLastRecord();
    m_importTextOnly = importTextOnly();
    target->progress().startIndeterminateProgressPanel(localized(QStringLiteral("Importing...")));
    bool stopped = false;
    qint64 added = 0;
    {
        const StopKeyMonitor stopKeys;
        added = convertEmailFile(mailbox, m_emailClient, m_importTextOnly, mergeIntoCurrentIsOn(),
                                 *target, [&stopKeys, &stopped] {
                                     stopped = stopped || stopKeys.stopRequested();
                                     return stopped;
                                 });
    }
    // Given back elsewhere: a mailbox of a gigabyte takes the window a while to free.
    BackgroundRelease::release(std::make_shared<const QByteArray>(std::exchange(mailbox, {})));
    target->progress().endIndeterminateProgressPanel();
    if (added == 0) {
        // A datafile made for messages that did not come is not left behind.
        dropNewDatafile(*target);
        if (!createNew && target->catalog()->count() == 0)
            target->host().addRecord();
        if (!stopped)
            reportNotImported(stringWithFormat(localized(NoMessageFormat), fileName()));
        return;
    }
    if (target->hasCurrentRecordEngine()) {
        CurrentRecordEngine& engine = target->engine();
        engine.goToFirstRecord();
        if (appendToCurrentIsOn()) {
            engine.goToNextRecord();
            engine.goToFirstRecord();
        }
    }
    if (!appendToCurrentIsOn())
        sortNewestFirst(*target);
    if (createNew) {
        bringToFront(*target);
        // Written on the imports' worker, the window painting meanwhile: a mailbox's text
        // may be long.
        DatafileDocument* made = target->document();
        made->setRunnerOfNextSave(&ImportFileWork::runUnderSheet);
        made->saveDocument();
        made->setRunnerOfNextSave({});
    }
}

std::optional<QString> ImportEmailSheetController::whyNoMessage(QByteArrayView mailbox, int client)
{
    if (!mailbox.isEmpty() && MailboxCutter(mailbox, client).next())
        return std::nullopt;
    // Bytes that are no text at all (an image, an archive) are of the wrong format; the
    // first of them tell.
    if (mailbox.isEmpty() ||
        !TextFileDecoding::read(mailbox.first(std::min<qsizetype>(mailbox.size(), 64 * 1024))))
        return localized(QStringLiteral("Either the file was empty, or it had the wrong format."));
    return QString();
}

qint64 ImportEmailSheetController::convertEmailFile(QByteArrayView mailbox, int client,
                                                    bool textOnly, bool mergeIntoCurrent,
                                                    FeatureContext& target,
                                                    const std::function<bool()>& stopRequested)
{
    QList<ImportRecordSink::Record> records;
    QElapsedTimer sinceShown;
    {
        // Gone before the records go in: after a stop, nothing more is made.
        MailboxRecordStream stream(mailbox, client, textOnly);
        for (bool stopped = false; !stopped;) {
            // Waits no longer than the count may stand still.
            MailboxRecordStream::Next made = stream.next(std::chrono::milliseconds(50));
            if (made.atEnd)
                break;
            // The count and the keys as often as a user notices, not once a message.
            if (!sinceShown.isValid() || sinceShown.elapsed() >= 50) {
                target.progress().incrementProgressPanel(stringWithFormat(
                    localized(QStringLiteral("Importing...  %d")), qint64(records.size() + 1)));
                QCoreApplication::processEvents();
                sinceShown.start();
            }
            // A stop keeps the records of the messages before it, as if each were made after
            // the one before.
            for (ImportRecordSink::Record& record : made.records) {
                records.append(std::move(record));
                if (stopRequested && stopRequested()) {
                    stopped = true;
                    break;
                }
            }
        }
    }
    const qsizetype count = records.size();
    if (count == 0) {
        ImportRecordSink::finish(target, false);
    } else {
        // In slices, the window answering between; each slice's records move over, so that
        // what they are made of goes as they go in. All of them go in, or, when memory runs
        // out, none.
        ImportRecordSink::add(target, count,
                              [&records](qsizetype begin, qsizetype end) {
                                  QList<ImportRecordSink::Record> slice;
                                  slice.reserve(end - begin);
                                  for (qsizetype index = begin; index < end; ++index)
                                      slice.append(std::exchange(records[index], {}));
                                  return slice;
                              },
                              {mergeIntoCurrent, false});
    }
    target.host().reloadStatusBar();
    return count;
}

void ImportEmailSheetController::importEmailFolderDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    if (m_importEmailThread && m_importEmailThread->isRunning()) {
        // One folder at a time.
        Presenter::shared().beep();
        return;
    }
    // The folder is listed before anything is made: one gone since it was chosen, or holding
    // no message file, leaves no new datafile behind.
    QStringList files;
    std::optional<QString> failure;
    {
        const InUse listing(*this);
        switch (ImportFileWork::runStoppable(
            localized(QStringLiteral("Importing...")), [&](const std::atomic<bool>&) {
                failure = RegularFile::folderListingFailure(m_emailFolderPath);
                if (!failure)
                    files = MailFolder::buildLionEmailFileArray(m_emailFolderPath);
            })) {
        case ImportFileWork::Outcome::Done:
            break;
        case ImportFileWork::Outcome::Stopped:
            return;
        case ImportFileWork::Outcome::OutOfMemory:
            reportNotImported(
                stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat), fileName()));
            return;
        }
    }
    if (failure) {
        reportNotImported(stringWithFormat(localized(ImportFileWork::CannotReadFormat),
                                           m_emailFolderPath, *failure));
        return;
    }
    if (files.isEmpty()) {
        reportNotImported(stringWithFormat(localized(NoMessageFilesFormat), m_emailFolderPath));
        return;
    }
    FeatureContext* target =
        importTarget(emailFieldNames(), m_emailFolderName, localized(QStringLiteral("Message")));
    EditorWindowController* editor = target ? editorOf(*target) : nullptr;
    if (!editor)
        return;
    if (!createNewIsOn())
        editor->engine().goToLastRecord();
    auto run = std::make_shared<FolderRun>();
    run->client = m_emailClient;
    run->folderPath = m_emailFolderPath;
    run->files = std::move(files);
    run->textOnly = m_importTextOnly = importTextOnly();
    run->mergeIntoCurrent = mergeIntoCurrentIsOn();
    run->createNew = createNewIsOn();
    run->target = editor;
    run->controller = this;
    run->reportWindow = currentWindow();
    run->stopKeys = std::make_unique<StopKeyMonitor>();
    run->additions = std::make_unique<ImportRecordSink::Additions>(editor->featureContext());
    m_folderRun = run;
    editor->startMailProgressPanel(localized(QStringLiteral("Importing...")));
    m_importEmailThread.reset(QThread::create([run] { convertLionEmailFolder(run); }));
    if (!startThread(*m_importEmailThread)) {
        // No thread could be made for it: the address space is used up.
        m_folderRun.reset();
        m_importEmailThread.reset();
        run->stopKeys.reset();
        FeatureContext& context = editor->featureContext();
        context.progress().endIndeterminateProgressPanel();
        reportOutOfMemory(context);
    }
}

void ImportEmailSheetController::convertLionEmailFolder(const std::shared_ptr<FolderRun>& run)
{
    const qint64 fileCount = run->files.size();
    const QString counting =
        stringWithFormat(localized(QStringLiteral("Importing %u Messages\n")), fileCount);
    EmailTextReader reader;
    for (const QString& path : std::as_const(run->files)) {
        if (run->cancelled)
            break;
        if (run->stopKeys->stopRequested()) {
            run->stopped = true;
            break;
        }
        const QString fileName = QFileInfo(path).fileName();
        QString failure;
        ImportRecordSink::Record record;
        try {
            std::optional<QByteArray> bytes = MailFolder::readMessageFile(path, &failure);
            if (!bytes) {
                run->leftOut.append({fileName, failure});
                continue;
            }
            const qsizetype end = MailFolder::emlxMessageEnd(*bytes);
            record = recordFor(EmailMessage::createRecordFromMessage(
                                   std::move(*bytes), end, run->client, fileName, run->textOnly),
                               run->textOnly, reader);
        } catch (const std::bad_alloc&) {
            // Told on the main thread, which takes out what went in.
            MemoryReserve::release();
            onMainThread([&] { run->outOfMemory = true; });
            break;
        }
        // The model and the window are the main thread's.
        onMainThread([&] {
            if (!run->target) {
                run->cancelled = true;
                return;
            }
            if (run->outOfMemory)
                return;
            run->pending.append(std::move(record));
            if (!run->sincePendingAdded.isValid() || run->sincePendingAdded.elapsed() >= 100)
                run->addPending();
            ++run->added;
            run->target->incrementMailProgressPanel(
                stringWithFormat(QStringLiteral("%@ File Name: %@"), counting, fileName),
                fileCount);
            if (run->controller)
                Q_EMIT run->controller->messageImported(run->added);
        });
    }
    onMainThread([&] { finishFolderRun(*run); });
}

void ImportEmailSheetController::finishFolderRun(FolderRun& run)
{
    run.stopKeys.reset();
    run.addPending();
    if (!run.target)
        return;
    FeatureContext& target = run.target->featureContext();
    if (run.outOfMemory) {
        // The records are gone again where they went in: a datafile made for them goes too,
        // and the user is told.
        run.pending.clear();
        if (run.additions && run.additions->count() > 0) {
            MemoryReserve::release();
            run.additions->takeOut();
        }
        target.progress().endIndeterminateProgressPanel();
        if (run.createNew) {
            if (DatafileDocument* made = target.document())
                made->close();
        }
        ImportRecordSink::reportNothingImported(
            run.reportWindow, stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat),
                                               QFileInfo(run.folderPath).fileName()));
        return;
    }
    // What could not be read, counted and named.
    const QString leftOut =
        run.leftOut.isEmpty()
            ? QString()
            : stringWithFormat(localized(MessageFilesLeftOutFormat), qint64(run.leftOut.size()),
                               qint64(run.files.size())) +
                  u'\n' + leftOutLines(run.leftOut);
    if (run.added == 0) {
        // A datafile made for messages that did not come is not left behind.
        target.progress().endIndeterminateProgressPanel();
        if (run.createNew) {
            if (DatafileDocument* made = target.document())
                made->close();
        }
        if (!run.stopped && !leftOut.isEmpty())
            ImportRecordSink::reportNothingImported(run.reportWindow, leftOut);
        return;
    }
    ImportRecordSink::finish(target, run.mergeIntoCurrent);
    sortNewestFirst(target);
    target.host().reloadStatusBar();
    target.progress().endIndeterminateProgressPanel();
    if (!leftOut.isEmpty())
        reportFilesLeftOut(target, run.createNew, leftOut);
}

qint64 ImportEmailSheetController::convertOutlookEmailFolder(const QString& folderPath, int client,
                                                             bool textOnly, bool mergeIntoCurrent,
                                                             FeatureContext& target)
{
    QList<ImportRecordSink::Record> records;
    EmailTextReader reader;
    for (const QString& path : MailFolder::outlookEmailFileArray(folderPath)) {
        std::optional<QByteArray> bytes = MailFolder::readMessageFile(path);
        if (!bytes)
            continue;
        if (bytes->isEmpty()) {
            records.append({QStringList(EmailMessage::FieldCount, QString()), std::nullopt, {}});
            continue;
        }
        const qsizetype size = bytes->size();
        records.append(recordFor(EmailMessage::createRecordFromMessage(std::move(*bytes), size,
                                                                       client, QString(), textOnly),
                                 textOnly, reader));
    }
    if (!records.isEmpty()) {
        ImportRecordSink::Additions additions(target);
        additions.insert(records);
    }
    ImportRecordSink::finish(target, mergeIntoCurrent && !records.isEmpty());
    sortNewestFirst(target);
    return records.size();
}
