/*
 * A panel that shows an address block's text in a read-only, unwrapped text view set inside a
 * frame sized from a copy of an address graphic. It draws that frame in one colour or another,
 * depending on whether the text, measured in the graphic's font at its minimum point size, fits
 * inside it. Each of the three setters ends in showText, which waits until both the graphic and
 * the text view are present. All geometry is in points; PointPainting::scaleOf turns points into
 * pixels for the widget and the text view.
 */
#include "TooBigView.h"

#include "AddressGraphic.h"
#include "PointPainting.h"
#include "TextMeasurer.h"

#include <QPainter>
#include <QPlainTextEdit>

namespace {

// Where the field sits in the panel, in points.
constexpr double fieldLeft = 20;
constexpr double fieldTop = 20;
// Where the text begins inside the verdict's frame.
constexpr double textInsetX = 3;
constexpr double textInsetY = 1;

} // namespace

TooBigView::TooBigView(QWidget* parent) : QWidget(parent)
{
}

TooBigView::~TooBigView() = default;

void TooBigView::setAddressGraphic(const std::shared_ptr<AddressGraphic>& graphic)
{
    // The panel works on its own copy of the graphic, with no design view, so nothing done to the
    // caller's graphic later moves or resizes the panel; a null graphic leaves none.
    m_addressGraphic =
        graphic ? std::static_pointer_cast<AddressGraphic>(graphic->copy()) : nullptr;
    if (m_addressGraphic)
        m_addressGraphic->setDesignView(nullptr);
    showText();
}

void TooBigView::setAddressBlockText(const QString& text)
{
    m_addressBlockText = text;
    showText();
}

void TooBigView::setTooBigTextView(QPlainTextEdit* textView)
{
    m_addressBlockTextView = textView;
    if (!textView)
        return;
    textView->setParent(this);
    textView->setReadOnly(true);
    textView->setFrameStyle(QFrame::NoFrame);
    textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    textView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    textView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The frame drawn behind the text shows through.
    QPalette palette = textView->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    textView->setPalette(palette);
    textView->viewport()->setAutoFillBackground(false);
    textView->document()->setDocumentMargin(0);
    showText();
}

QRectF TooBigView::bottomDrawerRect() const
{
    // Pixel width turned into points: 600 pixels at a scale of 2 give 300 points.
    const double viewWidth = width() / PointPainting::scaleOf(*this);
    // With no graphic the drawer is 70 points tall; with one it starts at the graphic's origin and
    // is 70 points taller than the graphic.
    if (!m_addressGraphic)
        return QRectF(0, 0, viewWidth, 70);
    const QRectF bounds = m_addressGraphic->bounds();
    return QRectF(bounds.x(), bounds.y(), viewWidth, bounds.height() + 70);
}

QRectF TooBigView::textFieldFrame() const
{
    const QSizeF size = m_addressGraphic ? m_addressGraphic->bounds().size() : QSizeF();
    // The field is 20 points larger than the graphic each way: a 200 by 50 graphic gives a 220 by
    // 70 field at (20, 20).
    return QRectF(fieldLeft, fieldTop, size.width() + 20, size.height() + 20);
}

QRectF TooBigView::verdictFrame() const
{
    if (!m_addressGraphic)
        return QRectF();
    const QSizeF size = m_addressGraphic->bounds().size();
    const QRectF field = textFieldFrame();
    // The frame is shifted 1 point right and 2 points down inside the field, 4 points narrower and
    // 2 points taller than the graphic: 200 by 50 gives (21, 22, 196, 52).
    return QRectF(field.x() + 1, field.y() + 2, size.width() - 4, size.height() + 2);
}

QColor TooBigView::verdictColor() const
{
    if (!m_addressGraphic)
        return QColor();
    // The text is measured in the graphic's font at its minimum point size, the size the text view
    // shows it in.
    const ArchivedFont font(m_addressGraphic->font().name(), m_addressGraphic->minimumPointSize());
    const TextMeasurer& measurer = TextMeasurer::shared();
    const QStringList lines = m_addressBlockText.split(QLatin1Char('\n'));
    float widest = 0;
    for (const QString& line : lines)
        widest = std::max(widest, measurer.widthOfString(line, font));
    // The height of a string with both an ascender and a descender stands for one line.
    const float lineHeight = measurer.heightOfString(QStringLiteral("Tg"), font);
    const QRectF frame = verdictFrame();
    // The 6 and the 2 are the text insets on both sides. With a 196-point frame, a widest line of
    // 190 fits (196 is not more than 196) and one of 191 does not; three 16-point lines need 50
    // points, within a height of 52.
    const bool tooLarge = widest + 6 > frame.width() ||
                          lineHeight * float(lines.size()) + 2 > frame.height();
    return tooLarge ? tooLargeColor() : fitsColor();
}

void TooBigView::showText()
{
    // Nothing happens until both the graphic and the text view are set, so the setters may be
    // called in any order.
    if (!m_addressBlockTextView || !m_addressGraphic)
        return;
    QFont font(m_addressGraphic->font().name());
    font.setPointSizeF(m_addressGraphic->minimumPointSize());
    m_addressBlockTextView->setFont(font);
    m_addressBlockTextView->setPlainText(m_addressBlockText);
    const double scale = PointPainting::scaleOf(*this);
    // Inside the frame by the room the verdict gives each line (3 points a side) and the
    // block (1 point): the frame never crosses the text.
    const QPointF origin = verdictFrame().topLeft() + QPointF(textInsetX, textInsetY);
    // Point origin and size are multiplied by the scale and rounded outward to whole pixels.
    m_addressBlockTextView->setGeometry(
        QRectF(origin * scale, textFieldFrame().size() * scale).toAlignedRect());
    // The frame's colour depends on the new text, so it is painted again.
    update();
}

void TooBigView::paintEvent(QPaintEvent*)
{
    if (!m_addressGraphic)
        return;
    QPainter painter(this);
    PointPainting::scaleToPoints(painter);
    // A 1-point pen in point space; the mitre join keeps the frame's corners square.
    QPen pen(verdictColor(), 1);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.drawRect(verdictFrame());
}
