/*
 * Reads and writes a label or envelope template, made of its settings and a list of design
 * graphics, and drives its page window, page layout and printing. Reading checks that the path is
 * a regular file, parses it on a worker while non-input events are processed, and refuses designs
 * with too many entries before any graphic is built. Writing goes through SafeFileWriter and
 * clears the edited marks only when it succeeds. The page window factory and the did-write hook
 * are function-local statics that the static setters replace. Printing uses a host: the one set
 * for single-item printing, or else the first window controller.
 */
#include "TemplateDocument.h"

#include "BackgroundRelease.h"
#include "EnvelopeDocument.h"
#include "FileURL.h"
#include "Graphic.h"
#include "LabelDocument.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "PagePrintView.h"
#include "PageViewController.h"
#include "PointPainting.h"
#include "Presenter.h"
#include "PrintOperation.h"
#include "RegularFile.h"
#include "SafeFileWriter.h"
#include "StringFormat.h"
#include "SystemLog.h"
#include "TemplateFormat.h"
#include "TemplatePrintHost.h"
#include "TemplateWindow.h"
#include "TestPrintView.h"
#include "UserDefaults.h"
#include "WindowController.h"
#include "WorkerThreads.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QSemaphore>
#include <QTimer>
#include <QWidget>

#include <exception>
#include <memory>
#include <optional>

namespace {

TemplateDocument::PageWindowFactory& pageWindowFactory()
{
    // Built on first use, whatever the order of static initialisation; while it is empty,
    // makeWindowControllers makes no window.
    static TemplateDocument::PageWindowFactory factory;
    return factory;
}

std::function<void()>& didWriteHook()
{
    static std::function<void()> hook;
    return hook;
}

// Only the two full type names count here; readFromURL accepts any other type without reading
// anything.
bool isTemplateType(const QString& type)
{
    return type == TemplateDocument::LabelType || type == TemplateDocument::EnvelopeType;
}

// Writing also takes the bare extensions for the two types.
bool isWritableType(const QString& type)
{
    return isTemplateType(type) || type == TemplateDocument::LabelExtension ||
           type == TemplateDocument::EnvelopeExtension;
}

} // namespace

void TemplateDocument::setPageWindowFactory(PageWindowFactory factory)
{
    pageWindowFactory() = std::move(factory);
}

void TemplateDocument::setDidWriteHook(std::function<void()> hook)
{
    didWriteHook() = std::move(hook);
}

// Any type other than EnvelopeType, including an unknown one, gives a label document.
std::unique_ptr<TemplateDocument> TemplateDocument::makeOfType(const QString& type)
{
    if (type == EnvelopeType)
        return std::make_unique<EnvelopeDocument>();
    return std::make_unique<LabelDocument>();
}

std::unique_ptr<TemplateDocument>
TemplateDocument::templateForPrintingWithFile(const QString& path, const QString& type,
                                              TemplatePrintHost* controller)
{
    std::unique_ptr<TemplateDocument> document = makeOfType(type);
    document->setPrintingSingleItem(true);
    const QUrl url = QUrl::fromLocalFile(FileURL::expandTilde(path));
    // Named as its file: the print and a PDF file of it take the template's name.
    document->setFileURL(url);
    // A failed read is only logged: the document is still returned, with its host set and its
    // settings and graphics as constructed.
    if (!document->readFromURL(url, type))
        SystemLog::log(stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), path,
                                        document->failureReason()));
    // printHost prefers this host over any window controller, since a single-item document makes
    // no window.
    document->m_printHost = controller;
    return document;
}

TemplateDocument::TemplateDocument() : m_templateSettings(TemplateSettingsData::settings())
{
    // A new template starts with unchanged settings, so it does not ask to be saved.
    m_templateSettings->setTemplateSettingsDidChange(false);
    registerAction(QStringLiteral("runPageLayout:"), [this](QObject*) { runPageLayout(); });
    registerAction(QStringLiteral("printDocument:"), [this](QObject*) { printDocument(); });
    registerAction(QStringLiteral("printTestSheet:"), [this](QObject*) { printTestSheet(); });
}

TemplateDocument::~TemplateDocument() = default;

void TemplateDocument::setTemplateSettings(std::shared_ptr<TemplateSettingsData> settings)
{
    m_templateSettings = std::move(settings);
}

// The first window controller, when it is a TemplateWindow; nullptr when there are no controllers
// or the first is another kind.
TemplateWindow* TemplateDocument::pageWindow() const
{
    if (windowControllers().empty())
        return nullptr;
    return dynamic_cast<TemplateWindow*>(windowControllers().front().get());
}

namespace {

// A template of hundreds of megabytes takes seconds to read: it is read on a worker while the
// window paints and answers the window manager, the user's input held back until it is in.
TemplateFormat::Result<TemplateFormat::Contents> readWhileAnswering(QIODevice& file)
{
    std::optional<TemplateFormat::Result<TemplateFormat::Contents>> read;
    std::exception_ptr failure;
    QSemaphore done;
    WorkerThreads::Job job = WorkerThreads::tryRun([&] {
        try {
            // An exception is caught on the worker and kept in failure, then rethrown on the
            // calling thread after the join.
            read = TemplateFormat::read(file);
        } catch (...) {
            failure = std::current_exception();
        }
        done.release();
    });
    // No worker took the job: the file is read on this thread, and no events are processed
    // meanwhile.
    if (!job)
        return TemplateFormat::read(file);
    // Waits in 20 ms slices, processing events between them, so the window repaints while clicks
    // and keys stay queued until the read ends.
    while (!done.tryAcquire(1, 20))
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The lambda captures read and failure by reference, so the worker must have finished before
    // they are used or go out of scope.
    job.join();
    if (failure)
        std::rethrow_exception(failure);
    // read is set whenever failure is not, because the lambda assigns it before releasing the
    // semaphore unless TemplateFormat::read threw.
    return std::move(*read);
}

} // namespace

bool TemplateDocument::readFromURL(const QUrl& url, const QString& type)
{
    // Other types succeed without reading and leave the document unchanged.
    if (!isTemplateType(type))
        return true;
    const QString path = url.toLocalFile();
    RegularFile file(path);
    // A path that is not a regular file gets its own message; any other refusal quotes the reason
    // given.
    if (const RegularFile::Opened opened = file.openForReading(); !opened) {
        setFailureReason(
            opened.refusal == RegularFile::Refusal::NotRegular
                ? RegularFile::notRegularFileMessage()
                : stringWithFormat(localized(QStringLiteral("The file could not be read: %@.")),
                                   opened.reason));
        return false;
    }
    TemplateFormat::Result<TemplateFormat::Contents> read = readWhileAnswering(file);
    if (!read.ok()) {
        setFailureReason(read.error.message);
        return false;
    }
    // Refused before a graphic is made, the document as it was.
    if (read.value->design.size() > MostGraphicsShown) {
        setFailureReason(stringWithFormat(localized(TooManyGraphicsFormat),
                                          qint64(read.value->design.size()),
                                          qint64(MostGraphicsShown)));
        // Freeing that many entries would keep the window waiting.
        BackgroundRelease::release(
            std::make_shared<const PlistArray>(std::exchange(read.value->design, {})));
        return false;
    }
    // Settings first, then graphics, then print info taken from those settings, so the document
    // prints with what the file stored.
    m_templateSettings = std::move(read.value->settings);
    setMasterGraphicsFromArrayOfDictionaries(read.value->design);
    setPrintInfo(m_templateSettings->printInfo());
    // The type, not what the file says, makes the template an envelope.
    m_templateSettings->setIsEnvelope(type == EnvelopeType);
    // Cleared last, after every setter above, so that nothing they marked counts as an edit of a
    // template just read.
    m_templateSettings->setTemplateSettingsDidChange(false);
    setTemplateDocumentEdited(false);
    return true;
}

bool TemplateDocument::writeToURL(const QUrl& url, const QString& type)
{
    // Both the full type names and the bare extensions are accepted.
    if (!isWritableType(type)) {
        setFailureReason(localized(QStringLiteral("Norva cannot save files of this kind.")));
        return false;
    }
    // Stored as reading stores them (the kind, and the print settings where there were
    // none), so that the first save holds every key a later one does.
    m_templateSettings->setIsEnvelope(m_templateSettings->isEnvelope());
    m_templateSettings->printInfo();
    // The settings and design are copied into locals, so the serialiser works on these snapshots.
    const PlistDictionary settings = m_templateSettings->dictionary();
    const PlistArray design = masterGraphicsAsArrayOfDictionaries();
    const SafeFileWriter::Result written =
        SafeFileWriter::write(url.toLocalFile(), [&](QIODevice& device) {
            return TemplateFormat::write(settings, design, device);
        });
    // The hook runs 100 ms later, after a failed write as well as a successful one, and is looked
    // up again at that moment, so a hook cleared meanwhile is not called.
    if (didWriteHook())
        QTimer::singleShot(100, [] {
            if (didWriteHook())
                didWriteHook()();
        });
    // A failed write keeps both marks of the changes: they are still to be saved.
    if (!written.ok) {
        setFailureReason(written.errorString);
        return false;
    }
    // Only a successful write lowers the settings' change flag and the document's edited mark.
    m_templateSettings->setTemplateSettingsDidChange(false);
    setTemplateDocumentEdited(false);
    return true;
}

void TemplateDocument::makeWindowControllers()
{
    // A single-item print document gets no window, and neither does any document while no factory
    // is set.
    if (m_printingSingleItem || !pageWindowFactory())
        return;
    addWindowController(pageWindowFactory()(*this));
    if (TemplateWindow* made = pageWindow())
        made->prepare();
}

bool TemplateDocument::prepareSavePanel(SavePanelRequest& request)
{
    // A missing TemplatesFolderURL default reaches folderPath as an empty string; the panel is
    // always allowed.
    request.directory = FileURL::folderPath(UserDefaults::standardUserDefaults()
                                                .stringForKey(QStringLiteral("TemplatesFolderURL"))
                                                .value_or(QString()));
    return true;
}

bool TemplateDocument::revertToContentsOfURL(const QUrl& url, const QString& type)
{
    // The reverted notification is posted only when the base revert succeeded.
    if (!Document::revertToContentsOfURL(url, type))
        return false;
    NotificationCenter::defaultCenter().postNotification(RevertedTemplateWindow, this);
    return true;
}

bool TemplateDocument::validateAction(const QString& selector) const
{
    // Saving is enabled only when there are unsaved changes, and the test sheet only when the
    // template is not an envelope.
    if (selector == QLatin1String("saveDocument:"))
        return isDocumentEdited();
    if (selector == QLatin1String("printTestSheet:"))
        return !m_templateSettings->isEnvelope();
    return Document::validateAction(selector);
}

void TemplateDocument::runPageLayout()
{
    setPrintInfo(m_templateSettings->printInfo());
    Presenter::shared().runPageLayout(
        printInfo(), windowForSheet(),
        [document = QPointer<TemplateDocument>(this)](const std::optional<PrintInfo>& accepted) {
            if (document)
                document->documentDidRunModalPageLayout(accepted);
        });
    PrintInfo::setSharedPrintInfo(m_templateSettings->printInfo());
}

void TemplateDocument::documentDidRunModalPageLayout(const std::optional<PrintInfo>& accepted)
{
    QWidget* window = windowForSheet();
    // A cancelled panel leaves the print info, the settings and the edited state as they were.
    if (!accepted) {
        // The window's mark shows the document's own state again.
        if (!windowControllers().empty())
            windowControllers().front()->setDocumentEdited(isDocumentEdited());
        return;
    }
    // An accepted layout is stored in both the document and the settings, marks the template
    // edited, and resets the page window's layout before the window is resized.
    setPrintInfo(*accepted);
    m_templateSettings->setPrintInfo(*accepted);
    setTemplateDocumentEdited(true);
    if (TemplateWindow* page = pageWindow())
        page->resetPageLayout();
    if (!window)
        return;
    // One whole page in view: the paper plus room for the scroll bars and the status bar
    // below the window's bars (menu bar, toolbar), the top left corner where it was.
    const auto* main = qobject_cast<QMainWindow*>(window);
    // Height of everything outside the central widget; 0 when the window is not a QMainWindow or
    // has no central widget.
    const int bars =
        main && main->centralWidget() ? window->height() - main->centralWidget()->height() : 0;
    const QSizeF paper = accepted->paperSize();
    // The room is in points, as the paper is; the window is sized in the screen's pixels.
    const double scale = PointPainting::scaleOf(*window);
    // E.g. a 612 × 792 point paper at scale 1 with 60 pixels of bars gives a window of 627 × 884
    // pixels.
    window->resize(qRound((paper.width() + 15) * scale),
                   qRound((paper.height() + 32) * scale) + bars);
}

TemplatePrintHost* TemplateDocument::printHost() const
{
    // The explicit host comes first; otherwise the first window controller, if it is a
    // TemplatePrintHost.
    if (m_printHost)
        return m_printHost;
    if (windowControllers().empty())
        return nullptr;
    return dynamic_cast<TemplatePrintHost*>(windowControllers().front().get());
}

void TemplateDocument::printDocument()
{
    TemplatePrintHost* host = printHost();
    // Without a host there is nothing to take pages from, so nothing prints.
    if (!host)
        return;
    const QSizeF paper = m_templateSettings->printInfo().paperSize();
    PageViewController& engine = host->pageViewController();
    // The pages as the records stand now.
    engine.resetWithSettings(m_templateSettings, m_masterGraphics, false);
    auto view = std::make_shared<PagePrintView>(QRectF(QPointF(0, 0), paper));
    // A negative offset is clamped to 0 before the unsigned conversion; for example, -3 prints
    // from 0.
    view->setFirstLabelOffset(quint64(std::max<qint64>(engine.firstLabelOffset(), 0)));
    view->setPageViewController(engine, m_templateSettings, m_masterGraphics);
    view->setPaperFrame(QRectF(QPointF(0, 0), paper));
    view->setPrintJobTitle(displayName());
    runPrintOperation(view);
}

void TemplateDocument::printTestSheet()
{
    const QSizeF paper = m_templateSettings->printInfo().paperSize();
    auto view = std::make_shared<TestPrintView>(QRectF(QPointF(0, 0), paper));
    view->setTempletSettings(m_templateSettings);
    view->setPaperFrame(QRectF(QPointF(0, 0), paper));
    view->setPrintJobTitle(displayName());
    // Not the pages' own name: a PDF file of the pages is not replaced by the outlines.
    runPrintOperation(view, stringWithFormat(localized(QStringLiteral("%@ Test Sheet")),
                                             nameWithoutExtension()));
}

void TemplateDocument::runPrintOperation(const std::shared_ptr<PrintableView>& view,
                                         const QString& fileNameProposal)
{
    TemplatePrintHost* host = printHost();
    // The print runs against the host's print window, or against the document's sheet window when
    // there is no host.
    QWidget* window = host ? host->printWindow() : windowForSheet();
    PrintOperationRequest request;
    request.printInfo = m_templateSettings->printInfo();
    request.view = view;
    // An empty proposal falls back to the template's name without its extension.
    request.fileNameProposal =
        fileNameProposal.isEmpty() ? nameWithoutExtension() : fileNameProposal;
    // A window closed before the print finishes reaches reportUnwritablePrintFile as null.
    const QPointer<QWidget> shown(window);
    Presenter::shared().runPrintOperation(request, window,
                                          [shown](const PrintOperationResult& result) {
                                              reportUnwritablePrintFile(result, shown);
                                          });
}

PlistArray TemplateDocument::masterGraphicsAsArrayOfDictionaries() const
{
    PlistArray dictionaries;
    dictionaries.reserve(m_masterGraphics.size());
    for (const std::shared_ptr<Graphic>& graphic : m_masterGraphics)
        dictionaries.append(graphic->propertyListRepresentation());
    return dictionaries;
}

void TemplateDocument::setMasterGraphicsFromArrayOfDictionaries(const PlistArray& dictionaries)
{
    GraphicList graphics;
    graphics.reserve(dictionaries.size());
    // Indices in the log refer to the file's array, not to m_masterGraphics, which skips the
    // entries that were left out.
    for (qsizetype index = 0; index < dictionaries.size(); ++index) {
        if (std::shared_ptr<Graphic> graphic =
                Graphic::graphicWithPropertyListRepresentation(dictionaries[index])) {
            graphics.append(std::move(graphic));
            continue;
        }
        const PlistDictionary* entry = dictionaries[index].asDictionary();
        // The class name is logged as empty when the entry is not a dictionary, or its Class value
        // is missing or not a string.
        const PlistValue* className = entry ? entry->find(QStringLiteral("Class")) : nullptr;
        SystemLog::log(
            QStringLiteral("The design element %1 of class \"%2\" is no graphic Norva "
                           "knows; it is left out.")
                .arg(index)
                .arg(className && className->asString() ? *className->asString() : QString()));
    }
    // The graphics are replaced all at once, only after every entry has been tried.
    m_masterGraphics = std::move(graphics);
}

void TemplateDocument::setTemplateDocumentEdited(bool edited)
{
    // The change count moves only when the state differs, so repeated calls do not stack changes;
    // the window's mark is set every time.
    if (edited != isDocumentEdited())
        updateChangeCount(edited ? ChangeType::Done : ChangeType::Cleared);
    if (!windowControllers().empty())
        windowControllers().front()->setDocumentEdited(edited);
}
