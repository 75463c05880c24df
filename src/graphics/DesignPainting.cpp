/*
 * Paints one template design onto a QPainter. paintDesign narrows the work to the painter's clip
 * within the frame and lays white there unless printing on blank paper. A draft then gets its
 * outline, and each graphic is drawn last to first, clipped to its own drawing bounds. frameRect
 * and frameLabel draw the envelope's square outline and the label's rounded one.
 */
#include "DesignPainting.h"

#include "Graphic.h"
#include "RectangleGraphic.h"

#include <QPainter>
#include <QPen>

namespace {

constexpr double labelCornerRadius = 10;

const QColor& outlineGrey()
{
    static const QColor grey = QColor::fromRgbF(0.5f, 0.5f, 0.5f);
    return grey;
}

void drawDraftOutline(QPainter& painter, const QRectF& frame, bool envelope)
{
    if (envelope) {
        // An envelope gets a square frame of the default one-point width; anything else is
        // outlined as a label.
        frameRect(painter, frame, outlineGrey());
    } else {
        frameLabel(painter, frame);
    }
}

} // namespace

void frameLabel(QPainter& painter, const QRectF& rect)
{
    painter.strokePath(RectangleGraphic::roundedRect(rect, labelCornerRadius),
                       QPen(outlineGrey(), 1));
}

void frameRect(QPainter& painter, const QRectF& rect, const QColor& color, double width)
{
    QPainterPath outer;
    outer.addRect(rect);
    QPainterPath inner;
    inner.addRect(rect.adjusted(width, width, -width, -width));
    // Filling the outer rectangle minus the inset one gives a band exactly `width` wide that stays
    // inside rect. For example, (0,0,100,50) at width 1 fills x 0–1 and 99–100, and y 0–1 and
    // 49–50.
    painter.fillPath(outer.subtracted(inner), color);
}

void paintDesign(QPainter& painter, const QRectF& frame, const GraphicList& graphics, bool draft,
                 bool envelope, bool onBlankPaper)
{
    // With no clip the whole frame is redrawn; otherwise only the part of the clip that falls
    // inside the frame.
    const QRectF dirty = painter.hasClipping() ? painter.clipBoundingRect() & frame : frame;
    if (!onBlankPaper)
        painter.fillRect(dirty, Qt::white);
    if (draft)
        drawDraftOutline(painter, frame, envelope);
    // Walking from the back means index 0 is painted last, so it lands on top.
    for (auto it = graphics.crbegin(); it != graphics.crend(); ++it) {
        const Graphic* graphic = it->get();
        if (!graphic)
            continue;
        const QRectF area = graphic->drawingBounds();
        if (!area.intersects(dirty))
            continue;
        if (onBlankPaper && graphic->keepsInsideDrawingBounds()) {
            graphic->drawInView(painter, false, draft);
            continue;
        }
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // IntersectClip keeps the painter's existing clip and adds the graphic's bounds; restore()
        // removes it before the next graphic.
        painter.setClipRect(area, Qt::IntersectClip);
        graphic->drawInView(painter, false, draft);
        painter.restore();
    }
}
