// The shapes that once held the editor window: a datafile of 300,000 fields opened into
// its window, a record whose text of 320 KB holds over 20,000 "@" shown with its links made, and a
// record with a field of 20 MB shown in both views. Each is the time until the window has painted;
// a user should wait well under a second for the last two.
//
//   huge_inputs_bench [FIELDS]    (300,000 when not given)
#include "BenchMain.h"
#include "DatafileDocument.h"
#include "EditorTableController.h"
#include "EditorWindowController.h"
#include "EditorWindowOpening.h"
#include "LinkFinder.h"
#include "PropertyList.h"
#include "SafeFileWriter.h"
#include "ScriptedPresenter.h"
#include "UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUuid>

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace {

QString identifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Fields of their own names and widths; each record with its field values and text.
PlistValue datafile(int fieldCount, const QList<std::pair<QStringList, QString>>& records,
                    const QString& mode)
{
    PlistArray fields;
    QStringList identifiers;
    for (int i = 0; i < fieldCount; ++i) {
        identifiers.append(identifier());
        fields.append(PlistDictionary{{"Identifier", identifiers.last()},
                                      {"Name", QStringLiteral("Column %1").arg(i + 1)},
                                      {"Width", 60.0 + i % 90},
                                      {"Show", true}});
    }
    PlistDictionary recordsByIdentifier;
    PlistArray catalog;
    for (const auto& [values, text] : records) {
        PlistDictionary fieldValues;
        for (qsizetype i = 0; i < values.size() && i < identifiers.size(); ++i)
            fieldValues.insert(identifiers.at(i), values.at(i));
        const QString id = identifier();
        recordsByIdentifier.insert(
            id, PlistDictionary{{"Identifier", id}, {"Fields", fieldValues}, {"TextString", text}});
        catalog.append(PlistDictionary{
            {"Identifier", id}, {"CurrentlySelected", true}, {"PreviouslySelected", true}});
    }
    return PlistDictionary{{"Settings", PlistDictionary{{"DataFormat", 1},
                                                        {"Fields", fields},
                                                        {"EditorMode", mode},
                                                        {"AutomaticallyEnableLinks", true}}},
                           {"Records", recordsByIdentifier},
                           {"Catalog", catalog}};
}

bool write(const QString& path, const PlistValue& value)
{
    return SafeFileWriter::write(path,
                                 [&](QIODevice& device) {
                                     return writePropertyList(value, device, PlistFormat::Xml);
                                 })
        .ok;
}

double millisecondsOf(const std::function<void()>& work, QWidget* window)
{
    QCoreApplication::processEvents();
    QElapsedTimer timer;
    timer.start();
    work();
    QCoreApplication::processEvents();
    window->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int runBenchmark(int argc, char** argv)
{
    ScriptedPresenter presenter;
    Presenter::setShared(&presenter);
    QTemporaryDir folder;
    UserDefaults defaults(folder.path());
    UserDefaults::setStandardUserDefaults(&defaults);
    const int fieldCount = std::max(argc > 1 ? std::atoi(argv[1]) : 300'000, 1);

    {
        const QString path = folder.filePath(QStringLiteral("Columns.nv3"));
        QStringList values;
        for (int i = 0; i < fieldCount; ++i)
            values.append(QString::number(i));
        if (!write(path,
                   datafile(fieldCount, {{values, QStringLiteral("one")}}, QStringLiteral("List"))))
            return 1;
        DatafileDocument document;
        EditorWindowOpeningTimes times;
        EditorWindowController* editor = openInEditorWindow(document, path, &times);
        if (!editor)
            return 1;
        const double again =
            millisecondsOf([&] { editor->tableController()->setupTables(); }, editor->window());
        std::printf("%d fields: read %.2f s, window shown %.2f s, tables set up again %.0f ms\n",
                    fieldCount, times.read, times.shown, again);
        document.close();
    }

    {
        // Over 20,000 "@", most of them in no address, one in ten in an address: 320 KB.
        QString text;
        for (int i = 0; text.size() < 320 * 1024; ++i)
            text += i % 10 == 0 ? QStringLiteral("ann%1@example.org ").arg(i)
                                : QStringLiteral("x@y %1 ").arg(i % 1000, 4, 10, QLatin1Char('0'));
        QElapsedTimer scan;
        scan.start();
        const qsizetype links =
            LinkFinder::linksInString(text, LinkFinder::Characters::FreeformText).size();
        const double scanned = double(scan.nsecsElapsed()) / 1e6;
        const QString path = folder.filePath(QStringLiteral("Addresses.nv3"));
        if (!write(path, datafile(2, {{{"a", "b"}, QStringLiteral("first")}, {{"c", "d"}, text}},
                                  QStringLiteral("Basic"))))
            return 1;
        DatafileDocument document;
        EditorWindowController* editor = openInEditorWindow(document, path);
        if (!editor)
            return 1;
        const double shown =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        std::printf("%lld characters, %lld \"@\", %lld links: found in %.1f ms, record shown in "
                    "%.0f ms\n",
                    qlonglong(text.size()), qlonglong(text.count(QLatin1Char('@'))),
                    qlonglong(links), scanned, shown);
        document.close();
    }

    for (const QString& mode : {QStringLiteral("Basic"), QStringLiteral("List")}) {
        const QString huge(20 * 1024 * 1024, QLatin1Char('w'));
        const QString path = folder.filePath(QStringLiteral("Huge%1.nv3").arg(mode));
        if (!write(path, datafile(2,
                                  {{{"small", "value"}, QStringLiteral("first")},
                                   {{huge, "value"}, QStringLiteral("second")}},
                                  mode)))
            return 1;
        DatafileDocument document;
        EditorWindowController* editor = openInEditorWindow(document, path);
        if (!editor)
            return 1;
        const double shown =
            millisecondsOf([&] { editor->engine().loadRecordAtIndex(1); }, editor->window());
        const double repainted = millisecondsOf([] {}, editor->window());
        std::printf("%s View, a field of 20 MB: record shown in %.0f ms, repainted in %.0f ms\n",
                    qPrintable(mode), shown, repainted);
        document.close();
    }

    DatafileDocument::setEditorFactory(nullptr);
    UserDefaults::setStandardUserDefaults(nullptr);
    Presenter::setShared(nullptr);
    return 0;
}
