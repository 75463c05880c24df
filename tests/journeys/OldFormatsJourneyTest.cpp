// File ▸ Import ▸ Norva 2 Datafile…, Norva 1 Datafile…, Kestrowan File…, Marlocan Card
// Deck… and Norva 2 Template…, through the program as main() assembles it, with the
// panels answered from a script and the finish's wait on a clock the test moves.
#include "JourneyTestBase.h"

#include "FakeDialingClock.h"
#include "OldMacFiles.h"
#include "ProgressPanel.h"
#include "SystemLog.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

using namespace old_mac_files;

namespace {

// Fixture for the import journeys: chooseImport drives the real menu with scripted panel answers,
// and the helpers read back the resulting editor's fields and records; m_clock stands in for time
// so each test decides when the import's delayed finish runs.
class OldFormatsJourneyTest : public JourneyTestBase {
protected:
    // Screenshots go to the folder named by NORVA_SHOTS, or to the test's temporary folder when it
    // is unset.
    QString shots() const { return qEnvironmentVariable("NORVA_SHOTS", m_dir.path()); }

    // File ▸ Import ▸ the item in the window in front, the panel answered with the path
    // (none: cancelled).
    void chooseImport(const char* selector, const QString& path = QString())
    {
        // The open-panel answer is queued before the menu item is chosen because the panel opens
        // during that choice; with no path nothing is queued.
        if (!path.isEmpty())
            m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        // An editor opened by an earlier import may be the active window, so the item is chosen
        // there; the start window is used when nothing is active.
        QWidget* front = QApplication::activeWindow();
        ASSERT_TRUE(chooseMenuItem(front ? front : &m_assembly->startWindow(), selector));
    }

    static std::vector<Document*> documents() { return DocumentController::shared().documents(); }

    // dynamic_cast gives null when the newest document's first window controller is not an editor,
    // and an empty document list also gives null.
    static EditorWindowController* newestEditor()
    {
        const std::vector<Document*> open = documents();
        return open.empty() ? nullptr
                            : dynamic_cast<EditorWindowController*>(
                                  open.back()->windowControllers().front().get());
    }

    // Each field definition's "Name", read with stringForKey, in the settings' order.
    static QStringList fieldNames(EditorWindowController* editor)
    {
        QStringList names;
        for (const PlistValue& field : editor->settings()->fields())
            names.append(field.asDictionary()->stringForKey("Name"));
        return names;
    }

    // Each record in order: its field values that are set, by field name, and its text.
    static QStringList recordsOf(EditorWindowController* editor)
    {
        // Walks the catalog in order; for each field it looks up the record's value by the field's
        // Identifier and skips unset ones, so an empty Status vanishes:
        // "Last=Lee|First=Ann|Status=VIP|text=" versus "Last=Smith|First=John|text=note1\nnote2".
        QStringList shown;
        const PlistArray fields = editor->settings()->fields();
        for (qint64 i = 0; i < editor->engine().catalog()->count(); ++i) {
            const std::shared_ptr<RecordData> record = editor->engine().recordAtCatalogIndex(i);
            QStringList parts;
            for (const PlistValue& field : fields) {
                const PlistDictionary* definition = field.asDictionary();
                if (const PlistValue* value =
                        record->fields().find(definition->stringForKey("Identifier")))
                    parts.append(definition->stringForKey("Name") + "=" + value->stringValue());
            }
            parts.append("text=" + record->textString());
            shown.append(parts.join('|'));
        }
        return shown;
    }

    // A Norva 1 file with its fork in a "._" companion beside it, its count of names
    // the number given, so the last name is none.
    QString writeNorva1(const QString& name, const QByteArray& records,
                        const QList<QByteArray>& names)
    {
        // The companion is written first and its count is names.size(), so {"Last", "First",
        // "Status", "spare"} gives a count of 4 and the fields Last, First and Status.
        writeFile("._" + name, appleDouble(norva1ResourceFork(quint16(names.size()), names)));
        return writeFile(name, records);
    }

    // Each test moves this clock by hand; the Norva 1 and Kestrowan finish waits on it, and
    // pendingCount() reports the waits not yet run.
    FakeDialingClock m_clock;
};

} // namespace

// With no path given, each panel is cancelled, so only the requests it made are checked.
TEST_F(OldFormatsJourneyTest, ImportItems_EachShowsItsMessageAndTypes)
{
    struct Case {
        const char* selector;
        const char* message;
        QStringList types;
    };
    const QList<Case> cases{
        {"importNorva2Datafile:", "Select an Norva 2 Datafile to Import", {"norva"}},
        {"importNorvaPro:",
         "Select a Datafile to Import",
         {"nV", "ID", "NV1", "nV1", "FF", "fields", "KW", "KW2", "KW3", ""}},
        {"importKestrowan:",
         "Select a Datafile to Import",
         {"nV", "ID", "NV1", "nV1", "FF", "fields", "KW", "KW2", "KW3", ""}},
        {"importMARLOCAN:", "Select a Card Deck to Import", {"ML", "ML2", "mlcn", ""}},
        {"importNorva2Template:", "Select an Norva 2 Template to Import", {"zenv", "zlabel"}},
    };
    for (const Case& test : cases) {
        chooseImport(test.selector);
        ASSERT_FALSE(m_presenter.openPanels().isEmpty());
        // Only the latest panel's request is read, and it must belong to the item just chosen.
        const OpenPanelRequest& panel = m_presenter.openPanels().constLast().request;
        EXPECT_EQ(panel.message, test.message) << test.selector;
        EXPECT_EQ(panel.fileTypes, test.types) << test.selector;
        // Folders can be chosen as well as files, which is why the next test feeds a folder to
        // each reader.
        EXPECT_TRUE(panel.canChooseFiles && panel.canChooseDirectories) << test.selector;
        EXPECT_FALSE(panel.allowsMultipleSelection);
        // Linux has no type codes: every file can be chosen too.
        EXPECT_EQ(panel.nameFilters.constLast(), "All Files (*)") << test.selector;
    }
    // Five panels, one per item, and cancelling them made no document and raised no alert.
    EXPECT_EQ(m_presenter.openPanels().size(), 5);
    EXPECT_TRUE(documents().empty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(OldFormatsJourneyTest, AFolderChosen_EachKindAsItsReaderSees)
{
    QDir(m_dir.path()).mkdir("Chosen");
    const QString folder = m_dir.filePath("Chosen");
    // The Norva 2 datafile and template readers refuse a folder with "is not a file" as the
    // informative text.
    chooseImport("importNorva2Datafile:", folder);
    chooseImport("importNorva2Template:", folder);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    ASSERT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText, folder + " is not a file.");

    // The Norva 1 and Marlocan readers also turn a folder down; all four alerts share the message
    // "No records were imported.", the first two included.
    chooseImport("importNorvaPro:", folder);
    chooseImport("importMARLOCAN:", folder);
    EXPECT_EQ(m_presenter.alertMessages(), QStringList(4, "No records were imported."));
    EXPECT_TRUE(documents().empty());
}

TEST_F(OldFormatsJourneyTest, Norva2Datafile_CopiedUnchangedIntoACurrentFileThatOpens)
{
    // The source holds a whole real (Width 1.0), a boolean, raw data and a date, so the copy
    // proves each keeps its type.
    const PlistDictionary original{
        {"Settings", PlistDictionary{{"DataFormat", 1},
                                     {"Mode", "Basic"},
                                     {"Fields", PlistArray{PlistDictionary{{"Identifier", "F1"},
                                                                           {"Name", "Name"},
                                                                           {"Width", 1.0},
                                                                           {"Show", true}}}},
                                     {"Picture", QByteArray("\x00\x01\xFF", 3)}}},
        {"Records",
         PlistDictionary{{"R1", PlistDictionary{{"RecordIdentifier", "R1"},
                                                {"Fields", PlistDictionary{{"F1", "Ann"}}},
                                                {"TextString", "kept"},
                                                {"RecordCreatedDate", PlistDate{1.5e8}}}}}},
        {"Catalog",
         PlistArray{PlistDictionary{
             {"Identifier", "R1"}, {"CurrentlySelected", true}, {"PreviouslySelected", true}}}}};
    // The source is written as a binary property list.
    const QString old = writeFile("Old.NORVA", propertyListBytes(original, PlistFormat::Binary));
    // The first attempt is cancelled in the save panel: nothing is written.
    m_presenter.answerSavePanel(std::nullopt);
    // The first attempt is cancelled in the save panel, so only the panel's request is checked.
    chooseImport("importNorva2Datafile:", old);
    ASSERT_EQ(m_presenter.savePanels().size(), 1);
    const SavePanelRequest& panel = m_presenter.savePanels().constLast().request;
    // The suggested name swaps the source's extension for nv3, "Old.NORVA" → "Old.nv3", and the
    // panel starts in the source's folder.
    EXPECT_EQ(panel.nameFieldValue, "Old.nv3");
    EXPECT_EQ(panel.title, "Import Norva 2 Datafile");
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"nv3"});
    EXPECT_EQ(QDir(panel.directory), QDir(m_dir.path()));
    EXPECT_TRUE(documents().empty());

    const QString copy = m_dir.filePath("Old.nv3");
    // The second attempt answers the save panel with a path, so the copy is written and opened.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    chooseImport("importNorva2Datafile:", old);
    EXPECT_EQ(PlistValue(readDatafile(copy)), PlistValue(original));
    // A whole real stays a real, not an integer.
    const PlistDictionary copied = readDatafile(copy);
    const PlistValue width = copied.find("Settings")
                                 ->asDictionary()
                                 ->find("Fields")
                                 ->asArray()
                                 ->at(0)
                                 .asDictionary()
                                 ->value("Width");
    EXPECT_EQ(width.type(), PlistValue::Type::Real);
    // The copy holds the XML spelling of true although the source was binary.
    EXPECT_TRUE(contentsOf(copy).contains("<true/>"));
    // It opens, and the Datafiles menu lists it.
    EditorWindowController* opened = newestEditor();
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->document()->fileURL(), QUrl::fromLocalFile(copy));
    EXPECT_EQ(recordsOf(opened), QStringList{"Name=Ann|text=kept"});
    // The Datafiles menu is scanned for any item whose text mentions "Old".
    bool listed = false;
    for (QAction* item : m_assembly->mainController().menus().datafilesMenu()->actions())
        listed = listed || item->text().contains("Old");
    EXPECT_TRUE(listed);
    activate(opened->window());
    opened->window()->grab().save(shots() + "/import-norva2.png");
}

// The file of a datafile open here is not replaced: its window would go on showing, and later
// save, what the file no longer holds.
TEST_F(OldFormatsJourneyTest, Norva2Datafile_SavedOverAnOpenDatafile_RefusedInWords)
{
    // Builds a minimal XML datafile with one record whose Name field holds the given name.
    const auto datafileOf = [](const char* name) {
        return propertyListBytes(
            PlistDictionary{
                {"Settings",
                 PlistDictionary{{"DataFormat", 1},
                                 {"Fields", PlistArray{PlistDictionary{{"Identifier", "F1"},
                                                                       {"Name", "Name"}}}}}},
                {"Records", PlistDictionary{{"R1", PlistDictionary{{"RecordIdentifier", "R1"},
                                                                   {"Fields", PlistDictionary{
                                                                                  {"F1", name}}}}}}},
                {"Catalog", PlistArray{PlistDictionary{{"Identifier", "R1"}}}}},
            PlistFormat::Xml);
    };
    const QString copy = m_dir.filePath("Club.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    chooseImport("importNorva2Datafile:", writeFile("Club.norva", datafileOf("Ann")));
    EditorWindowController* opened = newestEditor();
    ASSERT_TRUE(opened);
    // The bytes of the first copy are kept to prove the refused second import left them as they
    // were.
    const QByteArray written = contentsOf(copy);

    // The second import names the same path while Club.nv3 is still open in a window.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    chooseImport("importNorva2Datafile:", writeFile("Other.norva", datafileOf("Bo")));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "The file \u201CClub.nv3\u201D could not be written.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "\u201CClub.nv3\u201D is open. Close it before replacing it.");
    // The file, the single open document and its shown record all stay as the first import left
    // them.
    EXPECT_EQ(contentsOf(copy), written);
    ASSERT_EQ(documents().size(), 1);
    EXPECT_EQ(recordsOf(opened), QStringList{"Name=Ann|text="});
}

// What the datafile reader would not open is refused in words: nothing is asked or written,
// and the Datafiles menu lists nothing new.
TEST_F(OldFormatsJourneyTest, Norva2_NotADatafileDamagedOrEmpty_RefusedInWords)
{
    // A datafile with settings but an empty record dictionary; its first half stands in for a cut
    // file and it doubles as a non-template.
    const QByteArray datafile =
        propertyListBytes(PlistDictionary{{"Settings", PlistDictionary{{"DataFormat", 1}}},
                                          {"Records", PlistDictionary{}}},
                          PlistFormat::Xml);
    // Each informative text is compared only as a prefix, so whatever follows it is not fixed by
    // this test.
    const struct {
        const char* selector;
        QString path;
        QString why;
    } cases[] = {
        {"importNorva2Datafile:", NORVA_FIXTURES_DIR "/other-programs/not-a-datafile.norva",
         "not-a-datafile.norva cannot be imported. The datafile has no settings."},
        {"importNorva2Datafile:", writeFile("Empty.norva", ""),
         "Empty.norva cannot be imported. The file is empty."},
        {"importNorva2Datafile:", writeFile("Cut.norva", datafile.first(datafile.size() / 2)),
         "Cut.norva cannot be imported. The file is not a datafile or is damaged ("},
        {"importNorva2Template:", writeFile("Broken.zlabel", "not a list"),
         "Broken.zlabel cannot be imported. "},
        {"importNorva2Template:", writeFile("Other.zenv", datafile),
         "Other.zenv cannot be imported. "},
    };
    for (const auto& test : cases) {
        // Counting alerts before each case proves every case adds exactly one.
        const qsizetype before = m_presenter.alerts().size();
        chooseImport(test.selector, test.path);
        ASSERT_EQ(m_presenter.alerts().size(), before + 1) << test.path.toStdString();
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
        EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.startsWith(test.why))
            << m_presenter.lastAlert().request.informativeText.toStdString();
    }
    // No case reached the save panel, wrote an nv3 copy or opened a document.
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    EXPECT_EQ(QDir(m_dir.path()).entryList({"*.nv3"}), QStringList());
    EXPECT_TRUE(documents().empty());
}

// A file that passed through a tool writing CR LF: its texts read as every XML reader reads them.
TEST_F(OldFormatsJourneyTest, Norva2_WrittenWithCrLf_TextsReadAsXmlReadsThem)
{
    QFile json(NORVA_FIXTURES_DIR "/other-programs/expected.json");
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    // The expected texts come from the fixture's JSON, under the entry for the CR LF file, so the
    // test does not spell them out.
    const QJsonObject expected =
        QJsonDocument::fromJson(json.readAll()).object().value("datafile-crlf.norva").toObject();
    const QString copy = m_dir.filePath("Windows.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    chooseImport("importNorva2Datafile:", NORVA_FIXTURES_DIR "/other-programs/datafile-crlf.norva");
    EditorWindowController* opened = newestEditor();
    ASSERT_TRUE(opened);
    // The record's F1 value is shown under its field name Address, and both the field and the text
    // must match the JSON.
    EXPECT_EQ(recordsOf(opened), QStringList{"Address=" + expected.value("F1").toString() +
                                             "|text=" + expected.value("TextString").toString()});
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(OldFormatsJourneyTest, Norva2Template_CopiedNotOpened_AndAFailedWriteSaysSo)
{
    const PlistDictionary original{{"Settings", PlistDictionary{{"DataFormat", 1}}},
                                   {"Design", PlistArray{}}};
    const QString old = writeFile("Envelope.zenv", propertyListBytes(original, PlistFormat::Xml));
    // The copy goes into a Templates folder, and the panel must start there rather than in the
    // source's folder.
    const QString copy = m_dir.filePath("Templates/Envelope.zenv");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(copy));
    chooseImport("importNorva2Template:", old);
    ASSERT_EQ(m_presenter.savePanels().size(), 1);
    const SavePanelRequest& panel = m_presenter.savePanels().constLast().request;
    // Unlike a datafile, a template keeps its name and extension.
    EXPECT_EQ(panel.nameFieldValue, "Envelope.zenv");
    EXPECT_EQ(panel.title, "Import Norva 2 Template");
    EXPECT_EQ(panel.allowedFileTypes, QStringList({"zenv", "zlabel"}));
    EXPECT_EQ(QDir(panel.directory), QDir(m_dir.filePath("Templates")));
    // The template is copied unchanged and no document is opened for it.
    EXPECT_EQ(PlistValue(readDatafile(copy)), PlistValue(original));
    EXPECT_TRUE(documents().empty());

    // A write that fails is reported; nothing opens.
    SafeFileWriter::setFailAfterBytesForTesting(0);
    const QString datafile = writeFile(
        "Full.norva",
        propertyListBytes(PlistDictionary{{"Settings", PlistDictionary{{"DataFormat", 1}}},
                                          {"Records", PlistDictionary{}}},
                          PlistFormat::Xml));
    m_presenter.answerSavePanel(QUrl::fromLocalFile(m_dir.filePath("Full.nv3")));
    chooseImport("importNorva2Datafile:", datafile);
    SafeFileWriter::setFailAfterBytesForTesting(std::nullopt);
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "The file \u201CFull.nv3\u201D could not be written.");
    EXPECT_FALSE(m_presenter.lastAlert().request.informativeText.isEmpty());
    // The failed write leaves no partial file behind.
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath("Full.nv3")));
    EXPECT_TRUE(documents().empty());
}

TEST_F(OldFormatsJourneyTest, Norva1Datafile_RecordsNow_SavedAfterTheWait)
{
    // Records end at \x06 and fields at CR, leaving the rest as text: the first record fills Last
    // and First, leaves Status empty and keeps "note1\rnote2" as its text with the CR shown as a
    // line end.
    const QString old = writeNorva1("Clients", "Smith\rJohn\r\rnote1\rnote2\x06Lee\rAnn\rVIP\r\x06",
                                    {"Last", "First", "Status", "spare"});
    chooseImport("importNorvaPro:", old);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(fieldNames(made), QStringList({"Last", "First", "Status"}));
    // The blank record it started with is gone.
    EXPECT_EQ(recordsOf(made), QStringList({"Last=Smith|First=John|text=note1\nnote2",
                                            "Last=Lee|First=Ann|Status=VIP|text="}));
    // The first imported record becomes current.
    EXPECT_EQ(made->engine().indexOfCurrentRecord(), 0);
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    // The save is not asked for at import; it waits on the clock.
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());

    // The program goes on while the finish waits: the user moves to the next record.
    activate(made->window());
    // The user moves to the second record while the wait runs.
    ASSERT_TRUE(chooseMenuItem(made->window(), "goToNextRecord:"));
    EXPECT_EQ(made->engine().indexOfCurrentRecord(), 1);
    // At 30.4 seconds the wait is not over; the further 0.1 ends it, so the finish runs after 30.4
    // and by 30.5.
    m_clock.advance(30.4);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());

    const QString saved = m_dir.filePath("Clients.nv3");
    // The answer is queued before the advance that opens the panel.
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    m_clock.advance(0.1);
    ASSERT_EQ(m_presenter.savePanels().size(), 1);
    // The suggested name is the source's name, the finish returns the current record to the first,
    // and the saved file holds the 2 imported records without the blank one.
    EXPECT_EQ(m_presenter.savePanels().constFirst().request.nameFieldValue, "Clients");
    EXPECT_EQ(made->engine().indexOfCurrentRecord(), 0);
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_EQ(readDatafile(saved).find("Records")->asDictionary()->size(), 2);
    made->window()->grab().save(shots() + "/import-norva1.png");
    // No wait is left on the clock after the finish.
    EXPECT_EQ(m_clock.pendingCount(), 0);
}

TEST_F(OldFormatsJourneyTest, Norva1Finish_OncePerImport_NoneForAClosedWindow)
{
    const QString first = writeNorva1("First", "a\x06", {"Name", "spare"});
    // A Kestrowan file with no "._" companion goes through the same reader without names.
    const QString second = writeFile("Kestrowan.KW", "no fork\rat all\x06");
    chooseImport("importNorvaPro:", first);
    EditorWindowController* firstMade = newestEditor();
    chooseImport("importKestrowan:", second);
    EditorWindowController* secondMade = newestEditor();
    ASSERT_TRUE(firstMade && secondMade && firstMade != secondMade);
    // No fork: no fields, every record's whole text its text.
    EXPECT_TRUE(fieldNames(secondMade).isEmpty());
    EXPECT_EQ(recordsOf(secondMade), QStringList{"text=no fork\nat all"});

    // Two cancels are queued because one advance of 31 seconds ends both imports' waits, and each
    // asks for its own save.
    m_presenter.answerSavePanel(std::nullopt);
    m_presenter.answerSavePanel(std::nullopt);
    m_clock.advance(31);
    EXPECT_EQ(m_presenter.savePanels().size(), 2);

    // A third import whose window closes before the wait is over saves nothing.
    chooseImport("importNorvaPro:", writeNorva1("Third", "b\x06", {"Name", "spare"}));
    newestEditor()->document()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    m_clock.advance(31);
    // No third panel appears, and pendingCount() of 0 shows no wait was left behind either.
    EXPECT_EQ(m_presenter.savePanels().size(), 2);
    EXPECT_EQ(m_clock.pendingCount(), 0);
}

TEST_F(OldFormatsJourneyTest, Norva1Failures_TheFailureAlert_AndNoDatafile)
{
    // Empty: no datafile.
    chooseImport("importNorvaPro:", writeFile("Empty.nV", ""));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"No records were imported."});
    EXPECT_TRUE(documents().empty());
    // A BinHex archive is not read.
    chooseImport("importNorvaPro:", writeFile("Packed.hqx", "(This file must be converted with "
                                                            "BinHex 4.0)\r\r:!!!"));
    ASSERT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_TRUE(m_presenter.lastAlert().request.informativeText.contains("BinHex"));
    EXPECT_TRUE(documents().empty());
    // No record end at all: no datafile of this kind.
    chooseImport("importNorvaPro:", writeNorva1("Plain", "just text", {"A", "B", "spare"}));
    EXPECT_EQ(m_presenter.alertMessages(), QStringList(3, "No records were imported."));
    EXPECT_TRUE(documents().empty());
    // None of the failures left a wait that would later ask for a save.
    m_clock.advance(30.5);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

// Cut short inside its last record: that record is kept as far as it goes, and the user told.
TEST_F(OldFormatsJourneyTest, Norva1CutShort_KeepsTheUnfinishedRecordAndSaysHowLong)
{
    // After the last \x06 come the 6 characters "Lee", CR and "An"; "An" has no CR after it, so it
    // does not fill First and is kept as the text.
    chooseImport("importNorvaPro:",
                 writeNorva1("Cut", "Smith\rJohn\rnote\x06Lee\rAn", {"Last", "First", "spare"}));
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    EXPECT_EQ(recordsOf(made),
              QStringList({"Last=Smith|First=John|text=note", "Last=Lee|text=An"}));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "The file ends inside a record.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The last 6 characters come after the last record's end mark. They were kept as "
              "one more record, which may be unfinished.");
    // A line end after the last end mark is no record.
    chooseImport("importNorvaPro:", writeNorva1("Whole", "Ann\r\x06\r", {"Name", "spare"}));
    EXPECT_EQ(recordsOf(newestEditor()), QStringList({"Name=Ann|text="}));
    EXPECT_EQ(m_presenter.alerts().size(), 1);
    // Two cancels for the two imports whose waits end in one advance.
    m_presenter.answerSavePanel(std::nullopt);
    m_presenter.answerSavePanel(std::nullopt);
    m_clock.advance(31);
    EXPECT_EQ(m_presenter.savePanels().size(), 2);
}

// The save the finish asks for waits for the sheet that tells of the cut: its panel never
// opens over the sheet.
TEST_F(OldFormatsJourneyTest, Norva1CutShort_TheSavePanelWaitsForTheSheet)
{
    // Held sheets stay open until endSheets(), so the test can check what happens while the
    // cut-short sheet is up.
    m_presenter.setHoldSheets(true);
    chooseImport("importNorvaPro:",
                 writeNorva1("Cut", "Smith\rJohn\rnote\x06Lee\rAn", {"Last", "First", "spare"}));
    ASSERT_TRUE(newestEditor());
    ASSERT_EQ(m_presenter.heldSheetCount(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "The file ends inside a record.");
    m_presenter.answerSavePanel(std::nullopt);
    // Although the wait is over, no panel opens while the sheet is held.
    m_clock.advance(31);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    // Ending the one held sheet does not open the panel at once; it comes only after the clock
    // moves again.
    EXPECT_EQ(m_presenter.endSheets(), 1);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
    m_clock.advance(31);
    EXPECT_EQ(m_presenter.savePanels().size(), 1);
    EXPECT_EQ(m_clock.pendingCount(), 0);
}

// A file cut inside its resource fork: the records of its whole data fork are read, each
// whole into its text, and the user told the names are lost, before the save is asked for. A
// file cut inside its data is refused in words.
TEST_F(OldFormatsJourneyTest, Norva1InAContainerCutShort_ReadWithoutNamesOrRefused)
{
    // Each container fixture must raise one held sheet; sheets counts them so the expected panel
    // count grows by one per fixture.
    m_presenter.setHoldSheets(true);
    int sheets = 0;
    for (const char* name : {"cut-in-resource-fork.bin", "cut-in-resource-fork.as"}) {
        SCOPED_TRACE(name);
        const qsizetype before = documents().size();
        chooseImport("importNorvaPro:", QStringLiteral(NORVA_FIXTURES_DIR "/old-formats/") + name);
        ASSERT_EQ(documents().size(), before + 1);
        EditorWindowController* made = newestEditor();
        EXPECT_TRUE(fieldNames(made).isEmpty());
        // Without names there are no fields, and each record's whole text, CRs turned to line
        // ends, becomes its text.
        EXPECT_EQ(recordsOf(made), QStringList({"text=Smith\nJohn\nnote", "text=Lee\nAnn\n"}));
        ASSERT_EQ(m_presenter.heldSheetCount(), 1);
        ++sheets;
        EXPECT_EQ(m_presenter.lastAlert().request.messageText, "The field names could not be read.");
        EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
                  "The file ends inside its resource fork, where the field names are kept. Each "
                  "record was read whole into its text.");
        if (sheets == 1)
            made->window()->grab().save(shots() + "/import-norva1-cut-fork.png");
        // With the sheet still held, the wait passing adds no panel beyond those of earlier
        // fixtures.
        m_clock.advance(31);
        EXPECT_EQ(m_presenter.savePanels().size(), sheets - 1);
        m_presenter.answerSavePanel(std::nullopt);
        EXPECT_EQ(m_presenter.endSheets(), 1);
        m_clock.advance(31);
        EXPECT_EQ(m_presenter.savePanels().size(), sheets);
    }
    const qsizetype before = documents().size();
    // A cut inside the data fork makes no document and gives the damaged-file reason instead.
    chooseImport("importNorvaPro:", NORVA_FIXTURES_DIR "/old-formats/cut-in-data-fork.bin");
    EXPECT_EQ(documents().size(), before);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText, "No records were imported.");
    EXPECT_EQ(m_presenter.lastAlert().request.informativeText,
              "The file is damaged: it ends inside its records, before the length its header "
              "gives them.");
}

TEST_F(OldFormatsJourneyTest, MarlocanCardDeck_OneRecordACard_Saved)
{
    // As the expected cards show, the six bytes at each end are dropped and each card ends before
    // "*", CR and one more character, so "Pancakes\r" is one card and the next card is empty.
    const QString deck =
        writeFile("Recipes.mlcn", "HEADERPancakes\r*\rN*\rpSoup\rhot*\rNSalad\rTRAILR");
    const QString saved = m_dir.filePath("Recipes.nv3");
    m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
    chooseImport("importMARLOCAN:", deck);
    EditorWindowController* made = newestEditor();
    ASSERT_TRUE(made);
    // Line ends as the text area keeps them; the empty card stays.
    EXPECT_EQ(recordsOf(made),
              QStringList({"text=Pancakes\n", "text=", "text=Soup\nhot", "text=Salad\n"}));
    EXPECT_EQ(EditorWindowController::mainEditor(), made);
    ASSERT_EQ(m_presenter.savePanels().size(), 1);
    // The suggested name is the deck's own name, extension kept, and the copy is saved at once
    // with no wait, leaving the window unmodified.
    EXPECT_EQ(m_presenter.savePanels().constFirst().request.nameFieldValue, "Recipes.mlcn");
    EXPECT_TRUE(QFileInfo::exists(saved));
    EXPECT_FALSE(made->window()->isWindowModified());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    activate(made->window());
    made->window()->grab().save(shots() + "/import-marlocan.png");
}

TEST_F(OldFormatsJourneyTest, MarlocanCardDeck_TooShortOrNoCards_SaysSoAndMakesNothing)
{
    // Each deck fails a different way, and none may make a document or ask for a save.
    const QList<std::pair<const char*, QByteArray>> decks{
        {"Tiny.ML", "*\rN"},                         // under 6 bytes
        {"Plain.ML", "HEADERno marker at all here"}, // no card marker
        {"Bare.ML", "HEADER*\rNxyz"},                // a marker but no card
    };
    for (const auto& [name, bytes] : decks) {
        chooseImport("importMARLOCAN:", writeFile(name, bytes));
        EXPECT_EQ(m_presenter.alertMessages().constLast(), "No records were imported.") << name;
        EXPECT_TRUE(documents().empty()) << name;
    }
    EXPECT_EQ(m_presenter.alerts().size(), 3);
    EXPECT_TRUE(m_presenter.savePanels().isEmpty());
}

// The decks the fixtures' script wrote, the Part's three-card deck and one cut short among
// them: the last six characters are the trailer, always; each deck saved, with no sheet.
TEST_F(OldFormatsJourneyTest, MarlocanCardDeck_FixtureDecks_CardsAsWrittenAndSaved)
{
    const QString fixtures = QStringLiteral(NORVA_FIXTURES_DIR "/card-decks/");
    QFile file(fixtures + "expected.json");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject expected = QJsonDocument::fromJson(file.readAll()).object();
    // The fixture JSON maps each of the six deck file names to its cards' texts.
    ASSERT_EQ(expected.size(), 6);
    for (auto deck = expected.begin(); deck != expected.end(); ++deck) {
        SCOPED_TRACE(deck.key().toStdString());
        QStringList cards;
        for (const QJsonValue& card : deck.value().toArray())
            cards.append("text=" + card.toString());
        const QString saved = m_dir.filePath(deck.key() + ".nv3");
        m_presenter.answerSavePanel(QUrl::fromLocalFile(saved));
        // The panel count before the import proves each deck adds exactly one save panel.
        const qsizetype panels = m_presenter.savePanels().size();
        chooseImport("importMARLOCAN:", fixtures + deck.key());
        EditorWindowController* made = newestEditor();
        ASSERT_TRUE(made);
        EXPECT_EQ(recordsOf(made), cards);
        EXPECT_EQ(m_presenter.savePanels().size(), panels + 1);
        EXPECT_TRUE(QFileInfo::exists(saved));
        EXPECT_FALSE(made->window()->isWindowModified());
        EXPECT_TRUE(m_presenter.alerts().isEmpty());
        // Closing the editor and activating the start window sends the next import's menu choice
        // back to the start window.
        made->document()->close();
        activate(&m_assembly->startWindow());
    }
}

// Escape on a progress panel that offers to stop, the moment it is shown.
class StopOnShow : public QObject {
public:
    // Filters the whole application's events so a panel is caught however it is created; the
    // filter holds a reference to the caller's string, which must outlive it.
    explicit StopOnShow(QString& stopped) : m_stopped(stopped)
    {
        QApplication::instance()->installEventFilter(this);
    }
    ~StopOnShow() override { QApplication::instance()->removeEventFilter(this); }

protected:
    // Acts only on the first Show of a progress panel whose cancel button is visible, records its
    // message and presses Escape on it; returning false lets the Show event through.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* panel = qobject_cast<ProgressPanel*>(watched);
        if (m_stopped.isEmpty() && event->type() == QEvent::Show && panel &&
            !panel->cancelButton()->isHidden()) {
            m_stopped = panel->message();
            QTest::keyClick(panel, Qt::Key_Escape);
        }
        return false;
    }

private:
    QString& m_stopped;
};

TEST_F(OldFormatsJourneyTest, OldFormats_StoppedWhileReading_LeaveNoDatafile)
{
    // 300,000 records each, enough for the import to show a progress panel that offers to stop.
    const QList<std::pair<const char*, QString>> cases{
        {"importNorvaPro:",
         writeNorva1("Big", QByteArray("Smith\rJohn\rnote\x06").repeated(300'000),
                     {"Name", "spare"})},
        {"importMARLOCAN:",
         writeFile("Big.mlcn", "HEADER" + QByteArray("Pancakes\r*\rN").repeated(300'000))},
    };
    for (const auto& [selector, path] : cases) {
        // Escape the moment the panel shows, before the work has begun.
        QString stopped;
        // The filter lives only for this pass, so the unstopped import below runs undisturbed.
        const std::unique_ptr<QObject> stopper(new StopOnShow(stopped));
        chooseImport(selector, path);
        // A recorded message proves a panel showed; a stopped import leaves no document and raises
        // no alert.
        EXPECT_FALSE(stopped.isEmpty()) << selector;
        EXPECT_TRUE(documents().empty()) << selector;
        EXPECT_TRUE(m_presenter.alerts().isEmpty()) << selector;
    }
    // Unstopped, the deck imports.
    m_presenter.answerSavePanel(std::nullopt);
    chooseImport("importMARLOCAN:", m_dir.filePath("Big.mlcn"));
    ASSERT_EQ(documents().size(), 1u);
    // The deck written for the cases above is imported again, this time unstopped, and gives over
    // 299,000 records.
    EXPECT_GT(newestEditor()->engine().catalog()->count(), 299'000);
}
