#include "TextGraphicEditor.h"

#include "ArchivedTextStorage.h"
#include "GraphicView.h"
#include "TextGraphic.h"
#include "UndoManager.h"

#include <QImage>
#include <QPainter>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Stands in for the canvas, with a fixed 400 x 300 size and an undo manager that the tests inspect
// directly. The manager is mutable because the const undoManager() hands out a non-const pointer
// to it.
class CanvasStandIn : public GraphicView {
public:
    UndoManager* undoManager() const override { return &undo; }
    QSizeF boundsSize() const override { return {400, 300}; }
    mutable UndoManager undo;
};

struct Editing {
    Editing(const QRectF& bounds, const QString& text = QString())
    {
        canvas.resize(400, 300);
        canvas.show();
        graphic->setBounds(bounds);
        // The starting text goes straight into the document before any editor exists, so it is
        // never part of an edit and is what undo returns to.
        if (!text.isEmpty())
            graphic->document().setPlainText(text);
        // The view is attached before the editor is built, because the undo step made when the
        // edit ends lands in view.undo, as the tests check.
        graphic->setDesignView(&view);
        editor = std::make_unique<TextGraphicEditor>(graphic, &canvas);
        editor->show();
        editor->setFocus();
    }
    void type(const QString& text)
    {
        // Moving to the end makes the keys append, wherever the editor had put its cursor.
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor.get(), text);
    }

    QWidget canvas;
    CanvasStandIn view;
    std::shared_ptr<TextGraphic> graphic = std::make_shared<TextGraphic>();
    std::unique_ptr<TextGraphicEditor> editor;
};

} // namespace

TEST(TextGraphicEditorTest, Typing_WidensANarrowText_WrapsAWideOneAndGrowsItDownward)
{
    // A box 10 wide is expected to grow sideways on one line. A box 60 wide keeps its width,
    // wraps, and grows downward past two lines of 15.
    const struct {
        const char* name;
        QRectF bounds;
        bool sideways;
    } cases[] = {
        {"narrow", QRectF(20, 30, 10, 15), true},
        {"wide", QRectF(20, 30, 60, 15), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Editing editing(c.bounds);
        EXPECT_EQ(editing.editor->growsHorizontally(), c.sideways);
        EXPECT_EQ(editing.editor->document(), &editing.graphic->document());
        editing.type(QStringLiteral("one two three four five"));
        EXPECT_EQ(editing.graphic->document().toPlainText(), QStringLiteral("one two three four five"));
        const QRectF grown = editing.graphic->bounds();
        EXPECT_EQ(grown.topLeft(), c.bounds.topLeft());
        if (c.sideways) {
            // One line of five words is far wider than 100 and under two lines high.
            EXPECT_GT(grown.width(), 100);
            EXPECT_LT(grown.height(), 2 * 15);
        } else {
            EXPECT_EQ(grown.width(), 60);
            EXPECT_GT(grown.height(), 2 * 15);
        }
        // The editor widget follows the grown bounds, rounded out to whole pixels.
        EXPECT_EQ(editing.editor->geometry(), grown.toAlignedRect());

        // Deleting text never shrinks it.
        for (int i = 0; i < 10; ++i)
            QTest::keyClick(editing.editor.get(), Qt::Key_Backspace);
        EXPECT_EQ(editing.graphic->bounds(), grown);
    }
}

TEST(TextGraphicEditorTest, EndingTheEdit_IsOneUndoStepForTextAndSize)
{
    Editing editing(QRectF(20, 30, 10, 15), QStringLiteral("Hi"));
    // The stored contents before the edit are kept, so that undo can be checked byte for byte and
    // not just by plain text.
    const QByteArray before = editing.graphic->contents().toData();
    const QTextOption::WrapMode wrap = editing.graphic->document().defaultTextOption().wrapMode();
    editing.type(QStringLiteral(" there, everyone"));
    const QRectF grown = editing.graphic->bounds();
    // Typing records nothing: the single step is made only by endEditing.
    EXPECT_FALSE(editing.view.undo.canUndo()); // nothing until the edit ends
    editing.editor->endEditing();
    EXPECT_FALSE(editing.editor->isEditing());
    EXPECT_EQ(editing.graphic->document().toPlainText(), QStringLiteral("Hi there, everyone"));
    // Ending the edit leaves the document's wrap mode as it was before.
    EXPECT_EQ(editing.graphic->document().defaultTextOption().wrapMode(), wrap);
    EXPECT_EQ(editing.graphic->bounds(), grown);

    editing.view.undo.undo();
    EXPECT_EQ(editing.graphic->document().toPlainText(), QStringLiteral("Hi"));
    EXPECT_EQ(editing.graphic->contents().toData(), before);
    EXPECT_EQ(editing.graphic->bounds(), QRectF(20, 30, 10, 15));
    EXPECT_FALSE(editing.view.undo.canUndo());
    editing.view.undo.redo();
    EXPECT_EQ(editing.graphic->document().toPlainText(), QStringLiteral("Hi there, everyone"));
    EXPECT_EQ(editing.graphic->bounds(), grown);

    // A second edit of the same graphic that changes nothing adds no step.
    editing.view.undo.undo();
    // After the undo, a fresh editor on the same graphic that is ended at once must add no step,
    // and so must leave the redo in place.
    TextGraphicEditor again(editing.graphic, &editing.canvas);
    again.endEditing();
    EXPECT_FALSE(editing.view.undo.canUndo());
    EXPECT_TRUE(editing.view.undo.canRedo());
}

TEST(TextGraphicEditorTest, TypedText_KeepsItsFontAndPointSizeAfterTheEditAndThroughTheFile)
{
    // The same words put in without an editor: what the typed text must measure.
    TextGraphic plain;
    QTextCursor(&plain.document()).insertText(QStringLiteral("Hello there"));
    // A width of a million points keeps the text from wrapping, so the size measured is that of
    // the unwrapped line.
    const QSizeF expected = plain.requiredSize(1'000'000);

    // Typed into a graphic whose font the user never chose, then edited once more
    // without a change.
    Editing editing(QRectF(20, 30, 10, 15));
    editing.type(QStringLiteral("Hello there"));
    editing.editor->endEditing();
    // A second editor, ended with no typing, must not change the font or size the first edit left.
    TextGraphicEditor(editing.graphic, &editing.canvas).endEditing();
    EXPECT_EQ(editing.graphic->requiredSize(1'000'000), expected);
    // Drawn in points as the text never edited is, on paper of 72 dots per inch.
    const auto drawn = [](const TextGraphic& graphic) {
        QImage paper(300, 100, QImage::Format_ARGB32);
        // 2835 dots per metre is 72 / 0.0254 rounded, so one point is one pixel.
        paper.setDotsPerMeterX(2835);
        paper.setDotsPerMeterY(2835);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        graphic.drawInView(painter, false, false);
        return paper;
    };
    // Both graphics get the same bounds, so any pixel difference comes from font or colour.
    plain.setBounds(editing.graphic->bounds());
    EXPECT_EQ(drawn(*editing.graphic), drawn(plain));

    // The file holds the font and colour the text is drawn in, so that it reads back the same.
    const ArchivedTextStorage stored =
        ArchivedTextStorage::fromData(editing.graphic->contents().toData());
    const QTextCharFormat format = stored.document()->begin().begin().fragment().charFormat();
    EXPECT_EQ(format.fontPointSize(), TextGraphic::defaultFont().size());
    EXPECT_EQ(format.foreground().color(), QColor(Qt::black));
    auto reopened = std::make_shared<TextGraphic>();
    reopened->loadPropertyListRepresentation(editing.graphic->propertyListRepresentation());
    EXPECT_EQ(reopened->requiredSize(1'000'000), expected);
}
