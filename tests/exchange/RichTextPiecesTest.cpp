// Pieces of a rich text cut at a delimiter, as the custom-delimited import keeps them: each
// piece's rich text reads back as its characters, each with the style it had in the whole.
#include "RichTextPieces.h"
#include "CustomDelimitedCutter.h"
#include "RichText.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>

#include <gtest/gtest.h>

namespace {

// What a reader sees of a character's style and its paragraph's.
struct Look {
    int weight;
    bool italic;
    QString family;
    QColor color;
    QString link;
    bool image;
    Qt::Alignment alignment;
    std::optional<QTextListFormat::Style> list;

    bool operator==(const Look&) const = default;
};

Look lookAt(const QTextDocument& document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument*>(&document));
    cursor.setPosition(position + 1);
    const QTextCharFormat format = cursor.charFormat();
    const QTextBlock block = document.findBlock(position);
    std::optional<QTextListFormat::Style> list;
    if (block.textList())
        list = block.textList()->format().style();
    return {format.fontWeight(),
            format.fontItalic(),
            format.fontFamilies().toStringList().value(0),
            format.foreground().color(),
            format.anchorHref(),
            format.isImageFormat(),
            block.blockFormat().alignment(),
            list};
}

std::string describe(const Look& look)
{
    return QStringLiteral(
               "weight %1 italic %2 family %3 color %4 link %5 image %6 align %7 list %8")
        .arg(look.weight)
        .arg(look.italic)
        .arg(look.family, look.color.name(), look.link)
        .arg(look.image)
        .arg(int(look.alignment))
        .arg(look.list ? int(*look.list) : 0)
        .toStdString();
}

const QByteArray Png = QByteArray::fromHex(
    "89504e470d0a1a0a0000000d4948445200000002000000020802000000fdd49a73000000124944415478"
    "9c63f8cfc0c000c20cff8100001fee05fb0bd9688b0000000049454e44ae426082");

} // namespace

TEST(RichTextPiecesTest, EachPiece_ReadsBackAsItsCharactersInTheirStyles)
{
    const QByteArray header =
        "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl\\f0\\fswiss Helvetica;\\f1\\froman "
        "Times;}{\\colortbl;\\red200\\green0\\blue0;}\\f0\\fs24 ";
    const QByteArray lists = "{\\*\\listtable{\\list\\listtemplateid1{\\listlevel\\levelnfc23{\\*"
                             "\\levelmarker \\{disc\\}}}\\listid1}}{\\*\\listoverridetable{"
                             "\\listoverride\\listid1\\ls1}}";
    struct Case {
        QByteArray body;
        QString delimiter = QStringLiteral("%%");
    };
    const QList<Case> cases = {
        // Styles within and across pieces; a piece that starts and ends inside a paragraph.
        {"{\\b bold}%%plain {\\i ital%%ic} {\\f1\\cf1 red times}\\par %%after"},
        // Paragraph alignment: a piece beginning with a centred paragraph, one in the middle
        // of a right-aligned one.
        {"left\\par\\pard\\qc %%centred\\par next\\par\\pard\\qr right %%half\\par\\pard last%%"},
        // A link and a picture in pieces of their own and shared.
        {"{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt site}}%%a "
         "{\\pict\\pngblip " +
         Png.toHex() + "} b%%{\\pict\\pngblip " + Png.toHex() + "}"},
        // A list, cut inside it.
        {lists + "intro\\par\\pard\\ls1\\ilvl0 one\\par two%%three\\par four\\par\\pard %%end"},
        // Pieces that begin with a list's paragraph, and with a paragraph end.
        {lists + "intro%%\\par\\pard\\ls1\\ilvl0 one%%\\par two\\par\\pard end", "%%\n"},
        {lists + "intro%%\\par\\pard\\ls1\\ilvl0 one%%\\par two\\par\\pard end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        const RichTextResult read = RichText::fromRtf(header + c.body + "}");
        ASSERT_TRUE(read.ok()) << read.error->toStdString();
        const QTextDocument& whole = *read.document;
        const QString text = RichText::plainText(whole);
        const RichTextPieces pieces(whole);
        for (const CustomDelimitedCutter::Piece& piece :
             CustomDelimitedCutter::pieces(text, c.delimiter)) {
            const QString characters = text.mid(piece.start, piece.length);
            SCOPED_TRACE(characters.toStdString());
            const RichTextResult back = RichText::fromRtfd(pieces.rtfd(piece.start, piece.length));
            ASSERT_TRUE(back.ok());
            EXPECT_EQ(RichText::plainText(*back.document).toStdString(), characters.toStdString());
            for (qsizetype i = 0; i < characters.size(); ++i) {
                if (characters[i] == u'\n')
                    continue;
                EXPECT_EQ(describe(lookAt(*back.document, int(i))),
                          describe(lookAt(whole, int(piece.start + i))))
                    << "at " << i;
            }
        }
    }
}

// A file of 2,000 entries: each piece costs its own characters, not the whole text's, so the
// pieces take a moment where a copy of the whole per piece took minutes.
TEST(RichTextPiecesTest, TwoThousandEntries_CutInAMomentNotMinutes)
{
    QFile file(QStringLiteral(NORVA_FIXTURES_DIR "/rtf-entries/entries-2000.rtf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const RichTextResult read = RichText::fromRtf(file.readAll());
    ASSERT_TRUE(read.ok());
    const QString text = RichText::plainText(*read.document);
    const QList<CustomDelimitedCutter::Piece> cut =
        CustomDelimitedCutter::pieces(text, QStringLiteral("%%\n"));
    ASSERT_EQ(cut.size(), 2000);
    const RichTextPieces pieces(*read.document);
    QElapsedTimer timer;
    timer.start();
    QList<QByteArray> rtfd;
    for (const CustomDelimitedCutter::Piece& piece : cut)
        rtfd.append(pieces.rtfd(piece.start, piece.length));
    // A tenth of a second here; a loaded machine or the sanitizers take several times that.
    EXPECT_LT(timer.elapsed(), 5000);
    const RichTextResult last = RichText::fromRtfd(rtfd.constLast());
    ASSERT_TRUE(last.ok());
    EXPECT_EQ(RichText::plainText(*last.document), "Entry 1999\ncall back on Tuesday about it\n");
    EXPECT_TRUE(last.document->begin().begin().fragment().charFormat().font().bold());
}
