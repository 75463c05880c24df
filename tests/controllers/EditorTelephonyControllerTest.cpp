// Phone numbers in the current record, the Dial commands with a recording dialer and URL
// opener, and Make Telephone Links over real editor windows.
#include "EditorTelephonyController.h"
#include "RecordDataTesting.h"

#include "DatafileChanges.h"
#include "DialingSets.h"
#include "EditorTableController.h"
#include "EditorTestBase.h"
#include "FieldCellEditor.h"
#include "FreeformTextView.h"
#include "RXTableView.h"
#include "RichText.h"
#include "TelephoneLinks.h"
#include "Telephony.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Failures name the strings, not their bytes.
static void PrintTo(const QString& string, std::ostream* stream)
{
    *stream << '"' << string.toStdString() << '"';
}

namespace {

using Controller = EditorTelephonyController;

const QString DefaultTemplates =
    QStringLiteral("nnn-nnnn\nnnn-nnn-nnnn\nnnn nnn-nnnn\n(nnn)nnn-nnnn\n(nnn) nnn-nnnn");

// Each case is split only at lowercase x, and the pieces are kept up to the first empty one. So
// "555xx12" keeps "555" and drops "12", and a leading x as in "x12" leaves no pieces at all. An
// uppercase X stays inside the piece.
TEST(TelephoneNumberPieces, SplitAtEachLowerCaseX)
{
    const struct {
        QString number;
        QStringList pieces;
    } cases[] = {{"555-1234x12x3", {"555-1234", "12", "3"}},
                 {"555x", {"555"}},
                 {"x12", {}},
                 {"555xx12", {"555"}},
                 {"555X12", {"555X12"}},
                 {"", {}}};
    for (const auto& each : cases)
        EXPECT_EQ(Controller::phoneNumberArrayFromString(each.number), each.pieces)
            << each.number.toStdString();
}

// The bracket string both opens and closes the number, and only the text between its first two
// occurrences is returned. So with "[[" the result runs up to the second "[[" and keeps the "]] "
// before it. Two brackets side by side give an empty number, and so do a missing closing bracket
// and an empty bracket string.
TEST(TelephoneNumberBrackets, OnlyTheFirstPairCounts)
{
    const struct {
        QString text;
        QString bracket;
        QString number;
    } cases[] = {{"call \\555-1234\\ now", "\\", "555-1234"},
                 {"\\\\555-1234\\", "\\", ""},
                 {"one \\555-1234 only", "\\", ""},
                 {"[[555]] [[777]]", "[[", "555]] "},
                 {"#555#", "", ""}};
    for (const auto& each : cases)
        EXPECT_EQ(Controller::bracketedPhoneNumberInString(each.text, each.bracket), each.number)
            << each.text.toStdString();
}

// The cases pass a window into the text by start and length. A number is found only where it fits
// one of the templates. The case that starts at 1 begins inside the first number, so only the
// second can match. Cutting "555-1234" to 6 characters leaves too little to fit "nnn-nnnn".
TEST(TelephoneNumberSearch, FirstMatchingRunInTheWindow)
{
    const QStringList formats = DefaultTemplates.split(u'\n');
    const struct {
        QString text;
        qsizetype start;
        qsizetype length; // -1: to the end
        QString number;
    } cases[] = {
        {"Call 555-1234 now", 0, -1, "555-1234"},   {"(555) 123-4567", 0, -1, "(555) 123-4567"},
        {"555-1234.", 0, -1, "555-1234"},           {"555-1234 x", 0, -1, ""},
        {"555-1234\nmore text", 0, -1, "555-1234"}, {"(555)%20123-4567", 0, -1, "(555) 123-4567"},
        {"12 then 555-1234", 0, -1, "555-1234"},    {"555-1234 and 555-9876", 1, -1, "555-9876"},
        {"555-1234 555-9876", 1, -1, ""},           {"555-1234", 0, 6, ""}};
    for (const auto& each : cases) {
        // A length of -1 becomes the rest of the text: "Call 555-1234 now" from 0 gives 17.
        const qsizetype length = each.length < 0 ? each.text.size() - each.start : each.length;
        EXPECT_EQ(Telephony::firstMatchingNumber(each.text, each.start, length, formats),
                  each.number)
            << each.text.toStdString();
    }
    // With no templates at all nothing can match, even a number that fits the defaults.
    EXPECT_EQ(Telephony::firstMatchingNumber(QStringLiteral("555-1234"), 0, 8, {}), "");
}

TEST(TelephoneUrls, HandedToTheDesktopAsTelAndTheNumber)
{
    const struct {
        QString text;
        bool linkable;  // as the text of a link
        QString opened; // the address handed to the desktop; empty: none
    } cases[] = {{"tel://555-1234", true, "tel:555-1234"},
                 {"tel:555-9876", true, "tel:555-9876"},
                 {"TEL://555-1234", true, "tel:555-1234"},
                 // A number written with blanks goes as its digits alone, as Dial sends it.
                 {"tel://(555)%20123-4567", true, "tel:5551234567"},
                 {"tel://(555)123-4567", true, "tel:(555)123-4567"},
                 // A field Make Telephone Links filled keeps the number's blanks.
                 {"tel://(555) 123-4567", false, "tel:5551234567"},
                 {"tel://+1 555-123.4567", false, "tel:+1555123.4567"},
                 // Digits that would read as an IPv4 host keep their number.
                 {"tel://2747481542", true, "tel:2747481542"},
                 {"tel://5551234", true, "tel:5551234"},
                 {"tel://555\u00a01234", false, ""},
                 {"tel://555\t1234", false, ""},
                 {"tel://555<1234", false, ""},
                 {"tel://555|1234", false, ""},
                 {"tel://555\\1234", false, ""},
                 {"tel://", true, ""},
                 {"http://example.org", true, ""},
                 {"", false, ""}};
    // Each text is checked twice: once as link text, and once for the address it would open,
    // compared in fully encoded form.
    for (const auto& each : cases) {
        EXPECT_EQ(Telephony::isStrictUrlText(each.text), each.linkable) << each.text.toStdString();
        const std::optional<QUrl> url = Telephony::telephoneUrl(each.text);
        EXPECT_EQ(url ? url->toString(QUrl::FullyEncoded) : QString(), each.opened)
            << each.text.toStdString();
    }
}

// A selection is dialed only when it is a number: a click into a field selects all of it,
// and a modem reads the letters of a dial string as commands.
TEST(TelephoneSelections, DialedOnlyAsANumber_WithoutTheSchemeOfALink)
{
    // The expected values trim leading blanks and a trailing newline, drop a tel scheme and turn
    // %20 into a blank. They keep "+", "*", "/", "#", dots, parentheses and a lowercase x
    // extension. Any other letter, a comma, a semicolon, a newline inside the number, or text with
    // no digit gives nullopt, as does a non-tel scheme.
    const struct {
        QString selected;
        std::optional<QString> dialed;
    } cases[] = {{" 1397", "1397"},
                 {"555-0101", "555-0101"},
                 {"tel://555-0101", "555-0101"},
                 {"tel:555-0101", "555-0101"},
                 {"TEL://(555)%20123-4567", "(555) 123-4567"},
                 {"tel://(555) 123-4567\n", "(555) 123-4567"},
                 {"+1 (555) 123.4567 x12", "+1 (555) 123.4567 x12"},
                 {"*67 555/0101#", "*67 555/0101#"},
                 {"x12", "x12"},
                 {"Ada Plain", std::nullopt},
                 {"tel://", std::nullopt},
                 {"- ( )", std::nullopt},
                 {"555-0101 Home", std::nullopt},
                 {"555X0101", std::nullopt},
                 {"555-0101;ath", std::nullopt},
                 {"555,0101", std::nullopt},
                 {"555W0101", std::nullopt},
                 {"555-01\n01", std::nullopt},
                 {"http://555.0101", std::nullopt}};
    for (const auto& each : cases)
        EXPECT_EQ(Telephony::dialableSelection(each.selected), each.dialed)
            << each.selected.toStdString();
}

// A number inside a link the user made keeps that link whole; one linked alone by an
// earlier pass is linked and counted again.
TEST(TelephoneLinksInText, ANumberInsideAnotherLinkIsLeftAlone)
{
    using Links = QList<QPair<QString, QString>>;
    const struct {
        QString text;
        qsizetype linkFrom;
        qsizetype linkLength; // 0: no link
        QString href;
        qint64 added;
        Links after;
    } cases[] = {
        {"Call 555-1234", 0, 0, "", 1, {{"555-1234", "tel://555-1234"}}},
        {"Call tel:555-9876 now", 5, 12, "tel:555-9876", 0, {{"tel:555-9876", "tel:555-9876"}}},
        {"tel://555-9876", 0, 14, "tel://555-9876", 0, {{"tel://555-9876", "tel://555-9876"}}},
        {"See http://example.test/555-1234", 4, 28, "http://example.test/555-1234", 0,
         {{"http://example.test/555-1234", "http://example.test/555-1234"}}},
        {"Ring 555-1234", 5, 8, "https://example.test/", 0, {{"555-1234", "https://example.test/"}}},
        {"Ring 555-1234", 5, 8, "tel://555-1234", 1, {{"555-1234", "tel://555-1234"}}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.text.toStdString());
        QTextDocument text;
        QTextCursor(&text).insertText(each.text);
        // A zero length leaves the text without any link, for the first case.
        if (each.linkLength > 0) {
            QTextCursor cursor(&text);
            // setPosition takes an int, hence the casts of the qsizetype offsets.
            cursor.setPosition(int(each.linkFrom));
            cursor.setPosition(int(each.linkFrom + each.linkLength), QTextCursor::KeepAnchor);
            QTextCharFormat link;
            link.setAnchor(true);
            link.setAnchorHref(each.href);
            cursor.mergeCharFormat(link);
        }
        // Only "nnn-nnnn" is given as a template, so the link counts depend on that one format
        // alone.
        EXPECT_EQ(TelephoneLinks::linkNumbersInText(text, {"nnn-nnnn"}), each.added);
        Links after;
        // Adjacent characters with the same format form one fragment, so each link is collected
        // once, with its whole text and its address.
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().isAnchor())
                    after.append({fragment.fragment().text(),
                                  fragment.fragment().charFormat().anchorHref()});
        EXPECT_EQ(after, each.after);
    }
}

// Where dialed numbers go, as the engine and the sheets would get them.
struct RecordingDialer : EditorTelephonyController::Dialer {
    // One entry per dialer call. The defaulted equality lets a whole list of calls be compared
    // with EXPECT_EQ.
    struct Call {
        QString how; // "engine", "extensions" or "showing"
        QStringList numbers;
        QString modemPath;
        int dialingMethod = 0;
        bool operator==(const Call&) const = default;
    };
    // Each override records which path was taken and the numbers it got. The parent widget is
    // ignored, so a sheet never opens.
    void dialPhoneNumber(const QString& number, const QString& modemPath, int method) override
    {
        calls.append({"engine", {number}, modemPath, method});
    }
    // The pieces arrive already split at x; the first is the number and the rest are its
    // extensions.
    void dialExtensions(const QStringList& pieces, QWidget*, const QString& modemPath,
                        int method) override
    {
        calls.append({"extensions", pieces, modemPath, method});
    }
    void dialPhoneShowingNumber(const QString& number, QWidget*, const QString& modemPath,
                                int method) override
    {
        calls.append({"showing", {number}, modemPath, method});
    }
    QList<Call> calls;
};

// Lets googletest print a call as its path, its numbers joined by commas, the modem path and the
// method, instead of raw bytes.
void PrintTo(const RecordingDialer::Call& call, std::ostream* stream)
{
    *stream << call.how.toStdString() << " " << call.numbers.join(',').toStdString() << " "
            << call.modemPath.toStdString() << " " << call.dialingMethod;
}

class EditorTelephonyTest : public EditorTestBase {
protected:
    // One record to open: its field values keyed by field identifier, and the text of its text
    // area.
    struct Row {
        PlistDictionary fields;
        QString text;
    };

    // Runs after the base setup. It stores the same templates the direct search tests split, and
    // routes every dial into the recording dialer instead of a real one.
    void SetUp() override
    {
        EditorTestBase::SetUp();
        m_defaults.setObject(DefaultTemplates, "PhoneNumberTemplates");
        EditorTelephonyController::setDialerForTesting(&m_dialer);
    }
    void TearDown() override
    {
        // Clears the dialer before the base teardown, so the controller keeps no pointer to this
        // fixture's dialer after the test.
        EditorTelephonyController::setDialerForTesting(nullptr);
        EditorTestBase::TearDown();
    }

    // Fields "Name" (A) and "Phone" (B); each text stored as rich text too.
    EditorWindowController* openRows(const QList<Row>& rows, bool mobile = false)
    {
        // Each call builds and shows a fresh document and replaces m_document and m_editor.
        // m_records only grows, so its indexes stay those of the first document opened in a test.
        auto document = std::make_unique<DatafileDocument>();
        if (mobile)
            document->setFileType(DatafileDocument::MobileDatafileType);
        DatafileSettingsData& settings = *document->datafileSettings();
        // The identifiers here are the keys that Row::fields uses, A for Name and B for Phone.
        settings.setFields(
            PlistArray{PlistDictionary{{"Identifier", "A"}, {"Name", "Name"}, {"Width", 150.0}},
                       PlistDictionary{{"Identifier", "B"}, {"Name", "Phone"}, {"Width", 150.0}}});
        settings.setMode("Basic");
        for (const Row& row : rows) {
            auto record = std::make_shared<RecordData>();
            // The record gets its own deep copy, so it shares no data with the test's row.
            record->setFields(row.fields.deepCopy(), RecordDataTesting::key());
            record->setTextString(row.text, RecordDataTesting::key());
            // Rich text is stored only for a non-empty text, so an empty row has no stored rich
            // text; linksOf gives an empty list whenever that rich text does not read back.
            if (!row.text.isEmpty()) {
                QTextDocument text;
                text.setPlainText(row.text);
                record->setTextRTFD(RichText::toRtfd(text), RecordDataTesting::key());
            }
            // A fixed date lets a test check that the links pass leaves a record's modified date
            // alone.
            record->setModifiedDate(PlistDate{1000});
            document->datafileRecords()->setRecord(record, record->identifier());
            document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
            m_records.append(record);
        }
        // Selecting every record makes all rows shown, which is what the links pass walks.
        document->datafileCatalog()->selectAll();
        m_document = show(std::move(document));
        m_editor = editorOf(m_document);
        // The window is made active, so the focus the tests set lands in this editor.
        m_editor->window()->activateWindow();
        QApplication::setActiveWindow(m_editor->window());
        return m_editor;
    }

    Controller& telephony() const { return m_editor->telephonyController(); }

    // The caret (and selection) in the focused text area.
    void focusText(int position, int anchor = -1)
    {
        FreeformTextView* view = m_editor->freeformTextView();
        view->setFocus();
        QTextCursor cursor(view->document());
        cursor.setPosition(anchor < 0 ? position : anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }
    // Field 0 is A (Name) and field 1 is B (Phone), as openRows defines them.
    void focusField(quint64 field)
    {
        m_editor->tableController()->basicTableView()->setFocus();
        m_editor->tableController()->setCurrentField(field);
    }

    // The links of the record's rich text: each linked text and its address.
    static QList<QPair<QString, QString>> linksOf(const RecordData& record)
    {
        QList<QPair<QString, QString>> links;
        const RichTextResult rich = RichText::fromRtfd(record.textRTFD());
        if (!rich.ok())
            return links;
        for (QTextBlock block = rich.document->begin(); block.isValid(); block = block.next())
            for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
                if (fragment.fragment().charFormat().isAnchor())
                    links.append({fragment.fragment().text(),
                                  fragment.fragment().charFormat().anchorHref()});
        return links;
    }

    // Runs the links command and waits for its total.
    QString makeLinks()
    {
        // The total arrives as a new alert. The count taken before the action tells the wait when
        // a new one appears, for up to five seconds. The pass must then have stopped.
        const qsizetype before = m_presenter.alerts().size();
        EXPECT_TRUE(m_editor->performAction("createLinksForAllTelephoneNumbers:"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return m_presenter.alerts().size() > before; }, 5000));
        EXPECT_FALSE(telephony().makingLinks());
        return m_presenter.alerts().isEmpty() ? QString()
                                              : m_presenter.lastAlert().request.messageText;
    }

    RecordingDialer m_dialer;
    QList<std::shared_ptr<RecordData>> m_records;
    DatafileDocument* m_document = nullptr;
    EditorWindowController* m_editor = nullptr;
};

// A field's number counts only when it starts at the field's first character. So "Tel 555-1234" in
// A gives nothing, and the search moves on to B where it can. Trailing text, as in "555-1234
// home", is allowed.
TEST_F(EditorTelephonyTest, FieldsMatchOnlyFromTheirFirstCharacter)
{
    const struct {
        QString a;
        QString b;
        QString number;
    } cases[] = {{"Tel 555-1234", "", ""},
                 {"Tel 555-1234", "555-1234", "555-1234"},
                 {"555-1234 home", "", "555-1234"},
                 {"(555) 123-4567", "", "(555) 123-4567"}};
    for (const auto& each : cases) {
        // Each case opens its own window with that single record.
        openRows({{PlistDictionary{{"A", each.a}, {"B", each.b}}, ""}});
        focusField(0);
        EXPECT_EQ(telephony().formatMatchingPhoneNumber(), each.number) << each.a.toStdString();
    }
}

// In "555-1234 and 555-9876" the numbers start at 0 and 13 and the text is 21 long. A caret at 9
// finds the second number ahead of it. A caret at 21 has nothing ahead, so the field wins over the
// text before the caret. A caret at 17 leaves digits that fit no template.
TEST_F(EditorTelephonyTest, TheTextAreaSearchesFromTheCaretThenFieldsThenBeforeTheCaret)
{
    openRows({{PlistDictionary{{"B", "555-7777"}}, "555-1234 and 555-9876"}});
    const struct {
        int caret;
        QString number;
    } cases[] = {{0, "555-1234"},   // from the caret
                 {9, "555-9876"},   // the number after the caret first
                 {21, "555-7777"},  // the fields before the text before the caret
                 {17, "555-7777"}}; // caret inside the second number: "876" does not match
    for (const auto& each : cases) {
        focusText(each.caret);
        EXPECT_EQ(telephony().formatMatchingPhoneNumber(), each.number) << each.caret;
    }
    // Without the field, the text before the caret, cut at the caret.
    openRows({{PlistDictionary{}, "555-1234 and 555-9876"}});
    focusText(21);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "555-1234");
    focusText(6);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "555-9876");
    // At caret 10 neither "234" after it nor "only 555-1" before it fits a template, so nothing is
    // found.
    openRows({{PlistDictionary{}, "only 555-1234"}});
    focusText(10);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "");
}

// Focus on B finds B's own number first; focus on A finds A's. With B empty, the text comes before
// the earlier field A.
TEST_F(EditorTelephonyTest, FieldTextSearchesFromTheCurrentFieldThenTextThenEarlierFields)
{
    openRows({{PlistDictionary{{"A", "555-1111"}, {"B", "555-2222"}}, "555-3333"}});
    focusField(1);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "555-2222");
    focusField(0);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "555-1111");
    openRows({{PlistDictionary{{"A", "555-1111"}}, "555-3333"}});
    focusField(1);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "555-3333");
    // A caret in the text does not matter here: all of the text is searched.
    m_editor->freeformTextView()->moveCursor(QTextCursor::End);
    focusField(1);
    EXPECT_EQ(telephony().formatMatchingPhoneNumber(), "555-3333");
}

// A selection in the text is returned as it stands, even though "12345" fits no template. A bare
// caret returns nothing, and the table's selected text stays empty while the text area has focus.
TEST_F(EditorTelephonyTest, TheSelectionIsTheNumberWhereTheUserTypes)
{
    openRows({{PlistDictionary{{"A", "Ada 555-1212"}}, "call 12345 today"}});
    focusText(10, 5);
    EXPECT_EQ(telephony().highlightedPhoneNumber(), "12345");
    focusText(5);
    EXPECT_EQ(telephony().highlightedPhoneNumber(), "");
    EXPECT_EQ(telephony().tableTextSelectedText(), "");

    m_editor->tableController()->editFieldOfCurrentRecord(0);
    FieldCellEditor* cell = m_editor->tableController()->currentTableView()->cellEditor();
    ASSERT_TRUE(cell);
    cell->setFocus();
    // The selection is a start and a length: 4 and 8 in "Ada 555-1212" cover exactly "555-1212".
    cell->setSelection(4, 8);
    EXPECT_EQ(telephony().highlightedPhoneNumber(), "555-1212");
    EXPECT_EQ(telephony().tableTextSelectedText(), "555-1212");
}

// Without UsePhoneNumberBracket set, even a bracketed number in the text is not found.
TEST_F(EditorTelephonyTest, BracketedNumbersOnlyWhenTheBracketIsUsed)
{
    openRows({{PlistDictionary{{"A", "\\555-0000\\"}}, "call \\555-1234\\ now"}});
    focusText(0);
    EXPECT_EQ(telephony().bracketedPhoneNumber(), "");
    m_defaults.setBool(true, "UsePhoneNumberBracket");
    m_defaults.setObject(QStringLiteral("\\"), "PhoneNumberBracket");
    EXPECT_EQ(telephony().bracketedPhoneNumber(), "555-1234");
    // The field before the text from the caret, outside the text area.
    focusField(0);
    EXPECT_EQ(telephony().bracketedPhoneNumber(), "555-0000");
    // The text area's last step looks at all of its text.
    focusText(12);
    EXPECT_EQ(telephony().bracketedPhoneNumber(), "555-0000");
    openRows({{PlistDictionary{}, "call \\555-1234\\ now"}});
    focusText(12);
    EXPECT_EQ(telephony().bracketedPhoneNumber(), "555-1234");
    // An empty bracket string finds nothing, even with the bracket switched on.
    m_defaults.setObject(QString(), "PhoneNumberBracket");
    EXPECT_EQ(telephony().bracketedPhoneNumber(), "");
}

// The cases drive dialPhone through each stored method: 1 opens a URL, 2 goes to the engine with
// an empty modem path, 3 passes the preferred modem path, and 7 does nothing. Set 1 adds a leading
// 1 on the engine path but not to the URL. A missing set or an index past the list dials the
// number unchanged. A text with no number only beeps.
TEST_F(EditorTelephonyTest, DialCommands)
{
    m_defaults.setObject(DialingSets::defaultSets(), DialingSets::DialingSetListKey);
    const struct {
        const char* name;
        QString text;
        qint64 method; // -1: not stored
        std::optional<int> set;
        bool showNowDialing;
        QList<RecordingDialer::Call> calls;
        QString url;
        int beeps;
    } cases[] = {
        {"no number", "no number here", 2, 0, false, {}, "", 1},
        {"speaker, basic", "555-1234", 2, 0, false, {{"engine", {"555-1234"}, "", 2}}, "", 0},
        {"long distance", "555-1234", 2, 1, false, {{"engine", {"1555-1234"}, "", 2}}, "", 0},
        {"no set", "555-1234", 2, std::nullopt, false, {{"engine", {"555-1234"}, "", 2}}, "", 0},
        {"set past the list", "555-1234", 2, 9, false, {{"engine", {"555-1234"}, "", 2}}, "", 0},
        {"modem", "555-1234", 3, 0, false, {{"engine", {"555-1234"}, "/dev/modem", 3}}, "", 0},
        {"url, no prefix", "555-1234", 1, 1, false, {}, "tel:555-1234", 0},
        {"url, blanks", "(555) 123-4567", 1, 0, false, {}, "tel:5551234567", 0},
        {"now dialing", "555-1234", 2, 0, true, {{"showing", {"555-1234"}, "", 2}}, "", 0},
        {"unknown method", "555-1234", 7, 0, false, {}, "", 0},
    };
    for (const auto& each : cases) {
        openRows({{PlistDictionary{}, each.text}});
        focusText(0);
        // The defaults are written before each dial, so no case inherits the previous one's
        // method, Now Dialing choice or modem path.
        m_defaults.setInteger(each.method, "DialingMethod");
        m_defaults.setBool(each.showNowDialing, "ShowNowDialing");
        m_defaults.setObject(QStringLiteral("/dev/modem"), "ModemPreferredPath");
        // Calls and presenter counts are cleared per case, so the beep and URL expectations cover
        // one dial only.
        m_dialer.calls.clear();
        m_presenter.clear();
        telephony().dialPhone(each.set);
        EXPECT_EQ(m_dialer.calls, each.calls) << each.name;
        EXPECT_EQ(m_presenter.openedUrls().isEmpty() ? QString()
                                                     : m_presenter.openedUrls().front().toString(),
                  each.url)
            << each.name;
        EXPECT_EQ(m_presenter.beepCount(), each.beeps) << each.name;
    }
}

// Whatever ShowNowDialing holds, a number with an extension goes to the extensions path split at
// x, never to "showing" or "engine".
TEST_F(EditorTelephonyTest, ExtensionsAlwaysGoToTheExtensionsSheet)
{
    m_defaults.setInteger(2, "DialingMethod");
    for (const bool showNowDialing : {false, true}) {
        openRows({{PlistDictionary{{"A", "555-1234x12"}}, ""}});
        m_defaults.setBool(showNowDialing, "ShowNowDialing");
        m_dialer.calls.clear();
        // The selected number is dialed as it stands, extensions and all.
        m_editor->tableController()->editFieldOfCurrentRecord(0);
        FieldCellEditor* cell = m_editor->tableController()->currentTableView()->cellEditor();
        ASSERT_TRUE(cell);
        // Eleven characters select all of "555-1234x12".
        cell->setSelection(0, 11);
        telephony().dialPhone(0);
        EXPECT_EQ(m_dialer.calls,
                  (QList<RecordingDialer::Call>{{"extensions", {"555-1234", "12"}, "", 2}}));
    }
    // Only extensions: nothing to dial them after.
    m_dialer.calls.clear();
    // The presenter is never cleared in this test, so the single beep counted at the end comes
    // from this "x12" dial alone.
    openRows({{PlistDictionary{{"A", "x12"}}, ""}});
    m_editor->tableController()->editFieldOfCurrentRecord(0);
    m_editor->tableController()->currentTableView()->cellEditor()->setSelection(0, 3);
    telephony().dialPhone(0);
    EXPECT_TRUE(m_dialer.calls.isEmpty());
    EXPECT_EQ(m_presenter.beepCount(), 1);
}

// The first dial with no stored method reads UseSpeakerDialing. If it is unset, method 3 is
// stored, and with no modem path nothing is dialed and nothing beeps. Once stored, the method
// holds even after that older key changes. Removing it makes the next dial derive 2 from the
// speaker setting.
TEST_F(EditorTelephonyTest, TheFirstDialChoosesTheMethodFromTheOlderSetting)
{
    openRows({{PlistDictionary{}, "555-1234"}});
    focusText(0);
    // Neither key: the modem, and with no modem chosen nothing is dialed.
    telephony().dialPhone(std::nullopt);
    EXPECT_EQ(m_defaults.integerForKey("DialingMethod"), 3);
    EXPECT_TRUE(m_dialer.calls.isEmpty());
    EXPECT_EQ(m_presenter.beepCount(), 0);
    // The stored method holds, whatever the older key says now.
    m_defaults.setBool(true, "UseSpeakerDialing");
    m_defaults.setObject(QStringLiteral("/dev/modem"), "ModemPreferredPath");
    telephony().dialPhone(std::nullopt);
    EXPECT_EQ(m_dialer.calls.size(), 1);
    EXPECT_EQ(m_dialer.calls.front().dialingMethod, 3);
    m_defaults.removeObjectForKey("DialingMethod");
    telephony().dialPhone(std::nullopt);
    EXPECT_EQ(m_defaults.integerForKey("DialingMethod"), 2);
    EXPECT_EQ(m_dialer.calls.back().dialingMethod, 2);
}

// Clearing the default flag on set 0 leaves no default set, and then the basic dial does nothing
// and does not beep. Marking set 1 as default makes the basic dial use its long-distance prefix.
TEST_F(EditorTelephonyTest, TheBasicSetIsTheDefaultOne)
{
    openRows({{PlistDictionary{}, "555-1234"}});
    focusText(0);
    m_defaults.setInteger(2, "DialingMethod");
    PlistArray sets = DialingSets::defaultSets();
    // sets is a local copy, so each change is stored again before the dial can see it.
    sets[0].asDictionary()->insert(DialingSets::IsDefaultKey, false);
    m_defaults.setObject(sets, DialingSets::DialingSetListKey);
    telephony().dialPhoneWithBasicSet();
    EXPECT_TRUE(m_dialer.calls.isEmpty());
    EXPECT_EQ(m_presenter.beepCount(), 0);
    sets[1].asDictionary()->insert(DialingSets::IsDefaultKey, true);
    m_defaults.setObject(sets, DialingSets::DialingSetListKey);
    telephony().dialPhoneWithBasicSet();
    EXPECT_EQ(m_dialer.calls, (QList<RecordingDialer::Call>{{"engine", {"1555-1234"}, "", 2}}));
}

// Field A's "Home 555-1234" does not start with the number, so it stays unlinked. The count of 4
// is B, the two numbers in the first text including the typed one, and the number in the second
// text.
TEST_F(EditorTelephonyTest, LinksGoIntoMatchingFieldsAndTextsOfEveryShownRecord)
{
    openRows({{PlistDictionary{{"A", "Home 555-1234"}, {"B", "555-1234"}}, "(555) 123-4567"},
              {PlistDictionary{}, "Call 555-9876 now"},
              {PlistDictionary{{"A", "Ada"}}, "nothing"}});
    // What the user typed in the current record is linked too.
    m_editor->freeformTextView()->moveCursor(QTextCursor::End);
    // The typed number is not saved yet; marking the record dirty leaves it for the pass to pick
    // up.
    m_editor->freeformTextView()->insertPlainText(" or 555-0000");
    m_editor->setCurrentRecordDirty(true);
    const QByteArray untouched = m_records[2]->textRTFD();
    EXPECT_EQ(makeLinks(), "4 Links Added");
    const RecordData& first = *m_records[0];
    EXPECT_EQ(first.fields().stringForKey("A"), "Home 555-1234");
    EXPECT_EQ(first.fields().stringForKey("B"), "tel://555-1234");
    EXPECT_EQ(linksOf(first),
              (QList<QPair<QString, QString>>{{"(555) 123-4567", "tel://(555)%20123-4567"},
                                              {"555-0000", "tel://555-0000"}}));
    EXPECT_EQ(linksOf(*m_records[1]),
              (QList<QPair<QString, QString>>{{"555-9876", "tel://555-9876"}}));
    // A record whose text gains a link keeps its fixed modified date.
    EXPECT_EQ(m_records[1]->modifiedDate(), PlistDate{1000});
    EXPECT_EQ(m_records[2]->textRTFD(), untouched);
    EXPECT_TRUE(m_document->isDocumentEdited());
    // The record shown is the one the pass left, links and all.
    EXPECT_EQ(m_editor->engine().currentRecord(), m_records[0]);
    EXPECT_EQ(m_editor->freeformTextView()->plainText(), "(555) 123-4567 or 555-0000");
    EXPECT_TRUE(m_editor->freeformTextView()
                    ->document()
                    ->findBlockByNumber(0)
                    .begin()
                    .fragment()
                    .charFormat()
                    .isAnchor());

    // Again: the fields hold links already, the texts are linked afresh.
    EXPECT_EQ(makeLinks(), "3 Links Added");
    EXPECT_EQ(first.fields().stringForKey("B"), "tel://555-1234");
    EXPECT_EQ(linksOf(first).size(), 2);
}

TEST_F(EditorTelephonyTest, TheTotalCountsOneOrNone)
{
    // A single link gives the singular "Link". The second document's only number sits after
    // "Home", so nothing is linked and the document is not marked edited.
    openRows({{PlistDictionary{{"B", "555-1234"}}, ""}, {PlistDictionary{}, "no number"}});
    EXPECT_EQ(makeLinks(), "1 Link Added");
    openRows({{PlistDictionary{{"B", "Home 555-1234"}}, "nothing"}});
    EXPECT_EQ(makeLinks(), "0 Links Added");
    EXPECT_FALSE(m_document->isDocumentEdited());
    // The total is shown as a sheet with a single OK button.
    EXPECT_EQ(m_presenter.lastAlert().request.buttons, QStringList{"OK"});
    EXPECT_TRUE(m_presenter.lastAlert().sheet);
}

TEST_F(EditorTelephonyTest, AMobileDatafileGetsNoLinks)
{
    // The mobile flag opens the document as a mobile datafile; the pass adds nothing there and
    // leaves the field as it was.
    openRows({{PlistDictionary{{"B", "555-1234"}}, "555-9876"}}, true);
    EXPECT_EQ(makeLinks(), "0 Links Added");
    EXPECT_EQ(m_records[0]->fields().stringForKey("B"), "555-1234");
    EXPECT_FALSE(m_document->isDocumentEdited());
}

TEST_F(EditorTelephonyTest, TheProgressSheetCoversThePass)
{
    QList<Row> rows;
    // Three hundred records, each with one number in B and one in its text, so a full pass adds
    // 600.
    for (int index = 0; index < 300; ++index)
        rows.append({PlistDictionary{{"B", "555-1234"}}, "Call 555-9876"});
    openRows(rows);
    ASSERT_TRUE(m_editor->performAction("createLinksForAllTelephoneNumbers:"));
    // Right after the action returns, the pass is still running and the progress panel is up. So
    // the pass finishes later, which is why the wait follows.
    EXPECT_TRUE(telephony().makingLinks());
    EXPECT_TRUE(m_editor->progressPanel()->isVisible());
    // A second start while one runs is no second pass.
    m_editor->telephonyController().createLinksForAllTelephoneNumbers();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !m_presenter.alerts().isEmpty(); }, 10000));
    EXPECT_FALSE(m_editor->progressPanel()->isVisible());
    // A single alert with the full total shows that the second start added no pass of its own.
    EXPECT_EQ(m_presenter.alertMessages(), QStringList{"600 Links Added"});
}

} // namespace
