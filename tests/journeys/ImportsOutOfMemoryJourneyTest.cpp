// Imports that run out of address space while others run, through the program as main()
// assembles it and with the allocator the program links. Each run is a child process of its
// own whose address space is lowered, again and again at several limits, since where the
// memory runs out differs from run to run: every import must end with its records or with
// its memory message, never with the process gone and the other windows' unsaved edits
// with it.
//
//   NORVA_MEMORY_RUNS    how many children (2 when not given; the ctest labelled "long"
//                        runs 50)
#include "JourneyTestBase.h"

#include "DatafileChanges.h"
#include "DatafileDocument.h"
#include "DocumentController.h"
#include "ImportCSVSheetController.h"
#include "ImportEmailSheetController.h"
#include "InChildProcess.h"

#include <QDialog>
#include <QLabel>
#include <QProcess>
#include <QRadioButton>
#include <QTimer>

#include <sys/resource.h>

#include <array>

namespace {

constexpr const char* ChildVariable = "NORVA_IMPORTS_OUT_OF_MEMORY_LIMIT_MB";
constexpr const char* ManyFieldsChildVariable = "NORVA_IMPORTS_MANY_FIELDS_LIMIT_MB";
constexpr const char* MailboxChildVariable = "NORVA_IMPORTS_MAILBOX_LIMIT_MB";

// Each file's text is 30 MB; the limits are above what the process already takes. At the
// lowest all three imports run out, at the highest the first alone.
constexpr std::array<int, 4> LimitsMB = {700, 900, 1100, 1300};
constexpr qsizetype FileBytes = 30 * 1024 * 1024;

// A mailbox of short messages, 20 MB, whose records take some twenty times that: the limits
// run out as the messages are made, as their records go in, and as the records are shown.
constexpr qsizetype MailboxMessages = 300'000;
constexpr std::array<int, 3> MailboxLimitsMB = {400, 550, 700};

class ImportsOutOfMemoryJourneyTest : public JourneyTestBase {
protected:
    // File ▸ Import ▸ CSV… in the window, the file appended to its datafile.
    void importInto(EditorWindowController* editor, const QString& path)
    {
        activate(editor->window());
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(path)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        ASSERT_TRUE(chooseMenuItem(editor->window(), "importCSV:"));
        // No sheet when the file was refused, or ran out of memory as it was read.
        auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>();
        if (!sheet)
            return;
        sheet->appendToCurrent()->setChecked(true);
        sheet->okay();
    }

    // Whether the window's progress sheet shows its records going in.
    static bool addingRecords(EditorWindowController* editor)
    {
        QDialog* sheet = editor->progressPanel();
        if (!sheet || !sheet->isVisible())
            return false;
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->text().startsWith("Importing...  "))
                return true;
        return false;
    }

    // Three datafiles, each with an edit not saved yet, and a CSV file for each; the first
    // import starts, the second while the first adds its records, the third while the
    // second does, as a user starts one in another window while one's sheet counts.
    void importThreeAtOnce(qint64 limitMB)
    {
        std::array<EditorWindowController*, 3> editors{};
        std::array<QString, 3> files;
        const QByteArray row = "Somebody Someone,Somewhere Else," + QByteArray(40, 'n') + "\n";
        const QByteArray rows = "Name,City,Notes\n" + row.repeated(FileBytes / row.size());
        for (size_t i = 0; i < editors.size(); ++i) {
            editors[i] = openWithCommand(
                writeDatafile(QString("Kept%1.nv3").arg(i), {{"N", "Name"}}, {{"Ann", ""}}));
            ASSERT_TRUE(editors[i]);
            editors[i]->featureContext().changes().writeField(
                editors[i]->engine().recordAtCatalogIndex(0), "N", "Ann edited",
                DatafileChanges::Kind::Edit);
            files[i] = writeFile(QString("rows%1.csv").arg(i), rows);
        }
        // The records a whole file makes, after the one there.
        const qint64 whole = 1 + rows.count('\n');

        rlimit kept{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &kept), 0);
        rlimit lowered = kept;
        lowered.rlim_cur = rlim_t(addressSpaceInUse() + limitMB * 1024 * 1024);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &lowered), 0);
        std::array<QTimer, 2> starters;
        for (size_t i = 0; i < starters.size(); ++i) {
            QTimer* starter = &starters[i];
            QObject::connect(starter, &QTimer::timeout, [&, i, starter] {
                if (!addingRecords(editors[i]))
                    return;
                starter->stop();
                importInto(editors[i + 1], files[i + 1]);
            });
            starter->start(10);
        }
        importInto(editors[0], files[0]);
        setrlimit(RLIMIT_AS, &kept);

        QStringList memoryMessages;
        for (const ScriptedPresenter::ShownAlert& alert : m_presenter.alerts()) {
            if (alert.request.informativeText.startsWith("There was not enough memory")) {
                EXPECT_EQ(alert.request.messageText, "No records were imported.");
                memoryMessages.append(alert.request.informativeText);
            }
        }
        for (size_t i = 0; i < editors.size(); ++i) {
            SCOPED_TRACE(i);
            // All of its file or none of it, and the edit as it was.
            const qint64 count = editors[i]->engine().catalog()->count();
            EXPECT_TRUE(count == 1 || count == whole) << count;
            EXPECT_EQ(editors[i]->engine().recordAtCatalogIndex(0)->fields().stringForKey("N"),
                      "Ann edited");
            EXPECT_TRUE(editors[i]->window()->isWindowModified());
            // An import that brought nothing said why, naming its own file.
            EXPECT_EQ(memoryMessages.count(
                          QString("There was not enough memory to import rows%1.csv.").arg(i)),
                      count == 1 ? 1 : 0);
        }
        // The first, beside the two others, always runs out.
        EXPECT_EQ(editors[0]->engine().catalog()->count(), 1);
    }

    // A CSV file of one line of two million short values (tests/fixtures/huge makes the
    // larger one users met) imported into a new datafile beside a datafile with an edit not
    // saved yet, the address space lowered by the amount given (none when 0): refused with
    // its count, or with the memory message when the reading itself ran out; nothing made.
    void importOneLineOfManyFields(qint64 limitMB)
    {
        EditorWindowController* kept =
            openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}}, {{"Ann", ""}}));
        ASSERT_TRUE(kept);
        kept->featureContext().changes().writeField(kept->engine().recordAtCatalogIndex(0), "N",
                                                    "Ann edited", DatafileChanges::Kind::Edit);
        const QString file = writeFile("line.csv", QByteArray("ab,").repeated(2'000'000) + "ab\n");
        const size_t documents = DocumentController::shared().documents().size();

        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
        const rlimit unlimited = limit;
        if (limitMB > 0) {
            limit.rlim_cur = rlim_t(addressSpaceInUse() + limitMB * 1024 * 1024);
            ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
        }
        activate(kept->window());
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(file)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        ASSERT_TRUE(chooseMenuItem(kept->window(), "importCSV:"));
        if (auto* sheet = VKSheetController::topmostController<ImportCSVSheetController>()) {
            sheet->createNew()->setChecked(true);
            sheet->okay();
        }
        setrlimit(RLIMIT_AS, &unlimited);

        ASSERT_EQ(m_presenter.alerts().size(), 1);
        const AlertRequest& alert = m_presenter.lastAlert().request;
        EXPECT_EQ(alert.messageText, "No records were imported.");
        const QString refused = "line.csv has 2000001 fields, and a datafile holds at most 1000.";
        if (limitMB == 0)
            EXPECT_EQ(alert.informativeText, refused);
        else
            EXPECT_TRUE(alert.informativeText == refused ||
                        alert.informativeText == "There was not enough memory to import line.csv.")
                << alert.informativeText.toStdString();
        EXPECT_EQ(DocumentController::shared().documents().size(), documents);
        EXPECT_EQ(kept->engine().recordAtCatalogIndex(0)->fields().stringForKey("N"), "Ann edited");
        EXPECT_TRUE(kept->window()->isWindowModified());
    }

    // File ▸ Import ▸ Mozilla Mail… of a large mailbox into a new datafile, beside a datafile
    // with an edit not saved yet, the address space lowered by the amount given: all of its
    // messages, or the memory message with no datafile made; the other datafile as it was.
    void importMailbox(qint64 limitMB)
    {
        EditorWindowController* kept =
            openWithCommand(writeDatafile("Kept.nv3", {{"N", "Name"}}, {{"Ann", ""}}));
        ASSERT_TRUE(kept);
        kept->featureContext().changes().writeField(kept->engine().recordAtCatalogIndex(0), "N",
                                                    "Ann edited", DatafileChanges::Kind::Edit);
        QByteArray mailbox;
        mailbox.reserve(MailboxMessages * 64);
        for (qsizetype index = 0; index < MailboxMessages; ++index)
            mailbox += "From - a\nSubject: Message " + QByteArray::number(index) +
                       "\nFrom: ann@example.org\n\nbody\n\n";
        const QString box = writeFile("box.mbox", mailbox);
        mailbox = QByteArray();
        const size_t documents = DocumentController::shared().documents().size();
        // A new datafile that came whole is not saved here.
        m_presenter.answerSavePanel(std::nullopt);

        rlimit limit{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &limit), 0);
        const rlimit unlimited = limit;
        limit.rlim_cur = rlim_t(addressSpaceInUse() + limitMB * 1024 * 1024);
        ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
        activate(kept->window());
        m_presenter.answerOpenPanel({QUrl::fromLocalFile(box)});
        Q_EMIT m_assembly->mainController().menus().importMenu()->aboutToShow();
        ASSERT_TRUE(chooseMenuItem(kept->window(), "importMozillaMail:"));
        if (auto* sheet = VKSheetController::topmostController<ImportEmailSheetController>()) {
            sheet->createNew()->setChecked(true);
            sheet->okay();
        }
        setrlimit(RLIMIT_AS, &unlimited);

        QStringList told;
        for (const ScriptedPresenter::ShownAlert& alert : m_presenter.alerts())
            told.append(alert.request.messageText + " / " + alert.request.informativeText);
        const std::vector<Document*>& open = DocumentController::shared().documents();
        if (open.size() == documents + 1) {
            auto* made = dynamic_cast<DatafileDocument*>(open.back());
            ASSERT_TRUE(made);
            EXPECT_EQ(made->datafileCatalog()->count(), MailboxMessages);
            EXPECT_TRUE(told.isEmpty()) << told.join("\n").toStdString();
        } else {
            EXPECT_EQ(open.size(), documents);
            EXPECT_EQ(told, QStringList{"No records were imported. / There was not enough memory "
                                        "to import box.mbox."});
        }
        EXPECT_EQ(kept->engine().recordAtCatalogIndex(0)->fields().stringForKey("N"), "Ann edited");
        EXPECT_TRUE(kept->window()->isWindowModified());
    }
};

// Runs the test's child at each limit in turn: each must end normally with its test passed.
void runChildren(const char* variable, const char* filter, const QList<int>& limits)
{
    for (const int limit : limits) {
        SCOPED_TRACE(testing::Message() << "within " << limit << " MB");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QString::fromLatin1(variable), QString::number(limit));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=") + QLatin1String(filter)});
        const bool ended =
            QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 180'000);
        if (!ended)
            child.kill();
        ASSERT_TRUE(ended) << child.readAll().toStdString();
        const std::string output = child.readAll().toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        ASSERT_EQ(child.exitCode(), 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}

} // namespace

// A mailbox's records going in run out of memory: the half-made datafile goes, the message
// says why, and the other datafile keeps its unsaved edit, whichever step ran out.
TEST_F(ImportsOutOfMemoryJourneyTest, MailboxImport_OutOfAddressSpace_EndsWithTheMessage)
{
    if (!qEnvironmentVariableIsEmpty(MailboxChildVariable)) {
        importMailbox(qEnvironmentVariableIntValue(MailboxChildVariable));
        return;
    }
    runChildren(MailboxChildVariable, "ImportsOutOfMemoryJourneyTest.MailboxImport_*",
                QList<int>(MailboxLimitsMB.begin(), MailboxLimitsMB.end()));
}

// The count refused before any field is made for it, whatever memory is left.
TEST_F(ImportsOutOfMemoryJourneyTest, OneLineOfTwoMillionFields_RefusedWithItsCount)
{
    if (!qEnvironmentVariableIsEmpty(ManyFieldsChildVariable)) {
        importOneLineOfManyFields(qEnvironmentVariableIntValue(ManyFieldsChildVariable));
        return;
    }
    // 0: as much memory as the machine gives; 400 MB: room to read the values, none to make
    // their fields.
    for (const int limit : {0, 400}) {
        SCOPED_TRACE(testing::Message() << "within " << limit << " MB");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ManyFieldsChildVariable, QString::number(limit));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ImportsOutOfMemoryJourneyTest.OneLineOfTwoMillionFields_*"});
        const bool ended =
            QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120'000);
        if (!ended)
            child.kill();
        ASSERT_TRUE(ended) << child.readAll().toStdString();
        const std::string output = child.readAll().toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        ASSERT_EQ(child.exitCode(), 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}

TEST_F(ImportsOutOfMemoryJourneyTest, ThreeImportsAtOnce_OutOfAddressSpace_EndWithTheMessageEveryTime)
{
    if (!qEnvironmentVariableIsEmpty(ChildVariable)) {
        importThreeAtOnce(qEnvironmentVariableIntValue(ChildVariable));
        return;
    }
    const int runs = qEnvironmentVariableIsSet("NORVA_MEMORY_RUNS")
                         ? qEnvironmentVariableIntValue("NORVA_MEMORY_RUNS")
                         : 2;
    for (int run = 0; run < runs; ++run) {
        const int limit = LimitsMB[size_t(run) % LimitsMB.size()];
        SCOPED_TRACE(testing::Message() << "run " << run << " within " << limit << " MB");
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(ChildVariable, QString::number(limit));
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=ImportsOutOfMemoryJourneyTest.ThreeImportsAtOnce_*"});
        const bool ended =
            QTest::qWaitFor([&] { return child.state() == QProcess::NotRunning; }, 120'000);
        if (!ended)
            child.kill();
        ASSERT_TRUE(ended) << child.readAll().toStdString();
        const std::string output = child.readAll().toStdString();
        ASSERT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
        ASSERT_EQ(child.exitCode(), 0) << output;
        ASSERT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
    }
}
