/*
 * Assembles the running application. The constructor starts the background workers, registers the
 * datafile and template document types, and creates the MainController with its panel and importer
 * factories. It also installs the editor, save and page-window hooks on the document classes and
 * builds the start window. launch() then wires the instance channel, configures the Dropbox
 * transport when the given key is valid, and holds files back until didFinishLaunching fires. Many
 * installed callbacks keep a raw MainController pointer, so the destructor closes documents,
 * flushes deferred deletes and clears the document hooks and application delegate before resetting
 * m_mainController.
 */
#include "ApplicationAssembly.h"

#include "Application.h"
#include "ApplicationIcon.h"
#include "ApplicationMenus.h"
#include "BackgroundRelease.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "DropboxSyncController.h"
#include "EditorExportController.h"
#include "EditorWindowController.h"
#include "FindAndReplaceController.h"
#include "ImportBookmarksController.h"
#include "ImportCSVSheetController.h"
#include "ImportCustomDelimitedController.h"
#include "ImportDataFileController.h"
#include "ImportEntourageContactsController.h"
#include "ImportTabDelimitedSheetController.h"
#include "ImportEmailSheetController.h"
#include "ImportFileWork.h"
#include "ImportTextFilesController.h"
#include "InstanceChannel.h"
#include "MainController.h"
#include "MemoryReserve.h"
#include "MultiFileFindController.h"
#include "NewDatafileSheetController.h"
#include "PreferencesController.h"
#include "ServicesEndpoint.h"
#include "SinglePageSheetController.h"
#include "StartWindow.h"
#include "SyncController.h"
#include "SystemLog.h"
#include "TemplateDocument.h"
#include "TemplatePageWindowController.h"
#include "URLEventManager.h"
#include "WiFiListRequestController.h"
#include "WindowController.h"
#include "SharedThreadPool.h"
#include "WorkerThreads.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

namespace {

// How long a save runs before its progress is shown: a small datafile's never is.
constexpr int SaveProgressAfterMilliseconds = 400;

// The desktop's services come up when start-up registers them; Dropbox is there when
// launching found a key for it.
class DesktopServices : public ShellServices {
public:
    // Keeps a reference to the flag, not a copy, so dropboxTransportAvailable() reports whatever
    // launch() stores there later. The referenced bool has to outlive this object.
    DesktopServices(std::function<void()> registerServices, const bool& dropboxAvailable)
        : m_registerServices(std::move(registerServices)), m_dropboxAvailable(dropboxAvailable)
    {
    }
    // Both lists are ignored: the callback given at construction decides what is registered.
    void registerServices(const QStringList&, const QStringList&) override { m_registerServices(); }
    bool dropboxTransportAvailable() const override { return m_dropboxAvailable; }

private:
    std::function<void()> m_registerServices;
    const bool& m_dropboxAvailable;
};

// The features that serve an editor window through its context, beside the window
// rather than in it; the window owns them.
void attachEditorFeatures(EditorWindowController& editor)
{
    new EditorExportController(editor.featureContext(), &editor);
}

} // namespace

void ApplicationAssembly::configureApplication()
{
    // These two names key the default QSettings location and the standard paths, so they must be
    // set before settings are first read.
    QApplication::setApplicationName(QStringLiteral("Norva"));
    QApplication::setOrganizationName(QStringLiteral("Norva"));
    // Closing the last window quits only when the user's preference says so.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(applicationIcon());
}

// registerImporters and every factory below need m_mainController, so it is created before them.
// The start window comes last because it takes the controller's menus.
ApplicationAssembly::ApplicationAssembly()
{
    // Every thread the work needs later is made now, while memory is plentiful, and some
    // of it is held back for when it runs out.
    WorkerThreads::start();
    SharedThreadPool::start();
    MemoryReserve::install();
    BackgroundRelease::start();
    ImportFileWork::startWorker();

    // The kinds of document.
    DocumentController& documents = DocumentController::shared();
    // Both datafile types build the same document class through one shared factory; only the type
    // name and extension tell them apart.
    const auto makeDatafile = [] { return std::make_unique<DatafileDocument>(); };
    documents.registerDocumentType(
        {DatafileDocument::ProDatafileType, {QStringLiteral("nv3")}, makeDatafile});
    documents.registerDocumentType(
        {DatafileDocument::MobileDatafileType, {QStringLiteral("nvm")}, makeDatafile});
    // Each factory captures its own type by value, so the label entry makes label templates and
    // the envelope entry makes envelopes.
    for (const auto& [type, extension] :
         {std::pair{TemplateDocument::LabelType, TemplateDocument::LabelExtension},
          std::pair{TemplateDocument::EnvelopeType, TemplateDocument::EnvelopeExtension}}) {
        documents.registerDocumentType(
            {type, {extension}, [type] { return TemplateDocument::makeOfType(type); }});
    }

    // DesktopServices gets a callback into registerServices() and a reference to
    // m_dropboxAvailable, which launch() fills in later.
    m_mainController = std::make_unique<MainController>(
        std::make_unique<DesktopServices>([this] { registerServices(); }, m_dropboxAvailable));
    m_mainController->initialize();
    // Tests m_mainController before using it, so a query made while the controller is absent
    // answers false instead of dereferencing null.
    SyncController::setCanUseDropbox([this] { return m_mainController && m_mainController->canUseDropbox(); });
    // The sheet opens with no parent window and an empty field dictionary. On completion, didEnd
    // gets the return code, a deep copy of the sheet's fields and the sheet's mobile choice.
    m_mainController->setNewDatafileSheetFactory([](MainController::NewDatafileDidEnd didEnd) {
        auto* sheet = VKSheetController::controller<NewDatafileSheetController>();
        sheet->beginNewDatafileForWindow(nullptr, PlistDictionary(),
                                         [sheet, didEnd](QWidget*, int returnCode) {
                                             didEnd(returnCode, sheet->fields().deepCopy(),
                                                    sheet->isMobile());
                                         });
    });
    // Each call of this factory makes a new preferences controller.
    m_mainController->setPanelFactory(MainController::Panel::Preferences,
                                      [] { return std::make_unique<PreferencesController>(); });
    Application::shared().setDelegate(m_mainController.get());

    // Many callbacks below capture this raw pointer; it stays valid only until the destructor
    // resets m_mainController.
    MainController* application = m_mainController.get();
    // Given to each panel controller so its window answers the application menus' shortcuts.
    const auto installKeyEquivalents = [application](QWidget* window) {
        application->menus().installKeyEquivalentsInto(window);
    };
    // A shared panel pairs one controller with the member functions that open it and bring it
    // forward.
    m_mainController->setPanelFactory(MainController::Panel::FindAndReplace, [installKeyEquivalents] {
        return std::make_unique<SharedPanelOf<FindAndReplaceController>>(
            std::make_unique<FindAndReplaceController>(installKeyEquivalents),
            &FindAndReplaceController::openFindAndReplaceDialog,
            &FindAndReplaceController::bringToFront);
    });
    m_mainController->setPanelFactory(MainController::Panel::MultiFileFind, [installKeyEquivalents] {
        return std::make_unique<SharedPanelOf<MultiFileFindController>>(
            std::make_unique<MultiFileFindController>(installKeyEquivalents),
            &MultiFileFindController::openMultiFileFindDialog,
            &MultiFileFindController::bringToFront);
    });
    // The WiFi request also gets a hook that sets up the Datafiles menu again through the captured
    // controller pointer.
    m_mainController->setPanelFactory(MainController::Panel::WiFiListRequest, [installKeyEquivalents, application] {
        return std::make_unique<SharedPanelOf<WiFiListRequestController>>(
            std::make_unique<WiFiListRequestController>(WiFiListRequestController::Hooks{
                installKeyEquivalents, [application] { application->setupDatafilesMenu(); }}),
            &WiFiListRequestController::openWiFiListRequest, &WiFiListRequestController::bringToFront);
    });
    registerImporters();
    // Each datafile editor gets the menu-bar installer plus the shared submenus and items it fills
    // or retitles. The installer lambda holds the menus by reference, so the controller's menus
    // must outlive every editor.
    DatafileDocument::setEditorFactory([application](DatafileDocument&) {
        const ApplicationMenus& menus = application->menus();
        auto editor = std::make_unique<EditorWindowController>(EditorWindowMenus{
            [&menus](QMenuBar* menuBar) { menus.installInto(menuBar); }, menus.sortTasksMenu(),
            menus.sortMenu(), menus.saveAsOtherFormatItem(), menus.searchOptionLockItem(),
            menus.dialMenu(), [application] { application->updateAllToolbars(); },
            menus.scaleMenu()});
        attachEditorFeatures(*editor);
        return editor;
    });
    // After a datafile is written, the Datafiles menu is set up again.
    DatafileDocument::setDidWriteHook([application] { application->setupDatafilesMenu(); });
    // A save that takes more than a moment shows its progress as the imports do, and may
    // be stopped; the window goes on painting meanwhile.
    DatafileDocument::setStoppableSaveRunner(
        [](const QString& message, const std::function<void(const std::atomic<bool>&)>& write) {
            // Only an OutOfMemory outcome reports the save as failed; every other outcome yields
            // true. SaveProgressAfterMilliseconds is the delay passed to the run.
            return ImportFileWork::runStoppable(message, write, SaveProgressAfterMilliseconds) !=
                   ImportFileWork::Outcome::OutOfMemory;
        });
    TemplateDocument::setPageWindowFactory([application](TemplateDocument&) {
        const ApplicationMenus& menus = application->menus();
        auto page = std::make_unique<TemplatePageWindowController>(
            [&menus](QMenuBar* menuBar) { menus.installTemplateMenusInto(menuBar); });
        // Every page window reads and writes the same design-window flag on the controller, so all
        // template windows share one state.
        page->setDesignWindowFlag({[application] { return application->designWindowOpen(); },
                                   [application](bool open) {
                                       application->setDesignWindowOpen(open);
                                   }});
        return page;
    });
    // After a template is written, the Templates menu is set up again.
    TemplateDocument::setDidWriteHook([application] { application->setupTemplatesMenu(); });
    // Sheets reach the live Templates menu through this getter, along with MainController's count
    // of its fixed items.
    SinglePageSheetController::setTemplatesMenu(
        [application]() -> const QMenu* { return application->menus().templatesMenu(); },
        MainController::templatesMenuFixedItemCount);

    // The start window shares the controller's menus and follows the document list from here on.
    m_startWindow = std::make_unique<StartWindow>(m_mainController->menus());
    m_startWindow->followDocuments();
}

// Returns the key defined at build time by NORVA_DROPBOX_APP_KEY, or an empty QString when the
// build defines none.
QString ApplicationAssembly::builtDropboxAppKey()
{
#ifdef NORVA_DROPBOX_APP_KEY
    return QStringLiteral(NORVA_DROPBOX_APP_KEY);
#else
    return QString();
#endif
}

// Teardown runs in an order the callbacks rely on. Outside entry points go first, then the open
// documents, then the hooks holding the controller pointer, and the controller last.
ApplicationAssembly::~ApplicationAssembly()
{
    // Dropbox was configured only when launch() found a valid key, so only then are the transport
    // and the client manager undone.
    if (m_dropboxAvailable) {
        SyncController::registerTransport(SyncController::DropboxMethod, nullptr);
        DBClientsManager::configure({});
    }
    // URL events, the services endpoint and the instance channel are cut off before any document
    // closes, so nothing new arrives during teardown.
    URLEventManager::shared().removeEventHandler();
    m_servicesEndpoint.reset();
    m_instanceChannel.reset();
    // Newest first, as closing all does.
    const std::vector<Document*> open = DocumentController::shared().documents();
    // The loop walks a copy taken before any close, so it does not depend on whether closing
    // changes the controller's own list.
    for (auto document = open.rbegin(); document != open.rend(); ++document)
        (*document)->close();
    // Runs the deleteLater requests queued by the closes now, while the hooks and the controller
    // still exist, rather than on a later event-loop turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_startWindow.reset();
    // These hooks are cleared before m_mainController is reset; most of them captured its raw
    // pointer.
    DatafileDocument::setDidWriteHook(nullptr);
    DatafileDocument::setStoppableSaveRunner(nullptr);
    DatafileDocument::setEditorFactory(nullptr);
    TemplateDocument::setDidWriteHook(nullptr);
    TemplateDocument::setPageWindowFactory(nullptr);
    SinglePageSheetController::setTemplatesMenu(nullptr, 0);
    Application::shared().setDelegate(nullptr);
    m_mainController.reset();
}

// Shows the start window first, then wires incoming files and URLs, Dropbox and services. Last, it
// asks the application to finish launching once its event loop runs.
void ApplicationAssembly::launch(LaunchOptions options)
{
    SyncController::removeAbandonedTransferFolders();
    m_startWindow->show();
    // Takes ownership of the channel. When it is null, no other instance can hand files or URLs
    // over.
    m_instanceChannel = std::move(options.instanceChannel);
    if (m_instanceChannel) {
        // The channel itself is the connection's context, so the connection ends when the channel
        // is reset.
        QObject::connect(m_instanceChannel.get(), &InstanceChannel::filesReceived,
                         m_instanceChannel.get(), [this](const QStringList& files) {
                             // A start without files only wants Norva in front.
                             if (files.isEmpty())
                                 bringToFront();
                             // With an empty list this opens nothing, and before launch finishes
                             // it queues nothing.
                             openFiles(files);
                         });
    }
    // Stored in the member that DesktopServices reads through its reference.
    m_dropboxAvailable = DBClientsManager::isValidAppKey(options.dropboxAppKey);
    if (m_dropboxAvailable) {
        DBClientsManager::configure(
            {options.dropboxEndpoints, options.dropboxAppKey, options.dropboxTokenPath});
        // The factory copies the key, so each call builds its own Dropbox controller with it.
        SyncController::registerTransport(SyncController::DropboxMethod, [key = options.dropboxAppKey] {
            return std::make_unique<DropboxSyncController>(key);
        });
    }
    if (m_instanceChannel) {
        QObject::connect(m_instanceChannel.get(), &InstanceChannel::urlReceived, m_instanceChannel.get(),
                         [](const QString& url) { URLEventManager::shared().handleURL(url); });
    }
    if (!options.dropboxRedirect.isEmpty()) {
        // No sign-in of this run waits for it: it is handed on all the same, and dropped.
        QObject::connect(&Application::shared(), &Application::didFinishLaunching, m_mainController.get(),
                         [url = options.dropboxRedirect] { URLEventManager::shared().handleURL(url); });
    }
    // Both are kept for registerServices(), which runs later through DesktopServices.
    m_servicesEndpointPath = options.servicesEndpoint;
    m_pendingService = options.serviceRequest;
    m_mainController->setFilesToOpenAtLaunch(options.files);
    // m_launched is set before the queue is drained, so openFiles() opens directly. std::exchange
    // empties m_filesHandedOverWhileLaunching, so no queued file is opened twice from it.
    QObject::connect(&Application::shared(), &Application::didFinishLaunching,
                     m_mainController.get(), [this] {
                         m_launched = true;
                         openFiles(std::exchange(m_filesHandedOverWhileLaunching, {}));
                     });
    Application::shared().finishLaunchingWhenRunning();
}

// Each importer receives a selector string, a numeric tag and the delegate. Four of them ignore
// the string and the tag, and every one hands its result to the delegate through sinkOf.
void ApplicationAssembly::registerImporters()
{
    // Builds the sink that passes an importer's field names, text name and draft name to
    // createNewImportedDatafile. It holds the delegate by reference, so the delegate must outlive
    // the import.
    const auto sinkOf = [](MainController& delegate) {
        return [&delegate](const std::optional<QStringList>& fieldNames,
                           const std::optional<QString>& textName, const QString& draftName) {
            return delegate.createNewImportedDatafile(fieldNames, textName, draftName);
        };
    };
    m_mainController->registerImporter(
        Importer::CSV, [sinkOf](const QString&, qint64, MainController& delegate) {
            VKSheetController::controller<ImportCSVSheetController>()->importCSVFile(
                sinkOf(delegate));
        });
    m_mainController->registerImporter(
        Importer::TabDelimited, [sinkOf](const QString&, qint64, MainController& delegate) {
            VKSheetController::controller<ImportTabDelimitedSheetController>()
                ->importTabDelimitedFile(sinkOf(delegate));
        });
    // The one Bookmarks… item names no browser: the file chosen says which wrote it.
    m_mainController->registerImporter(
        Importer::Bookmarks, [sinkOf](const QString&, qint64 tag, MainController& delegate) {
            // The tag goes on to the bookmarks import untouched.
            VKSheetController::controller<ImportBookmarksController>()->importBookmarksFile(
                sinkOf(delegate), tag);
        });
    m_mainController->registerImporter(
        Importer::CustomDelimited, [sinkOf](const QString&, qint64, MainController& delegate) {
            VKSheetController::controller<ImportCustomDelimitedController>()
                ->importCustomDelimitedFile(sinkOf(delegate));
        });
    m_mainController->registerImporter(
        Importer::EntourageContacts, [sinkOf](const QString&, qint64, MainController& delegate) {
            VKSheetController::controller<ImportEntourageContactsController>()
                ->importEntourageContactsFile(sinkOf(delegate));
        });
    m_mainController->registerImporter(
        Importer::TextFiles, [sinkOf](const QString& selector, qint64, MainController& delegate) {
            auto* importer = VKSheetController::controller<ImportTextFilesController>();
            // Only this exact selector imports with file names; any other selector falls back to
            // importFolderOfTextFiles.
            if (selector == QLatin1String("importFolderOfTextFilesWithFileNames:"))
                importer->importFolderOfTextFilesWithFileNames(sinkOf(delegate));
            else
                importer->importFolderOfTextFiles(sinkOf(delegate));
        });
    m_mainController->registerImporter(
        Importer::Datafile, [sinkOf](const QString&, qint64 kind, MainController& delegate) {
            // The tag is narrowed to int as the kind; the other two callbacks set up the Datafiles
            // and Templates menus on the delegate again.
            ImportDataFileController::importDatafile(
                int(kind), {sinkOf(delegate), [&delegate] { delegate.setupDatafilesMenu(); },
                            [&delegate] { delegate.setupTemplatesMenu(); }});
        });
    m_mainController->registerImporter(
        Importer::Email, [sinkOf](const QString& call, qint64 client, MainController& delegate) {
            auto* importer = VKSheetController::controller<ImportEmailSheetController>();
            // Only this exact call string imports a folder; any other imports a single file. Both
            // receive the client tag narrowed to int.
            if (call == QLatin1String("importEmailFolder:sender:"))
                importer->importEmailFolder(int(client), sinkOf(delegate));
            else
                importer->importEmailFile(int(client), sinkOf(delegate));
        });
}

// Prefers the current document's windows. Only when no document is current is the start window
// shown, raised and activated.
void ApplicationAssembly::bringToFront()
{
    if (Document* current = DocumentController::shared().currentDocument()) {
        current->showWindows();
        return;
    }
    m_startWindow->show();
    m_startWindow->raise();
    m_startWindow->activateWindow();
}

// Until didFinishLaunching sets m_launched, files are queued: two files arriving early are
// appended and later opened together by the launch handler. After that, each path becomes a
// local-file URL and is opened at once.
void ApplicationAssembly::openFiles(const QStringList& files)
{
    if (!m_launched) {
        m_filesHandedOverWhileLaunching += files;
        return;
    }
    for (const QString& file : files)
        DocumentController::shared().openDocumentWithContentsOfURL(QUrl::fromLocalFile(file),
                                                                   true);
}

// Creates the endpoint at most once and runs a pending service request at most once.
void ApplicationAssembly::registerServices()
{
    // No path means no endpoint. Once made, the endpoint is kept even when listening fails, so a
    // later call does not try again.
    if (!m_servicesEndpointPath.isEmpty() && !m_servicesEndpoint) {
        m_servicesEndpoint = std::make_unique<ServicesEndpoint>();
        MainController* application = m_mainController.get();
        m_servicesEndpoint->setProvider(
            [application](const QString& service, const QMimeData& pasteboard) {
                return application->performService(service, pasteboard);
            });
        if (!m_servicesEndpoint->listen(m_servicesEndpointPath))
            SystemLog::log(QStringLiteral("Services unavailable: nothing can listen at %1")
                               .arg(m_servicesEndpointPath));
    }
    // Start-up is not over yet: the request runs once it is.
    if (std::optional<ServiceCommand> pending = std::exchange(m_pendingService, std::nullopt)) {
        // A zero-delay single shot defers the request to the event loop. The controller is the
        // context, so the call is dropped if the controller is destroyed first.
        QTimer::singleShot(0, m_mainController.get(), [application = m_mainController.get(),
                                                       pending] {
            application->performService(pending->service, *pending->pasteboard);
        });
    }
}
