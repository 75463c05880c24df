/*
 * Tests graphics that carry text. TextGraphic reads its archived text from a property list and
 * writes the same bytes back until edited; it records an edit as one undo step, measures its
 * required size in points, and lays out at its point size through copying, drawing and undo.
 * Address and field placeholders show their text in their own colour and wrap mode, an
 * ImageGraphic writes its bytes back, and fields place and draw their text by alignment at any
 * resolution. The helpers build archives, round-trip them through plist dictionaries, render
 * graphics onto white images and find the extent of the ink.
 */
#include "AddressGraphic.h"
#include "ArchivedImage.h"
#include "FieldGraphic.h"
#include "GraphicTesting.h"
#include "ImageGraphic.h"
#include "PointPainting.h"
#include "TextGraphic.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace {

class TextGraphicTest : public GraphicTest {};

// "Hello" in bold red Helvetica 12, centred, as a text graphic stores it.
QByteArray helloArchive()
{
    // One block. The block format is set before the text is inserted, so the centring applies to
    // the block that holds "Hello".
    QTextDocument document;
    QTextCursor cursor(&document);
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("Helvetica")});
    format.setFontPointSize(12);
    format.setFontWeight(QFont::Bold);
    format.setForeground(QColor(255, 0, 0));
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.setBlockFormat(centred);
    cursor.insertText(QStringLiteral("Hello"), format);
    return ArchivedTextStorage::encode(document);
}

std::shared_ptr<TextGraphic> readText(const QByteArray& archive)
{
    // The dynamic cast yields null if the dictionary makes anything other than a TextGraphic,
    // which is why callers assert on the result.
    return std::dynamic_pointer_cast<TextGraphic>(Graphic::graphicWithPropertyListRepresentation(
        PlistValue(PlistDictionary{{"Class", "Text"},
                                   {"Bounds", "{{10, 20}, {100, 40}}"},
                                   {"Text", archive}})));
}

QByteArray writtenText(const Graphic& graphic)
{
    const PlistValue text = graphic.propertyListRepresentation().value(QStringLiteral("Text"));
    // Gives an empty array when "Text" is not data, so a missing entry never equals a real
    // archive.
    return text.isData() ? *text.asData() : QByteArray();
}

QTextCharFormat formatOfFirstCharacter(const TextGraphic& graphic)
{
    QTextCursor cursor(&graphic.document());
    // A cursor's charFormat is that of the character before it, so position 1 reads the first
    // character and not the block's own format.
    cursor.setPosition(1);
    return cursor.charFormat();
}

void typeAtEnd(TextGraphic& graphic, const QString& text)
{
    // Changes the document directly; the change is an edit only when the caller wraps it in
    // startContentsEditing and stopContentsEditing.
    QTextCursor cursor(&graphic.document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
}

} // namespace

TEST_F(TextGraphicTest, TextFromTheFile_IsShownAndWrittenBackUntilEdited_TheEditIsOneUndoStep)
{
    const QByteArray archive = helloArchive();
    const std::shared_ptr<TextGraphic> text = readText(archive);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contents().isDecoded());
    EXPECT_EQ(plainText(*text), QStringLiteral("Hello"));
    EXPECT_TRUE(formatOfFirstCharacter(*text).font().bold());
    // Unedited, the graphic writes back the very bytes it read.
    EXPECT_EQ(writtenText(*text), archive);

    FakeGraphicView view;
    text->setDesignView(&view);
    ChangeCounter changes(*text);
    // The step groups the editing session into one undo action, and the counter sees exactly one
    // change.
    view.step([&] {
        text->startContentsEditing();
        typeAtEnd(*text, QStringLiteral(" world"));
        text->stopContentsEditing();
    });
    EXPECT_EQ(plainText(*text), QStringLiteral("Hello world"));
    EXPECT_NE(writtenText(*text), archive);
    EXPECT_EQ(changes.count, 1);

    view.undo().undo();
    EXPECT_EQ(plainText(*text), QStringLiteral("Hello"));
    // Undo restores the original bytes exactly, and leaves nothing more to undo.
    EXPECT_EQ(writtenText(*text), archive);
    EXPECT_FALSE(view.undo().canUndo());
    view.undo().redo();
    EXPECT_EQ(plainText(*text), QStringLiteral("Hello world"));

    // An edit that changes nothing leaves nothing to undo.
    view.undo().removeAllActions();
    view.step([&] {
        text->startContentsEditing();
        text->stopContentsEditing();
    });
    EXPECT_FALSE(view.undo().canUndo());
}

TEST_F(TextGraphicTest, Placeholders_ShowTheirTextInTheirFontAndColour)
{
    AddressGraphic address;
    FieldGraphic field(QStringLiteral("City"));
    struct Case {
        const char* name;
        PlaceholderGraphic& graphic;
        QString text;
        QColor colour;
        ArchivedColor archived;
        bool clips;
    } cases[] = {
        {"address", address, QStringLiteral("Address"), QColor::fromRgbF(0, 0.5f, 0),
         AddressGraphic::placeholderColor(), true},
        {"field", field, QStringLiteral("City"), QColor::fromRgbF(0, 0, 1),
         FieldGraphic::placeholderColor(), false},
    };
    // Not const: each case holds a reference to the real graphic, and setFont changes it.
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(plainText(c.graphic), c.text);
        EXPECT_EQ(formatOfFirstCharacter(c.graphic).foreground().color(), c.colour);
        EXPECT_EQ(c.graphic.document().defaultTextOption().wrapMode() == QTextOption::NoWrap,
                  c.clips);
        EXPECT_EQ(writtenText(c.graphic),
                  ArchivedTextStorage::placeholder(c.text, c.graphic.font(), c.archived, c.clips)
                      .toData());

        // Changing the font keeps the text. The family is stored as "Times" and the size as 18 on
        // the characters.
        c.graphic.setFont(ArchivedFont(QStringLiteral("Times-Roman"), 18));
        EXPECT_EQ(plainText(c.graphic), c.text);
        EXPECT_EQ(formatOfFirstCharacter(c.graphic).fontFamilies().toStringList().value(0),
                  QStringLiteral("Times"));
        EXPECT_EQ(formatOfFirstCharacter(c.graphic).fontPointSize(), 18);
    }
}

TEST_F(TextGraphicTest, Image_DecodesOnce_AndWritesItsBytes)
{
    // A 4 × 3 red image. The bytes it writes equal the archived image's own data, survive a reload
    // and survive a copy.
    QImage pixels(4, 3, QImage::Format_RGB32);
    pixels.fill(Qt::red);
    const ArchivedImage archived(pixels);
    auto image = std::make_shared<ImageGraphic>();
    image->setImage(archived);
    EXPECT_TRUE(image->isDecodable());
    EXPECT_EQ(image->image().image().pixel(1, 1), QColor(Qt::red).rgb());

    const PlistDictionary written = image->propertyListRepresentation();
    ASSERT_TRUE(written.value(QStringLiteral("Image")).isData());
    const QByteArray bytes = *written.value(QStringLiteral("Image")).asData();
    EXPECT_EQ(bytes, archived.toData());
    const auto loaded = std::dynamic_pointer_cast<ImageGraphic>(
        Graphic::graphicWithPropertyListRepresentation(PlistValue(written)));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->isDecodable());
    EXPECT_EQ(loaded->imageData(), bytes);
    EXPECT_EQ(loaded->copy()->propertyListRepresentation().value(QStringLiteral("Image")),
              PlistValue(bytes));
}

TEST_F(TextGraphicTest, RequiredSize_IsTheTextLaidOutInPoints_NeverBelowTheMinimum)
{
    TextGraphic empty;
    // An empty text answers its minimum size, even with an unlimited width.
    EXPECT_EQ(empty.requiredSize(1e6f), empty.minSize());

    const std::shared_ptr<TextGraphic> hello = readText(helloArchive());
    ASSERT_TRUE(hello);
    QFont bold(QStringLiteral("Helvetica"));
    bold.setPointSizeF(12);
    bold.setBold(true);
    const QFontMetricsF points(bold, PointPainting::pointDevice());
    const QSizeF line = hello->requiredSize(1e6f);
    // About the word's advance in point metrics plus 1, and at least 15 high, each within a point.
    EXPECT_NEAR(line.width(), points.horizontalAdvance(QStringLiteral("Hello")) + 1, 1);
    EXPECT_NEAR(line.height(), std::max(15.0, points.height()), 1);

    // A narrow width wraps the words onto more lines; a narrower one than the minimum
    // still answers the minimum.
    typeAtEnd(*hello, QStringLiteral(" there, and welcome back"));
    // At 60 wide the words wrap, so the height exceeds two lines while the width stays within 61.
    const QSizeF wrapped = hello->requiredSize(60);
    EXPECT_LE(wrapped.width(), 61);
    EXPECT_GT(wrapped.height(), 2 * line.height());
    EXPECT_GE(hello->requiredSize(1).width(), hello->minSize().width());
    // Measuring leaves the document's own width alone.
    EXPECT_LT(hello->document().textWidth(), 0);
}

TEST_F(TextGraphicTest, ReadCopiedDrawnAndUndone_TheTextIsLaidOutAtItsPointSize)
{
    // A text with no font of its own (the default one) and one in a font chosen for it;
    // each copy, a copy made after drawing on a screen, and the text an undo brings back,
    // are as wide as the font's point size makes them.
    const struct {
        const char* family;
        double size;
    } fonts[] = {{"Helvetica", 12}, {"Serif", 10}};
    for (const auto& chosen : fonts) {
        SCOPED_TRACE(chosen.family);
        QFont font(QString::fromLatin1(chosen.family));
        font.setPointSizeF(chosen.size);
        QTextDocument written;
        QTextCharFormat format;
        format.setFont(font);
        QTextCursor(&written).insertText(QStringLiteral("VIP"), format);
        // Widths are compared with metrics on the point device, within half a point, using the
        // document's ideal width.
        const std::shared_ptr<TextGraphic> read = readText(ArchivedTextStorage::encode(written));
        ASSERT_TRUE(read);
        const double points = QFontMetricsF(font, PointPainting::pointDevice())
                                  .horizontalAdvance(QStringLiteral("VIP"));
        const auto widthOf = [](const TextGraphic& graphic) {
            return graphic.document().idealWidth();
        };
        EXPECT_NEAR(widthOf(*read), points, 0.5);

        FakeGraphicView view;
        const std::shared_ptr<Graphic> copy = read->copy();
        copy->setDesignView(&view);
        EXPECT_NEAR(widthOf(static_cast<TextGraphic&>(*copy)), points, 0.5);
        // Drawn where a point is 96/72 pixels, as a design on a screen, then copied back.
        QImage screen(300, 100, QImage::Format_ARGB32);
        screen.fill(Qt::white);
        {
            QPainter painter(&screen);
            painter.scale(96.0 / 72, 96.0 / 72);
            copy->drawInView(painter, false, true);
        }
        copy->setDesignView(nullptr);
        const std::shared_ptr<Graphic> back = copy->copy();
        EXPECT_NEAR(widthOf(static_cast<TextGraphic&>(*back)), points, 0.5);
        EXPECT_NEAR(widthOf(static_cast<TextGraphic&>(*back->copy())), points, 0.5);

        // Edited, undone and redone.
        read->setDesignView(&view);
        view.step([&] {
            read->startContentsEditing();
            typeAtEnd(*read, QStringLiteral("P"));
            read->stopContentsEditing();
        });
        const double longer = QFontMetricsF(font, PointPainting::pointDevice())
                                  .horizontalAdvance(QStringLiteral("VIPP"));
        EXPECT_NEAR(widthOf(*read), longer, 0.5);
        // After undo and redo the width follows the text, whether "VIP" or "VIPP". The final undo
        // leaves "VIP", so its copy matches the original width.
        view.undo().undo();
        EXPECT_EQ(plainText(*read), QStringLiteral("VIP"));
        EXPECT_NEAR(widthOf(*read), points, 0.5);
        view.undo().redo();
        EXPECT_EQ(plainText(*read), QStringLiteral("VIPP"));
        EXPECT_NEAR(widthOf(*read), longer, 0.5);
        view.undo().undo();
        read->setDesignView(nullptr);
        EXPECT_NEAR(widthOf(static_cast<TextGraphic&>(*read->copy())), points, 0.5);
    }
}

TEST_F(TextGraphicTest, Field_IsOneLineHigh_AndPlacesItsTextByItsAlignment)
{
    // "Postcode" in 10 points is 40 wide and 12 high with the fake measurer.
    FieldGraphic field(QStringLiteral("Postcode"));
    field.setFont(ArchivedFont(QStringLiteral("Courier"), 10));
    field.setBounds(QRectF(0, 0, 100, 14));
    // One line high: 14, the bounds' height, and no wider than the bounds.
    EXPECT_EQ(field.requiredSize(1e6f).height(), 14);
    EXPECT_LE(field.requiredSize(1e6f).width(), 100);

    const struct {
        qint64 alignment;
        double offset;
    } cases[] = {{0, 0}, {1, 27}, {2, 54}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        field.setFieldAlignment(c.alignment);
        EXPECT_DOUBLE_EQ(field.horizontalTextOffset(), c.offset);
    }
    TextGraphic text;
    // A plain text graphic has no alignment offset.
    EXPECT_EQ(text.horizontalTextOffset(), 0);
}

namespace {

// The scene drawn on a white image at a resolution, a point being dpi / 72 pixels.
QImage drawn(const Graphic& graphic, int dpi, bool isDraft = false)
{
    // Graphic coordinates stay in points; a point covers dpi / 72 pixels.
    const double scale = dpi / 72.0;
    QImage image(qRound(200 * scale), qRound(60 * scale), QImage::Format_ARGB32);
    // dpi / 0.0254 gives dots per metre, so the image reports the same resolution the painter is
    // scaled to.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(scale, scale);
    graphic.drawInView(painter, false, isDraft);
    return image;
}

// The extent, in pixels, of what is not white within the rows and columns given.
QRect inkWithin(const QImage& image, const QRect& area)
{
    // Builds the extent as a union of one-pixel rectangles; it stays empty if every pixel in the
    // area is white. The area's bottom and right rows are included.
    QRect ink;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                ink |= QRect(x, y, 1, 1);
        }
    }
    return ink;
}

} // namespace

TEST_F(TextGraphicTest, Drawing_PlacesTheTextByTheFieldsAlignment_AtItsPointSizeAtAnyResolution)
{
    // 40 points wide with the fake measurer, in a field 100 wide.
    FieldGraphic field(QStringLiteral("Postcode"));
    field.setFont(ArchivedFont(QStringLiteral("Helvetica"), 10));
    field.setBounds(QRectF(20, 10, 100, 14));
    const struct {
        qint64 alignment;
        double offset;
    } cases[] = {{0, 0}, {1, 27}, {2, 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alignment);
        field.setFieldAlignment(c.alignment);
        QRect previous;
        for (const int dpi : {72, 300}) {
            SCOPED_TRACE(dpi);
            const double scale = dpi / 72.0;
            const QImage image = drawn(field, dpi);
            // Inside the stroke: the text alone.
            const QRect inside(qCeil(21 * scale), qCeil(11 * scale), qFloor(98 * scale),
                               qFloor(12 * scale));
            const QRect ink = inkWithin(image, inside);
            ASSERT_FALSE(ink.isEmpty());
            EXPECT_NEAR(ink.left() / scale, 20 + c.offset, 2);
            if (!previous.isEmpty()) {
                // The same text, the resolution's times as large.
                EXPECT_NEAR(ink.width() / scale, previous.width(), 2);
                EXPECT_NEAR(ink.height() / scale, previous.height(), 2);
            }
            previous = ink;
        }
    }
}

TEST_F(TextGraphicTest, Drawing_ClipsTheTextToTheBounds_AndShowsAFrameWhileEdited)
{
    AddressGraphic address(QStringLiteral("WWWWWWWWWWWWWWWWWWWW"));
    address.setBounds(QRectF(10, 10, 40, 20));
    // Twenty W characters overflow the 40-point-wide bounds, but nothing is drawn from x 52
    // rightwards, so the text is clipped to the bounds.
    const QImage image = drawn(address, 72, true);
    EXPECT_FALSE(inkWithin(image, QRect(12, 12, 36, 16)).isEmpty());
    EXPECT_TRUE(inkWithin(image, QRect(52, 0, 148, 60)).isEmpty());

    // While the editor shows the text, a frame one point outside the bounds, no text.
    TextGraphic text;
    text.document().setPlainText(QStringLiteral("Hello"));
    text.setBounds(QRectF(10, 10, 60, 20));
    EXPECT_FALSE(inkWithin(drawn(text, 72), QRect(12, 12, 56, 16)).isEmpty());
    text.startContentsEditing();
    const QImage editing = drawn(text, 72);
    // While editing, the inside shows no ink. The only ink is a frame one point outside the bounds
    // (10, 10, 60, 20): x 9 to 71 and y 9 to 31, which is the rectangle 9, 9, 63 × 23.
    EXPECT_TRUE(inkWithin(editing, QRect(11, 11, 58, 18)).isEmpty());
    EXPECT_EQ(inkWithin(editing, QRect(0, 0, 200, 60)), QRect(9, 9, 63, 23));
    text.stopContentsEditing();
}
