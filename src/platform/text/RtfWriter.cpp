/*
 * Converts a QTextDocument into RTF bytes and, when a list is passed in, collects the name and
 * bytes of each attachment and picture file the text refers to. RtfWriter::write makes one Writer,
 * whose run() walks the blocks in order. For each block, writeBlock ends the previous paragraph,
 * cell or row, and writeParagraphFormat repeats \pard only when the paragraph's format changes.
 * writeFragment opens or closes link fields, and writeRunState emits only the character attributes
 * that differ from m_run before text and attachments are escaped. Fonts, colors, lists and
 * attachment names are registered while the body is written, so header() is built last and put in
 * front.
 */
#include "RtfWriter.h"

#include "RtfTextProperty.h"

#include <QBuffer>
#include <QColor>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// RTF lengths are in twips, twentieths of a point; twips() multiplies by this.
constexpr double TwipsPerPoint = 20.0;
// Compared against the lowercased suffix by hasImageSuffix; a picture encoded as PNG whose name
// ends in none of these gets ".png" added.
const QLatin1String ImageSuffixes[] = {
    QLatin1String("png"),  QLatin1String("tiff"), QLatin1String("tif"), QLatin1String("jpg"),
    QLatin1String("jpeg"), QLatin1String("gif"),  QLatin1String("bmp"), QLatin1String("heic")};

// An RTF number for a length of any size: lengths from HTML and other documents can be
// far beyond an int, or NaN.
int rtfNumber(double value)
{
    // NaN has no order, so clamp cannot handle it and it becomes 0. Other values are clamped: 3e10
    // gives 2147483647 and -1e300 gives -2147483647.
    if (std::isnan(value))
        return 0;
    constexpr double Most = std::numeric_limits<int>::max();
    return qRound(std::clamp(value, -Most, Most));
}

int twips(double points)
{
    // Example: 12.5 points gives 250 twips; the product goes through rtfNumber, so huge or NaN
    // sizes still give an int.
    return rtfNumber(points * TwipsPerPoint);
}

// The character attributes of a run, as RTF states them. Empty family and zero size
// mean "not set".
struct RunState {
    QString family;
    int halfPoints = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    // Indices into the color table, where 0 is its leading empty entry and stands for the default
    // color.
    int foreground = 0;
    int background = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    int baseline = 0;
    // When it holds a list of five values, they are written as \shadx, \shady, \shadr, \shado and
    // a color index; any other value that differs writes \shad0.
    QVariant shadow;
    int kerning = 0;
    // None: the standard kerning; 0 turns kerning off.
    std::optional<int> expansion;
    std::optional<int> ligature;

    // Defaulted equality lets writeRunState skip a fragment whose attributes all match the run
    // already in effect.
    bool operator==(const RunState&) const = default;
};

// Where a paragraph stands in a table: none, or its cell and whether it begins or ends it.
struct TablePlace {
    QTextTable* table = nullptr;
    int row = 0;
    int column = 0;
    // firstInCell at column 0 makes writeBlock write a row definition; lastInCell makes the break
    // after this paragraph a \cell instead of a paragraph end.
    bool firstInCell = false;
    bool lastInCell = false;
};

// A column without a width of its own: two inches.
constexpr int DefaultCellWidth = 2880;

// number is the \ls index listNumber assigns, 1-based in order of first use; format is copied when
// the list is first met, and the header's list table is built from it.
struct ListEntry {
    int number = 0;
    QTextListFormat format;
};

// The name written inside the \levelmarker braces; any style not listed, disc included, falls back
// to "disc".
QByteArray markerName(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle:
        return "circle";
    case QTextListFormat::ListSquare:
        return "square";
    case QTextListFormat::ListDecimal:
        return "decimal";
    case QTextListFormat::ListLowerAlpha:
        return "lower-alpha";
    case QTextListFormat::ListUpperAlpha:
        return "upper-alpha";
    case QTextListFormat::ListLowerRoman:
        return "lower-roman";
    case QTextListFormat::ListUpperRoman:
        return "upper-roman";
    default:
        return "disc";
    }
}

// The RTF \levelnfc value for the list's numbering. 23 is what every unnumbered style gets, and
// isNumbered tests against it, so the two must change together.
int numberFormat(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListDecimal:
        return 0;
    case QTextListFormat::ListUpperRoman:
        return 1;
    case QTextListFormat::ListLowerRoman:
        return 2;
    case QTextListFormat::ListUpperAlpha:
        return 3;
    case QTextListFormat::ListLowerAlpha:
        return 4;
    default:
        return 23;
    }
}

bool isNumbered(QTextListFormat::Style style)
{
    return numberFormat(style) != 23;
}

// The character shown for a bullet item, both in each paragraph's \listtext and in the list
// table's level text; styles other than circle and square use the default.
QChar bulletCharacter(QTextListFormat::Style style)
{
    switch (style) {
    case QTextListFormat::ListCircle:
        return QChar(0x25E6);
    case QTextListFormat::ListSquare:
        return QChar(0x25AA);
    default:
        return QChar(0x2022);
    }
}

// Compares the text after the last dot, lowercased, so "Photo.JPG" counts; a name without a dot
// has an empty suffix and never matches.
bool hasImageSuffix(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix().toLower();
    for (const QLatin1String image : ImageSuffixes) {
        if (suffix == image)
            return true;
    }
    return false;
}

// A name that is safe as a file of the folder: no path, never the text's own file.
QString safeFileName(QString name)
{
    // A slash would make the name a path inside the folder, so "a/b.png" becomes "a_b.png"; null
    // characters are replaced the same way.
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    name.replace(QChar(0), QLatin1Char('_'));
    // Empty names, names that would point at the folder or its parent, and the text's own file
    // name are replaced by a fixed name, which attachmentFile may still number.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name == QLatin1String("TXT.rtf"))
        name = QStringLiteral("Attachment");
    return name;
}

// Holds the state of writing one document. m_body grows block by block, and the font, color, list
// and attachment tables it refers to grow alongside it. m_run, m_paragraph and m_link record what
// the RTF written so far has in effect, so each step emits only what changed.
class Writer {
public:
    Writer(const QTextDocument& document, const DocumentAttributes& attributes,
           QList<RtfdFile>* files)
        : m_document(document), m_attributes(attributes), m_files(files)
    {
    }

    QByteArray run();

private:
    void writeBlock(const QTextBlock& block, bool first);
    TablePlace placeOf(const QTextBlock& block) const;
    void writeRowDefinition(const QTextTable* table);
    void writeParagraphFormat(const QTextBlock& block);
    void writeFragment(const QTextFragment& fragment);
    void writeRunState(const RunState& wanted);
    void writeAttachment(const QTextCharFormat& format);
    void writeText(QStringView text);
    void writeDocumentAttributes(QByteArray& out) const;
    QByteArray header() const;

    RunState stateOf(const QTextCharFormat& format);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    int listNumber(QTextList* list);
    QString attachmentFile(const QTextCharFormat& format);
    std::pair<QString, QByteArray> pictureFile(const QString& imageName, const QString& name);

    static void appendEscaped(QByteArray& out, QStringView text);

    const QTextDocument& m_document;
    const DocumentAttributes& m_attributes;
    // May be null; attachment names are then still chosen and deduplicated, but no file bytes are
    // collected.
    QList<RtfdFile>* m_files;

    QByteArray m_body;
    RunState m_run;
    // The target of the field group open at the end of m_body, empty when none; it must be closed
    // with "}}" before a paragraph break or the end of the body.
    QString m_link;
    // The run state when the link field opened. Closing the field's groups returns RTF readers to
    // it, so m_run is reset to this value then.
    RunState m_runOutsideLink;
    // The block format last written with \pard, without its object index; it is empty before the
    // first paragraph, which forces the first \pard.
    std::optional<QTextBlockFormat> m_paragraph;
    QTextList* m_paragraphList = nullptr;
    bool m_paragraphInTable = false;
    bool m_hasTables = false;
    // writeBlock reads this for the break before the next paragraph, so it is replaced only after
    // that break has been written.
    TablePlace m_place; // of the paragraph written last

    QStringList m_fonts;
    // Color table entries in order of first use; entry i is written as color index i + 1.
    std::vector<QColor> m_colors;
    std::map<QTextList*, ListEntry> m_lists;
    // The bytes each written file name refers to; this tells a repeated attachment from a
    // different one with the same name.
    std::map<QString, QByteArray> m_attachmentNames;
    // Each picture of the document's own, encoded once however often the text shows it.
    std::map<std::pair<QString, QString>, std::pair<QString, QByteArray>> m_encodedPictures;
};

QByteArray Writer::run()
{
    // A document read from HTML often has no root frame yet, and asking for it makes one,
    // which takes Qt's application-font lock that a mail import's threads wait on. Tables
    // are frames, so a document without a frame format has none.
    const QList<QTextFormat> formats = m_document.allFormats();
    m_hasTables = std::any_of(formats.begin(), formats.end(),
                              [](const QTextFormat& format) { return format.isFrameFormat(); }) &&
                  !m_document.rootFrame()->childFrames().isEmpty();
    // first suppresses the break before the first block; every later block opens with the break
    // that ends the one before it.
    bool first = true;
    for (QTextBlock block = m_document.begin(); block.isValid(); block = block.next()) {
        writeBlock(block, first);
        first = false;
    }
    // The last paragraph gets no break after it, so a link field still open is closed here, inside
    // the outer group.
    if (!m_link.isEmpty())
        m_body += "}}";
    // Closes the group that header() opens with {\rtf1.
    m_body += '}';
    // The header is built last but goes first: it needs the fonts, colors and lists that writing
    // the body registered.
    return header() + m_body;
}

void Writer::writeBlock(const QTextBlock& block, bool first)
{
    if (!first) {
        // The text system's paragraph end: a backslash before a line feed. A link
        // never spans paragraphs here.
        if (!m_link.isEmpty()) {
            m_body += "}}";
            m_link.clear();
            m_run = m_runOutsideLink;
        }
        if (m_place.table && m_place.lastInCell) {
            // A cell ends its last paragraph; the row's last cell ends the row too.
            m_body += "\\cell ";
            // Example: in a table with 3 columns, a cell at column 2 ends the row, and if it sits
            // in row 1 of 2 rows it also ends the last row.
            if (m_place.column + 1 >= m_place.table->columns()) {
                if (m_place.row + 1 >= m_place.table->rows())
                    m_body += "\\lastrow";
                m_body += "\\row\n";
            }
        } else {
            m_body += "\\\n";
        }
    }
    const TablePlace place = placeOf(block);
    // Each row's definition goes before the first paragraph of its first cell; the row's other
    // cells follow it.
    if (place.table && place.firstInCell && place.column == 0)
        writeRowDefinition(place.table);
    // Set before writeParagraphFormat, which reads it to decide on \intbl.
    m_place = place;
    writeParagraphFormat(block);
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        // Only a valid fragment has text and a format to write.
        if (it.fragment().isValid())
            writeFragment(it.fragment());
    }
}

TablePlace Writer::placeOf(const QTextBlock& block) const
{
    // When run() found no frames, this answers "no table" without building a cursor.
    if (!m_hasTables)
        return {};
    QTextTable* table = QTextCursor(block).currentTable();
    if (!table)
        return {};
    const QTextTableCell cell = table->cellAt(block.position());
    // A position the table covers but no cell owns is treated as outside the table.
    if (!cell.isValid())
        return {};
    // A paragraph is both first and last in its cell when the cell holds only that paragraph.
    return TablePlace{table, cell.row(), cell.column(), cell.firstCursorPosition().block() == block,
                      cell.lastCursorPosition().block() == block};
}

void Writer::writeRowDefinition(const QTextTable* table)
{
    // Columns beyond the constraints list, and those without a fixed width, get DefaultCellWidth.
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    QByteArray out = "\\itap1\\trowd \\taflags1 \\trgaph108\\trleft-108 ";
    int right = 0;
    for (int column = 0; column < table->columns(); ++column) {
        const QTextLength width = column < widths.size() ? widths[column] : QTextLength();
        // \cellx gives each cell's right edge, so widths accumulate: a fixed 72 points and then no
        // constraint give 1440, then 4320. Adding through rtfNumber keeps the sum within an int.
        right = rtfNumber(double(right) + (width.type() == QTextLength::FixedLength
                                               ? twips(width.rawValue())
                                               : DefaultCellWidth));
        out += "\\clvertalt \\clbrdrt\\brdrs\\brdrw20 \\clbrdrl\\brdrs\\brdrw20 "
               "\\clbrdrb\\brdrs\\brdrw20 \\clbrdrr\\brdrs\\brdrw20 \\gaph\\cellx" +
               QByteArray::number(right) + "\n";
    }
    m_body += out;
}

void Writer::writeParagraphFormat(const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    // Without the object index, formats that differ only in it compare equal; the block's list is
    // compared separately through m_paragraphList.
    format.clearProperty(QTextFormat::ObjectIndex);
    QTextList* list = block.textList();
    const bool inTable = m_place.table != nullptr;
    // \pard resets every paragraph property, so the whole format is written again when any part of
    // it changes, or the list, or table membership. An unchanged paragraph keeps the last one's
    // properties.
    if (!m_paragraph || *m_paragraph != format || m_paragraphList != list ||
        m_paragraphInTable != inTable) {
        m_paragraph = format;
        m_paragraphList = list;
        m_paragraphInTable = inTable;
        QByteArray out = inTable ? "\\pard\\intbl\\itap1" : "\\pard";
        // Each stop's kind comes before its \tx position; left tabs need no kind word.
        for (const QTextOption::Tab& tab : format.tabPositions()) {
            if (tab.type == QTextOption::RightTab)
                out += "\\tqr";
            else if (tab.type == QTextOption::CenterTab)
                out += "\\tqc";
            else if (tab.type == QTextOption::DelimiterTab)
                out += "\\tqdec";
            out += "\\tx" + QByteArray::number(twips(tab.position));
        }
        if (format.hasProperty(QTextFormat::TextIndent))
            out += "\\fi" + QByteArray::number(twips(format.textIndent()));
        if (format.hasProperty(QTextFormat::BlockLeftMargin))
            out += "\\li" + QByteArray::number(twips(format.leftMargin()));
        if (format.hasProperty(QTextFormat::BlockRightMargin))
            out += "\\ri" + QByteArray::number(twips(format.rightMargin()));
        if (format.hasProperty(QTextFormat::BlockTopMargin))
            out += "\\sb" + QByteArray::number(twips(format.topMargin()));
        if (format.hasProperty(QTextFormat::BlockBottomMargin))
            out += "\\sa" + QByteArray::number(twips(format.bottomMargin()));
        switch (format.lineHeightType()) {
        case QTextBlockFormat::ProportionalHeight:
            // Proportional heights are percentages; \sl with \slmult1 counts 240ths of a line, so
            // 150 percent gives \sl360.
            out += "\\sl" + QByteArray::number(rtfNumber(format.lineHeight() * 240.0 / 100.0)) +
                   "\\slmult1";
            break;
        case QTextBlockFormat::FixedHeight:
            // The minus sign says "exactly"; a height below zero is its size all the same.
            out += "\\sl-" + QByteArray::number(std::abs(twips(format.lineHeight()))) + "\\slmult0";
            break;
        case QTextBlockFormat::MinimumHeight:
            out += "\\sl" + QByteArray::number(twips(format.lineHeight())) + "\\slmult0";
            break;
        case QTextBlockFormat::LineDistanceHeight:
            out += "\\slleading" + QByteArray::number(twips(format.lineHeight()));
            break;
        default:
            break;
        }
        // These two are written as their stored integers, with no twip conversion.
        if (format.hasProperty(RtfTextProperty::MaximumLineHeight))
            out += "\\slmaximum" +
                   QByteArray::number(format.intProperty(RtfTextProperty::MaximumLineHeight));
        if (format.hasProperty(RtfTextProperty::DefaultTabInterval))
            out += "\\pardeftab" +
                   QByteArray::number(format.intProperty(RtfTextProperty::DefaultTabInterval));
        if (!format.hasProperty(QTextFormat::BlockAlignment)) {
            out += "\\pardirnatural";
        } else {
            // The alignment is a set of bits, checked in this order: center, then justify, then
            // right. Anything else, left included, gives \ql.
            const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
            if (alignment & Qt::AlignHCenter)
                out += "\\qc";
            else if (alignment & Qt::AlignJustify)
                out += "\\qj";
            else if (alignment & (Qt::AlignRight))
                out += "\\qr";
            else
                out += "\\ql";
        }
        if (list) {
            // The indent is 1-based and clamped to nine levels: indent 3 gives \ilvl2, and indent
            // 0 or 12 give 0 or 8.
            out += "\\ls" + QByteArray::number(listNumber(list)) + "\\ilvl" +
                   QByteArray::number(std::clamp(list->format().indent(), 1, 9) - 1);
        }
        out += "\\partightenfactor0\n";
        m_body += out;
    }
    // The marker is written for every list paragraph, even when \pard was not repeated, because
    // each item has its own number.
    if (list) {
        const QTextListFormat::Style style = list->format().style();
        // Numbered items take Qt's own item text, such as "3."; bullet items take the style's
        // character.
        const QString marker =
            isNumbered(style) ? list->itemText(block) : QString(bulletCharacter(style));
        m_body += "{\\listtext\t";
        appendEscaped(m_body, marker);
        m_body += "\t}";
    }
}

void Writer::writeFragment(const QTextFragment& fragment)
{
    const QTextCharFormat format = fragment.charFormat();
    const QString href = format.isAnchor() ? format.anchorHref() : QString();
    // Any change of target, including going into or out of a link, closes the open field before
    // the next one opens.
    if (href != m_link) {
        if (!m_link.isEmpty()) {
            m_body += "}}";
            m_run = m_runOutsideLink;
        }
        m_link = href;
        if (!href.isEmpty()) {
            // Saved before the field opens, so the state can be restored when its groups close.
            m_runOutsideLink = m_run;
            QString target = href;
            // The target is written between quotes in the field instruction, so a quote inside it
            // would end the target early.
            target.replace(QLatin1Char('"'), QLatin1String("%22"));
            m_body += "{\\field{\\*\\fldinst{HYPERLINK \"";
            appendEscaped(m_body, target);
            m_body += "\"}}{\\fldrslt ";
        }
    }
    // For a link this is written inside the field result, so the link text keeps its attributes.
    writeRunState(stateOf(format));

    const QString text = fragment.text();
    // Images and fragments carrying a file name are attachments. Each object replacement character
    // in them stands for one attachment, and the text between those characters is written as it
    // is.
    const bool attachment =
        format.isImageFormat() || format.hasProperty(RtfTextProperty::AttachmentFileName);
    if (!attachment) {
        writeText(text);
        return;
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QChar::ObjectReplacementCharacter)
            continue;
        writeText(QStringView(text).sliced(start, i - start));
        writeAttachment(format);
        start = i + 1;
    }
    // The rest after the last replacement character; it is empty when that character ends the
    // fragment.
    writeText(QStringView(text).sliced(start));
}

void Writer::writeRunState(const RunState& wanted)
{
    if (wanted == m_run)
        return;
    QByteArray out;
    // RTF has no word that unsets a font, size, ligature or expansion. Losing any of them resets
    // everything with \plain and starts again from the default state, after which the comparisons
    // below write every wanted attribute that differs from the default.
    if ((m_run.halfPoints && !wanted.halfPoints) ||
        (!m_run.family.isEmpty() && wanted.family.isEmpty()) ||
        (m_run.ligature && !wanted.ligature) || (m_run.expansion && !wanted.expansion)) {
        out += "\\plain";
        m_run = RunState();
    }
    if (wanted.family != m_run.family)
        out += "\\f" + QByteArray::number(fontIndex(wanted.family));
    if (wanted.halfPoints != m_run.halfPoints)
        out += "\\fs" + QByteArray::number(wanted.halfPoints);
    if (wanted.bold != m_run.bold)
        out += wanted.bold ? "\\b" : "\\b0";
    if (wanted.italic != m_run.italic)
        out += wanted.italic ? "\\i" : "\\i0";
    if (wanted.underline != m_run.underline)
        out += wanted.underline ? "\\ul\\ulc0" : "\\ulnone";
    if (wanted.strike != m_run.strike)
        out += wanted.strike ? "\\strike\\strikec0" : "\\strike0\\striked0";
    if (wanted.foreground != m_run.foreground)
        out += "\\cf" + QByteArray::number(wanted.foreground);
    if (wanted.background != m_run.background)
        out += "\\cb" + QByteArray::number(wanted.background);
    if (wanted.vertical != m_run.vertical) {
        if (wanted.vertical == QTextCharFormat::AlignSuperScript)
            out += "\\super";
        else if (wanted.vertical == QTextCharFormat::AlignSubScript)
            out += "\\sub";
        else
            out += "\\nosupersub";
    }
    if (wanted.baseline != m_run.baseline) {
        // The magnitude is written, so -6 gives \dn6; widening to qint64 keeps negating the
        // smallest int within range.
        out += wanted.baseline < 0 ? "\\dn" + QByteArray::number(-qint64(wanted.baseline))
                                   : "\\up" + QByteArray::number(wanted.baseline);
    }
    if (wanted.shadow != m_run.shadow) {
        const QVariantList shadow = wanted.shadow.toList();
        if (shadow.size() == 5) {
            out += "\\shad\\shadx" + QByteArray::number(shadow[0].toInt()) + "\\shady" +
                   QByteArray::number(shadow[1].toInt()) + "\\shadr" +
                   QByteArray::number(shadow[2].toInt()) + "\\shado" +
                   QByteArray::number(shadow[3].toInt()) + " \\shadc" +
                   QByteArray::number(colorIndex(shadow[4].value<QColor>()));
        } else {
            out += "\\shad0";
        }
    }
    if (wanted.kerning != m_run.kerning)
        out += "\\kerning" + QByteArray::number(wanted.kerning);
    if (wanted.expansion != m_run.expansion) {
        // An absent expansion writes 0. \expndtw takes the twip value and \expnd a fifth of it in
        // quarter points: 10 gives \expnd2\expndtw10, and integer division drops any remainder.
        const int expansion = wanted.expansion.value_or(0);
        out += "\\expnd" + QByteArray::number(expansion / 5) + "\\expndtw" +
               QByteArray::number(expansion);
    }
    // Only a set ligature is written; removing one went through \plain above.
    if (wanted.ligature != m_run.ligature && wanted.ligature)
        out += "\\ligature" + QByteArray::number(*wanted.ligature);
    // m_run now records what the output has in effect, even when nothing needed writing.
    m_run = wanted;
    // The space ends the last control word, so the text that follows is not read as part of it.
    if (!out.isEmpty())
        m_body += out + ' ';
}

void Writer::writeAttachment(const QTextCharFormat& format)
{
    const QString name = attachmentFile(format);
    // Each attachment becomes a group naming its file; attachmentFile has already made that name
    // unique within the folder.
    m_body += "{{\\NeXTGraphic ";
    appendEscaped(m_body, name);
    // An attachment not shown as a picture keeps the size its reference gave it.
    if (format.hasProperty(QTextFormat::ImageWidth))
        m_body +=
            " \\width" + QByteArray::number(twips(format.doubleProperty(QTextFormat::ImageWidth)));
    if (format.hasProperty(QTextFormat::ImageHeight))
        m_body += " \\height" +
                  QByteArray::number(twips(format.doubleProperty(QTextFormat::ImageHeight)));
    m_body += " \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\\'ac}";
}

void Writer::writeText(QStringView text)
{
    appendEscaped(m_body, text);
}

// Escapes text into 7-bit RTF. It is static because the header also escapes font names and list
// text with it.
void Writer::appendEscaped(QByteArray& out, QStringView text)
{
    static const char hex[] = "0123456789abcdef";
    // Printable ASCII other than the three RTF special characters passes through unchanged.
    const auto asItIs = [](char16_t u) {
        return u >= 0x20 && u < 0x7F && u != '\\' && u != '{' && u != '}';
    };
    for (qsizetype at = 0; at < text.size();) {
        // Most text is a run of printable ASCII: in at once, not a byte at a time.
        qsizetype runEnd = at;
        while (runEnd < text.size() && asItIs(text[runEnd].unicode()))
            ++runEnd;
        if (runEnd > at) {
            const qsizetype start = out.size();
            // The buffer is resized once for the whole run and then filled through the data
            // pointer.
            out.resize(start + (runEnd - at));
            char* to = out.data() + start;
            for (; at < runEnd; ++at)
                *to++ = char(text[at].unicode());
            continue;
        }
        const char16_t u = text[at++].unicode();
        // Backslash and braces are written with a backslash before them.
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u == 0x2028) {
            out += "\\line ";
        } else if (u < 0x20 || (u >= 0xA0 && u <= 0xFF)) {
            // The same byte in Windows-1252 as in Latin-1.
            out += "\\'";
            // Example: U+00E9 gives \'e9 and U+0001 gives \'01; both hex digits are always
            // written.
            out += hex[u >> 4];
            out += hex[u & 0xF];
        } else {
            out += "\\uc0\\u" + QByteArray::number(u > 0x7FFF ? int(u) - 0x10000 : int(u)) + ' ';
        }
    }
}

RunState Writer::stateOf(const QTextCharFormat& format)
{
    RunState state;
    // Only the first family is kept; any fallbacks are dropped.
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty())
        state.family = families.first();
    // A size counts only when set explicitly: 10.5 points gives 21 half-points, and 0 means unset.
    if (format.hasProperty(QTextFormat::FontPointSize))
        state.halfPoints = rtfNumber(format.fontPointSize() * 2);
    // Weights from DemiBold up count as bold, since RTF bold is only on or off.
    state.bold = format.fontWeight() >= QFont::DemiBold;
    state.italic = format.fontItalic();
    state.underline = format.fontUnderline();
    state.strike = format.fontStrikeOut();
    // A brush without a style keeps index 0, the default color.
    if (format.hasProperty(QTextFormat::ForegroundBrush) &&
        format.foreground().style() != Qt::NoBrush)
        state.foreground = colorIndex(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) &&
        format.background().style() != Qt::NoBrush)
        state.background = colorIndex(format.background().color());
    state.vertical = format.verticalAlignment();
    // Every other alignment is written as normal.
    if (state.vertical != QTextCharFormat::AlignSuperScript &&
        state.vertical != QTextCharFormat::AlignSubScript)
        state.vertical = QTextCharFormat::AlignNormal;
    // intProperty gives 0 for an absent property, which matches the defaults of baseline and
    // kerning.
    state.baseline = format.intProperty(RtfTextProperty::BaselineOffset);
    if (format.hasProperty(RtfTextProperty::Shadow))
        state.shadow = format.property(RtfTextProperty::Shadow);
    state.kerning = format.intProperty(RtfTextProperty::Kerning);
    if (format.hasProperty(RtfTextProperty::Expansion))
        state.expansion = format.intProperty(RtfTextProperty::Expansion);
    if (format.hasProperty(RtfTextProperty::Ligature))
        state.ligature = format.intProperty(RtfTextProperty::Ligature);
    return state;
}

int Writer::fontIndex(const QString& family)
{
    // Font numbers are positions in m_fonts, so a number stays the same once given and matches the
    // header's \f entries.
    qsizetype index = m_fonts.indexOf(family);
    if (index < 0) {
        index = m_fonts.size();
        m_fonts.append(family);
    }
    return int(index);
}

int Writer::colorIndex(const QColor& color)
{
    // Invalid colors map to 0, the default, and are never added.
    if (!color.isValid())
        return 0;
    // Colors are compared after conversion to RGB, so a color given in another spec matches an
    // equal RGB entry; the search is linear.
    const QColor rgb = color.toRgb();
    for (size_t i = 0; i < m_colors.size(); ++i) {
        if (m_colors[i] == rgb)
            return int(i) + 1;
    }
    m_colors.push_back(rgb);
    return int(m_colors.size());
}

int Writer::listNumber(QTextList* list)
{
    auto found = m_lists.find(list);
    if (found == m_lists.end())
        found = m_lists.emplace(list, ListEntry{int(m_lists.size()) + 1, list->format()}).first;
    return found->second.number;
}

QString Writer::attachmentFile(const QTextCharFormat& format)
{
    QString name = format.stringProperty(RtfTextProperty::AttachmentFileName);
    QByteArray contents = format.property(RtfTextProperty::AttachmentContents).toByteArray();
    // kept tells an attachment whose contents property exists, even when empty, from one that
    // carries no bytes at all.
    const bool kept = format.hasProperty(RtfTextProperty::AttachmentContents);
    // An image without kept bytes takes its name and bytes from the document's resources.
    if (format.isImageFormat() && !kept)
        std::tie(name, contents) = pictureFile(format.toImageFormat().name(), name);
    name = safeFileName(name);
    // With no bytes and no contents property, the name is written only as a reference: no file is
    // recorded and the name is not numbered.
    if (contents.isEmpty() && !kept)
        return name;

    // One file per distinct attachment; an equal name with other bytes gets a number.
    const QString base = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    // Example: a second "photo.png" with other bytes becomes "photo 2.png" and a third "photo
    // 3.png", while bytes already stored under a name reuse that name.
    for (int number = 2;; ++number) {
        const auto found = m_attachmentNames.find(name);
        if (found == m_attachmentNames.end()) {
            m_attachmentNames.emplace(name, contents);
            if (m_files)
                m_files->append({name, contents});
            return name;
        }
        // References to one file share its bytes: no need to compare them all.
        if ((found->second.constData() == contents.constData() &&
             found->second.size() == contents.size()) ||
            found->second == contents)
            return name;
        name = base + QLatin1Char(' ') + QString::number(number) +
               (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix);
    }
}

// The file name and bytes of a picture the document holds as a resource, not as a file.
std::pair<QString, QByteArray> Writer::pictureFile(const QString& imageName, const QString& name)
{
    const auto key = std::pair{imageName, name};
    if (const auto found = m_encodedPictures.find(key); found != m_encodedPictures.end())
        return found->second;
    // Without a given name, the last part of the resource URL's path is used, so "img/logo" gives
    // "logo".
    QString fileName = name.isEmpty() ? QFileInfo(QUrl(imageName).path()).fileName() : name;
    QByteArray contents;
    const QVariant resource = m_document.resource(QTextDocument::ImageResource, QUrl(imageName));
    QImage image;
    // Raw bytes are kept as they are, while a pixmap or image is saved as PNG below. Any other
    // resource, a missing one included, gives a null image and empty contents.
    if (resource.typeId() == QMetaType::QByteArray)
        contents = resource.toByteArray();
    else if (resource.typeId() == QMetaType::QPixmap)
        image = resource.value<QPixmap>().toImage();
    else
        image = resource.value<QImage>();
    if (contents.isEmpty() && !image.isNull()) {
        QBuffer buffer(&contents);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // ".png" is added only when the name has no image suffix, so "logo" becomes "logo.png"
        // while "logo.jpg" keeps its name.
        if (!hasImageSuffix(fileName))
            fileName += QStringLiteral(".png");
    }
    // The result is cached even when empty, so a missing resource is not looked up again.
    return m_encodedPictures.emplace(key, std::pair{fileName, contents}).first->second;
}

void Writer::writeDocumentAttributes(QByteArray& out) const
{
    const auto put = [&out](const char* word, const std::optional<int>& value) {
        // Only attributes that have a value are written, each as a control word followed by its
        // number.
        if (value)
            out += QByteArray("\\") + word + QByteArray::number(*value);
    };
    const DocumentAttributes& a = m_attributes;
    put("paperw", a.paperWidth);
    put("paperh", a.paperHeight);
    put("margl", a.leftMargin);
    put("margr", a.rightMargin);
    put("margt", a.topMargin);
    put("margb", a.bottomMargin);
    put("vieww", a.viewWidth);
    put("viewh", a.viewHeight);
    put("viewkind", a.viewKind);
    put("viewscale", a.viewScale);
}

QByteArray Writer::header() const
{
    // Opens the outer group that run() closes after the body.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2639\n";
    // Each entry of otherControls becomes a control word, followed by its number when it has one.
    for (const auto& [word, value] : m_attributes.otherControls) {
        out += '\\' + word;
        if (value)
            out += QByteArray::number(*value);
    }
    out += "{\\fonttbl";
    for (qsizetype i = 0; i < m_fonts.size(); ++i) {
        // Entries are numbered by position, matching the \f numbers fontIndex gave the body.
        out += "\\f" + QByteArray::number(i) + "\\fnil\\fcharset0 ";
        QString name = m_fonts[i];
        // A semicolon ends a font entry, so it is removed from the name.
        name.remove(QLatin1Char(';'));
        appendEscaped(out, name);
        out += ';';
    }
    // Both tables start with an empty entry at index 0; m_colors follows from index 1, as
    // colorIndex counts.
    out += "}\n{\\colortbl;";
    QByteArray expanded = "{\\*\\expandedcolortbl;";
    for (const QColor& color : m_colors) {
        out += "\\red" + QByteArray::number(color.red()) + "\\green" +
               QByteArray::number(color.green()) + "\\blue" + QByteArray::number(color.blue()) +
               ';';
        // Components are given in hundred-thousandths, so 0.5 gives 50000.
        const auto component = [](float value) { return QByteArray::number(qRound(value * 1e5)); };
        expanded += "\\cssrgb\\c" + component(color.redF()) + "\\c" + component(color.greenF()) +
                    "\\c" + component(color.blueF());
        // Alpha is added only for colors that are not fully opaque.
        if (color.alpha() != 255)
            expanded += "\\c" + component(color.alphaF());
        expanded += ';';
    }
    out += "}\n" + expanded + "}\n";

    if (!m_lists.empty()) {
        QByteArray table = "{\\*\\listtable";
        QByteArray overrides = "{\\*\\listoverridetable";
        std::vector<const ListEntry*> ordered(m_lists.size());
        for (const auto& [list, entry] : m_lists)
            ordered[size_t(entry.number - 1)] = &entry;
        for (const ListEntry* entry : ordered) {
            const QByteArray number = QByteArray::number(entry->number);
            const QTextListFormat& format = entry->format;
            const QTextListFormat::Style style = format.style();
            // Every level from 0 to the list's indent minus 1 is written with the same style, up
            // to nine levels.
            const int levels = std::clamp(format.indent(), 1, 9);
            table += "{\\list\\listtemplateid" + number + "\\listhybrid";
            for (int level = 0; level < levels; ++level) {
                const QByteArray nfc = QByteArray::number(numberFormat(style));
                table += "{\\listlevel\\levelnfc" + nfc + "\\levelnfcn" + nfc +
                         "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360\\leveli"
                         "ndent0{\\*\\levelmarker ";
                QByteArray levelText;
                int levelTextLength = 1;
                if (isNumbered(style)) {
                    // Qt numbers "1." when a list states no suffix.
                    const QString suffix = format.hasProperty(QTextFormat::ListNumberSuffix)
                                               ? format.numberSuffix()
                                               : QStringLiteral(".");
                    appendEscaped(table, format.numberPrefix());
                    table += "\\{" + markerName(style) + "\\}";
                    appendEscaped(table, suffix);
                    appendEscaped(levelText, format.numberPrefix());
                    // \'0 followed by the level is the placeholder for that level's number in the
                    // level text.
                    levelText += "\\'0" + QByteArray::number(level);
                    appendEscaped(levelText, suffix);
                    // The length counts the placeholder as one character, so an empty prefix and
                    // the suffix "." give 2.
                    levelTextLength += int(format.numberPrefix().size() + suffix.size());
                } else {
                    table += "\\{" + markerName(style) + "\\}";
                    appendEscaped(levelText, QString(bulletCharacter(style)));
                }
                const char hex[] = "0123456789abcdef";
                // The length goes out as a single hex byte before the text, so it is capped at
                // 255.
                const int length = std::min(levelTextLength, 255);
                // Template ids are the list number times 100 plus the level counted from 1, so
                // list 2 at level 0 gives 201. Each level is indented 720 twips more than the one
                // before: 720 at level 0, 1440 at level 1.
                table += "}{\\leveltext\\leveltemplateid" +
                         QByteArray::number(qint64(entry->number) * 100 + level + 1) + "\\'" +
                         hex[length >> 4] + hex[length & 0xF] + levelText +
                         ";}{\\levelnumbers;}\\fi-360\\li" + QByteArray::number(720 * (level + 1)) +
                         "\\lin" + QByteArray::number(720 * (level + 1)) + " }";
            }
            table += "{\\listname ;}\\listid" + number + '}';
            // Each list gets an override with the same number, and that number is what the
            // paragraphs' \ls refers to.
            overrides +=
                "{\\listoverride\\listid" + number + "\\listoverridecount0\\ls" + number + '}';
        }
        out += table + "}\n" + overrides + "}\n";
    }
    // info is appended as it is, followed by the page and view attributes.
    out += m_attributes.info;
    writeDocumentAttributes(out);
    out += '\n';
    return out;
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument& document, const DocumentAttributes& attributes,
                            QList<RtfdFile>* attachmentFiles)
{
    // One Writer serves each call, so its font, color, list and attachment tables all start empty.
    Writer writer(document, attributes, attachmentFiles);
    return writer.run();
}
