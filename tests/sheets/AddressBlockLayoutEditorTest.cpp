// The field-based address block's layout editor: tokens made from the field list, the
// layout stored and read back, its fonts, and layouts another program archived.
#include "AddressBlockLayoutEditor.h"

#include "../data/AddressLayoutArchives.h"
#include "RecordDataTesting.h"
#include "DatafileDocument.h"
#include "DocumentFixture.h"
#include "SettingsTextAttachmentCell.h"
#include "SystemLog.h"

#include <QAbstractTextDocumentLayout>
#include <QButtonGroup>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

// Failures name the strings, not their bytes.
static void PrintTo(const QString& string, std::ostream* stream)
{
    *stream << '"' << string.toStdString() << '"';
}

namespace {

using Segment = AddressBlockLayout::Segment;

// Every test starts with a document holding three fields in this order: Name (N-ID), City (C-ID)
// and Zip (Z-ID). List rows 0, 1 and 2 pick them. The two source buttons start with freeform
// checked, so a test can see the editor switch the source. m_defaults and m_presenter come from
// DocumentFixture.
class AddressBlockLayoutEditorTest : public DocumentFixture {
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // The document must exist before settings() is called, because settings() dereferences it.
        m_document = std::make_unique<DatafileDocument>();
        settings().setFields(PlistArray{field("N-ID", "Name"), field("C-ID", "City"),
                                        field("Z-ID", "Zip")});
        // Both buttons sit in one exclusive group, so checking field-based unchecks freeform, and
        // the reverse.
        m_freeform = new QRadioButton("Freeform", &m_window);
        m_fieldBased = new QRadioButton("Field-based", &m_window);
        auto* sources = new QButtonGroup(&m_window);
        sources->addButton(m_freeform);
        sources->addButton(m_fieldBased);
        m_freeform->setChecked(true);
        m_editor = makeEditor();
    }

    void TearDown() override
    {
        // The editors and buttons are children of m_window, a member, so they are destroyed with
        // the fixture after TearDown. Only the document is released here.
        m_document.reset();
        DocumentFixture::TearDown();
    }

    AddressBlockLayoutEditor* makeEditor()
    {
        // The editor is owned by m_window. The returned raw pointer does not own it, and every
        // editor made in a test lives until the fixture ends.
        auto* editor = new AddressBlockLayoutEditor(&m_window);
        // m_modeHits counts how often the editor reports switching the source to field-based.
        editor->setFieldBasedSource(m_fieldBased, [this] { ++m_modeHits; });
        editor->setFields(settings().fields());
        return editor;
    }

    static PlistDictionary field(const QString& identifier, const QString& name)
    {
        // Each field entry carries an identifier, the name shown in the list, and a width.
        return PlistDictionary{{"Identifier", identifier}, {"Name", name}, {"Width", 150.0}};
    }

    DatafileSettingsData& settings() { return *m_document->datafileSettings(); }

    // The user picks the field from the list beside the editor.
    void insertToken(AddressBlockLayoutEditor* editor, int row)
    {
        // Choosing a row and then calling the hit handler directly stands in for the user's choice
        // without sending mouse events. The token goes in at the editor's cursor.
        editor->addressFieldNames()->setCurrentRow(row);
        editor->addressFieldNamesHit();
    }

    void type(AddressBlockLayoutEditor* editor, const QString& text)
    {
        // The text replaces any selection at the editor's cursor. The cursor is then set back on
        // the editor, so the next token follows the typed text.
        QTextCursor cursor = editor->layoutEditor()->textCursor();
        cursor.insertText(text);
        editor->layoutEditor()->setTextCursor(cursor);
    }

    // "Name", ", ", "City", "\n", "Zip", typed into the editor.
    void composeAddress(AddressBlockLayoutEditor* editor)
    {
        insertToken(editor, 0);
        type(editor, ", ");
        insertToken(editor, 1);
        type(editor, "\n");
        insertToken(editor, 2);
    }

    void addRecord(const PlistDictionary& fields)
    {
        // The record is stored, appended to the catalog and the selection rebuilt, so
        // addressBlockAtIndex(0) finds it. Index 0 holds because the document starts with no
        // records.
        auto record = RecordData::record();
        record->setFields(fields, RecordDataTesting::key());
        m_document->datafileRecords()->setRecord(record, record->identifier());
        m_document->datafileCatalog()->insertIdentifierAtEnd(record->identifier());
        m_document->datafileCatalog()->rebuildSelectedIdentifiers();
    }

    QWidget m_window;
    QRadioButton* m_freeform = nullptr;
    QRadioButton* m_fieldBased = nullptr;
    int m_modeHits = 0;
    AddressBlockLayoutEditor* m_editor = nullptr;
    std::unique_ptr<DatafileDocument> m_document;
};

} // namespace

TEST_F(AddressBlockLayoutEditorTest, Tokens_RoundTripThroughStoringAndReopening)
{
    // The token font is read from these defaults: the application font's family at 14 points.
    m_defaults.setObject(QGuiApplication::font().family(), "DefaultFieldsFontName");
    m_defaults.setInteger(14, "DefaultFieldsFontSize");
    m_editor->loadLayout(settings());
    composeAddress(m_editor);
    m_editor->storeLayout(settings());

    // Stored, then opened again in a new editor.
    AddressBlockLayoutEditor* reopened = makeEditor();
    reopened->loadLayout(settings());
    const AddressBlockLayout layout = reopened->layout();
    const ArchivedFont font(QGuiApplication::font().family(), 14);
    const QColor color = QColor::fromRgbF(0.3f, 0.05f, 0.2f);
    // Tokens keep both the field's display name and its identifier. Text typed between tokens, the
    // newline included, becomes its own plain segment.
    EXPECT_EQ(layout.segments(),
              QList<Segment>({Segment::field("Name", "N-ID", font, color), Segment::plain(", "),
                              Segment::field("City", "C-ID", font, color), Segment::plain("\n"),
                              Segment::field("Zip", "Z-ID", font, color)}));
    ASSERT_TRUE(layout.font());
    EXPECT_EQ(*layout.font(), font);
    // Each token shows in the editor as a single object replacement character.
    EXPECT_EQ(reopened->layoutEditor()->toPlainText(),
              QString(QChar::ObjectReplacementCharacter) + ", " + QChar::ObjectReplacementCharacter +
                  "\n" + QChar::ObjectReplacementCharacter);

    // A screenshot is written only when NORVA_SHOTS names a directory.
    if (qEnvironmentVariableIsSet("NORVA_SHOTS")) {
        reopened->layoutEditor()->resize(320, 90);
        reopened->layoutEditor()->grab().save(qEnvironmentVariable("NORVA_SHOTS") + "/layout.png");
    }

    // Each token is as large as its name, 4 points less high, and draws it.
    QTextDocument* document = reopened->layoutEditor()->document();
    QTextCursor first(document);
    first.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
    const QFontMetricsF metrics(SettingsTextAttachmentCell::drawingFont(layout.segments().at(0)));
    // The size is asked of the handler registered for the token object type, at position 0, with
    // the format of the first character, which is the Name token.
    const QSizeF size = document->documentLayout()->handlerForObject(SettingsTextAttachmentCell::ObjectType)
                            ->intrinsicSize(document, 0, first.charFormat());
    EXPECT_DOUBLE_EQ(size.width(), metrics.horizontalAdvance("Name"));
    EXPECT_DOUBLE_EQ(size.height(), metrics.height() - 4);
}

TEST_F(AddressBlockLayoutEditorTest, Tokens_FillTheRecordsAddressBlockByName)
{
    // With this off, the record's address block comes from the stored token layout, as the
    // expected string shows.
    settings().setAddressInText(false);
    m_editor->loadLayout(settings());
    composeAddress(m_editor);
    m_editor->storeLayout(settings());
    addRecord(PlistDictionary{{"N-ID", "Ann Lee"}, {"C-ID", "Bonn"}, {"Z-ID", "53111"}});
    // Traced: Name gives "Ann Lee", then ", ", City gives "Bonn", then "\n", and Zip gives
    // "53111".
    EXPECT_EQ(m_document->addressBlockAtIndex(0), "Ann Lee, Bonn\n53111");

    // A renamed field no longer answers for its token.
    settings().setFields(PlistArray{field("N-ID", "Name"), field("C-ID", "Town"),
                                    field("Z-ID", "Zip")});
    // Tokens are matched by field name, not identifier. Once C-ID is renamed to Town, the City
    // token yields nothing, and the separators around it stay.
    EXPECT_EQ(m_document->addressBlockAtIndex(0), "Ann Lee, \n53111");
}

TEST_F(AddressBlockLayoutEditorTest, TokenUnderTheFreeformSource_SwitchesToFieldBased)
{
    m_editor->loadLayout(settings());
    // No field chosen: only the source changes.
    m_editor->addressFieldNames()->setCurrentRow(-1);
    m_editor->addressFieldNamesHit();
    EXPECT_TRUE(m_fieldBased->isChecked());
    EXPECT_EQ(m_modeHits, 1);
    EXPECT_TRUE(m_editor->layoutEditor()->toPlainText().isEmpty());

    m_freeform->setChecked(true);
    type(m_editor, "Dear ");
    QTextCursor cursor = m_editor->layoutEditor()->textCursor();
    cursor.movePosition(QTextCursor::Start);
    // "Dear" is selected, so the token replaces those four characters and only the trailing space
    // of "Dear " is left.
    cursor.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor, 4);
    m_editor->layoutEditor()->setTextCursor(cursor);
    insertToken(m_editor, 0); // replaces "Dear"
    EXPECT_TRUE(m_fieldBased->isChecked());
    EXPECT_EQ(m_modeHits, 2);
    // Segment 0 is compared with itself because only its text is checked, on the next line; its
    // font and colour are not under test here.
    EXPECT_EQ(m_editor->layout().segments(),
              QList<Segment>({m_editor->layout().segments().value(0), Segment::plain(" ")}));
    EXPECT_EQ(m_editor->layout().segments().value(0).text, "Name");
}


// The mouse and the keyboard each make one token per choice: a double-click is one
// choice, not a click and an activation.
TEST_F(AddressBlockLayoutEditorTest, ClickDoubleClickAndReturn_EachInsertOneToken)
{
    // The window is shown and exposed so that QTest mouse events at real positions reach the
    // list's viewport.
    m_window.resize(400, 300);
    m_editor->addressFieldNames()->setGeometry(0, 0, 200, 200);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    m_editor->loadLayout(settings());
    QListWidget* names = m_editor->addressFieldNames();
    const auto tokens = [this] {
        return m_editor->layoutEditor()->toPlainText().count(QChar::ObjectReplacementCharacter);
    };
    // This is the centre of row 1, the City field.
    const QPoint city = names->visualItemRect(names->item(1)).center();

    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, city);
    EXPECT_EQ(tokens(), 1);
    // A double-click reaches the list as a click and then a second press.
    QTest::mouseClick(names->viewport(), Qt::LeftButton, {}, city);
    QTest::mouseDClick(names->viewport(), Qt::LeftButton, {}, city);
    // The second click and the double-click together add one token, not two or three.
    EXPECT_EQ(tokens(), 2);
    names->setFocus();
    QTest::keyClick(names, Qt::Key_Return);
    EXPECT_EQ(tokens(), 3);
    // Return and the keypad Enter key each count as one choice.
    QTest::keyClick(names, Qt::Key_Enter);
    EXPECT_EQ(tokens(), 4);
}
TEST_F(AddressBlockLayoutEditorTest, FontSizeZero_TokensAskForZeroTheTextTakesTwelve)
{
    // The first installed family is used, so the test does not depend on any particular font being
    // present.
    const QString family = QFontDatabase::families().value(0);
    m_defaults.setObject(family, "DefaultFieldsFontName");
    m_defaults.setInteger(0, "DefaultFieldsFontSize");
    // A stored size of 0 is kept as 0 for tokens, but the text font turns 0 into 12 points.
    EXPECT_EQ(AddressBlockLayoutEditor::tokenFont(), ArchivedFont(family, 0));
    EXPECT_EQ(AddressBlockLayoutEditor::defaultFieldsFont(), ArchivedFont(family, 12));

    m_editor->loadLayout(settings());
    insertToken(m_editor, 0);
    m_editor->storeLayout(settings());
    // The layout is read back from the stored bytes, not from the editor, so the check covers what
    // was written.
    const AddressBlockLayout layout = *AddressBlockLayout::fromData(*settings().addressBlockLayout());
    EXPECT_EQ(layout.segments().at(0).font, ArchivedFont(family, 0));
    EXPECT_EQ(layout.font(), ArchivedFont(family, 12));
    EXPECT_EQ(m_editor->layoutEditor()->font().pointSizeF(), 12);

    // Without a name: Helvetica for the text, the user font for tokens, where not installed.
    m_defaults.removeObjectForKey("DefaultFieldsFontName");
    const QString user = QGuiApplication::font().family();
    EXPECT_EQ(AddressBlockLayoutEditor::tokenFont().name(), user);
    EXPECT_EQ(AddressBlockLayoutEditor::defaultFieldsFont().name(),
              QFontDatabase::hasFamily("Helvetica") ? QString("Helvetica") : user);
    // A family name that is not installed falls back to the user's font at 12 points.
    m_defaults.setObject("No Such Font Family", "DefaultFieldsFontName");
    EXPECT_EQ(AddressBlockLayoutEditor::defaultFieldsFont(), ArchivedFont(user, 12));
}

TEST_F(AddressBlockLayoutEditorTest, ArchivedLayout_KeptByteForByteUntilEdited)
{
    // A layout archived by another program is decoded and shown as five segments. Storing it
    // without an edit writes back the original bytes unchanged.
    const QByteArray archived = AddressLayoutArchives::archivedLayout();
    settings().setAddressBlockLayout(archived);
    m_editor->loadLayout(settings());
    EXPECT_EQ(m_editor->layout().segments().size(), 5) << "shown";
    m_editor->storeLayout(settings());
    EXPECT_EQ(settings().addressBlockLayout(), archived);

    // Any edit makes the editor write its own format instead, marked by OwnFormMagic. The typed
    // "x" adds one plain segment, so five become six.
    type(m_editor, "x");
    m_editor->storeLayout(settings());
    ASSERT_TRUE(settings().addressBlockLayout());
    EXPECT_TRUE(settings().addressBlockLayout()->startsWith(AddressBlockLayout::OwnFormMagic));
    EXPECT_EQ(AddressBlockLayout::fromData(*settings().addressBlockLayout())->segments().size(), 6);
}

TEST_F(AddressBlockLayoutEditorTest, UndecodableLayout_OpensEmptyAndIsKeptUntilEdited)
{
    // These bytes do not decode as a layout.
    const QByteArray unreadable("\x04\x0bstreamtyped garbage");
    settings().setAddressBlockLayout(unreadable);
    {
        // The capture holds the log output that loading emits. The check that follows shows the
        // failure raises no alert to the user.
        ScopedLogCapture log;
        m_editor->loadLayout(settings());
    }
    EXPECT_TRUE(m_editor->layoutEditor()->toPlainText().isEmpty());
    EXPECT_TRUE(m_presenter.alerts().isEmpty());
    m_editor->storeLayout(settings());
    // An unreadable layout is stored back as it was, not replaced by the empty one shown.
    EXPECT_EQ(settings().addressBlockLayout(), unreadable);

    // An empty layout where none was stored.
    settings().setAddressBlockLayout(std::nullopt);
    m_editor->loadLayout(settings());
    m_editor->storeLayout(settings());
    ASSERT_TRUE(settings().addressBlockLayout());
    EXPECT_TRUE(AddressBlockLayout::fromData(*settings().addressBlockLayout())->segments().isEmpty());
}
