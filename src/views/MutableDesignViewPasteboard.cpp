// The canvas's clipboard, pictures and drops.
#include "MutableDesignView.h"

#include "ArchivedImage.h"
#include "Graphic.h"
#include "ImageGraphic.h"
#include "Pasteboard.h"
#include "PropertyList.h"
#include "RegularFile.h"
#include "StringFormat.h"

#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QMimeData>
#include <QPainter>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace {

// Key of the array of graphic property lists; graphicsFromDrawDocumentDictionary reads the same
// key back.
const QString kGraphicsList = QStringLiteral("GraphicsList");
// Written as the string "1"; paste never reads it back.
const QString kDrawDocumentVersion = QStringLiteral("DrawDocumentVersion");
const QString kColorType = QStringLiteral("application/x-color");
// Dragged or copied files arrive as a URI list, from which fileNames keeps only the local files.
const QString kFileNamesType = QStringLiteral("text/uri-list");
// Offset per paste of the same contents. Paste multiplies it by the cascade number, so the
// graphics of one copy land further down and right each time they are pasted.
constexpr QPointF cascadeStep{10, 10};
// Where a pasted image file lands.
constexpr QPointF pastedFilePoint{50, 50};
// Used with metresPerInch to turn a picture's dots-a-metre resolution into points.
constexpr double pointsPerInch = 72;
constexpr double metresPerInch = 0.0254;

// The image types the pasteboard may offer, as MIME types.
const QStringList& imageTypes()
{
    // Built once on first use from the MIME types QImageReader reports, then shared by every
    // caller.
    static const QStringList types = [] {
        QStringList names;
        for (const QByteArray& type : QImageReader::supportedMimeTypes())
            names.append(QString::fromLatin1(type));
        return names;
    }();
    return types;
}

// True when the data holds Qt's own image or any format some installed reader decodes; null data
// gives false.
bool offersImage(const QMimeData* data)
{
    return data && (data->hasImage() || std::any_of(imageTypes().cbegin(), imageTypes().cend(),
                                                     [data](const QString& type) {
                                                         return data->hasFormat(type);
                                                     }));
}

// Prefers the image Qt already holds. Otherwise it tries each offered format that a reader
// supports, in the order the data lists them, and returns the first that decodes. A null image
// means nothing decoded. The data must not be null.
QImage imageFrom(const QMimeData* data)
{
    if (data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (!image.isNull())
            return image;
    }
    for (const QString& type : data->formats()) {
        if (!imageTypes().contains(type))
            continue;
        QImage image;
        if (image.loadFromData(data->data(type)))
            return image;
    }
    return {};
}

// The local files of a drag or the clipboard.
QStringList fileNames(const QMimeData* data)
{
    // Remote URLs are skipped, so the list can be empty even when the data has URLs.
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    return paths;
}

// The picture's size in points at its own resolution. A picture that says none (Qt gives
// it the screen's default) counts 72 dots an inch, one point a pixel. Files keep whole dots
// a metre, so a resolution within a twentieth of a whole number of dots an inch is that.
QSizeF sizeInPoints(const QImage& image)
{
    // The resolution a fresh QImage gets, used to tell a picture that carried none of its own.
    const int unknown = QImage(1, 1, QImage::Format_ARGB32).dotsPerMeterX();
    const auto points = [unknown](int pixels, int dotsPerMetre) {
        if (dotsPerMetre <= 0 || dotsPerMetre == unknown)
            return double(pixels);
        double dotsPerInch = dotsPerMetre * metresPerInch;
        // For example, 3780 dots a metre gives 96.012 dots an inch, rounded to 96. A
        // 960-pixel-wide picture is then 960 × 72 / 96 = 720 points wide.
        if (std::abs(dotsPerInch - std::round(dotsPerInch)) < 0.05)
            dotsPerInch = std::round(dotsPerInch);
        return pixels * pointsPerInch / dotsPerInch;
    };
    return {points(image.width(), image.dotsPerMeterX()),
            points(image.height(), image.dotsPerMeterY())};
}

} // namespace

// ---- the clipboard's form ----

PlistDictionary MutableDesignView::drawDocumentDictionaryForGraphics(const GraphicList& graphics)
{
    PlistArray list;
    list.reserve(graphics.size());
    // Each graphic writes its own property list in the list's order, and paste rebuilds them in
    // that order.
    for (const std::shared_ptr<Graphic>& graphic : graphics)
        list.append(graphic->propertyListRepresentation());
    return PlistDictionary{{kGraphicsList, list},
                           {kDrawDocumentVersion, stringWithFormat(QStringLiteral("%d"), 1)}};
}

QByteArray MutableDesignView::drawDocumentDataForGraphics(const GraphicList& graphics)
{
    // Written in OpenStep text form, the only form drawDocumentDictionaryFromData reads.
    return propertyListBytes(drawDocumentDictionaryForGraphics(graphics), PlistFormat::OpenStep);
}

std::optional<PlistDictionary> MutableDesignView::drawDocumentDictionaryFromData(const QByteArray& data)
{
    // ASCII, as it was written: anything else is not ours.
    if (std::any_of(data.cbegin(), data.cend(), [](char c) { return uchar(c) >= 0x80; }))
        return std::nullopt;
    const PlistReadResult read = readOpenStepPropertyList(data);
    // Unreadable bytes, or a top level that is not a dictionary, give no dictionary, and paste
    // then inserts nothing.
    if (!read.ok() || !read.value.isDictionary())
        return std::nullopt;
    return *read.value.asDictionary();
}

GraphicList MutableDesignView::graphicsFromDrawDocumentDictionary(const PlistDictionary& dictionary)
{
    GraphicList graphics;
    const PlistValue list = dictionary.value(kGraphicsList);
    // A missing or non-array entry gives an empty list. An entry that Graphic cannot rebuild is
    // skipped, and the rest still paste.
    if (const PlistArray* entries = list.asArray())
        for (const PlistValue& entry : *entries)
            if (std::shared_ptr<Graphic> graphic = Graphic::graphicWithPropertyListRepresentation(entry))
                graphics.append(graphic);
    return graphics;
}

QImage MutableDesignView::imageForGraphics(const GraphicList& graphics)
{
    QRectF united;
    for (const std::shared_ptr<Graphic>& graphic : graphics)
        united = united.isNull() ? graphic->drawingBounds() : united.united(graphic->drawingBounds());
    // Bounds whose rounded size is empty give no image, and copy then offers only the private
    // format.
    const QSize size = united.size().toSize();
    if (united.isEmpty() || size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The union's top-left corner becomes the image's (0, 0), so a union starting at (100, 40)
    // draws a graphic at (100, 40) in the image's corner.
    painter.translate(-united.topLeft());
    // Painted from last to first, so the list's first graphic is painted last and lies over the
    // others.
    for (auto it = graphics.crbegin(); it != graphics.crend(); ++it) {
        const Graphic& graphic = **it;
        // Save and restore keep one graphic's clip and hints from reaching the next.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setClipRect(graphic.drawingBounds(), Qt::IntersectClip);
        graphic.drawInView(painter, false, true);
        painter.restore();
    }
    return image;
}

QByteArray MutableDesignView::TIFFRepresentationForGraphics(const GraphicList& graphics)
{
    const QImage image = imageForGraphics(graphics);
    if (image.isNull())
        return {};
    // Encoded in memory. The result is empty when nothing draws or no TIFF writer is installed.
    QByteArray tiff;
    QBuffer buffer(&tiff);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "tiff");
    if (!writer.canWrite() || !writer.write(image))
        return {};
    return tiff;
}

// ---- copy, cut, paste ----

bool MutableDesignView::validateClipboardAction(const QString& selector) const
{
    // Copy and cut need a selection. Paste is always allowed, and any other selector is refused.
    if (selector == QLatin1String("copy:") || selector == QLatin1String("cut:"))
        return !m_selectedGraphics.isEmpty();
    return selector == QLatin1String("paste:");
}

void MutableDesignView::copy()
{
    const GraphicList graphics = orderedSelectedGraphics();
    if (graphics.isEmpty())
        return;
    auto* data = new QMimeData;
    // The private format holds the full property lists, which paste prefers over every other form.
    data->setData(Pasteboard::DesignPboardType, drawDocumentDataForGraphics(graphics));
    // For other programs: PNG and the other forms Qt offers, and TIFF where it writes it.
    const QImage image = imageForGraphics(graphics);
    if (!image.isNull()) {
        data->setImageData(image);
        const QByteArray tiff = TIFFRepresentationForGraphics(graphics);
        if (!tiff.isEmpty())
            data->setData(Pasteboard::TiffType, tiff);
    }
    Pasteboard::setData(data);
    // The count after this write lets paste tell this view's own copy from contents placed later
    // by anything else.
    m_pasteboardChangeCount = Pasteboard::changeCount();
    // Starting at 1 means the first paste after a copy is already one step off the originals.
    // Contents this view did not copy start at 0 instead.
    m_pasteCascadeNumber = 1;
    m_pasteCascadeDelta = cascadeStep;
}

void MutableDesignView::cut()
{
    // Copy must come first: once the graphics are removed, the selection is empty and copy would
    // write nothing.
    copy();
    removeSelectedGraphics(QStringLiteral("Cut"));
}

void MutableDesignView::paste()
{
    const QMimeData* data = Pasteboard::data();
    if (!data)
        return;
    // Order of preference: this program's own format, then file URLs, then any image the data
    // offers.
    if (data->hasFormat(Pasteboard::DesignPboardType)) {
        const std::optional<PlistDictionary> dictionary =
            drawDocumentDictionaryFromData(data->data(Pasteboard::DesignPboardType));
        const GraphicList graphics =
            dictionary ? graphicsFromDrawDocumentDictionary(*dictionary) : GraphicList();
        if (graphics.isEmpty())
            return;
        if (Pasteboard::changeCount() != m_pasteboardChangeCount) {
            // New contents: the first paste lands where they were copied.
            m_pasteboardChangeCount = Pasteboard::changeCount();
            m_pasteCascadeNumber = 0;
            m_pasteCascadeDelta = cascadeStep;
        }
        // Kept in a local because the selection calls below change m_pasteCascadeDelta.
        const QPointF delta = m_pasteCascadeDelta;
        clearSelection();
        // Each graphic is inserted at index 0, walking the list backwards, so the copied order is
        // kept at the front.
        for (auto it = graphics.crbegin(); it != graphics.crend(); ++it) {
            const std::shared_ptr<Graphic>& graphic = *it;
            // The graphics are rebuilt from data on each paste, so the offset counts from where
            // they were copied. The second paste after a copy has number 2 and moves by (20, 20).
            if (m_pasteCascadeNumber > 0)
                graphic->moveBy(delta.x() * m_pasteCascadeNumber, delta.y() * m_pasteCascadeNumber);
            insertGraphic(graphic, 0);
            selectGraphic(graphic);
        }
        ++m_pasteCascadeNumber;
        // The selection changes reset the step.
        m_pasteCascadeDelta = delta;
        setActionName(QStringLiteral("Paste"));
        return;
    }
    if (data->hasUrls()) {
        const QStringList paths = fileNames(data);
        // Only a single local file is pasted, at pastedFilePoint. Several files, or only remote
        // ones, paste nothing and do not fall back to image data.
        if (paths.size() == 1 && makeNewImageFromContentsOfFile(paths.front(), pastedFilePoint))
            setActionName(QStringLiteral("Paste"));
        return;
    }
    // The point is not used by makeNewImageFromPasteboard.
    if (makeNewImageFromPasteboard(data, QPointF()))
        setActionName(QStringLiteral("Paste"));
}

// ---- pictures ----

bool MutableDesignView::makeNewImageFromPasteboard(const QMimeData* pasteboard, const QPointF&)
{
    if (!offersImage(pasteboard))
        return false;
    const QImage image = imageFrom(pasteboard);
    if (image.isNull())
        return false;
    // One point a pixel on the canvas; the picture's own size is kept as its original size.
    const QSizeF pixels(image.size());
    auto graphic = std::make_shared<ImageGraphic>();
    graphic->setOriginalSize(sizeInPoints(image));
    graphic->setBounds(QRectF(QPointF(0, 0), pixels));
    graphic->setOriginalBounds(QRectF(QPointF(0, 0), pixels));
    graphic->setImage(ArchivedImage(image, pixels));
    insertGraphic(graphic, 0);
    graphic->placeInUpperLeft();
    clearSelection();
    selectGraphic(graphic);
    graphic->shrinkToFit();
    return true;
}

bool MutableDesignView::makeNewImageFromContentsOfFile(const QString& path, const QPointF& point)
{
    const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
    // The format comes from the suffix, lowercased to match the reader's names. A file with no
    // suffix, or one no reader names, is refused before it is opened.
    if (suffix.isEmpty() || !QImageReader::supportedImageFormats().contains(suffix))
        return false;
    // A pipe named like a picture would wait for a writer.
    RegularFile file(path);
    if (!file.openForReading())
        return false;
    QImageReader reader(&file, suffix);
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    // Unlike a pasted picture, a file's picture takes its size in points for its bounds too.
    const QSizeF size = sizeInPoints(image);
    auto graphic = std::make_shared<ImageGraphic>();
    graphic->setOriginalSize(size);
    graphic->setBounds(QRectF(point, size));
    graphic->setOriginalBounds(QRectF(point, size));
    graphic->setImage(ArchivedImage(image, size));
    insertGraphic(graphic, 0);
    clearSelection();
    selectGraphic(graphic);
    graphic->shrinkToFit();
    return true;
}

// ---- drops ----

QStringList MutableDesignView::registeredDraggedTypes()
{
    // Qt's own image format, and every type a reader decodes, are registered alongside colours and
    // files.
    return QStringList{kColorType, kFileNamesType, QStringLiteral("application/x-qt-image")} +
           imageTypes();
}

Qt::DropAction MutableDesignView::dragOperationForDraggingInfo(const QMimeData* info,
                                                               const QPointF& point) const
{
    const QStringList registered = registeredDraggedTypes();
    // Data with none of the registered types is ignored outright.
    if (!info || std::none_of(registered.cbegin(), registered.cend(),
                              [info](const QString& type) { return info->hasFormat(type); }))
        return Qt::IgnoreAction;
    // A colour is a move only over a graphic, whose fill it sets. Over empty canvas it falls
    // through to the URL and image checks.
    if (info->hasColor() && graphicUnderPoint(point))
        return Qt::MoveAction;
    // URLs are accepted even when none is a readable local picture; concludeDragOperation then
    // adds nothing.
    if (info->hasUrls())
        return Qt::CopyAction;
    return offersImage(info) ? Qt::CopyAction : Qt::IgnoreAction;
}

void MutableDesignView::concludeDragOperation(const QMimeData* info, const QPointF& point)
{
    if (!info)
        return;
    // Colour wins over files and pictures. A colour dropped where no graphic lies does nothing.
    if (info->hasColor()) {
        if (const std::shared_ptr<Graphic> graphic = graphicUnderPoint(point)) {
            const QColor rgb = qvariant_cast<QColor>(info->colorData()).toRgb();
            // Converted to RGB first, with alpha always set to 1.
            graphic->setFillColor(ArchivedColor::calibratedRgb(rgb.redF(), rgb.greenF(), rgb.blueF(), 1));
            setActionName(QStringLiteral("Set Fill Color"));
        }
        return;
    }
    if (info->hasUrls()) {
        const QStringList paths = fileNames(info);
        if (paths.size() == 1)
            makeNewImageFromContentsOfFile(paths.front(), point);
        return;
    }
    // No drag here says where its picture lies: it is taken to lie at the drop point.
    makeNewImageFromPasteboard(info, point);
}

void MutableDesignView::dragEnterEvent(QDragEnterEvent* event)
{
    // Entering is judged like a move, so the first position already decides acceptance.
    dragMoveEvent(event);
}

void MutableDesignView::dragMoveEvent(QDragMoveEvent* event)
{
    const Qt::DropAction action = dragOperationForDraggingInfo(event->mimeData(), event->position());
    if (action == Qt::IgnoreAction) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
}

void MutableDesignView::dragLeaveEvent(QDragLeaveEvent* event)
{
    draggingExited();
    event->accept();
}

void MutableDesignView::dropEvent(QDropEvent* event)
{
    // Judged again at the drop point. The drop is refused when the view's prepare or perform step
    // declines, and the graphics change only after it is accepted.
    const Qt::DropAction action = dragOperationForDraggingInfo(event->mimeData(), event->position());
    if (action == Qt::IgnoreAction || !prepareForDragOperation() || !performDragOperation()) {
        event->ignore();
        return;
    }
    event->setDropAction(action);
    event->accept();
    concludeDragOperation(event->mimeData(), event->position());
}
