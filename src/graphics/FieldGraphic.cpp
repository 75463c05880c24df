/*
 * A one-line placeholder for a named field. It shows its field name in blue and keeps its height
 * to one line of its font: "Tg" plus 2 points. Only the side and corner knobs resize it. Because
 * the least width and the fixed height come from the font, copying and loading set the bounds
 * again once the font is in place. Font, field name, alignment and minimum point size are added to
 * what PlaceholderGraphic writes and reads.
 */
#include "FieldGraphic.h"

#include "RectString.h"
#include "StringFormat.h"
#include "TextMeasurer.h"

#include <QTextDocument>

#include <cmath>

const QString FieldGraphic::noFieldName = QStringLiteral("<none>");

namespace {

const QString kBounds = QStringLiteral("Bounds");
const QString kFont = QStringLiteral("Font");
const QString kFieldName = QStringLiteral("FieldName");
const QString kAlignment = QStringLiteral("Alignment");
const QString kFieldMinimumSize = QStringLiteral("FieldMinimumSize");

} // namespace

FieldGraphic::FieldGraphic() : FieldGraphic(noFieldName)
{
}

FieldGraphic::FieldGraphic(const QString& text) : m_fieldName(noFieldName)
{
    showPlaceholder(text, placeholderColor(), false);
}

ArchivedColor FieldGraphic::placeholderColor()
{
    return ArchivedColor::calibratedRgb(0, 0, 1);
}

std::shared_ptr<Graphic> FieldGraphic::copy() const
{
    return copyAs<FieldGraphic>();
}

void FieldGraphic::copyInto(Graphic& copy) const
{
    PlaceholderGraphic::copyInto(copy);
    auto& field = static_cast<FieldGraphic&>(copy);
    field.m_alignment = m_alignment;
    field.m_fieldName = m_fieldName;
    field.m_minimumPointSize = m_minimumPointSize;
    // Again, now that the font gives the line height.
    field.setBounds(bounds());
}

QString FieldGraphic::graphicType() const
{
    return QStringLiteral("FieldGraphic");
}

void FieldGraphic::setFieldName(const QString& name)
{
    m_fieldName = name.isEmpty() ? noFieldName : name;
}

float FieldGraphic::minimumPointSize() const
{
    return minimumSizeOrDefault(float(m_minimumPointSize));
}

void FieldGraphic::setMinimumPointSize(float size)
{
    // NaN and infinities store 0. Other values are clamped to ±1e9 and truncated toward zero, so
    // 11.7 stores 11 and -2.5 stores -2.
    m_minimumPointSize =
        std::isfinite(size) ? qint64(std::trunc(std::clamp(size, -1e9f, 1e9f))) : 0;
}

float FieldGraphic::lineHeight() const
{
    // "Tg" covers both ascender and descender; 2 points are added. For example, a font measuring
    // 17 gives a line height of 19.
    return TextMeasurer::shared().heightOfString(QStringLiteral("Tg"), font()) + 2;
}

QSizeF FieldGraphic::minSize() const
{
    // A field can shrink no smaller than a square one line high.
    const float line = lineHeight();
    return {line, line};
}

QSizeF FieldGraphic::maxSize() const
{
    return {bounds().width(), lineHeight()};
}

double FieldGraphic::horizontalTextOffset() const
{
    // Alignment 2 pushes the text to the right and 1 centres it; any other value leaves it at the
    // left.
    if (m_alignment != 1 && m_alignment != 2)
        return 0;
    // The room left is the width minus the text's width minus 6. For example, width 100 and text
    // 40 give 54: alignment 2 offsets by 54 and alignment 1 by 27. Text wider than the room gives
    // a negative offset.
    const double room =
        bounds().width() - TextMeasurer::shared().widthOfString(document().toPlainText(), font()) -
        6;
    return m_alignment == 2 ? room : room / 2;
}

void FieldGraphic::setBounds(const QRectF& bounds)
{
    // The width is kept at least one line high; the height passes through unchanged here.
    TextGraphic::setBounds(QRectF(bounds.x(), bounds.y(),
                                  std::max(bounds.width(), double(lineHeight())), bounds.height()));
}

int FieldGraphic::resizeByMovingKnob(int knob, const QPointF& point,
                                     Qt::KeyboardModifiers modifiers)
{
    // The base resize may hand back a mirrored knob. The height is then forced back to one line,
    // keeping the resized top-left corner.
    knob = TextGraphic::resizeByMovingKnob(knob, point, modifiers);
    const QRectF resized = bounds();
    setBounds(QRectF(resized.x(), resized.y(), resized.width(), lineHeight()));
    return knob;
}

unsigned FieldGraphic::knobMask() const
{
    // The upper and lower middle knobs are left out because dragging them would only change the
    // fixed height.
    return knobBit(UpperLeftKnob) | knobBit(UpperRightKnob) | knobBit(MiddleLeftKnob) |
           knobBit(MiddleRightKnob) | knobBit(LowerLeftKnob) | knobBit(LowerRightKnob);
}

void FieldGraphic::writePropertyList(PlistDictionary& dictionary) const
{
    PlaceholderGraphic::writePropertyList(dictionary);
    dictionary.insert(kFont, fontArchive());
    dictionary.insert(kFieldName, m_fieldName);
    dictionary.insert(kAlignment, PlistValue(m_alignment));
    // The minimum size is written as text with six decimals, e.g. 9 becomes "9.000000", and read
    // back through floatForKey.
    dictionary.insert(kFieldMinimumSize,
                      stringWithFormat(QStringLiteral("%f"), double(m_minimumPointSize)));
}

void FieldGraphic::loadPropertyListRepresentation(const PlistDictionary& dictionary)
{
    PlaceholderGraphic::loadPropertyListRepresentation(dictionary);
    if (const std::optional<QByteArray> font = dataForKey(dictionary, kFont))
        setFontArchive(*font);
    if (const std::optional<QString> name = stringForKey(dictionary, kFieldName)) {
        setFieldName(*name);
        showPlaceholder(m_fieldName, placeholderColor(), false);
    }
    if (const PlistValue* alignment = dictionary.find(kAlignment))
        m_alignment = alignment->integerValue();
    if (const std::optional<float> size = floatForKey(dictionary, kFieldMinimumSize))
        setMinimumPointSize(*size);
    // The bounds were read before the font that gives their least height: read again,
    // they are what was saved.
    if (const std::optional<QString> stored = stringForKey(dictionary, kBounds))
        setBounds(rectFromString(*stored));
}
