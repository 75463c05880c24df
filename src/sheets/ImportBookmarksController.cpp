/*
 * Imports a browser's bookmark file as records of three values: category, title and URL.
 * importBookmarksFile takes the kind from the menu tag, asks for a file and passes its bytes to
 * readBookmarks. readBookmarks keeps either a property-list dictionary or decoded HTML text, and
 * for the HtmlBookmarks kind it settles the real kind from the content. The sheet opens only when
 * something was found. When the sheet ends with 1, importBookmarksFileDidEnd uses m_client to pick
 * the property-list, OmniWeb or HTML path; each path gets its datafile from bookmarksTarget, fills
 * it through addBookmarks and finishes it through finishNewDatafile. m_client,
 * m_bookmarksFileContent and m_bookmarksDictionary carry the file from the open panel to the
 * sheet's end.
 */
#include "ImportBookmarksController.h"

#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportRecordSink.h"
#include "Localization.h"
#include "PlistBinaryReader.h"
#include "Presenter.h"
#include "PropertyList.h"

#include <QCheckBox>
#include <QDir>

namespace {

// Serves both as the name importTarget gives a new datafile and as its default draft name, which
// is set again after saving.
const QString DraftName = QStringLiteral("Bookmarks");

// Where the browsers keep their files, when this machine has that folder.
QString startFolder(int kind)
{
    // Only the Safari kind starts in Safari's own folder; every other kind starts in ~/Library/.
    // For example, SafariBookmarks gives the home path plus "/Library/Safari/".
    const QString folder = QDir::homePath() + (kind == BookmarksReader::SafariBookmarks
                                                   ? QStringLiteral("/Library/Safari/")
                                                   : QStringLiteral("/Library/"));
    // When that folder does not exist on this machine, the home folder is used instead.
    return QDir(folder).exists() ? folder : QDir::homePath();
}

} // namespace

void ImportBookmarksController::buildInterface(QDialog* window)
{
    ImportSheetBase::buildInterface(window);
    // The three field names are fixed by bookmarksTarget, so the first record is never a row of
    // names.
    namesInFirstRecord()->hide();
}

void ImportBookmarksController::importBookmarksFile(NewDatafileMaker sender, qint64 tag)
{
    m_client = int(tag);
    // Both holders are cleared so that nothing from an earlier file is left behind if this file is
    // cancelled or fails to read.
    m_bookmarksFileContent.clear();
    m_bookmarksDictionary = PlistDictionary();
    OpenPanelRequest request;
    request.message = localized(QStringLiteral("Select a Bookmarks File to Import"));
    // The undetermined kind accepts both plist and html, because the content decides.
    // Property-list kinds accept plist only, and every other kind accepts html only.
    if (m_client == BookmarksReader::HtmlBookmarks)
        request.fileTypes = {QStringLiteral("plist"), QStringLiteral("html")};
    else if (BookmarksReader::isPropertyListKind(m_client))
        request.fileTypes = {QStringLiteral("plist")};
    else
        request.fileTypes = {QStringLiteral("html")};
    // The undetermined kind also starts in Safari's folder.
    request.directory = startFolder(
        m_client == BookmarksReader::HtmlBookmarks ? BookmarksReader::SafariBookmarks : m_client);
    const std::optional<QString> path = runOpenPanel(std::move(sender), request);
    // No path means the panel was cancelled.
    if (!path)
        return;
    bool found = false;
    // When readImportFile returns false, the import stops here without the nothing-imported
    // report.
    if (!readImportFile(*path, [&](QByteArray&& bytes) { found = readBookmarks(bytes); }))
        return;
    if (!found) {
        ImportRecordSink::reportNothingImported(currentWindow());
        return;
    }
    // Three fields, matching the Category, Title and URL names that bookmarksTarget asks for.
    beginImportSheet(3);
}

bool ImportBookmarksController::readBookmarks(const QByteArray& bytes)
{
    // For the undetermined kind, the bytes are tried first as a property list and then as HTML.
    // For example, HTML bytes fail readPropertyList, are not binary, and so go on to be decoded as
    // text.
    const bool ofNoKind = m_client == BookmarksReader::HtmlBookmarks;
    if (ofNoKind || BookmarksReader::isPropertyListKind(m_client)) {
        const PlistReadResult list = readPropertyList(bytes);
        // Only a dictionary at the root counts; the kind is then read from its contents.
        if (list.ok() && list.value.isDictionary()) {
            m_bookmarksDictionary = *list.value.asDictionary();
            if (ofNoKind)
                m_client = BookmarksReader::propertyListKind(m_bookmarksDictionary);
            // An empty dictionary counts as nothing found.
            return !m_bookmarksDictionary.isEmpty();
        }
        // A property list of another shape, or a broken binary one, is no bookmark file
        // either.
        if (!ofNoKind || list.ok() || PlistBinaryReader::isBinary(bytes))
            return false;
    }
    // The set its meta line declares, when it declares one.
    m_bookmarksFileContent =
        decodeImportText(bytes, BookmarksReader::declaredCharset(bytes)).value_or(QString());
    // The HTML kind is read from the decoded text.
    if (ofNoKind)
        m_client = BookmarksReader::htmlKind(m_bookmarksFileContent);
    // A failed decode becomes an empty string, so it counts as nothing found.
    return !m_bookmarksFileContent.isEmpty();
}

void ImportBookmarksController::importBookmarksFileDidEnd(int returnCode)
{
    // Only a return code of 1 continues; importDidEnd passes 1.
    if (returnCode != 1)
        return;
    // Property-list kinds are tested first, then OmniWeb; anything else is read as HTML.
    if (BookmarksReader::isPropertyListKind(m_client))
        importPListBookmarks(m_client);
    else if (m_client == BookmarksReader::OmniWebBookmarks)
        importOmniWebBookmarks();
    else
        importHtmlBookmarks();
}

void ImportBookmarksController::importPListBookmarks(int kind)
{
    QList<BookmarksReader::Bookmark> found =
        BookmarksReader::propertyListBookmarks(m_bookmarksDictionary, kind);
    // Nothing to add: no datafile is made for it.
    if (found.isEmpty()) {
        ImportRecordSink::reportNothingImported(currentWindow());
        return;
    }
    FeatureContext* target = bookmarksTarget();
    // A null target ends the import without a report.
    if (!target)
        return;
    // A nullopt from addBookmarks means memory ran out, so the datafile is not finished.
    if (const std::optional<qint64> added = addBookmarks(*target, std::move(found)))
        finishNewDatafile(*target, *added);
}

void ImportBookmarksController::importHtmlBookmarks()
{
    importHtml(BookmarksReader::HtmlBookmarks);
}

void ImportBookmarksController::importOmniWebBookmarks()
{
    importHtml(BookmarksReader::OmniWebBookmarks);
}

void ImportBookmarksController::importHtml(int kind)
{
    // The datafile is there before the file is read: a file of no bookmarks leaves it
    // with its blank record.
    FeatureContext* target = bookmarksTarget();
    if (!target)
        return;
    QList<BookmarksReader::Bookmark> found;
    // The parse runs through runForTarget and checks its stop flag. The file's text is released
    // once the parse has finished.
    const bool parsed = runForTarget(*target, [&](const std::atomic<bool>& stop) {
        found = BookmarksReader::htmlBookmarks(m_bookmarksFileContent, kind,
                                               [&stop] { return bool(stop); });
        m_bookmarksFileContent = QString();
    });
    if (!parsed) {
        // The text is also released when the parse was stopped or failed, so the file cannot be
        // imported again afterwards.
        m_bookmarksFileContent = QString();
        return;
    }
    if (const std::optional<qint64> added = addBookmarks(*target, std::move(found)))
        finishNewDatafile(*target, *added);
}

FeatureContext* ImportBookmarksController::bookmarksTarget()
{
    // The field names are given in the same order as the values that addBookmarks puts in each
    // record.
    FeatureContext* target = importTarget(QStringList{localized(QStringLiteral("Category")),
                                                      localized(QStringLiteral("Title")),
                                                      localized(QStringLiteral("URL"))},
                                          DraftName);
    if (target)
        target->document()->setDefaultDraftName(DraftName);
    return target;
}

std::optional<qint64>
ImportBookmarksController::addBookmarks(FeatureContext& target,
                                        QList<BookmarksReader::Bookmark> found)
{
    // The bookmarks become records a slice at a time, each going as its record is made.
    return addRecords(target, found.size(),
                      [&](qsizetype begin, qsizetype end) {
                          QList<ImportRecordSink::Record> records;
                          records.reserve(end - begin);
                          for (qsizetype index = begin; index < end; ++index) {
                              // Each bookmark is emptied in found as it is taken, so its memory
                              // goes with its slice rather than at the end.
                              BookmarksReader::Bookmark bookmark = std::exchange(found[index], {});
                              // A missing category becomes an empty value, so every record has
                              // three values.
                              records.append({{std::move(bookmark.category).value_or(QString()),
                                               std::move(bookmark.title), std::move(bookmark.url)},
                                              {},
                                              {}});
                          }
                          return records;
                      },
                      {mergeIntoCurrentIsOn(), false});
}

void ImportBookmarksController::finishNewDatafile(FeatureContext& target, qint64 added)
{
    // Nothing more is done when merging into the current datafile or when no record was added.
    if (!createNewIsOn() || added == 0)
        return;
    bringToFront(target);
    target.document()->setDefaultDraftName(DraftName);
    // The new datafile is saved once its draft name has been set.
    target.document()->saveDocument();
}
