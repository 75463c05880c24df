// Edit ▸ Grab Web Address, its variants and the toolbar's grab button, and Edit ▸ Insert
// Link To File or Folder with Fields ▸ Deactivate Field Link, in the program as main()
// assembles it; the browsers are faked at the bridge.
#include "JourneyTestBase.h"

#include "BasicViewModel.h"
#include "EditorTableController.h"
#include "EditorToolbarController.h"
#include "FakeBrowserBridge.h"
#include "FakeHttpServer.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "LinuxBrowserBridge.h"
#include "RXTableView.h"
#include "RichText.h"
#include "Toolbar.h"
#include "ToolbarItem.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>

#include <unistd.h>

namespace {

class WebCaptureJourneyTest : public JourneyTestBase {
protected:
    FakeBrowserBridge m_browsers;
};

// The links over the text's characters from the start, each once, in order.
QStringList linksOver(QTextDocument* document, int start, int length)
{
    // Walks each character of the range and reads its anchor, appending only when it differs from
    // the entry before, so each run of equal links gives one entry. For example, "ab" linked to X
    // followed by an unlinked "c" gives {X, ""}: an unlinked run shows as an empty string. The
    // same link in two runs split by other text is listed twice.
    QStringList links;
    for (int at = start; at < start + length; ++at) {
        QTextCursor cursor(document);
        // For a range starting at 7 with length 3, this reads the characters at 7, 8 and 9 through
        // positions 8, 9 and 10.
        cursor.setPosition(at + 1); // the format of the character before
        const QString link = cursor.charFormat().anchorHref();
        if (links.isEmpty() || links.back() != link)
            links.append(link);
    }
    return links;
}

} // namespace

TEST_F(WebCaptureJourneyTest, GrabWebAddress_AddsTheFrontPageRecordAfterRecord)
{
    // The datafile starts with two records, so each successful grab shows up as the record count
    // going past 2.
    const QString path = writeDatafile("Web.nv3", {{"F1", "Name"}}, {{"Ada"}, {"Bob"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // The clipboard text is expected as the record's last paragraph after a grab with the toggle,
    // and is absent after grabURLWithoutPaste.
    auto* clipboard = new QMimeData;
    clipboard->setText("from the clipboard");
    QApplication::clipboard()->setMimeData(clipboard);

    // No browser yet: the alert, and no record.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithToggle:"));
    // With no browser running, the grab gives exactly one alert and leaves the catalog at two
    // records.
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.lastAlert().request.messageText,
              "Norva Pro cannot find an open Web browser that it can communicate with.");
    EXPECT_EQ(editor->engine().catalog()->count(), 2);

    m_browsers.run("rimZ", 400);
    m_browsers.showPage("rimZ", "https://example.org/a", "Page A");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithToggle:"));
    EXPECT_EQ(editor->engine().catalog()->count(), 3);
    // The record text is the page title, a blank line, the address, a blank line, and then the
    // clipboard text.
    EXPECT_EQ(editor->engine().currentRecord()->textString(),
              "Page A\n\nhttps://example.org/a\n\nfrom the clipboard");
    EXPECT_TRUE(editor->freeformTextView()->hasFocus());
    EXPECT_TRUE(editor->window()->isWindowModified());
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        editor->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") + "/web-capture.png");

    // Another page, without the clipboard, from a record just shown.
    m_browsers.showPage("rimZ", "https://example.org/b", "Page B");
    // The grab starts from the first record and still adds a new record, 4 in all, which becomes
    // the current record.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "goToFirstRecord:"));
    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithoutPaste:"));
    EXPECT_EQ(editor->engine().catalog()->count(), 4);
    EXPECT_EQ(editor->engine().currentRecord()->textString(),
              "Page B\n\nhttps://example.org/b\n\n");

    // The toolbar's button grabs as the menu item does.
    QToolButton* grab = toolbarButton(editor->window(), "GrabURL");
    // If the window's toolbar has no GrabURL button, one is inserted at index 0. Events are then
    // processed so that its button widget exists before it is looked up again.
    if (!grab) {
        ASSERT_TRUE(
            editor->toolbarController().toolbar()->insertItemWithItemIdentifier("GrabURL", 0));
        QCoreApplication::processEvents();
        grab = toolbarButton(editor->window(), "GrabURL");
    }
    ASSERT_TRUE(grab);
    ASSERT_TRUE(grab->isEnabled());
    QTest::mouseClick(grab, Qt::LeftButton);
    EXPECT_EQ(editor->engine().catalog()->count(), 5);
    EXPECT_TRUE(editor->engine().currentRecord()->textString().startsWith("Page B\n\n"));
    // The count is still 1, so neither the menu grabs nor the toolbar grab raised an alert after
    // the first one, which was for no browser.
    EXPECT_EQ(m_presenter.alerts().size(), 1);
}

TEST_F(WebCaptureJourneyTest, DesktopBrowsers_ChromiumByItsPortFile_FirefoxByItsSessionStore)
{
    const QString path = writeDatafile("Pages.nv3", {{"F1", "Name"}}, {{"Ada"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // Chromium started with remote debugging: its port file, its lock naming this process,
    // and its endpoint on 127.0.0.1, which escapes the title.
    FakeHttpServer endpoint;
    // The endpoint returns the title HTML-escaped, and the expected record text has it unescaped.
    endpoint.answer("/json/list",
                    {200, R"([{"type":"page","url":"https://example.org/tags",)"
                          R"("title":"Tag &lt;b&gt; &quot;double&quot; &#39;single&#39;"}])"});
    QTemporaryDir config;
    QTemporaryDir home;
    const QByteArray lockOwner = QByteArray::number(qint64(::getpid()));
    QDir().mkpath(config.filePath("chromium"));
    QFile portFile(config.filePath("chromium/DevToolsActivePort"));
    ASSERT_TRUE(portFile.open(QIODevice::WriteOnly));
    // The port file holds the endpoint's port on its first line and a browser path on its second.
    portFile.write(QByteArray::number(endpoint.url("/").port()) + "\n/devtools/browser/1\n");
    portFile.close();
    // The lock is a symlink whose target ends in this process's id. The process directory built
    // below holds only that id.
    ASSERT_EQ(::symlink(("debian-" + lockOwner).constData(),
                        QFile::encodeName(config.filePath("chromium/SingletonLock")).constData()),
              0);
    // Firefox, running on its profile (where newer versions keep it) with a session store
    // written by liblz4.
    const QString firefox = config.filePath("mozilla/firefox");
    // Both Firefox files are copied from the fixtures into the temporary config root, and their
    // parent directories are created first.
    for (const QString name :
         {"profiles.ini", "norva.default-release/sessionstore-backups/recovery.jsonlz4"}) {
        QDir().mkpath(QFileInfo(firefox + '/' + name).path());
        ASSERT_TRUE(
            QFile::copy(NORVA_FIXTURES_DIR "/browser/firefox/" + name, firefox + '/' + name));
    }
    const QString firefoxLock = firefox + "/norva.default-release/lock";
    // Firefox's lock is a symlink in the profile whose target ends in this process's id, like
    // Chromium's.
    ASSERT_EQ(::symlink(("127.0.1.1:+" + lockOwner).constData(),
                        QFile::encodeName(firefoxLock).constData()),
              0);
    // A process table of its own, holding this process alone: a browser running on the
    // machine must not be found.
    QTemporaryDir proc;
    // The process table has one entry, the directory named after this test's pid. A lock naming
    // any other process would have no match here.
    ASSERT_TRUE(QDir().mkpath(proc.filePath(QString::number(qint64(::getpid())))));
    // The bridge reads processes, configuration and home from the three temporary roots, not the
    // real ones.
    LinuxBrowserBridge desktop(proc.path(), config.path(), home.path());
    // The desktop bridge replaces the shared one for the grabs below. The fake bridge is put back
    // at the end of the test.
    BrowserBridge::setSharedForTesting(&desktop);

    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithoutPaste:"));
    EXPECT_EQ(editor->engine().currentRecord()->textString(),
              "Tag <b> \"double\" 'single'\n\nhttps://example.org/tags\n\n");

    // Chromium quit: Firefox's front tab.
    portFile.remove();
    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithoutPaste:"));
    EXPECT_EQ(editor->engine().currentRecord()->textString(),
              QStringLiteral("Caf\u00e9 \u201cquotes\u201d & "
                             "ampersand\n\nhttps://caf\u00e9.example/menu?a=1&b=2\n\n"));
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        editor->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") +
                                      "/web-capture-firefox.png");

    // None left: the alert says how to make a browser askable.
    QFile::remove(firefoxLock);
    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithoutPaste:"));
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_TRUE(
        m_presenter.lastAlert().request.informativeText.contains("--remote-debugging-port=0"));
    BrowserBridge::setSharedForTesting(&m_browsers);
}

TEST_F(WebCaptureJourneyTest, InsertLinkToFileOrFolder_TextAfterACancelledPanel_ThenAField)
{
    const QString path = writeDatafile("Links.nv3", {{"F1", "Where"}}, {{"Ada"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    QDir(m_dir.path()).mkpath("Project Files");
    const QString folder = m_dir.filePath("Project Files");
    const QString folderUrl = QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded);

    FreeformTextView* text = editor->freeformTextView();
    QTest::mouseClick(text->viewport(), Qt::LeftButton);
    ASSERT_TRUE(text->hasFocus());
    QTest::keyClicks(text, "files: ");
    const qsizetype panelsBefore = m_presenter.openPanels().size();
    // An empty answer to the open panel works like a cancel: nothing is inserted.
    m_presenter.answerOpenPanel({});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "insertFileLink:"));
    EXPECT_EQ(text->toPlainText(), "files: ");

    m_presenter.answerOpenPanel({QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "insertFileLink:"));
    // Both commands showed a panel, including the cancelled one, hence the +2.
    EXPECT_EQ(m_presenter.openPanels().size(), panelsBefore + 2);
    EXPECT_EQ(text->toPlainText(), "files: Project Files");
    QTextCursor cursor(text->document());
    // The cursor reads the character before the position, which is inside the inserted "Project
    // Files", so that character must carry the folder's encoded file URL.
    cursor.setPosition(int(text->toPlainText().size()) - 1);
    EXPECT_EQ(cursor.charFormat().anchorHref(), folderUrl);
    if (qEnvironmentVariableIsSet("NORVA_SHOTS"))
        editor->window()->grab().save(qEnvironmentVariable("NORVA_SHOTS") + "/file-link.png");

    // In a field being edited the address goes in as text, and its links can be dropped.
    EXPECT_FALSE(chooseMenuItem(editor->window(), "deactivateFieldLink:"));
    // A single click in the value column of row 0 opens the field's cell editor.
    editor->tableController()->singleClicked(BasicViewModel::ValueColumn, 0);
    FieldCellEditor* cell = editor->tableController()->basicTableView()->cellEditor();
    ASSERT_TRUE(cell);
    cell->setFocus();
    // Selecting all makes the inserted address replace "Ada", so the cell holds the URL alone.
    cell->selectAll();
    m_presenter.answerOpenPanel({QUrl::fromLocalFile(folder)});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "insertFileLink:"));
    EXPECT_EQ(cell->text(), folderUrl);
    // A link is set over the first four characters so the command has one to remove.
    cell->setLinks({{0, 4, folderUrl}});
    ASSERT_TRUE(chooseMenuItem(editor->window(), "deactivateFieldLink:"));
    EXPECT_TRUE(cell->links().isEmpty());
    EXPECT_TRUE(editor->window()->isWindowModified());
}

// An address the browser gives with characters at which a link typed into the text ends
// (a backtick, braces, a bar): the captured address is one link, whole.
TEST_F(WebCaptureJourneyTest, CapturedAddressWithABacktick_IsOneLinkWhole)
{
    const QString path = writeDatafile("Web.nv3", {{"F1", "Name"}}, {{"Ada"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    m_browsers.run("rimZ", 400);
    const struct {
        QString address;
        QString link;
    } cases[] = {
        {"https://example.org/search?q=`ls`&x={1}", "https://example.org/search?q=`ls`&x={1}"},
        {"www.example.org/a|b`c", "http://www.example.org/a|b`c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        m_browsers.showPage("rimZ", c.address, "Found");
        ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithoutPaste:"));
        ASSERT_EQ(editor->engine().currentRecord()->textString(), "Found\n\n" + c.address + "\n\n");
        // Position 7 is just past "Found\n\n" (5 + 2 characters), where the address begins. The
        // whole address must be exactly one link.
        EXPECT_EQ(linksOver(editor->freeformTextView()->document(), 7, int(c.address.size())),
                  QStringList{c.link});
    }
}

// The captured address is saved as the one link it is shown as, and so it is reopened.
TEST_F(WebCaptureJourneyTest, CapturedAddressWithABacktick_SavedAndReopenedAsOneLink)
{
    const QString path = writeDatafile("Web.nv3", {{"F1", "Name"}}, {{"Ada"}}, "Basic");
    EditorWindowController* editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    m_browsers.run("rimZ", 400);
    // The address holds $(), backticks, a semicolon, braces and a bar, all of which must stay
    // inside one link.
    const QString address = "http://127.0.0.1:8099/p?x=$(id)&y=`id`;z={a}|w";
    m_browsers.showPage("rimZ", address, "Found");
    ASSERT_TRUE(chooseMenuItem(editor->window(), "grabURLWithoutPaste:"));
    ASSERT_EQ(editor->engine().currentRecord()->textString(), "Found\n\n" + address + "\n\n");
    // Ctrl+S writes the datafile so that its records can be read back from disk.
    QTest::keyClick(editor->window(), Qt::Key_S, Qt::ControlModifier);

    std::unique_ptr<QTextDocument> saved;
    // The records are found by their TextString containing the address and must also carry
    // TextRTFD data. If several match, the last one read is kept.
    const PlistValue records = readDatafile(path).value("Records");
    ASSERT_TRUE(records.asDictionary());
    for (const PlistDictionary::Entry& entry : *records.asDictionary()) {
        const PlistDictionary* record = entry.value.asDictionary();
        ASSERT_TRUE(record);
        const PlistValue rtfd = record->value("TextRTFD");
        if (record->value("TextString").stringValue().contains(address) && rtfd.asData()) {
            RichTextResult text = RichText::fromRtfd(*rtfd.asData());
            ASSERT_TRUE(text.ok());
            saved = std::move(text.document);
        }
    }
    ASSERT_TRUE(saved);
    // The RTFD as saved must already hold the one whole link, before any reopening.
    EXPECT_EQ(linksOver(saved.get(), 7, int(address.size())), QStringList{address});

    // Posted deferred deletes are flushed so the old window is gone before the path is opened
    // again.
    editor->document()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    editor = openWithCommand(path);
    ASSERT_TRUE(editor);
    // After reopening, the captured record is expected as the last one, and its link is rebuilt
    // from the saved RTFD.
    ASSERT_TRUE(chooseMenuItem(editor->window(), "goToLastRecord:"));
    ASSERT_EQ(editor->engine().currentRecord()->textString(), "Found\n\n" + address + "\n\n");
    EXPECT_EQ(linksOver(editor->freeformTextView()->document(), 7, int(address.size())),
              QStringList{address});
}
