/*
 * Keeps the editable design canvas: a graphic list whose entry 0 is drawn last, so in front, and a
 * selection of shared graphics compared by identity. Each selection or list change registers its
 * inverse with the undo manager when one is set, then repaints. The repaint goes through
 * invalidateGraphic, which also deselects a selected graphic no longer in the list. Selection
 * changes reset the paste cascade, post GraphicViewSelectionDidChange and refresh the rulers.
 * In-place text editing puts a TextGraphicEditor child over a text graphic. While that is open,
 * painting shows the graphic without its knobs.
 */
#include "MutableDesignView.h"

#include "ActionRouter.h"
#include "DesignPainting.h"
#include "DesignToolPalette.h"
#include "Graphic.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "TextGraphic.h"
#include "TextGraphicEditor.h"
#include "UndoManager.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The undo name shared by select, deselect and clear, so each of these steps reads the same in the
// Undo menu.
const QString kSelectionChange = QStringLiteral("Selection Change");
constexpr QPointF cascadeStep{10, 10};
// Milliseconds the knobs stay hidden after the last nudge.
constexpr int unhideKnobsDelay = 500;
} // namespace

// Normalised whatever corner each point is: (5,8) and (2,3) give x 2, y 3, width 3, height 5.
QRectF DesignRectFromPoints(const QPointF& a, const QPointF& b)
{
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
                  std::abs(b.y() - a.y()));
}

MutableDesignView::MutableDesignView(QWidget* parent) : DesignView(parent)
{
    // The canvas starts with an empty list of its own, so list() has something to return before a
    // design is set.
    setGraphics(std::make_shared<GraphicList>());
    setDraft(true);
    setFocusPolicy(Qt::StrongFocus);
    setAcceptDrops(true);
    // Single-shot, so the knobs return once; each hideKnobsMomentarily restarts it.
    m_unhideKnobsTimer.setSingleShot(true);
    connect(&m_unhideKnobsTimer, &QTimer::timeout, this, &MutableDesignView::unhideKnobs);
    registerCommands();
    ActionRouter::setResponderForView(this, this);
}

MutableDesignView::~MutableDesignView()
{
    // Closes an open in-place editor so its child widget does not outlive the editing state.
    endEditing();
}

GraphicList& MutableDesignView::list()
{
    // Makes an empty list on demand, so callers that change the design never see a null list.
    if (!graphics())
        setGraphics(std::make_shared<GraphicList>());
    return *graphics();
}

const GraphicList& MutableDesignView::list() const
{
    // Reads of a canvas without a list see this shared empty list rather than a null.
    static const GraphicList none;
    return graphics() ? *graphics() : none;
}

void MutableDesignView::registerUndo(std::function<void()> inverse)
{
    // Without an undo manager the change still happens; it is only not recorded.
    if (m_undoManager)
        m_undoManager->registerUndo(std::move(inverse));
}

void MutableDesignView::setActionName(const QString& key)
{
    if (m_undoManager)
        m_undoManager->setActionName(key);
}

bool MutableDesignView::isAddressGraphic(const std::shared_ptr<Graphic>& graphic)
{
    // Both tests go by the type name the graphic reports, so a null pointer or any other type is
    // neither.
    return graphic && graphic->graphicType() == QLatin1String("AddressGraphic");
}

bool MutableDesignView::isFieldGraphic(const std::shared_ptr<Graphic>& graphic)
{
    return graphic && graphic->graphicType() == QLatin1String("FieldGraphic");
}

// ---- selection ----

bool MutableDesignView::graphicIsSelected(const Graphic* graphic) const
{
    return std::any_of(m_selectedGraphics.cbegin(), m_selectedGraphics.cend(),
                       [graphic](const auto& selected) { return selected.get() == graphic; });
}

bool MutableDesignView::graphicIsSelected(const std::shared_ptr<Graphic>& graphic) const
{
    return graphicIsSelected(graphic.get());
}

GraphicList MutableDesignView::orderedSelectedGraphics() const
{
    // Sorted by position in the design, front first. A selected graphic not in the design has
    // index -1 and sorts before all others. Equal keys keep their selection order.
    GraphicList ordered = m_selectedGraphics;
    const GraphicList& design = list();
    std::stable_sort(ordered.begin(), ordered.end(), [&design](const auto& a, const auto& b) {
        return design.indexOf(a) < design.indexOf(b);
    });
    return ordered;
}

void MutableDesignView::selectionDidChange()
{
    // A changed selection restarts the paste offset at one step.
    m_pasteCascadeDelta = cascadeStep;
    NotificationCenter::defaultCenter().postNotification(GraphicViewSelectionDidChange, this);
}

void MutableDesignView::selectGraphic(const std::shared_ptr<Graphic>& graphic)
{
    if (!graphic || graphicIsSelected(graphic))
        return;
    // The inverse is recorded before the change; an undo runs deselectGraphic, which records
    // selectGraphic again for redo.
    registerUndo([this, graphic] { deselectGraphic(graphic); });
    setActionName(kSelectionChange);
    m_selectedGraphics.append(graphic);
    invalidateGraphic(graphic);
    selectionDidChange();
    updateRulers();
    if (m_toolPaletteController) {
        m_toolPaletteController->setNeedsUpdate(true);
        m_toolPaletteController->windowDidUpdate();
    }
}

void MutableDesignView::deselectGraphic(const std::shared_ptr<Graphic>& graphic)
{
    if (!graphic || !graphicIsSelected(graphic))
        return;
    registerUndo([this, graphic] { selectGraphic(graphic); });
    setActionName(kSelectionChange);
    // Compares the shared pointers themselves, so only the exact graphic leaves, never an
    // equal-looking copy.
    m_selectedGraphics.removeIf([&graphic](const auto& selected) { return selected == graphic; });
    invalidateGraphic(graphic);
    selectionDidChange();
    updateRulers();
}

void MutableDesignView::clearSelection()
{
    if (m_selectedGraphics.isEmpty())
        return;
    // One inverse per graphic, so undoing reselects all of them; each old area is repainted to
    // clear its knobs.
    for (const std::shared_ptr<Graphic>& graphic : std::as_const(m_selectedGraphics)) {
        registerUndo([this, graphic] { selectGraphic(graphic); });
        update(graphic->drawingBounds().toAlignedRect());
    }
    setActionName(kSelectionChange);
    m_selectedGraphics.clear();
    selectionDidChange();
    updateRulers();
    // With nothing selected there is no text to style, so the palette's font button is turned off.
    if (m_toolPaletteController)
        m_toolPaletteController->enableFontSettingsButton(false);
}

void MutableDesignView::invalidateGraphic(const Graphic& graphic)
{
    // One point more for the handles' shadow and the pixel grid.
    update(graphic.drawingBounds().toAlignedRect().adjusted(-1, -1, 1, 1));
    // A selected graphic that is gone from the list is deselected here. Removal paths therefore
    // need no selection step of their own.
    if (graphicIsSelected(&graphic)) {
        const GraphicList& design = list();
        const bool inDesign = std::any_of(design.cbegin(), design.cend(),
                                          [&graphic](const auto& g) { return g.get() == &graphic; });
        if (!inDesign)
            for (const auto& selected : m_selectedGraphics)
                if (selected.get() == &graphic) {
                    // A copy of the pointer is passed because deselectGraphic erases that very
                    // element from m_selectedGraphics. A reference into the list would dangle
                    // during removeIf.
                    deselectGraphic(std::shared_ptr<Graphic>(selected));
                    break;
                }
    }
}

void MutableDesignView::invalidateGraphic(const std::shared_ptr<Graphic>& graphic)
{
    if (!graphic) {
        update(QRect());
        return;
    }
    invalidateGraphic(*graphic);
}

void MutableDesignView::invalidateGraphics(const GraphicList& graphics)
{
    for (const std::shared_ptr<Graphic>& graphic : graphics)
        invalidateGraphic(graphic);
}

// ---- hit testing ----

std::shared_ptr<Graphic> MutableDesignView::graphicUnderPoint(const QPointF& point) const
{
    // Walks from entry 0, the front-most, so the first hit is the one drawn on top. Selected
    // graphics hit-test with their knobs.
    for (const std::shared_ptr<Graphic>& graphic : list()) {
        const QRectF area = graphic->drawingBounds();
        // The far edges lie outside, as the platform's point-in-rectangle test has it.
        const bool inside = point.x() >= area.left() && point.x() < area.right() &&
                            point.y() >= area.top() && point.y() < area.bottom();
        if (inside && graphic->hitTest(point, graphicIsSelected(graphic)))
            return graphic;
    }
    return nullptr;
}

GraphicList MutableDesignView::graphicsIntersectingRect(const QRectF& rect) const
{
    GraphicList touched;
    // Drawing bounds only, with no per-graphic hit test, so a band touching a graphic's empty
    // margin still takes it.
    for (const std::shared_ptr<Graphic>& graphic : list())
        if (graphic->drawingBounds().intersects(rect))
            touched.append(graphic);
    return touched;
}

// ---- in place ----

TextGraphicEditor* MutableDesignView::editorView() const
{
    return m_editorView;
}

void MutableDesignView::setEditingGraphic(const std::shared_ptr<Graphic>& graphic,
                                          TextGraphicEditor* editor)
{
    m_editingGraphic = graphic;
    m_editorView = editor;
}

void MutableDesignView::startEditingGraphic(const std::shared_ptr<Graphic>& graphic,
                                            const std::optional<DesignMouseEvent>& event)
{
    auto text = std::dynamic_pointer_cast<TextGraphic>(graphic);
    // Only editable text graphics open an editor; anything else leaves the canvas unchanged.
    if (!text || !text->isEditable())
        return;
    if (m_toolPaletteController)
        m_toolPaletteController->enableFontSettingsButton(true);
    auto* editor = new TextGraphicEditor(text, this);
    setEditingGraphic(graphic, editor);
    editor->show();
    editor->setFocus();
    if (event) {
        // The click places the insertion point.
        const QPointF at = editor->viewport()->mapFrom(this, event->point);
        // A synthetic press and release in the editor viewport's coordinates lets the editor place
        // the caret where the canvas was clicked. The release carries no buttons, as a real one
        // would.
        QMouseEvent press(QEvent::MouseButtonPress, at, editor->viewport()->mapToGlobal(at),
                          Qt::LeftButton, Qt::LeftButton, event->modifiers);
        QCoreApplication::sendEvent(editor->viewport(), &press);
        QMouseEvent release(QEvent::MouseButtonRelease, at, editor->viewport()->mapToGlobal(at),
                            Qt::LeftButton, Qt::NoButton, event->modifiers);
        QCoreApplication::sendEvent(editor->viewport(), &release);
    }
    // Repaints so the graphic is drawn without knobs while the editor covers it.
    invalidateGraphic(graphic);
}

void MutableDesignView::endEditing()
{
    if (!m_editingGraphic)
        return;
    // The field is cleared first, so a nested endEditing, from the editor or a focus change,
    // returns at the check above.
    const std::shared_ptr<Graphic> graphic = std::exchange(m_editingGraphic, nullptr);
    if (TextGraphicEditor* editor = m_editorView) {
        m_editorView = nullptr;
        editor->endEditing();
        editor->hide();
        // Deferred deletion, as this may run from within one of the editor's own event handlers.
        editor->deleteLater();
    }
    invalidateGraphic(graphic);
    // Focus comes back to the canvas so the keyboard commands work again.
    setFocus();
}

// ---- the list ----

void MutableDesignView::insertGraphic(const std::shared_ptr<Graphic>& graphic, qsizetype index)
{
    if (!graphic)
        return;
    GraphicList& design = list();
    // Index 0 behind a front address block becomes 1, keeping the block in front. A second address
    // block at index 0 is refused with a beep instead.
    if (index == 0 && !design.isEmpty() && isAddressGraphic(design.front())) {
        if (isAddressGraphic(graphic)) {
            Presenter::shared().beep();
            return;
        }
        index = 1;
    }
    // The clamped index is the one recorded, so undo removes exactly the slot filled.
    index = std::clamp<qsizetype>(index, 0, design.size());
    registerUndo([this, index] { removeGraphicAtIndex(index); });
    design.insert(index, graphic);
    graphic->setDesignView(this);
    invalidateGraphic(graphic);
}

void MutableDesignView::removeGraphicAtIndex(qsizetype index)
{
    GraphicList& design = list();
    if (index < 0 || index >= design.size())
        return;
    const std::shared_ptr<Graphic> graphic = design.at(index);
    const bool wasSelected = graphicIsSelected(graphic);
    design.removeAt(index);
    // After removal this repaint also deselects the graphic, since it is no longer in the list.
    invalidateGraphic(graphic);
    // Undo reinserts at the same index, so the graphic returns to its depth.
    registerUndo([this, graphic, index] { insertGraphic(graphic, index); });
    if (wasSelected)
        NotificationCenter::defaultCenter().postNotification(GraphicViewSelectionDidChange, this);
}

void MutableDesignView::removeGraphic(const std::shared_ptr<Graphic>& graphic)
{
    const qsizetype index = list().indexOf(graphic);
    if (index >= 0)
        removeGraphicAtIndex(index);
}

void MutableDesignView::moveGraphic(const std::shared_ptr<Graphic>& graphic, qsizetype index)
{
    GraphicList& design = list();
    // As with insertion, index 0 behind an address block means 1.
    if (index == 0 && !design.isEmpty() && isAddressGraphic(design.front()))
        index = 1;
    const qsizetype current = design.indexOf(graphic);
    if (current < 0 || current == index)
        return;
    // Where it lands once taken out; a move that leaves it in place is none.
    const qsizetype target =
        std::clamp<qsizetype>(current < index ? index - 1 : index, 0, design.size() - 1);
    if (current == target)
        return;
    // Index that moves it back. Moving from 2 to 5 lands at 4, and moving it to 2 restores it.
    // Moving from 4 to 1 lands at 1, and 5 is needed to land back at 4.
    const qsizetype back = current > index ? current + 1 : current;
    registerUndo([this, graphic, back] { moveGraphic(graphic, back); });
    design.removeAt(current);
    design.insert(target, graphic);
    invalidateGraphic(graphic);
}

std::shared_ptr<Graphic> MutableDesignView::addressGraphic() const
{
    const GraphicList& design = list();
    return !design.isEmpty() && isAddressGraphic(design.front()) ? design.front() : nullptr;
}

bool MutableDesignView::addressGraphicSelected() const
{
    const std::shared_ptr<Graphic> address = addressGraphic();
    return address && graphicIsSelected(address);
}

std::shared_ptr<Graphic> MutableDesignView::selectedFieldGraphic() const
{
    for (const std::shared_ptr<Graphic>& graphic : list())
        if (isFieldGraphic(graphic) && graphicIsSelected(graphic))
            return graphic;
    return nullptr;
}

bool MutableDesignView::singleFieldGraphicSelected() const
{
    const GraphicList& design = list();
    // Exactly one: none or two selected field graphics both give false.
    return std::count_if(design.cbegin(), design.cend(), [this](const auto& graphic) {
               return isFieldGraphic(graphic) && graphicIsSelected(graphic);
           }) == 1;
}

// ---- moving the selection ----

QRectF MutableDesignView::boundsForGraphics(const GraphicList& graphics)
{
    QRectF united;
    for (const std::shared_ptr<Graphic>& graphic : graphics)
        united = united.isNull() ? graphic->bounds() : united.united(graphic->bounds());
    return united;
}

void MutableDesignView::moveSelectedGraphicsByPoint(const QPointF& delta)
{
    if (m_selectedGraphics.isEmpty())
        return;
    // Each nudge restarts the hide timer, so a run of arrow keys keeps the knobs hidden until 500
    // ms after the last.
    hideKnobsMomentarily();
    for (const std::shared_ptr<Graphic>& graphic : std::as_const(m_selectedGraphics))
        graphic->moveBy(delta.x(), delta.y());
    // The rulers show where the selection is now.
    if (rulersShown()) {
        // The echo is restarted rather than continued, so the rulers show the selection's new
        // bounds.
        stopEchoingMoveToRulers();
        beginEchoingMoveToRulers(boundsForGraphics(m_selectedGraphics));
    }
    setActionName(QStringLiteral("Nudge"));
}

void MutableDesignView::hideKnobsMomentarily()
{
    m_unhideKnobsTimer.start(unhideKnobsDelay);
    m_knobsHidden = true;
    invalidateGraphics(m_selectedGraphics);
}

void MutableDesignView::unhideKnobs()
{
    m_unhideKnobsTimer.stop();
    m_knobsHidden = false;
    invalidateGraphics(m_selectedGraphics);
}

void MutableDesignView::orderFrontFontPanel()
{
    QFont font = QApplication::font();
    if (m_editorView)
        font = m_editorView->currentFont();
    // The panel may answer after the canvas or its editor is gone; the guarded pointer and the
    // editor check make a late choice do nothing.
    QPointer<MutableDesignView> canvas(this);
    Presenter::shared().showFontPanel(font, window(), [canvas](const QFont& chosen) {
        if (canvas && canvas->m_editorView)
            canvas->m_editorView->setCurrentFont(chosen);
    });
    if (m_toolPaletteController)
        m_toolPaletteController->keepFontPanelClear(window());
}

// ---- drawing ----

void MutableDesignView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRectF dirty = event->rect();
    // The dirty area is filled white first, as no graphic is expected to cover it.
    painter.fillRect(dirty, Qt::white);
    const auto draw = [&painter](const Graphic& graphic, bool selected) {
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Each graphic is clipped to its drawing bounds, so it cannot paint outside the area
        // invalidateGraphic repaints.
        painter.setClipRect(graphic.drawingBounds(), Qt::IntersectClip);
        graphic.drawInView(painter, selected, true);
        painter.restore();
    };
    const GraphicList& design = list();
    // Back to front: the last entry is painted first and entry 0 last, on top.
    for (auto it = design.crbegin(); it != design.crend(); ++it) {
        const std::shared_ptr<Graphic>& graphic = *it;
        if (!graphic->drawingBounds().intersects(dirty))
            continue;
        bool selected = false;
        // Knobs are left off while nudging and for the graphic being edited in place.
        if (!m_knobsHidden && graphic != m_editingGraphic) {
            selected = graphicIsSelected(graphic);
            // The band shows what letting it go will do.
            if (m_rubberbandGraphics.contains(graphic) && selected == m_rubberbandIsDeselecting)
                selected = !selected;
        }
        draw(*graphic, selected);
    }
    // The graphic being drawn with a tool is painted over the whole design.
    if (m_creatingGraphic && m_creatingGraphic->drawingBounds().intersects(dirty))
        draw(*m_creatingGraphic, false);
    if (!m_rubberbandRect.isNull())
        frameRect(painter, m_rubberbandRect, palette().color(QPalette::Highlight));
    // The canvas is the label: its edge shows where the label ends.
    painter.setPen(QPen(labelEdgeColor(), 1));
    painter.setBrush(Qt::NoBrush);
    // Half a pixel in, so the one-pixel pen lands on the widget's outermost pixels rather than
    // half outside.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}
