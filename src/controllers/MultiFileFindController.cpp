/*
 * Runs the Multi-File Find tool window, which looks for one text across the open datafiles, all
 * datafiles under the datafiles folder, or those of one subfolder. The folder named in the user
 * defaults is scanned at construction into a tree of groups and datafiles plus a flat list. Each
 * Find Next runs to its end while processEvents keeps the window answering, and resumes where the
 * last one stopped: m_currentDocIndex names the datafile and m_goToFirstRecord says whether its
 * search starts at the first record. New text or a new scope restarts it; unopened datafiles open
 * with a window only on a hit.
 */
#include "MultiFileFindController.h"

#include "Application.h"
#include "CurrentRecordEngine.h"
#include "DatafileDocument.h"
#include "DatafileSearchAhead.h"
#include "DocumentController.h"
#include "EditorSearchController.h"
#include "FeatureContext.h"
#include "FileURL.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "PopUpButton.h"
#include "RecordKeySearch.h"
#include "RegularFile.h"
#include "StopKeyMonitor.h"
#include "UnopenedDatafileSearch.h"
#include "UserDefaults.h"
#include "UserGuide.h"
#include "VKFileManagerCategories.h"
#include "VKFilePathStringCategories.h"
#include "VKPopUpButtonCategories.h"
#include "WindowFrameAutosave.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QWindow>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Keys of the tree's dictionaries: a group holds Name, Items and IsGroup "YES"; a datafile holds
// Name, Path and IsGroup "NO".
const QString NameKey = QStringLiteral("Name");
const QString PathKey = QStringLiteral("Path");
const QString ItemsKey = QStringLiteral("Items");
const QString IsGroupKey = QStringLiteral("IsGroup");

using VKFileManagerCategories::canonicalPathOrSelf;
using VKFileManagerCategories::targetOfSymbolicLink;
using VKFilePathStringCategories::nameWithoutExtension;

// Fills array with the folder's entries sorted by name without regard to case, each subfolder
// becoming a group that holds its own scan, and adds every datafile to allDatafiles as well, in
// the order met. descent holds the canonical paths of the folders being scanned, from the top
// down.
void scan(const QString& folderPath, PlistArray& array, PlistArray& allDatafiles,
          QStringList& descent)
{
    // A folder reached through a symbolic link is listed at its target, and its entries' paths are
    // built from there.
    const QString listed = targetOfSymbolicLink(folderPath).value_or(folderPath);
    QFileInfoList entries = QDir(listed).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    std::sort(entries.begin(), entries.end(), [](const QFileInfo& a, const QFileInfo& b) {
        return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
    });
    // A link back to a folder being scanned would be scanned for ever.
    descent.append(canonicalPathOrSelf(listed));
    for (const QFileInfo& entry : std::as_const(entries)) {
        const QString name = entry.fileName();
        const QString full = listed + QLatin1Char('/') + name;
        const std::optional<QString> target =
            entry.isSymLink() ? targetOfSymbolicLink(full) : std::nullopt;
        const QString path = target.value_or(full);
        const QFileInfo info = target ? QFileInfo(path) : entry;
        if (info.isDir()) {
            if (descent.contains(canonicalPathOrSelf(path)))
                continue;
            PlistArray items;
            scan(path, items, allDatafiles, descent);
            // The group takes the entry's own name, not the link target's; an empty folder still
            // becomes a group.
            array.append(PlistDictionary{{NameKey, nameWithoutExtension(name)},
                                         {ItemsKey, items},
                                         {IsGroupKey, QStringLiteral("YES")}});
            continue;
        }
        // A pipe or a device named like a datafile is none: opening it could wait for ever.
        const QString extension = info.suffix();
        if (RegularFile::isSpecial(info) ||
            (extension != QLatin1String("nv3") && extension != QLatin1String("nvm")))
            continue;
        const PlistDictionary datafile{{NameKey, nameWithoutExtension(name)},
                                       {PathKey, path},
                                       {IsGroupKey, QStringLiteral("NO")}};
        // Each datafile goes both into its folder's items and into the flat list that the
        // Datafiles menu search walks.
        array.append(datafile);
        allDatafiles.append(datafile);
    }
    // Popped, so that later siblings are checked only against this folder's ancestors.
    descent.removeLast();
}

// The features' view of the datafile's window; nullptr without a window that shows records.
FeatureContext* editorOf(DatafileDocument* document)
{
    // A document whose editor is no FeatureContextOwner, or whose context has no current record
    // engine, counts as having no such window.
    auto* owner = document ? dynamic_cast<FeatureContextOwner*>(document->editor()) : nullptr;
    FeatureContext* context = owner ? &owner->featureContext() : nullptr;
    return context && context->hasCurrentRecordEngine() ? context : nullptr;
}

bool isDatafileType(const QString& type)
{
    return type == DatafileDocument::ProDatafileType || type == DatafileDocument::MobileDatafileType;
}

// Whether the file read for the document certainly holds no hit, so that the document
// need not read it.
bool certainlyMisses(const Document& document, const QString& type,
                     const UnopenedDatafileSearch::Result& read)
{
    // Only for a datafile document of a datafile type, so any other document is always read.
    return qobject_cast<const DatafileDocument*>(&document) && isDatafileType(type) &&
           read.certainlyMissed();
}

QList<DatafileDocument*> openDatafiles()
{
    // In the document controller's order, the order findNextInOpenDatafiles steps through.
    QList<DatafileDocument*> datafiles;
    for (Document* document : DocumentController::shared().documents()) {
        // Templates are passed over.
        if (auto* datafile = qobject_cast<DatafileDocument*>(document); editorOf(datafile))
            datafiles.append(datafile);
    }
    return datafiles;
}

void bringForward(QWidget* window)
{
    window->show();
    window->raise();
    window->activateWindow();
}

// Brings `front` forward once the window manager has activated `datafile`, a window shown
// for the first time: the manager maps it later and gives it the focus then, after every
// request made meanwhile. Given up after a while where the manager does not.
class BringForwardOnceActive : public QObject {
public:
    // Parented to the datafile window, so it goes with that window; it deletes itself on that
    // window's first activation or after GiveUpAfterMs, whichever comes first.
    BringForwardOnceActive(QWidget* datafile, QWidget* front) : QObject(datafile), m_front(front)
    {
        datafile->installEventFilter(this);
        QTimer::singleShot(GiveUpAfterMs, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate) {
            if (m_front)
                bringForward(m_front);
            deleteLater();
        }
        // The event always goes on to the window.
        return false;
    }

private:
    static constexpr int GiveUpAfterMs = 2000;
    // Cleared if the find window is destroyed first, so nothing stale is raised.
    QPointer<QWidget> m_front;
};

} // namespace

MultiFileFindController::MultiFileFindController(std::function<void(QWidget*)> installKeyEquivalents)
    : m_installKeyEquivalents(std::move(installKeyEquivalents))
{
    // With no document behind the window, the application's commands go to its delegate.
    setNextResponder(dynamic_cast<Responder*>(Application::shared().delegate()));
    // The tree is built here, before any window exists, from the folder stored in the user
    // defaults.
    setupDatafilesArray();
    WindowFrameAutosave::setFrameAutosaveName(window(), NibName);
    // Once every datafile is closed there is nothing to bring forward, so the button is turned
    // off.
    NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("AllDatafilesClosed"), nullptr, this,
        [this](const Notification&) { allDatafilesClosed(); });
}

MultiFileFindController::~MultiFileFindController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // Only once the window has been made; the box is saved under StopSearchAtEndOfDatafileKey,
    // which windowDidLoad reads back.
    if (m_stopAtEndOfEachDatafile)
        UserDefaults::standardUserDefaults().setBool(m_stopAtEndOfEachDatafile->isChecked(),
                                                     StopSearchAtEndOfDatafileKey);
}

QString MultiFileFindController::windowTitleForDocumentDisplayName(const QString&) const
{
    return localized(QStringLiteral("Multi-File Find"));
}

std::unique_ptr<QWidget> MultiFileFindController::makeWindow()
{
    // A tool window with no parent; its widgets end up owned by content, which the window takes as
    // its central widget.
    auto window = std::make_unique<QMainWindow>(nullptr, Qt::Tool);
    // Key equivalents are installed only when a function was given.
    if (m_installKeyEquivalents)
        m_installKeyEquivalents(window.get());

    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    auto* form = new QFormLayout;
    m_findWhat = new QLineEdit;
    form->addRow(localized(QStringLiteral("Find:")), m_findWhat);
    layout->addLayout(form);

    m_caseSensitive = new QCheckBox(localized(QStringLiteral("Case sensitive")));
    m_wholeWord = new QCheckBox(localized(QStringLiteral("Whole word")));
    m_stopAtEndOfEachDatafile =
        new QCheckBox(localized(QStringLiteral("Stop at end of each datafile")));
    auto* boxes = new QHBoxLayout;
    for (QCheckBox* box : {m_caseSensitive, m_wholeWord, m_stopAtEndOfEachDatafile})
        boxes->addWidget(box);
    boxes->addStretch();
    layout->addLayout(boxes);

    m_searchOpenDatafiles = new QRadioButton(localized(QStringLiteral("Search open datafiles")));
    m_searchDatafilesInMenu =
        new QRadioButton(localized(QStringLiteral("Search all datafiles in the Datafiles menu")));
    m_searchDatafilesInFolder = new QRadioButton(localized(QStringLiteral("Search datafiles in:")));
    m_folderToSearchIn = new PopUpButton;
    // Open datafiles are searched unless the user picks otherwise; windowDidLoad disables the
    // folder pop-up to match.
    m_searchOpenDatafiles->setChecked(true);
    layout->addWidget(m_searchOpenDatafiles);
    layout->addWidget(m_searchDatafilesInMenu);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(m_searchDatafilesInFolder);
    folderRow->addWidget(m_folderToSearchIn, 1);
    layout->addLayout(folderRow);

    m_findWhere = new QLabel;
    m_findWhere->setTextFormat(Qt::PlainText);
    layout->addWidget(m_findWhere);

    auto* buttons = new QHBoxLayout;
    m_helpButton = new QPushButton(QStringLiteral("?"));
    m_bringDatafileForward = new QPushButton(localized(QStringLiteral("Bring Datafile Forward")));
    m_findNextButton = new QPushButton(localized(QStringLiteral("Find Next")));
    m_findNextButton->setDefault(true);
    buttons->addWidget(m_helpButton);
    buttons->addStretch();
    buttons->addWidget(m_bringDatafileForward);
    buttons->addWidget(m_findNextButton);
    layout->addLayout(buttons);
    window->setCentralWidget(content);

    connect(m_findNextButton, &QPushButton::clicked, this, [this] { findNext(); });
    // Return in the text field finds just as the button does.
    connect(m_findWhat, &QLineEdit::returnPressed, this, [this] { findNext(); });
    connect(m_bringDatafileForward, &QPushButton::clicked, this,
            [this] { bringDatafileForward(); });
    connect(m_helpButton, &QPushButton::clicked, this, [this] { help(); });
    // Each scope radio restarts the search, since m_currentDocIndex then counts in a different
    // list; only the folder radio enables the pop-up.
    connect(m_searchDatafilesInFolder, &QRadioButton::clicked, this,
            [this] { clickedInFolderRadio(); });
    for (QRadioButton* other : {m_searchOpenDatafiles, m_searchDatafilesInMenu})
        connect(other, &QRadioButton::clicked, this, [this] { clickedInOtherRadio(); });
    return window;
}

void MultiFileFindController::windowDidLoad()
{
    // The pop-up can be filled only now that the window's widgets exist.
    addFoldersToPopup();
    m_stopAtEndOfEachDatafile->setChecked(
        UserDefaults::standardUserDefaults().boolForKey(StopSearchAtEndOfDatafileKey));
    m_folderToSearchIn->setEnabled(false);
    // Nothing has been found yet, so there is no datafile to bring forward.
    m_bringDatafileForward->setEnabled(false);
}

void MultiFileFindController::openMultiFileFindDialog()
{
    bringForward(window());
}

void MultiFileFindController::bringToFront()
{
    openMultiFileFindDialog();
}

bool MultiFileFindController::eventFilter(QObject* watched, QEvent* event)
{
    if (isWindowLoaded() && watched == window() && event->type() == QEvent::Close) {
        // A close that arrives while findNext is running, delivered by processEvents in
        // stopRequested, is refused.
        if (m_searching) {
            event->ignore();
            return true;
        }
        // Other windows learn of the close through ClosedNotification.
        windowWillClose();
    }
    return WindowController::eventFilter(watched, event);
}

void MultiFileFindController::windowWillClose()
{
    NotificationCenter::defaultCenter().postNotification(ClosedNotification, nullptr);
}

// The datafile tree

void MultiFileFindController::scanDirectory(const QString& folderPath, PlistArray& array,
                                            PlistArray& allDatafiles)
{
    QStringList descent;
    scan(folderPath, array, allDatafiles, descent);
}

void MultiFileFindController::setupDatafilesArray()
{
    m_datafileArray = PlistArray();
    m_allDatafiles = PlistArray();
    const std::optional<QString> stored =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("DatafilesFolderURL"));
    const QString folder = stored ? FileURL::folderPath(*stored) : QString();
    if (!folder.isEmpty())
        scanDirectory(folder, m_datafileArray, m_allDatafiles);
}

void MultiFileFindController::addFoldersToPopup()
{
    m_folderToSearchIn->removeAllItems();
    // Each item's represented object is the group's index in m_datafileArray, which
    // findNextInFolder reads back; datafiles at the top level are not offered.
    for (qsizetype index = 0; index < m_datafileArray.size(); ++index) {
        const PlistDictionary* entry = m_datafileArray.at(index).asDictionary();
        if (entry && entry->stringForKey(IsGroupKey) == QLatin1String("YES"))
            VKPopUpButtonCategories::addItemWithTitle(m_folderToSearchIn,
                                                      entry->stringForKey(NameKey), 0, int(index));
    }
    // Without a folder there is nothing to choose.
    const bool anyFolder = m_folderToSearchIn->numberOfItems() > 0;
    m_searchDatafilesInFolder->setEnabled(anyFolder);
    if (!anyFolder)
        m_folderToSearchIn->setEnabled(false);
    m_folderToSearchIn->synchronizeTitleAndSelectedItem();
}

// The search

bool MultiFileFindController::caseSensitiveIsOn() const
{
    return m_caseSensitive->isChecked();
}

bool MultiFileFindController::wholeWordIsOn() const
{
    return m_wholeWord->isChecked();
}

bool MultiFileFindController::stopAtEndOfEachDatafileIsOn() const
{
    return m_stopAtEndOfEachDatafile->isChecked();
}

QString MultiFileFindController::findWhat() const
{
    return m_findWhat->text();
}

void MultiFileFindController::forgetCurrentDocument()
{
    m_currentDocument = nullptr;
}

void MultiFileFindController::findNext()
{
    const QString text = findWhat();
    // Empty text does nothing, and m_searching keeps a second Find Next, delivered while events
    // are processed, from starting inside the first.
    if (text.isEmpty() || m_searching)
        return;
    // A new text starts again from the first datafile.
    if (text != m_findWhatText) {
        m_findWhatText = text;
        restartSearch();
    }
    // The search processes events, during which the controller can be destroyed; self tells
    // afterwards whether members may still be touched.
    const QPointer<MultiFileFindController> self(this);
    m_findNextButton->setEnabled(false);
    m_bringDatafileForward->setEnabled(false);
    // Painted now, since the event loop is held until the search returns.
    window()->repaint();
    m_searching = true;
    m_stopKeys = std::make_unique<StopKeyMonitor>();
    Step step = Step::Hit;
    if (m_searchDatafilesInMenu->isChecked())
        step = findNextInDatafilesMenu();
    else if (m_searchDatafilesInFolder->isChecked())
        step = findNextInFolder();
    else
        step = findNextInOpenDatafiles();
    if (!self)
        return;
    m_stopKeys.reset();
    m_searching = false;
    // Running out or a stop resets to the first datafile. A stop at a datafile's end keeps the
    // index, so the next Find Next goes on with the following one. A hit leaves every position as
    // it is, so the next search continues after it.
    if (step == Step::Exhausted || step == Step::Stopped)
        completeSearch(false);
    else if (step == Step::StoppedAtEnd)
        completeSearch(true);
    m_findNextButton->setEnabled(true);
    m_findWhat->selectAll();
    window()->repaint();
}

MultiFileFindController::Step MultiFileFindController::findNextInOpenDatafiles()
{
    const QList<DatafileDocument*> open = openDatafiles();
    if (open.isEmpty())
        return Step::Nothing;
    // Datafiles may have closed since the last search, leaving the index past the end.
    if (m_currentDocIndex >= open.size())
        m_currentDocIndex = 0;
    for (;;) {
        if (searchDocument(open.at(m_currentDocIndex)))
            return Step::Hit;
        // The next datafile is searched from its first record.
        m_goToFirstRecord = true;
        if (++m_currentDocIndex >= open.size())
            return Step::Exhausted;
        // Checked here only between datafiles.
        if (stopRequested())
            return Step::Stopped;
    }
}

MultiFileFindController::Step MultiFileFindController::findNextInDatafilesMenu()
{
    // Every datafile of the tree, with a stop at the end of each when the box is on.
    return findNextInList(m_allDatafiles, true);
}

MultiFileFindController::Step MultiFileFindController::findNextInFolder()
{
    // Rebuilt from the pop-up's choice on every call; without a choice the list stays empty and
    // the step is Nothing. Stops at each datafile's end never apply to this scope.
    m_datafilesToSearch = PlistArray();
    if (const QAction* folder = m_folderToSearchIn->selectedItem()) {
        const PlistDictionary* entry =
            m_datafileArray.at(PopUpButton::representedObject(folder).toInt()).asDictionary();
        if (const PlistValue* items = entry ? entry->find(ItemsKey) : nullptr;
            items && items->asArray())
            m_datafilesToSearch = *items->asArray();
    }
    return findNextInList(m_datafilesToSearch, false);
}

MultiFileFindController::Step MultiFileFindController::findNextInList(const PlistArray& entries,
                                                                      bool stopsAtEnd)
{
    if (entries.isEmpty())
        return Step::Nothing;
    // An index past the end starts over at the first entry.
    if (m_currentDocIndex >= entries.size())
        m_currentDocIndex = 0;
    // With a stop at the end of each datafile, only the one searched is read.
    DatafileSearchAhead ahead(
        RecordKeySearch({}, m_findWhatText,
                        caseSensitiveIsOn() ? Qt::CaseSensitive : Qt::CaseInsensitive,
                        wholeWordIsOn()),
        unopenedDatafilePaths(entries), m_currentDocIndex,
        stopsAtEnd && stopAtEndOfEachDatafileIsOn() ? 1 : FilesSearchedAhead);
    for (;;) {
        // Set for each entry, and cleared when the datafile was already open or holds a hit.
        m_needToCloseDocument = true;
        const PlistDictionary* entry = entries.at(m_currentDocIndex).asDictionary();
        const QString path = entry ? FileURL::expandTilde(entry->stringForKey(PathKey)) : QString();
        // A subfolder, or a datafile that cannot be opened, is passed over.
        Search search = Search::NotSearched;
        if (!path.isEmpty()) {
            const QUrl url = QUrl::fromLocalFile(path);
            if (auto* open = qobject_cast<DatafileDocument*>(
                    DocumentController::shared().documentForURL(url))) {
                m_needToCloseDocument = false;
                if (editorOf(open))
                    search = searchDocument(open) ? Search::Hit : Search::Missed;
            } else {
                // A datafile that is not open is read ahead and opened only on a hit.
                search = searchDatafileNotOpen(url, ahead);
            }
        }
        if (search == Search::Hit) {
            m_needToCloseDocument = false;
            return Step::Hit;
        }
        // Only a datafile actually searched resets the record position; one passed over leaves
        // m_goToFirstRecord as it was.
        if (search == Search::Missed) {
            forgetCurrentDocument();
            m_goToFirstRecord = true;
        }
        if (++m_currentDocIndex >= entries.size())
            return Step::Exhausted;
        // Checked after moving on, so the index already names the next datafile: with three
        // entries and a miss in the first, the step returns with the index at 1. Past the last
        // entry, Exhausted comes first.
        if (stopsAtEnd && search != Search::NotSearched && stopAtEndOfEachDatafileIsOn())
            return Step::StoppedAtEnd;
        if (stopRequested())
            return Step::Stopped;
    }
}

QStringList MultiFileFindController::unopenedDatafilePaths(const PlistArray& entries)
{
    QStringList paths;
    // One path per entry, empty where nothing is to be read ahead (no path, not a datafile type,
    // or already open), so positions match m_currentDocIndex.
    paths.reserve(entries.size());
    for (const PlistValue& value : entries) {
        const PlistDictionary* entry = value.asDictionary();
        const QString path = entry ? FileURL::expandTilde(entry->stringForKey(PathKey)) : QString();
        const QUrl url = QUrl::fromLocalFile(path);
        const bool unopened = !path.isEmpty() &&
                              isDatafileType(DocumentController::shared().typeForURL(url)) &&
                              !DocumentController::shared().documentForURL(url);
        paths.append(unopened ? path : QString());
    }
    return paths;
}

MultiFileFindController::Search
MultiFileFindController::searchDatafileNotOpen(const QUrl& url, DatafileSearchAhead& ahead)
{
    // The window keeps answering while the file is searched ahead, and Escape ends the wait.
    const std::optional<UnopenedDatafileSearch::Result> searched =
        ahead.take(m_currentDocIndex, [this] { return !stopRequested(); });
    if (!searched)
        return Search::NotSearched;
    QString failureReason;
    bool missed = false;
    // A datafile that certainly holds no hit is not read into its document: it only
    // names itself.
    std::unique_ptr<Document> read = DocumentController::shared().readDocumentWithContentsOfURL(
        url, failureReason, [&](Document& document, const QString& type) {
            missed = certainlyMisses(document, type, *searched);
            if (missed)
                return true;
            // Nothing more is read ahead while this one is.
            ahead.pause();
            // Any other document is read in full, with reading ahead paused meanwhile.
            return document.readFromURL(url, type);
        });
    auto* datafile = qobject_cast<DatafileDocument*>(read.get());
    // A file that reads as some other kind of document is passed over.
    if (!datafile)
        return Search::NotSearched;
    if (missed) {
        showCurrentDatafileName(datafile->displayName());
        // The document, read only enough to name itself, is destroyed along with read on return.
        return Search::Missed;
    }
    // Searched in memory, without a window: most datafiles hold no hit, and go again at
    // once, their records freed off the main thread. A catalog that needs correcting is
    // searched as the user chooses it in the window.
    if (!datafile->catalogAwaitsCorrection()) {
        showCurrentDatafileName(datafile->displayName());
        const RecordKeySearch search(
            RecordKeySearch::fieldIdentifiers(datafile->datafileSettings()->fields(),
                                              EditorSearchController::MaxHitField),
            m_findWhatText, caseSensitiveIsOn() ? Qt::CaseSensitive : Qt::CaseInsensitive,
            wholeWordIsOn());
        // Only fields up to EditorSearchController::MaxHitField are searched; with no selected
        // record holding the text it is a miss, and read destroys the document on return.
        if (search.firstSelectedRecordHolding(*datafile->datafileCatalog()) < 0)
            return Search::Missed;
    }
    // A hit: the datafile opens with its window, where the search runs again to show it.
    DocumentController::shared().openDocument(std::move(read), false);
    FeatureContext* editor = editorOf(datafile);
    if (!editor) {
        // Opened without a window that shows records, it is closed and passed over.
        datafile->close();
        return Search::NotSearched;
    }
    // Searched whole, whatever record it opens to.
    editor->engine().loadRecordAtIndex(0);
    editor->engine().setLastHitField(EditorSearchController::NoHit);
    // Already loaded at its first record, so searchDocument must not move it again.
    m_goToFirstRecord = false;
    if (searchDocument(datafile))
        return Search::Hit;
    // Its window found nothing after all, so the datafile opened for the search is closed.
    datafile->close();
    return Search::Missed;
}

bool MultiFileFindController::searchDocument(DatafileDocument* document)
{
    // Callers pass only documents for which editorOf gives a window; it is not checked again here.
    FeatureContext* editor = editorOf(document);
    // Remembered for bringDatafileForward.
    m_currentDocument = document;
    showCurrentDatafileName(editor->host().windowTitle());
    if (m_goToFirstRecord) {
        m_goToFirstRecord = false;
        editor->engine().goToFirstRecord();
        // Already on the first record, a hit there is no place to go on from.
        editor->engine().setLastHitField(EditorSearchController::NoHit);
    }
    // On a hit the caller returns without advancing the index, so the next Find Next asks this
    // datafile's window again.
    const bool hit =
        editor->host().findInAllFields(m_findWhatText, caseSensitiveIsOn(), wholeWordIsOn());
    if (hit)
        showHit(*editor);
    return hit;
}

void MultiFileFindController::showHit(FeatureContext& editor)
{
    QWidget* datafileWindow = editor.window();
    bringForward(datafileWindow);
    editor.host().makeMain();
    // A window not yet exposed has just been opened; the helper brings the find window forward
    // again once the manager activates the datafile window.
    if (QWindow* shown = datafileWindow->windowHandle(); shown && !shown->isExposed())
        new BringForwardOnceActive(datafileWindow, window());
    // The find window stays in front of the datafile it found in.
    bringForward(window());
    m_bringDatafileForward->setEnabled(true);
}

void MultiFileFindController::completeSearch(bool keepPosition)
{
    // The next search starts from the first record of the datafile at the kept or reset index.
    showCurrentDatafileName(localized(SearchCompleted));
    forgetCurrentDocument();
    m_needToCloseDocument = true;
    m_goToFirstRecord = true;
    if (!keepPosition)
        m_currentDocIndex = 0;
}

bool MultiFileFindController::stopRequested()
{
    // Input that came meanwhile reaches the watch, and the status line is painted.
    QCoreApplication::processEvents();
    // Without a search running there is no monitor, so nothing stops.
    return m_stopKeys && m_stopKeys->stopRequested();
}

void MultiFileFindController::showCurrentDatafileName(const QString& name)
{
    m_findWhere->show();
    m_findWhere->setText(name);
    // Painted now: the search keeps the event loop waiting.
    m_findWhere->repaint();
}

void MultiFileFindController::bringDatafileForward()
{
    // With no datafile searched yet, or one with no window showing records, nothing happens.
    FeatureContext* editor = editorOf(m_currentDocument);
    if (!editor)
        return;
    bringForward(editor->window());
    editor->host().makeMain();
}

void MultiFileFindController::clickedInFolderRadio()
{
    m_folderToSearchIn->setEnabled(true);
    restartSearch();
}

void MultiFileFindController::clickedInOtherRadio()
{
    m_folderToSearchIn->setEnabled(false);
    restartSearch();
}

void MultiFileFindController::restartSearch()
{
    // Every position returns to the start: the first datafile, its first record, and no current
    // document.
    m_currentDocIndex = 0;
    m_goToFirstRecord = true;
    m_needToCloseDocument = true;
    forgetCurrentDocument();
}

void MultiFileFindController::allDatafilesClosed()
{
    // The button exists only once the window has been made.
    if (m_bringDatafileForward)
        m_bringDatafileForward->setEnabled(false);
}

void MultiFileFindController::help()
{
    UserGuide::openPage(QStringLiteral("EditFind.html"));
}
