// Grab Web Address and its variants over a real editor window, the browsers faked.
#include "WebCaptureController.h"
#include "RecordDataTesting.h"

#include "EditorRecordsController.h"
#include "EditorTestBase.h"
#include "FakeBrowserBridge.h"
#include "FreeformTextView.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

#include <stdexcept>

namespace {

// The page that SetUp has the fake bridge show. The expected record texts are built from these two
// strings, so changing either one changes every expectation below.
const QString PageUrl = QStringLiteral("https://example.org/page");
const QString PageTitle = QStringLiteral("Example Page");

// Each test gets an editor window from EditorTestBase, a bridge already showing PageUrl and
// PageTitle, and a clipboard that holds plain text. The tests then run capture commands and read
// back the current record, the catalog count and the presenter's alerts.
class WebCaptureControllerTest : public EditorTestBase {
protected:
    void SetUp() override
    {
        EditorTestBase::SetUp();
        // The browser is run first and then given its page. The NoBrowser test expects that a
        // second bridge, constructed with nothing shown, leaves the capture with no browser even
        // while this one still exists.
        m_bridge.run("rimZ");
        m_bridge.showPage("rimZ", PageUrl, PageTitle);
        // The clipboard takes ownership of this QMimeData. Its text "pasted" is what the pasting
        // variants append after the captured title and address.
        auto* clipboard = new QMimeData;
        clipboard->setText(QStringLiteral("pasted"));
        QApplication::clipboard()->setMimeData(clipboard);
    }

    // Two records with text and a field "N", kind and settings as given.
    EditorWindowController* openDatafile(bool mobile = false, bool emptyCurrent = false)
    {
        auto document = std::make_unique<DatafileDocument>();
        // A mobile datafile is the kind whose records keep plain text only, as
        // MobileDatafile_StoresPlainTextOnly checks through an empty textRTFD.
        if (mobile)
            document->setFileType(DatafileDocument::MobileDatafileType);
        // Fields "N" and "U" give the titleField and urlField settings somewhere to send the title
        // and address other than the text.
        document->datafileSettings()->setFields(PlistArray{
            PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "N"},
                            {DatafileSettingsData::FieldNameKey, "Name"}},
            PlistDictionary{{DatafileSettingsData::FieldIdentifierKey, "U"},
                            {DatafileSettingsData::FieldNameKey, "Address"}}});
        // Record 1 gets text "1" and record 2 gets "2". With emptyCurrent, record 1 gets no text,
        // and EmptyCurrentRecord_ReceivesTheCapture expects that record to be current on opening.
        for (int i = 1; i <= 2; ++i) {
            auto record = std::make_shared<RecordData>();
            if (!(emptyCurrent && i == 1))
                record->setTextString(QString::number(i), RecordDataTesting::key());
            // Each record goes into the record store and also at the end of the catalog. The
            // selection is rebuilt from that catalog before the document is shown.
            document->datafileRecords()->setRecord(record, record->identifier());
            document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
        }
        document->datafileCatalog()->rebuildSelectedIdentifiers();
        // m_document keeps a plain pointer to the shown document, so that checks such as
        // isDocumentEdited can read it later.
        m_document = show(std::move(document));
        return editorOf(m_document);
    }

    // Every capture writes into the record the engine currently holds, so tests read their results
    // from here after each call.
    static std::shared_ptr<RecordData> current(EditorWindowController* editor)
    {
        return editor->engine().currentRecord();
    }

    FakeBrowserBridge m_bridge;
    DatafileDocument* m_document = nullptr;
};

} // namespace

TEST_F(WebCaptureControllerTest, DefaultSettings_TitleUrlAndPasteInTheText)
{
    EditorWindowController* editor = openDatafile();
    const qint64 before = editor->engine().catalog()->count();
    // The selector goes through the editor's action dispatch, as a menu command would, instead of
    // calling the controller directly.
    editor->performAction("grabURL:");

    // With default settings and a non-empty current record, a capture adds a record, so the
    // catalog grows from 2 to 3.
    EXPECT_EQ(editor->engine().catalog()->count(), before + 1);
    // By default titleField and urlField are both "Text", so the title and address land in the
    // text, each followed by a blank line. The clipboard text follows because pasteClipboard
    // defaults to true.
    const QString stored = PageTitle + "\n\n" + PageUrl + "\n\npasted";
    EXPECT_EQ(current(editor)->textString(), stored);
    // A normal datafile stores rich text as well as the plain text; compare the mobile test, where
    // it stays empty.
    EXPECT_FALSE(current(editor)->textRTFD().isEmpty());
    // After a paste two more line feeds, the caret after them.
    FreeformTextView* text = editor->freeformTextView();
    EXPECT_EQ(text->toPlainText(), stored + "\n\n");
    EXPECT_EQ(text->textCursor().position(), text->toPlainText().size());
    EXPECT_TRUE(m_document->isDocumentEdited());
    // A successful capture raises no alert.
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
}

TEST_F(WebCaptureControllerTest, Fields_TitleAndUrlWhereTheSettingsSay)
{
    struct Case {
        const char* titleField;
        const char* urlField;
        QString text;
        QString name;
        QString address;
    };
    // Each case gives the title field, the address field, and the expected text, "N" and "U"
    // values. For example, title to "Text" and address to "U" gives text PageTitle + "\n\n", an
    // empty "N", and "U" holding the address.
    const Case cases[] = {
        {"N", "U", "", PageTitle, PageUrl},
        {"Text", "U", PageTitle + "\n\n", "", PageUrl},
        {"N", "Text", PageUrl + "\n\n", PageTitle, ""},
        // One field for both keeps the address.
        {"U", "U", "", "", PageUrl},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh datafile, so one case's record and settings cannot carry into the
        // next.
        EditorWindowController* editor = openDatafile();
        editor->settings()->setTitleField(c.titleField);
        editor->settings()->setUrlField(c.urlField);
        // No paste, so the clipboard text stays out of the expected values.
        editor->webCaptureController().grabURLWithoutPaste();
        const std::shared_ptr<RecordData> record = current(editor);
        EXPECT_EQ(record->textString(), c.text) << c.titleField << c.urlField;
        EXPECT_EQ(record->fields().value("N").stringValue(), c.name) << c.titleField << c.urlField;
        EXPECT_EQ(record->fields().value("U").stringValue(), c.address) << c.titleField << c.urlField;
    }
}

TEST_F(WebCaptureControllerTest, PasteVariants_DecideAndRestorePasteClipboard)
{
    EditorWindowController* editor = openDatafile();
    WebCaptureController& capture = editor->webCaptureController();
    // The common start of every result. Each call below captures into a new current record, so
    // each expectation sees only that one call's result.
    const QString captured = PageTitle + "\n\n" + PageUrl + "\n\n";

    // The explicit no-paste variant leaves the pasteClipboard setting as it found it, true by
    // default.
    capture.grabURLWithoutPaste();
    EXPECT_EQ(current(editor)->textString(), captured);
    EXPECT_TRUE(editor->settings()->pasteClipboard());

    // With the setting off, grabURL follows it and adds nothing. grabURLWithPaste pastes anyway
    // and still leaves the setting false.
    editor->settings()->setPasteClipboard(false);
    capture.grabURL();
    EXPECT_EQ(current(editor)->textString(), captured);
    capture.grabURLWithPaste();
    EXPECT_EQ(current(editor)->textString(), captured + "pasted");
    EXPECT_FALSE(editor->settings()->pasteClipboard());

    // Alt inverts the decision, Shift makes it plain text.
    auto* rich = new QMimeData;
    rich->setText(QStringLiteral("bold"));
    rich->setHtml(QStringLiteral("<b>bold</b>"));
    QApplication::clipboard()->setMimeData(rich);
    // With the setting false, Alt turns this capture into a paste, and Shift pastes the HTML
    // clipboard as the plain word "bold".
    capture.grabURLWithToggle(Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(current(editor)->textString(), captured + "bold");
    // No bold weight in the view's HTML shows that the markup did not reach the text.
    EXPECT_FALSE(editor->freeformTextView()->document()->toHtml().contains("font-weight:700"));
    // With no modifier the capture follows the false setting, so nothing is pasted.
    capture.grabURLWithToggle(Qt::NoModifier);
    EXPECT_EQ(current(editor)->textString(), captured);
    // Pastes as plain text whatever the setting says.
    capture.grabURLPastePlainText();
    EXPECT_EQ(current(editor)->textString(), captured + "bold");
}

TEST_F(WebCaptureControllerTest, EmptyCurrentRecord_ReceivesTheCapture)
{
    // The second argument leaves record 1, the current one, without text.
    EditorWindowController* editor = openDatafile(false, true);
    const std::shared_ptr<RecordData> empty = current(editor);
    ASSERT_TRUE(empty->textString().isEmpty());
    // An empty current record is filled instead of a new one being added. The same shared_ptr
    // stays current, and the catalog keeps its two records.
    editor->webCaptureController().grabURLWithoutPaste();
    EXPECT_EQ(current(editor), empty);
    EXPECT_EQ(editor->engine().catalog()->count(), 2);
}

TEST_F(WebCaptureControllerTest, MobileDatafile_StoresPlainTextOnly)
{
    EditorWindowController* editor = openDatafile(true);
    // grabURL pastes by default. The plain text matches a normal datafile's, but no rich text is
    // stored.
    editor->webCaptureController().grabURL();
    EXPECT_EQ(current(editor)->textString(), PageTitle + "\n\n" + PageUrl + "\n\npasted");
    EXPECT_TRUE(current(editor)->textRTFD().isEmpty());
}

// The service answers whether the page was added: a paste that brought nothing takes
// nothing away from that, so that a script does not add the page again.
TEST_F(WebCaptureControllerTest, ServicePasteboard_AnswersWhetherThePageWasAdded)
{
    EditorWindowController* editor = openDatafile();
    WebCaptureController& capture = editor->webCaptureController();
    // Data in one format the paste cannot read. The capture still answers true, and the text ends
    // after the address's blank line.
    QMimeData unreadable;
    unreadable.setData("application/x-nothing", "??");
    // Pastes the data passed in rather than the application clipboard, and returns whether the
    // page was added.
    EXPECT_TRUE(capture.grabURLWithPasteboard(&unreadable, Qt::NoModifier));
    EXPECT_EQ(current(editor)->textString(), PageTitle + "\n\n" + PageUrl + "\n\n");

    QMimeData text;
    text.setText("sent");
    EXPECT_TRUE(capture.grabURLWithPasteboard(&text, Qt::NoModifier));
    EXPECT_EQ(current(editor)->textString(), PageTitle + "\n\n" + PageUrl + "\n\nsent");
    // Alt: no paste, and nothing failed.
    EXPECT_TRUE(capture.grabURLWithPasteboard(&text, Qt::AltModifier));
    // A null pasteboard is not a failure either: the answer is still true.
    EXPECT_TRUE(capture.grabURLWithPasteboard(nullptr, Qt::NoModifier));

    // A paste that throws: the alert, and the record keeps title and address.
    editor->recordsController().setPasteForTesting(
        [](const QMimeData*, bool) -> bool { throw std::runtime_error("unsteady"); });
    // The thrown exception does not escape, and the answer stays true, so a script does not add
    // the page a second time.
    EXPECT_TRUE(capture.grabURLWithPasteboard(&text, Qt::NoModifier));
    EXPECT_EQ(current(editor)->textString(), PageTitle + "\n\n" + PageUrl + "\n\n");
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    // The alert carries its own fixed message, not the exception's text.
    EXPECT_EQ(m_presenter.alerts().front().request.messageText, "Memory Error.");
}

TEST_F(WebCaptureControllerTest, NoBrowserNoPageOrSyncing_NothingChanges)
{
    EditorWindowController* editor = openDatafile();
    const qint64 before = editor->engine().catalog()->count();
    // Constructing this bridge with nothing running is enough for the capture to find no browser.
    FakeBrowserBridge none;
    editor->performAction("grabURL:");
    // A missing browser produces both one alert and one beep.
    ASSERT_EQ(m_presenter.alerts().size(), 1);
    EXPECT_EQ(m_presenter.beepCount(), 1);
    EXPECT_EQ(m_presenter.alerts()[0].request.messageText,
              "Norva Pro cannot find an open Web browser that it can communicate with.");
    // How to make a browser askable, then the request to report it.
    EXPECT_EQ(m_presenter.alerts()[0].request.informativeText,
              "Norva reads the front page of Firefox, and of Chromium, Google Chrome, Brave, "
              "Microsoft Edge, Opera, Vivaldi or Yandex started with remote debugging, for "
              "example \"chromium --remote-debugging-port=0\".\n\nIf you have a Web browser "
              "open, please report this to us at support@norva.app.");
    // A single OK button.
    EXPECT_EQ(m_presenter.alerts()[0].request.buttons, QStringList({"OK"}));

    // A browser that shows no page, then one with a page but no title.
    none.run("sfri", 5);
    // Neither run shows a page, so the capture fails: it answers false, raises a second alert and
    // adds no record.
    none.run("rimZ", 9);
    EXPECT_FALSE(editor->webCaptureController().grabURLWithPasteboard(nullptr, Qt::NoModifier));
    ASSERT_EQ(m_presenter.alerts().size(), 2);
    EXPECT_EQ(m_presenter.alerts()[1].request.messageText,
              "There is no Web page window available in the current browser (Safari).");
    EXPECT_EQ(m_presenter.alerts()[1].request.informativeText,
              "Please open a Web page and try again.");
    // A failed capture leaves the catalog as it was.
    EXPECT_EQ(editor->engine().catalog()->count(), before);

    // With no title (std::nullopt), the capture writes "Title" as the first line in its place.
    none.showPage("sfri", PageUrl, std::nullopt);
    editor->webCaptureController().grabURLWithoutPaste();
    EXPECT_EQ(current(editor)->textString(), "Title\n\n" + PageUrl + "\n\n");

    // The count after the last successful capture is the baseline for the syncing check.
    const qint64 captured = editor->engine().catalog()->count();
    // While the engine syncs, every capture command does nothing. The count stays the same, no
    // third alert appears, and grabURLWithPasteboard answers false.
    editor->engine().setNowSyncing(true);
    for (const char* command : {"grabURL:", "grabURLWithoutPaste:", "grabURLWithPaste:",
                                "grabURLPastePlainText:", "grabURLWithToggle:"})
        editor->performAction(command);
    EXPECT_FALSE(editor->webCaptureController().grabURLWithPasteboard(nullptr, Qt::NoModifier));
    editor->engine().setNowSyncing(false);
    EXPECT_EQ(editor->engine().catalog()->count(), captured);
    EXPECT_EQ(m_presenter.alerts().size(), 2);
}
