/*
 * Imports a plain or rich text file cut into records at a delimiter the user types.
 * importCustomDelimitedFile clears earlier content, asks for a file, and lets readFile keep either
 * plain text or a rich-text document, chosen by the file's extension; the sheet opens only when
 * readFile returns true. When the sheet ends with 1, importCustomDelimitedFileDidEnd cuts the
 * records on a worker through records and releases the file's content. It then gets the target and
 * adds the records a slice at a time. m_importingPlainText decides which of m_plainTextFileContent
 * and m_rtfFileContent records reads.
 */
#include "ImportCustomDelimitedController.h"

#include "CustomDelimitedCutter.h"
#include "DatafileDocument.h"
#include "FeatureContext.h"
#include "ImportFileWork.h"
#include "ImportedTextFile.h"
#include "Localization.h"
#include "RichText.h"
#include "RichTextPieces.h"
#include "StringFormat.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>

void ImportCustomDelimitedController::buildInterface(QDialog* window)
{
    ImportSheetBase::buildInterface(window);
    // The records are whole pieces of text with no field names, so the names checkbox is hidden.
    namesInFirstRecord()->hide();
    contentLayout()->addWidget(
        new QLabel(localized(QStringLiteral("Records are separated by:")), contentArea()));
    m_delimiterText = new QPlainTextEdit(contentArea());
    m_delimiterText->setObjectName(QStringLiteral("delimiterText"));
    // A box of several lines lets the delimiter include line breaks.
    m_delimiterText->setFixedHeight(60);
    contentLayout()->addWidget(m_delimiterText);
}

QString ImportCustomDelimitedController::delimiterText() const
{
    // Before buildInterface has run, the delimiter is empty.
    return m_delimiterText ? m_delimiterText->toPlainText() : QString();
}

void ImportCustomDelimitedController::importCustomDelimitedFile(NewDatafileMaker sender)
{
    m_plainTextFileContent.clear();
    m_rtfFileContent.reset();
    const std::optional<QString> path = chooseImportFile(
        std::move(sender), {{QStringLiteral("text"), QStringLiteral("txt"), QStringLiteral("rtf"),
                             QStringLiteral("rtfd")},
                            localized(QStringLiteral("Select a Custom-delimited File to Import")),
                            {QStringLiteral("rtfd")}});
    if (!path)
        return;
    // A nullopt means the read was stopped or its failure was already handled, false means nothing
    // was read, and true means there is content.
    const std::optional<bool> read = readFile(*path);
    if (!read)
        return;
    if (!*read) {
        ImportRecordSink::reportNothingImported(currentWindow());
        return;
    }
    // Whatever its fields, the datafile in front takes text alone.
    beginImportSheetOffering(true);
}

std::optional<bool> ImportCustomDelimitedController::readFile(const QString& path)
{
    const QString extension = QFileInfo(path).suffix();
    // "NOTES.TXT" is as plain as "notes.txt"; read as RTF it would fail.
    m_importingPlainText = extension.compare(QStringLiteral("text"), Qt::CaseInsensitive) == 0 ||
                           extension.compare(QStringLiteral("txt"), Qt::CaseInsensitive) == 0;
    // Any other extension, rtf and rtfd included, is read as rich text.
    if (m_importingPlainText) {
        if (!readImportFile(path, [this](QByteArray&& bytes) {
                std::optional<QString> text = decodeImportText(bytes);
                // The bytes are released as soon as they are decoded. A failed decode leaves empty
                // text, which readFile reports as false.
                bytes = QByteArray();
                m_plainTextFileContent = text.value_or(QString());
            }))
            return std::nullopt;
        return !m_plainTextFileContent.isEmpty();
    }
    ImportedTextFile::Contents contents;
    // The rich text is read on a worker that can be stopped.
    const ImportFileWork::Outcome outcome = ImportFileWork::runStoppable(
        localized(QStringLiteral("Reading...")), [&](const std::atomic<bool>&) {
            contents = ImportedTextFile::readRichText(path);
            // Made here and handed to the window's thread. Its root frame, which a document
            // makes when first asked, is made now: the records are cut from it on the worker,
            // where no child of the document could be made.
            if (contents.rich.document) {
                contents.rich.document->rootFrame();
                contents.rich.document->moveToThread(QCoreApplication::instance()->thread());
            }
        });
    if (outcome == ImportFileWork::Outcome::Stopped)
        return std::nullopt;
    if (outcome == ImportFileWork::Outcome::OutOfMemory) {
        reportNotImported(stringWithFormat(localized(ImportFileWork::OutOfMemoryFormat),
                                           QFileInfo(path).fileName()));
        return std::nullopt;
    }
    // A read error becomes false, which leads to the nothing-imported report.
    if (contents.error)
        return false;
    // Even an empty rich text is content: the user is told when nothing comes of it.
    m_rtfFileContent = std::move(contents.rich.document);
    return true;
}

QList<ImportRecordSink::Record>
ImportCustomDelimitedController::records(const QString& delimiter,
                                         const std::function<bool()>& stopRequested) const
{
    QList<ImportRecordSink::Record> made;
    // Rich text is cut by its plain text. When there is no document, the content is empty.
    const QString content = m_importingPlainText ? m_plainTextFileContent
                            : m_rtfFileContent   ? RichText::plainText(*m_rtfFileContent)
                                                 : QString();
    const std::optional<RichTextPieces> rich =
        m_importingPlainText || !m_rtfFileContent
            ? std::nullopt
            : std::optional<RichTextPieces>(std::in_place, *m_rtfFileContent);
    // Each piece's start and length index content; for rich text, the same range is taken from the
    // document as well.
    for (const CustomDelimitedCutter::Piece& piece :
         CustomDelimitedCutter::pieces(content, delimiter)) {
        // Stopping ends the loop, and the pieces cut so far are returned.
        if (stopRequested && stopRequested())
            break;
        ImportRecordSink::Record record;
        record.text = content.mid(piece.start, piece.length);
        if (rich)
            record.rtfd = rich->rtfd(piece.start, piece.length);
        made.append(std::move(record));
    }
    return made;
}

void ImportCustomDelimitedController::importCustomDelimitedFileDidEnd(int returnCode)
{
    if (returnCode != 1)
        return;
    // The delimiter is read on the window's thread before the worker starts.
    const QString delimiter = delimiterText();
    QList<ImportRecordSink::Record> made;
    // Cut before anything is made: a file of delimiters alone leaves no new datafile.
    switch (ImportFileWork::runStoppable(
        localized(QStringLiteral("Importing...")), [&](const std::atomic<bool>& stop) {
            made = records(delimiter, [&stop] { return bool(stop); });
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
    // The pieces hold their own texts: the file's is not needed any more.
    m_plainTextFileContent = QString();
    m_rtfFileContent.reset();
    if (made.isEmpty()) {
        ImportRecordSink::reportNothingImported(currentWindow());
        return;
    }
    // There are no field names here, and a new datafile is named "Custom-Delimited".
    FeatureContext* target = importTarget(std::nullopt, QStringLiteral("Custom-Delimited"));
    if (!target)
        return;
    // The records go in a slice at a time, each slice's texts released.
    const std::optional<qint64> added =
        addRecords(*target, made.size(),
                   [&](qsizetype begin, qsizetype end) {
                       QList<ImportRecordSink::Record> slice;
                       slice.reserve(end - begin);
                       // Each record is moved out of made, so the memory of the slice is freed as
                       // it is added.
                       for (qsizetype index = begin; index < end; ++index)
                           slice.append(std::exchange(made[index], {}));
                       return slice;
                   },
                   {mergeIntoCurrentIsOn(), false});
    // Only a new datafile that received at least one record is brought forward and saved; a
    // nullopt for lack of memory counts as zero.
    if (createNewIsOn() && added.value_or(0) > 0) {
        bringToFront(*target);
        target->document()->saveDocument();
    }
}
