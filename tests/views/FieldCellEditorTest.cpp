#include "FieldCellEditor.h"

#include <QTextDocument>

#include <gtest/gtest.h>

TEST(FieldCellEditorTest, LongValueGivenBeforeTheEditorIsShown_GoesInOnceItIsShown)
{
    // Laid out at the size it is made with, such a value would be laid out again at its own.
    const QString value = QString(100000, QLatin1Char('w')) + QStringLiteral(" end");
    FieldCellEditor cell;
    cell.resize(200, 40);
    cell.setText(value);
    EXPECT_EQ(cell.text(), value);
    EXPECT_TRUE(cell.document()->isEmpty());

    cell.show();
    EXPECT_EQ(cell.document()->toPlainText(), value);
    EXPECT_EQ(cell.text(), value);
    EXPECT_EQ(cell.wordWrapMode(), QTextOption::WrapAnywhere);
    EXPECT_EQ(cell.document()->availableUndoSteps(), 0);

    // A short value goes in at once, shown or not; a long one as soon as a position in it is
    // asked for.
    FieldCellEditor hidden;
    hidden.setText(QStringLiteral("short"));
    EXPECT_EQ(hidden.document()->toPlainText(), QStringLiteral("short"));
    hidden.setText(value);
    hidden.setCursorPosition(int(value.size()));
    EXPECT_EQ(hidden.document()->toPlainText(), value);
    EXPECT_EQ(hidden.textCursor().position(), value.size());
}

TEST(FieldCellEditorTest, PastedText_BreaksBecomeBlanksAndStrayControlsGo_InOneUndo)
{
    FieldCellEditor cell;
    cell.setText(QStringLiteral("start "));
    cell.setCursorPosition(6);
    cell.insertPlainText(QString::fromLatin1("bell\x07 x\0y\tz\n!\x1b", 14));
    EXPECT_EQ(cell.text(), QStringLiteral("start bell xy z !"));
    EXPECT_EQ(cell.textCursor().position(), 17);
    cell.undo();
    EXPECT_EQ(cell.text(), QStringLiteral("start "));
}
