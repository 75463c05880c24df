/*
 * Turns archived attributed text into a QTextDocument for editing, and writes it back. fill builds
 * blocks and formats from an ArchivedAttributedString's runs. attributedStringOf, with the helpers
 * before it, turns the document back into runs with font, colour and paragraph-style attributes.
 * Each format keeps the archived objects it came from as user properties, so unchanged ones are
 * written back as read. fromData keeps the bytes it read and the encoding of the freshly filled
 * document, and toData returns those bytes while the document still encodes the same. placeholder
 * fills documents from a per-thread cache of ready formats.
 */
#include "ArchivedTextStorage.h"

#include "ArchivedAttributedString.h"
#include "ArchivedColor.h"
#include "ArchivedFont.h"
#include "ArchivedParagraphStyle.h"
#include "ShownColor.h"
#include "SystemLog.h"
#include "TypedStreamReader.h"
#include "TypedStreamWriter.h"

#include <QColor>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using Attributes = ArchivedAttributedString::Attributes;
using Alignment = ArchivedParagraphStyle::Alignment;
using LineBreakMode = ArchivedParagraphStyle::LineBreakMode;

// The attribute keys under which a run's font, colour and paragraph style are archived. Reading
// and writing use the same three.
const QString FontAttribute = QStringLiteral("NSFont");
const QString ColorAttribute = QStringLiteral("NSColor");
const QString ParagraphStyleAttribute = QStringLiteral("NSParagraphStyle");

// The archived objects a format came from, kept so that what the user did not change
// is written back as it was read (a named colour, a font's flags, a paragraph style's
// tab stops), and the line-break mode, which the document has no property for.
enum FormatProperty {
    // Numbered above QTextFormat::UserProperty, so they cannot collide with Qt's own properties.
    ArchivedFontProperty = QTextFormat::UserProperty + 1,
    ArchivedColorProperty,
    ArchivedParagraphStyleProperty,
    LineBreakModeProperty,
};

// Serialises the object as one group holding one object value. objectIn reads that form back
// through typedStreamRootObject.
QByteArray archiveOf(const std::shared_ptr<TypedStreamObject>& object)
{
    return TypedStreamWriter::toBytes({{"@", {TypedStreamValue::object(object)}}});
}

// An unset property gives nullptr. Otherwise the bytes are parsed anew on every call.
std::shared_ptr<TypedStreamObject> objectIn(const QVariant& archive)
{
    if (!archive.isValid())
        return nullptr;
    return typedStreamRootObject(TypedStreamReader::read(archive.toByteArray()).groups);
}

// What a font's name says of its face: "Helvetica-BoldOblique" is the bold italic
// face of the family "Helvetica".
struct FontFace {
    QString family;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontFace&) const = default;

    // Splits at the first dash and searches the lowercased rest. "Helvetica-BoldOblique" gives
    // Helvetica, bold and italic, while "Times" gives Times with neither.
    static FontFace of(const QString& name)
    {
        const qsizetype dash = name.indexOf(QLatin1Char('-'));
        const QString style = dash < 0 ? QString() : name.mid(dash + 1).toLower();
        return {dash < 0 ? name : name.left(dash), style.contains(QLatin1String("bold")),
                style.contains(QLatin1String("italic")) ||
                    style.contains(QLatin1String("oblique"))};
    }

    // Spaces are dropped from the family and one suffix is added: "Times New Roman" in bold gives
    // "TimesNewRoman-Bold". An oblique face comes back as "-Italic".
    QString name() const
    {
        QString name = family;
        name.remove(QLatin1Char(' '));
        if (bold && italic)
            return name + QLatin1String("-BoldItalic");
        if (bold)
            return name + QLatin1String("-Bold");
        if (italic)
            return name + QLatin1String("-Italic");
        return name;
    }
};

// Left and Natural both become AlignLeft. alignmentOf tells them apart by whether the property is
// set at all.
Qt::Alignment qtAlignment(Alignment alignment)
{
    switch (alignment) {
    case Alignment::Right:
        return Qt::AlignRight;
    case Alignment::Center:
        return Qt::AlignHCenter;
    case Alignment::Justified:
        return Qt::AlignJustify;
    case Alignment::Left:
    case Alignment::Natural:
        break;
    }
    return Qt::AlignLeft;
}

// A block without an alignment of its own follows the writing direction.
Alignment alignmentOf(const QTextBlockFormat& format)
{
    if (!format.hasProperty(QTextFormat::BlockAlignment))
        return Alignment::Natural;
    // Only the horizontal bits count. If several are set, right wins over centre and centre over
    // justified.
    const Qt::Alignment horizontal = format.alignment() & Qt::AlignHorizontal_Mask;
    if (horizontal & Qt::AlignRight)
        return Alignment::Right;
    if (horizontal & Qt::AlignHCenter)
        return Alignment::Center;
    if (horizontal & Qt::AlignJustify)
        return Alignment::Justified;
    return Alignment::Left;
}

LineBreakMode lineBreakModeOf(const QTextBlockFormat& format)
{
    // An unset property reads as 0 and is cast to LineBreakMode as it stands.
    return LineBreakMode(format.intProperty(LineBreakModeProperty));
}

QTextOption::WrapMode wrapModeFor(LineBreakMode mode)
{
    // Word wrapping still breaks inside a word longer than the line. Clipping and the three
    // truncating modes do not wrap at all.
    switch (mode) {
    case LineBreakMode::WordWrapping:
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    case LineBreakMode::CharWrapping:
        return QTextOption::WrapAnywhere;
    case LineBreakMode::Clipping:
    case LineBreakMode::TruncatingHead:
    case LineBreakMode::TruncatingTail:
    case LineBreakMode::TruncatingMiddle:
        break;
    }
    return QTextOption::NoWrap;
}

// ---- archive to document ----

QTextCharFormat charFormatOf(const Attributes* attributes)
{
    // Null attributes give an empty format, so the text takes the document's defaults.
    QTextCharFormat format;
    if (!attributes)
        return format;
    if (const auto object = attributes->object(FontAttribute)) {
        // An object that is no readable font is dropped, property included. fontOf then builds a
        // font from the shown format and the document.
        if (const std::optional<ArchivedFont> font = ArchivedFont::fromObject(*object)) {
            const FontFace face = FontFace::of(font->name());
            format.setFontFamilies(QStringList{face.family});
            if (font->size() > 0)
                format.setFontPointSize(font->size());
            format.setFontWeight(face.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(face.italic);
            // The font object is archived onto the format, so fontOf can start from it when
            // writing back.
            format.setProperty(ArchivedFontProperty, archiveOf(object));
        }
    }
    if (const auto object = attributes->object(ColorAttribute)) {
        if (const std::optional<ArchivedColor> color = ArchivedColor::fromObject(*object)) {
            format.setForeground(shownColor(*color));
            format.setProperty(ArchivedColorProperty, archiveOf(object));
        }
    }
    return format;
}

QTextBlockFormat blockFormatOf(const Attributes* attributes)
{
    QTextBlockFormat format;
    const auto object = attributes ? attributes->object(ParagraphStyleAttribute) : nullptr;
    if (!object)
        return format;
    // A style we cannot read still goes back as it came while the paragraph keeps the
    // look it shows here.
    format.setProperty(ArchivedParagraphStyleProperty, archiveOf(object));
    if (const std::optional<ArchivedParagraphStyle> style =
            ArchivedParagraphStyle::fromObject(*object)) {
        // Only what differs from Natural alignment and word wrapping is set, so a default
        // paragraph carries no such properties.
        if (style->alignment != Alignment::Natural)
            format.setAlignment(qtAlignment(style->alignment));
        if (style->lineBreakMode != LineBreakMode::WordWrapping)
            format.setProperty(LineBreakModeProperty, int(style->lineBreakMode));
    }
    return format;
}

bool isParagraphSeparator(QChar c)
{
    // A lone CR, a lone LF and U+2029 each end a paragraph. fill treats CR LF as one.
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::ParagraphSeparator;
}

// How a run's and a paragraph's attributes become formats: read from their archived
// objects, or handed over ready when they are known beforehand.
struct FormatReading {
    // These default to the functions that parse archived objects. placeholder replaces both with
    // lambdas that hand back cached formats.
    std::function<QTextCharFormat(const Attributes*)> charFormat = charFormatOf;
    std::function<QTextBlockFormat(const Attributes*)> blockFormat = blockFormatOf;
};

void fill(QTextDocument& document, const ArchivedAttributedString& archived,
          const FormatReading& formats = {})
{
    // These names shadow the free functions, so the body below calls whichever FormatReading
    // holds.
    const auto& charFormatOf = formats.charFormat;
    const auto& blockFormatOf = formats.blockFormat;
    const QString& text = archived.string;
    QTextCursor cursor(&document);
    // A paragraph takes its style from its first character, as the platform's layout does.
    std::vector<qint64> paragraphStarts{0};
    qint64 position = 0;
    // Inserts text from position up to end in the given format, starting a new block at each
    // separator. position is shared across calls, so each run continues where the last one
    // stopped.
    const auto insert = [&](qint64 end, const QTextCharFormat& format) {
        qint64 from = position;
        for (; position < end; ++position) {
            if (!isParagraphSeparator(text[position]))
                continue;
            // The text before the separator goes in with the run's format. The separator is not
            // inserted itself but becomes a block boundary.
            cursor.insertText(text.mid(from, position - from), format);
            // CR LF counts as one separator. position steps over the LF even when that LF belongs
            // to the next run, so position can end past end.
            if (text[position] == QLatin1Char('\r') && position + 1 < text.size() &&
                text[position + 1] == QLatin1Char('\n'))
                ++position;
            // An empty paragraph's look is its own line end's, which is what archives it.
            const qint64 next = position + 1;
            // The new block's char format comes from the character after the separator. After a
            // trailing separator there is none, and the run's format is used.
            cursor.insertBlock(QTextBlockFormat(), next < text.size()
                                                       ? charFormatOf(archived.attributesAt(next))
                                                       : format);
            paragraphStarts.push_back(next);
            from = position + 1;
        }
        // A CR LF split between two runs leaves the LF to the run before.
        if (end > from)
            cursor.insertText(text.mid(from, end - from), format);
        // max keeps position past an LF already taken across a run boundary.
        position = std::max(position, end);
    };
    // Set before any text, so an archive that starts with a separator still gives its first block
    // the first run's look.
    if (!archived.runs.empty())
        cursor.setBlockCharFormat(charFormatOf(archived.runs.front().attributes.get()));
    for (const ArchivedAttributedString::Run& run : archived.runs) {
        // A run that ends at or before position is skipped, as when its only character was the LF
        // of a CR LF already taken.
        if (run.location + run.length > position)
            insert(run.location + run.length, charFormatOf(run.attributes.get()));
    }
    // Any text past the last run goes in with an empty format.
    insert(text.size(), QTextCharFormat());

    QTextBlock block = document.begin();
    // Each insertBlock pushed one start, so starts and blocks line up one to one.
    for (const qint64 start : paragraphStarts) {
        if (!block.isValid())
            break;
        const Attributes* attributes = archived.attributesAt(start);
        // The paragraph after a trailing separator starts at text.size(), where no attributes
        // exist. It takes the separator's attributes instead.
        if (!attributes && start > 0)
            attributes = archived.attributesAt(start - 1); // the empty last paragraph
        QTextCursor(block).setBlockFormat(blockFormatOf(attributes));
        block = block.next();
    }
    QTextOption option = document.defaultTextOption();
    // The wrap mode is set once for the whole document, from the first paragraph's line-break
    // mode.
    option.setWrapMode(wrapModeFor(lineBreakModeOf(document.begin().blockFormat())));
    document.setDefaultTextOption(option);
    // What was read is where editing starts, not a step to undo.
    document.clearUndoRedoStacks();
    document.setModified(false);
}

// ---- document to archive ----

// Every run is written with the font it is drawn in, its own or the document's: a run
// without one would read back in whatever font the reader defaults to.
TypedStreamValue fontOf(const QTextCharFormat& format, const QTextDocument& document)
{
    // What the format leaves unsaid comes from the font it was read with, or else from
    // the document, so that showing the text in an editor of another font changes nothing.
    std::optional<ArchivedFont> font;
    if (const auto object = objectIn(format.property(ArchivedFontProperty)))
        font = ArchivedFont::fromObject(*object);
    const QFont fallback = document.defaultFont();
    // The face the run was read with: the archived font's if there is one, else the document
    // default font's.
    const FontFace read = font ? FontFace::of(font->name())
                               : FontFace{fallback.family(), fallback.bold(), fallback.italic()};
    const QStringList families = format.fontFamilies().toStringList();
    // Each part the format sets itself overrides the read face. Bold counts from DemiBold up, so
    // weight 600 writes bold and 500 does not.
    const FontFace face{
        families.isEmpty() ? read.family : families.first(),
        format.hasProperty(QTextFormat::FontWeight) ? format.fontWeight() >= QFont::DemiBold
                                                    : read.bold,
        format.hasProperty(QTextFormat::FontItalic) ? format.fontItalic() : read.italic};
    // The format's own size, else the archived font's, else the document's. A pixel-sized default
    // font gives -1, which is raised to 0.
    const double size = format.hasProperty(QTextFormat::FontPointSize)
                            ? format.fontPointSize()
                            : (font ? font->size() : std::max(0.0, fallback.pointSizeF()));
    // An archived font keeps its exact name while its face still matches, so
    // "Helvetica-BoldOblique" survives. Only a changed face is renamed through FontFace::name.
    if (!font)
        font = ArchivedFont(face.name(), size);
    else if (FontFace::of(font->name()) != face)
        font->setName(face.name());
    font->setSize(size);
    return TypedStreamValue::object(font->toObject());
}

// Text without a colour of its own is drawn in black, and written so.
TypedStreamValue colorOf(const QTextCharFormat& format)
{
    if (!format.hasProperty(QTextFormat::ForegroundBrush))
        return TypedStreamValue::object(ArchivedColor::calibratedWhite(0).toObject());
    const QColor shown = format.foreground().color();
    if (const auto object = objectIn(format.property(ArchivedColorProperty))) {
        if (const std::optional<ArchivedColor> color = ArchivedColor::fromObject(*object)) {
            // The archived colour, a named one included, goes back as it was only while it still
            // shows as the same QColor. Any change writes the shown colour as calibrated RGB.
            if (shownColor(*color) == shown)
                return TypedStreamValue::object(object);
        }
    }
    float red = 0, green = 0, blue = 0, alpha = 0;
    shown.getRgbF(&red, &green, &blue, &alpha);
    return TypedStreamValue::object(
        ArchivedColor::calibratedRgb(red, green, blue, alpha).toObject());
}

std::optional<TypedStreamValue> paragraphStyleOf(const QTextBlockFormat& format)
{
    // The style the block shows, built from its alignment and line-break properties.
    const ArchivedParagraphStyle shown(alignmentOf(format), lineBreakModeOf(format));
    if (const auto object = objectIn(format.property(ArchivedParagraphStyleProperty))) {
        // An unreadable archived style compares as the default style. It is therefore written back
        // unchanged while the block shows that default.
        if (ArchivedParagraphStyle::fromObject(*object).value_or(ArchivedParagraphStyle()) == shown)
            return TypedStreamValue::object(object);
    } else if (shown == ArchivedParagraphStyle()) {
        return std::nullopt; // the platform's default style needs no attribute
    }
    return TypedStreamValue::object(shown.toObject());
}

// Every run gets a font and a colour. The paragraph style is added only when paragraphStyleOf gave
// one.
Attributes attributesOf(const QTextCharFormat& format,
                        const std::optional<TypedStreamValue>& paragraph,
                        const QTextDocument& document)
{
    Attributes attributes;
    attributes.entries.emplace_back(FontAttribute, fontOf(format, document));
    attributes.entries.emplace_back(ColorAttribute, colorOf(format));
    if (paragraph)
        attributes.entries.emplace_back(ParagraphStyleAttribute, *paragraph);
    return attributes;
}

// Appends each block's fragments in order, each with its own format and the block's paragraph
// style. Between blocks a "\n" goes in the last fragment's format, or the block's char format when
// the block is empty. Paragraphs read with CR LF or U+2029 are therefore written with LF.
ArchivedAttributedString attributedStringOf(const QTextDocument& document)
{
    ArchivedAttributedString archived;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::optional<TypedStreamValue> paragraph = paragraphStyleOf(block.blockFormat());
        QTextCharFormat last = block.charFormat();
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            const QTextFragment part = fragment.fragment();
            if (!part.isValid())
                continue;
            last = part.charFormat();
            archived.append(part.text(), attributesOf(last, paragraph, document));
        }
        // No separator follows the last block, so the text gains no trailing line end.
        if (block.next().isValid())
            archived.append(QStringLiteral("\n"), attributesOf(last, paragraph, document));
    }
    return archived;
}

} // namespace

ArchivedTextStorage::ArchivedTextStorage() : ArchivedTextStorage(std::make_shared<QTextDocument>())
{
}

// A null document is replaced by a new empty one, so m_document is never null.
ArchivedTextStorage::ArchivedTextStorage(std::shared_ptr<QTextDocument> document)
    : m_document(document ? std::move(document) : std::make_shared<QTextDocument>())
{
}

// A copy gets a clone of the document, not the shared pointer, so editing one copy leaves the
// other as it was. The original bytes, their encoding and the error go along.
ArchivedTextStorage::ArchivedTextStorage(const ArchivedTextStorage& other)
    : m_document(other.m_document->clone()), m_originalData(other.m_originalData),
      m_encodedAsRead(other.m_encodedAsRead), m_error(other.m_error)
{
}

ArchivedTextStorage& ArchivedTextStorage::operator=(const ArchivedTextStorage& other)
{
    if (this != &other)
        *this = ArchivedTextStorage(other);
    return *this;
}

ArchivedTextStorage::~ArchivedTextStorage() = default;

// Bytes that do not decode leave the document empty and set m_error, but are still kept. toData
// gives them back unchanged until the empty document is edited.
ArchivedTextStorage ArchivedTextStorage::fromData(const QByteArray& data)
{
    ArchivedTextStorage storage;
    storage.m_originalData = data;
    QString problem;
    if (const std::optional<ArchivedAttributedString> archived =
            ArchivedAttributedString::fromData(data, &problem)) {
        fill(*storage.m_document, *archived);
    } else {
        storage.m_error = problem.isEmpty() ? QStringLiteral("not decodable") : problem;
        SystemLog::log(QStringLiteral("Archived text not decoded: %1").arg(storage.m_error));
    }
    // isChanged and toData compare against this encoding of the filled document, not against the
    // input bytes.
    storage.m_encodedAsRead = encode(*storage.m_document);
    return storage;
}

// Caches up to 16 combinations of font, colour and clipping per thread. Each text is then filled
// with the cached formats instead of parsing its attributes again.
ArchivedTextStorage ArchivedTextStorage::placeholder(const QString& text, const ArchivedFont& font,
                                                     const ArchivedColor& color, bool clips)
{
    // A page lays out thousands of placeholders in a handful of fonts and colours: their
    // formats are read from the archived attributes once, not once per text.
    struct Formats {
        ArchivedFont font;
        ArchivedColor color;
        bool clips;
        std::shared_ptr<const Attributes> attributes;
        QTextCharFormat charFormat;
        QTextBlockFormat blockFormat;
    };
    constexpr size_t kept = 16;
    thread_local std::vector<Formats> cache;
    // The search is linear over at most 16 entries and compares fonts and colours by value.
    auto found = std::find_if(cache.begin(), cache.end(), [&](const Formats& formats) {
        return formats.clips == clips && formats.font == font && formats.color == color;
    });
    if (found == cache.end()) {
        auto attributes = std::make_shared<Attributes>(
            Attributes{{{FontAttribute, TypedStreamValue::object(font.toObject())},
                        {ColorAttribute, TypedStreamValue::object(color.toObject())}}});
        // A clipping placeholder carries a paragraph style whose line-break mode is Clipping, so
        // its document does not wrap.
        if (clips) {
            const ArchivedParagraphStyle clipping(Alignment::Natural, LineBreakMode::Clipping);
            attributes->entries.emplace_back(ParagraphStyleAttribute,
                                             TypedStreamValue::object(clipping.toObject()));
        }
        // The oldest inserted entry is evicted; a hit does not move an entry up.
        if (cache.size() >= kept)
            cache.erase(cache.begin());
        cache.push_back({font, color, clips, attributes, charFormatOf(attributes.get()),
                         blockFormatOf(attributes.get())});
        found = cache.end() - 1;
    }
    const Formats& formats = *found;
    ArchivedAttributedString archived;
    archived.append(text, *formats.attributes);
    ArchivedTextStorage storage;
    // The text is a single run, so any non-null attributes fill passes are that run's. The cached
    // formats are then what parsing them would give.
    fill(*storage.m_document, archived,
         {[&formats](const Attributes* attributes) {
              return attributes ? formats.charFormat : QTextCharFormat();
          },
          [&formats](const Attributes* attributes) {
              return attributes ? formats.blockFormat : QTextBlockFormat();
          }});
    // No original bytes are set, so isChanged reports true and toData encodes the document.
    return storage;
}

bool ArchivedTextStorage::isChanged() const
{
    // Without original bytes the storage always counts as changed. Comparing encodings means an
    // edit that encodes to the same attributes, such as a property nothing writes, is no change.
    return !m_originalData || encode(*m_document) != m_encodedAsRead;
}

QByteArray ArchivedTextStorage::toData() const
{
    const QByteArray encoded = encode(*m_document);
    // The original bytes are returned while nothing encodable has changed, so a file read and
    // saved unchanged keeps its bytes.
    if (m_originalData && encoded == m_encodedAsRead)
        return *m_originalData;
    return encoded;
}

QByteArray ArchivedTextStorage::encode(const QTextDocument& document)
{
    return attributedStringOf(document).toData();
}
