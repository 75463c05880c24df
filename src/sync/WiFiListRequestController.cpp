/*
 * Lists and downloads the datafiles held by the mobile app's PLUS server over WiFi. Opening the
 * window resets the discovery state and starts a search in which this controller is the
 * discovery's client; once a server answers with the right edition, discovery calls startExchange,
 * which sends the LIST request or fetches a file. The returned list is decoded, filtered to usable
 * titles, sorted and shown through a one-column table model that reads back through the
 * controller. Download takes the selected title, fetches it, saves it into the datafiles folder
 * and opens it as a document.
 */
#include "WiFiListRequestController.h"

#include "Application.h"
#include "DocumentController.h"
#include "FileURL.h"
#include "KeyedUnarchiver.h"
#include "Localization.h"
#include "Presenter.h"
#include "ProgressPanel.h"
#include "SafeFileWriter.h"
#include "StringFormat.h"
#include "SyncController.h"
#include "SystemLog.h"
#include "UserDefaults.h"
#include "WindowFrameAutosave.h"

#include <QAbstractTableModel>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Key of each list entry's dictionary whose string is both the row's text and the datafile's base
// name.
const QString TitleKey = QStringLiteral("title");
// Appended to a title both in the request URL and in the saved file's name.
const QString DatafileExtension = QStringLiteral(".nv3");

} // namespace

// The list window's table, read through the controller's data-source operations.
class ListRequestTableModel : public QAbstractTableModel {
public:
    ListRequestTableModel(WiFiListRequestController& controller, QObject* parent)
        : QAbstractTableModel(parent), m_controller(controller)
    {
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        // The list is flat: only the invisible root has rows, and their count comes from the
        // controller.
        return parent.isValid() ? 0 : m_controller.numberOfRowsInTableView();
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override { return parent.isValid() ? 0 : 1; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Both display and tooltip roles show the title; any other role gets an empty value.
        if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
            return QVariant();
        return m_controller.tableViewObjectValue(index.row());
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Rows are never editable, and a row also loses selectability when the controller refuses
        // it.
        Qt::ItemFlags flags = QAbstractTableModel::flags(index) & ~Qt::ItemIsEditable;
        if (!m_controller.tableViewShouldSelectRow(index.row()))
            flags &= ~Qt::ItemIsSelectable;
        return flags;
    }
    void reload()
    {
        // Nothing changes between begin and end: the reset only makes the view re-read every row
        // from the controller after its list was replaced.
        beginResetModel();
        endResetModel();
    }

private:
    WiFiListRequestController& m_controller;
};

// The discovery object is built with this controller as its client, so its sheets, port choice and
// exchanges all go through this window.
WiFiListRequestController::WiFiListRequestController(Hooks hooks) : m_hooks(std::move(hooks)), m_discovery(*this)
{
    // The application's commands work from this window too.
    setNextResponder(dynamic_cast<Responder*>(Application::shared().delegate()));
    // Loads the window, which closing only hides.
    WindowFrameAutosave::setFrameAutosaveName(window(), NibName);
}

WiFiListRequestController::~WiFiListRequestController()
{
    // Stops any browsing or resolving before the discovery object and this window go.
    m_discovery.shutDownNetServices();
}

QString WiFiListRequestController::windowTitleForDocumentDisplayName(const QString&) const
{
    // The display name is ignored: the title is fixed.
    return localized(QStringLiteral("Datafiles on Norva Mobile PLUS"));
}

std::unique_ptr<QWidget> WiFiListRequestController::makeWindow()
{
    auto window = std::make_unique<QWidget>();
    window->setWindowTitle(windowTitleForDocumentDisplayName(QString()));
    if (m_hooks.installKeyEquivalents)
        m_hooks.installKeyEquivalents(window.get());
    auto* layout = new QVBoxLayout(window.get());
    m_listTable = new QTableView;
    // Parented to the table, so the model is deleted with it.
    m_listModel = new ListRequestTableModel(*this, m_listTable);
    m_listTable->setModel(m_listModel);
    m_listTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listTable->horizontalHeader()->setStretchLastSection(true);
    m_listTable->horizontalHeader()->hide();
    m_listTable->verticalHeader()->hide();
    m_listTable->setShowGrid(false);
    // Tab leaves the list for the buttons, and Return in it downloads the chosen row.
    m_listTable->setTabKeyNavigation(false);
    // Filtered so that Return or Enter in the list can press Download.
    m_listTable->installEventFilter(this);
    layout->addWidget(m_listTable);
    m_searchStatus = new QLabel;
    m_searchStatus->hide();
    layout->addWidget(m_searchStatus);
    auto* buttons = new QHBoxLayout;
    // Alt+D presses Download; Return or Space presses the button that has the keyboard.
    m_downloadButton = new QPushButton(QLatin1Char('&') + localized(QStringLiteral("Download")));
    m_doneButton = new QPushButton(localized(QStringLiteral("Done")));
    m_downloadButton->setAutoDefault(true);
    m_doneButton->setAutoDefault(true);
    // Done starts as the default; enableDownload moves that role to Download while a row is
    // selected.
    m_doneButton->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_doneButton);
    layout->addLayout(buttons);
    window->resize(360, 320);

    // Every change of selection re-decides whether Download can be pressed.
    connect(m_listTable->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { clickedTable(); });
    connect(m_downloadButton, &QPushButton::clicked, this, [this] { clickedDownloadButton(); });
    connect(m_doneButton, &QPushButton::clicked, this, [this] { clickedDoneButton(); });
    // Escape closes it, as Done does.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.get());
    connect(escape, &QShortcut::activated, this, [this] { clickedDoneButton(); });
    return window;
}

void WiFiListRequestController::windowDidLoad()
{
    // A freshly loaded window shows no rows and cannot download until a list arrives.
    m_WiFiList = PlistArray();
    reloadTable();
    enableDownload(false);
}

bool WiFiListRequestController::eventFilter(QObject* watched, QEvent* event)
{
    // Download is the default button while a row is chosen: Return in the list presses it.
    if (watched == m_listTable && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Only when Download is enabled, which means a row is selected; otherwise the key goes on
        // to the table as usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_downloadButton->isEnabled()) {
            // Shows the button being pressed and then emits clicked, which reaches
            // clickedDownloadButton; returning true keeps the table from also handling the key.
            m_downloadButton->animateClick();
            return true;
        }
    }
    // However it closes, nothing is looked for behind a hidden window.
    if (event->type() == QEvent::Close && isWindowLoaded() && watched == window())
        m_discovery.shutDownNetServices();
    return WindowController::eventFilter(watched, event);
}

void WiFiListRequestController::openWiFiListRequest()
{
    showWindow();
    // The window is shown first because startWiFiListRequest uses the table, label and buttons it
    // creates.
    startWiFiListRequest();
}

void WiFiListRequestController::bringToFront()
{
    showWindow();
}

QWidget* WiFiListRequestController::discoveryWindow() const
{
    // window() is called on a non-const this, hence the cast.
    return const_cast<WiFiListRequestController*>(this)->window();
}

QString WiFiListRequestController::incorrectDatafileTypeText() const
{
    // Nothing is synchronised here: the user only needs the other edition's server.
    return localized(QStringLiteral("Norva Mobile answered, but datafiles are fetched from Norva "
                                    "Mobile PLUS.\nOpen the WiFi Server page in Norva Mobile PLUS, "
                                    "then try again."));
}

void WiFiListRequestController::updateMinorStatus(const QString& status)
{
    // Forwards to SyncController's shared status line.
    SyncController::updateMinorStatus(status);
}

void WiFiListRequestController::showAlert(const QString& message, const QString& informative)
{
    // Every alert here is a one-button sheet on this window.
    WiFiDiscovery::showOKAlert(window(), message, informative);
}

void WiFiListRequestController::reloadTable()
{
    // Does nothing before the window has made its model.
    if (m_listModel)
        m_listModel->reload();
}

// Listing

void WiFiListRequestController::startWiFiListRequest()
{
    // A previous run's chosen server and address are dropped, so the next exchange waits for a
    // server found now; the list operation makes discovery's startExchange call
    // performListRequest.
    m_discovery.setServiceChosen(false);
    m_discovery.setIPhonePath(QString());
    m_discovery.setWiFiOperation(WiFiRequests::ListOperation);
    m_listTable->clearSelection();
    // Until a phone answers, the list shown is the last one's, greyed, and the window says
    // what it waits for.
    m_listTable->setEnabled(false);
    enableDownload(false);
    m_searchStatus->setText(
        localized(QStringLiteral("Looking for Norva Mobile PLUS on the network...")));
    m_searchStatus->show();
    // Discovery answers later, through startExchange, pickerCancelled or the end of its search.
    m_discovery.beginWiFiConnection();
}

void WiFiListRequestController::startExchange(int operation)
{
    // Any operation other than list or get is ignored.
    if (operation == WiFiRequests::ListOperation)
        performListRequest();
    else if (operation == WiFiRequests::GetOperation)
        performGet();
}

void WiFiListRequestController::pickerDidEnd()
{
    // Download stays off until the user selects a row again.
    enableDownload(false);
}

void WiFiListRequestController::pickerCancelled()
{
    // Cancelling the choice of server closes the window just as Done does.
    clickedDoneButton();
}

void WiFiListRequestController::shutDownNetServices()
{
    m_discovery.shutDownNetServices();
}

void WiFiListRequestController::showSearchEnded()
{
    // Null until the window has been made.
    if (!m_searchStatus)
        return;
    m_searchStatus->clear();
    m_searchStatus->hide();
    // Without a phone, the rows shown are of one that no longer answers: they stay greyed
    // until a phone answers again, so that none is downloaded from nowhere.
    const bool phoneFound = !m_discovery.iPhonePath().isEmpty();
    if (!phoneFound)
        m_listTable->clearSelection();
    m_listTable->setEnabled(phoneFound);
    // Greyed while the search ran, the list lost the keyboard to a button: it gets it back.
    if (phoneFound)
        m_listTable->setFocus();
    // Recomputes Download from whatever selection is left, which is none when no phone was found.
    clickedTable();
}

bool WiFiListRequestController::performListRequest()
{
    // Browsing is stopped before the request, since the server is already known.
    shutDownNetServices();
    if (m_discovery.iPhonePath().isEmpty()) {
        showAlert(localized(QStringLiteral("No Norva Mobile Server Detected")),
                  localized(QStringLiteral("Make sure the WiFi Server page is open in Norva Mobile.")));
        return false;
    }
    const HttpExchange::Result result =
        sendCancellable(localized(QStringLiteral("Getting the list...")), [&] {
            // The reply is capped at MaxListReplySize bytes.
            return WiFiRequests::sendUpload(WiFiRequests::baseURL(m_discovery.iPhonePath()),
                                            QByteArrayLiteral("LIST"), QStringLiteral("(null)"),
                                            QString(), MaxListReplySize);
        });
    // A cancellation is kept apart from a failure: it is noted without an alert.
    if (result.code == QNetworkReply::OperationCanceledError) {
        // The user stopped it: the list stays as it was.
        updateMinorStatus(QStringLiteral("LIST REQUEST cancelled"));
        return false;
    }
    if (!result.succeeded()) {
        updateMinorStatus(QStringLiteral("LIST REQUEST failed"));
        showAlert(localized(QStringLiteral("Connection Failed")),
                  WiFiRequests::explained(result, WiFiRequests::connectionFailureText(result),
                                         WiFiRequests::editionName(false)));
        return false;
    }
    // result.data is read only after succeeded().
    handleReturnedList(*result.data);
    return true;
}

bool WiFiListRequestController::isSafeTitle(const PlistValue& title)
{
    const QString* name = title.asString();
    // Rejects a non-string, an empty name, exactly "." or "..", and any name holding "/" or a NUL,
    // so the name stays one entry in the datafiles folder. For example "a/b" and ".." fail, while
    // "..a" passes because only the exact names are refused.
    return name && !name->isEmpty() && *name != QLatin1String(".") && *name != QLatin1String("..") &&
           !name->contains(QLatin1Char('/')) && !name->contains(QChar(0));
}

void WiFiListRequestController::handleReturnedList(const QByteArray& data)
{
    const PlistReadResult decoded = KeyedUnarchiver::unarchiveObjectWithData(data);
    // A failed decode and a root that is not an array are both treated as no list.
    const PlistArray* root = decoded.ok() ? decoded.value.asArray() : nullptr;
    if (!root) {
        // The decoder's own message is shown when decoding failed; otherwise the wrong root type
        // is named.
        updateMinorStatus(decoded.ok() ? QStringLiteral("The list is not an array.") : decoded.error->message);
        updateMinorStatus(QStringLiteral("List download failed"));
        // No rows left on screen for a list that is gone.
        setList(PlistArray());
        return;
    }
    PlistArray entries;
    for (const PlistValue& entry : *root) {
        const PlistDictionary* item = entry.asDictionary();
        // Entries that are not dictionaries are skipped without a status line.
        if (!item)
            continue;
        const PlistValue title = item->value(TitleKey);
        // For example, from [{title:"Home"}, "x", {title:"../a"}] only the Home entry is kept: "x"
        // is not a dictionary, and "../a" holds a slash.
        if (!isSafeTitle(title)) {
            updateMinorStatus(stringWithFormat(QStringLiteral("Left out the title \"%@\": it cannot name a datafile."),
                                               title.stringValue()));
            continue;
        }
        // The whole dictionary is kept, not just its title.
        entries.append(entry);
    }
    setList(entries);
    updateMinorStatus(QStringLiteral("List download successful"));
}

void WiFiListRequestController::setList(PlistArray list)
{
    // Every entry must be a dictionary, because the comparison dereferences asDictionary without
    // checking; the lists passed here from handleReturnedList meet that, and an empty list sorts
    // to nothing.
    std::vector<PlistValue> sorted(list.begin(), list.end());
    // Case-insensitive and stable: "apple" comes before "Banana", and titles differing only in
    // case keep the server's order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PlistValue& a, const PlistValue& b) {
        return QString::compare(a.asDictionary()->stringForKey(TitleKey), b.asDictionary()->stringForKey(TitleKey),
                                Qt::CaseInsensitive) < 0;
    });
    m_WiFiList = PlistArray(std::move(sorted));
    reloadTable();
    // The old selection no longer matches the rows, so Download is re-decided.
    clickedTable();
}

QString WiFiListRequestController::tableViewObjectValue(int row) const
{
    // Out-of-range rows and entries that are not dictionaries give an empty string.
    if (row < 0 || row >= m_WiFiList.size())
        return QString();
    const PlistDictionary* entry = m_WiFiList.at(row).asDictionary();
    return entry ? entry->stringForKey(TitleKey) : QString();
}

void WiFiListRequestController::clickedTable()
{
    // Single selection, so having any selection means exactly one row.
    enableDownload(m_listTable->selectionModel()->hasSelection());
}

void WiFiListRequestController::enableDownload(bool enabled)
{
    m_downloadButton->setEnabled(enabled);
    // The default button is the one that can act.
    m_downloadButton->setDefault(enabled);
    m_doneButton->setDefault(!enabled);
}

void WiFiListRequestController::clickedDoneButton()
{
    shutDownNetServices();
    performClose();
    // So a reopened window starts with Download off and Done as default.
    enableDownload(false);
}

// Download

void WiFiListRequestController::clickedDownloadButton()
{
    const QModelIndexList rows = m_listTable->selectionModel()->selectedRows();
    if (rows.isEmpty())
        return;
    // The title itself serves as the file's path on the device, without the extension.
    m_pathOfDatafileOnDevice = tableViewObjectValue(rows.front().row());
    performGet();
}

HttpExchange::Result WiFiListRequestController::get(const QUrl& url)
{
    QNetworkRequest request(url);
    // A plain GET with no body, through the same exchange that sendCancellable can cancel.
    return HttpExchange::send(request, QByteArrayLiteral("GET"));
}

bool WiFiListRequestController::performGet()
{
    if (m_discovery.iPhonePath().isEmpty()) {
        showAlert(localized(QStringLiteral("No Norva Mobile Server Detected")),
                  localized(QStringLiteral("Make sure the WiFi Server page is open in Norva Mobile.")));
        // Without a server, the rows shown belong to a phone that cannot be reached, so they are
        // cleared.
        setList(PlistArray());
        return false;
    }
    // For example, the title "Home" requests "Home.nv3" from the server.
    const QUrl url = WiFiRequests::datafileURL(m_discovery.iPhonePath(), m_pathOfDatafileOnDevice + DatafileExtension);
    HttpExchange::Result result = sendCancellable(localized(QStringLiteral("Downloading...")), [&] {
        HttpExchange::Result first = get(url);
        // The app sometimes answers the first request with nothing: once more, and no more.
        if (first.succeeded() && first.data->isEmpty())
            return get(url);
        return first;
    });
    if (result.code == QNetworkReply::OperationCanceledError) {
        updateMinorStatus(QStringLiteral("File download cancelled"));
        return false;
    }
    if (!result.succeeded()) {
        showAlert(localized(QStringLiteral("Download Failed")),
                  WiFiRequests::explained(result, WiFiRequests::downloadFailureText(result),
                                         WiFiRequests::editionName(false)));
        return false;
    }
    const WiFiRequests::Reply reply = WiFiRequests::readReply(*result.data);
    // A missing file clears the chosen server and stops discovery, without an alert from this
    // method.
    if (reply == WiFiRequests::Reply::FileNotFound) {
        m_discovery.setServiceChosen(false);
        shutDownNetServices();
        return false;
    }
    if (reply != WiFiRequests::Reply::Datafile) {
        downloadFailed(localized(QStringLiteral("Norva Mobile sent no datafile.")));
        return reply == WiFiRequests::Reply::Empty;
    }
    // Only a reply read as a datafile reaches the disk.
    saveGottenFile(*result.data);
    return true;
}

void WiFiListRequestController::downloadFailed(const QString& informative)
{
    // The status line records the failure and the alert tells the user why.
    updateMinorStatus(QStringLiteral("File download failed"));
    showAlert(localized(QStringLiteral("Download Failed")), informative);
}

void WiFiListRequestController::saveGottenFile(const QByteArray& data)
{
    // An unset DatafilesFolderURL default becomes an empty string, which the next check rejects.
    const QString folder = FileURL::folderPath(
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DatafilesFolderURL")).value_or(QString()));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        downloadFailed(localized(QStringLiteral("The datafiles folder is not set or cannot be found.")));
        return;
    }
    // Checked as listed, and again here: the file goes into the folder and nowhere else.
    if (!isSafeTitle(m_pathOfDatafileOnDevice)) {
        downloadFailed(localized(QStringLiteral("The datafile's name cannot be used here.")));
        return;
    }
    // For example, folder "/data" and title "Home" give "/data/Home.nv3".
    m_fullDatafileName = stringWithFormat(QStringLiteral("%@/%@%@"), folder, m_pathOfDatafileOnDevice, DatafileExtension);
    const QUrl url = QUrl::fromLocalFile(m_fullDatafileName);
    // Its window would go on showing, and later save, what the file no longer holds.
    if (DocumentController::shared().documentForURL(url)) {
        showAlert(localized(QStringLiteral("Download Failed")),
                  stringWithFormat(localized(QStringLiteral("“%@” is open. Close it before replacing it.")),
                                   QFileInfo(m_fullDatafileName).fileName()));
        return;
    }
    // The user is asked only when a file of that name exists already; refusing leaves the old file
    // untouched.
    if (QFileInfo::exists(m_fullDatafileName) && !confirmOverwrite())
        return;
    const SafeFileWriter::Result written = SafeFileWriter::write(m_fullDatafileName, data);
    if (!written.ok) {
        // The writer's own error text is preferred; the generic text is used only when it is
        // empty.
        downloadFailed(written.errorString.isEmpty() ? localized(QStringLiteral("The file could not be written."))
                                                     : written.errorString);
        return;
    }
    // Runs after a successful write, so the datafiles menu can list the new file.
    if (m_hooks.setupDatafilesMenu)
        m_hooks.setupDatafilesMenu();
    updateMinorStatus(QStringLiteral("File download successful"));
    QString failure;
    if (!DocumentController::shared().openDocumentWithContentsOfURL(url, true, failure)) {
        // An open failure is both logged and shown; the file stays written either way.
        SystemLog::log(stringWithFormat(QStringLiteral("Unable to open %@: Error %@"), m_fullDatafileName, failure));
        DocumentController::shared().presentOpenFailure(url, failure);
    }
}

bool WiFiListRequestController::confirmOverwrite()
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Warning;
    alert.messageText = localized(QStringLiteral("This datafile already exists."));
    alert.informativeText =
        localized(QStringLiteral("This action cannot be undone.\nAre you sure you want to replace it?"));
    alert.buttons = {localized(QStringLiteral("Replace")), localized(QStringLiteral("Cancel"))};
    // Runs modally, so the answer is known before returning; the first button, Replace, counts as
    // yes and any other answer as no.
    m_replaceExistingDatafile = Presenter::shared().runModalAlert(alert).returnCode == AlertFirstButtonReturn;
    return m_replaceExistingDatafile;
}

void WiFiListRequestController::overWriteConfirmed(int returnCode)
{
    // A first-button answer sets replacement and a second-button one clears it; any other code
    // leaves the previous value, yet the method is still marked as having run.
    if (returnCode == AlertFirstButtonReturn) {
        m_replaceExistingDatafile = true;
        updateMinorStatus(QStringLiteral("\nNSAlertFirstButtonReturn\n"));
    } else if (returnCode == AlertSecondButtonReturn) {
        m_replaceExistingDatafile = false;
        updateMinorStatus(QStringLiteral("\nNSAlertSecondButtonReturn\n"));
    }
    m_overwriteConfirmedRan = true;
}

HttpExchange::Result
WiFiListRequestController::sendCancellable(const QString& message,
                                           const std::function<HttpExchange::Result()>& send)
{
    // The panel is up and wired to cancel before the exchange starts.
    startIndeterminateProgressPanel(message);
    m_progressPanel->setCancelAction([] { HttpExchange::cancel(); });
    // The panel is given to HttpExchange as its cancel area for the length of the send.
    HttpExchange::setCancelArea(m_progressPanel.get());
    // Runs until the exchange returns, so the result is complete here.
    HttpExchange::Result result = send();
    // Cancel area and cancel action are cleared before the panel ends, so neither outlives this
    // exchange.
    HttpExchange::setCancelArea(nullptr);
    m_progressPanel->setCancelAction({});
    endIndeterminateProgressPanel();
    return result;
}

// The window's own progress panel

void WiFiListRequestController::startIndeterminateProgressPanel(const QString& message)
{
    // Made on first use and then reused for every later exchange from this window.
    if (!m_progressPanel)
        m_progressPanel = std::make_unique<ProgressPanel>();
    m_progressPanel->start(message);
}

void WiFiListRequestController::incrementProgressPanel(const QString& message)
{
    // Does nothing if no panel has been started yet.
    if (m_progressPanel)
        m_progressPanel->increment(message);
}

void WiFiListRequestController::endIndeterminateProgressPanel()
{
    // Safe to call before any panel exists: it then does nothing.
    if (m_progressPanel)
        m_progressPanel->end();
}
