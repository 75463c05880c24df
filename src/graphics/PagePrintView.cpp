/*
 * Prints a template's pages from a snapshot of the page layout controller. setPageViewController
 * must come first: it copies the records, the starting label, the page count and the design.
 * drawPage then calls rectForPage, which rebuilds m_cells through addDesignViews, and paints each
 * cell. cellCopy keeps one copy of the design per grid position, resets it from an unfilled copy,
 * and fillCell refills it with the paper's rules.
 */
#include "PagePrintView.h"

#include "PageRecordSource.h"
#include "PageViewController.h"
#include "TemplateSettingsData.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

PagePrintView::PagePrintView(const QRectF& frame) : PaperPrintView(frame)
{
}

void PagePrintView::setPageViewController(const PageViewController& controller,
                                          std::shared_ptr<TemplateSettingsData> settings,
                                          const GraphicList& masterGraphics)
{
    m_printableRecords = controller.printableRecords();
    m_editorWindowController = controller.editorWindowController();
    m_showingSingleTemplate = controller.showingSingleTemplate();
    m_startingLabelRow = controller.startingLabelRow();
    m_startingLabelColumn = controller.startingLabelColumn();
    m_addressBlockText = controller.addressBlockText();
    m_totalPages = controller.pageCount();
    m_templateSettings = std::move(settings);
    m_masterGraphics = masterGraphics;
    // The cached copies were made from the previous design, so both are dropped and cellCopy
    // rebuilds them when asked.
    m_unfilledCell.reset();
    m_cellCopies.clear();
}

std::shared_ptr<GraphicList> PagePrintView::cellCopy(size_t slot)
{
    // The unfilled copy is made once per design and never filled; resetCellCopy restores bounds
    // and field fonts from it.
    if (!m_unfilledCell)
        m_unfilledCell = PageViewController::cellCopyOf(m_masterGraphics);
    // Slots grow on demand: slot 5 in an empty cache resizes it to six, and the other slots stay
    // null until asked for.
    if (slot >= m_cellCopies.size())
        m_cellCopies.resize(slot + 1);
    std::shared_ptr<GraphicList>& copy = m_cellCopies[slot];
    if (!copy)
        copy = PageViewController::cellCopyOf(m_masterGraphics);
    else
        PageViewController::resetCellCopy(*copy, *m_unfilledCell);
    return copy;
}

PageRecordSource* PagePrintView::records() const
{
    return m_editorWindowController && m_editorWindowController->isAvailable()
               ? m_editorWindowController.get()
               : nullptr;
}

int PagePrintView::pageCount()
{
    if (m_showingSingleTemplate)
        return 1;
    // pageCount answers an int, so a larger total is clamped to the int maximum.
    return int(std::min<quint64>(m_totalPages, std::numeric_limits<int>::max()));
}

std::optional<PrintableView::PageRange> PagePrintView::fixedPageRange() const
{
    // One item is one page, whatever the panel asked for.
    if (m_showingSingleTemplate)
        return PageRange{1, 1};
    return std::nullopt;
}

QRectF PagePrintView::rectForPage(quint64 page)
{
    m_currentPage = page;
    addDesignViews();
    return paperFrame();
}

void PagePrintView::drawPage(QPainter& painter, int index)
{
    // The paper is white already: no ground of white under the cells.
    rectForPage(quint64(index) + 1);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    for (const PageCell& cell : m_cells)
        cell.paint(painter);
    painter.restore();
}

bool PagePrintView::cellsOverlap(const TemplateSettingsData& settings, qint64 rows, qint64 columns)
{
    // Cells a whole pitch apart never meet; within one, neighbours do.
    const double width = settings.width();
    const double height = settings.height();
    const double across = width + double(settings.labelHorizontalSpacing());
    const double down = height + double(settings.labelVerticalSpacing());
    // A negative spacing shortens the pitch: width 100 with spacing -20 gives 80, which is less
    // than the width, so neighbouring columns overlap.
    return (columns > 1 && std::abs(across) < width) || (rows > 1 && std::abs(down) < height);
}

void PagePrintView::addDesignViews()
{
    m_cells.clear();
    if (!m_templateSettings)
        return;
    const TemplateSettingsData& settings = *m_templateSettings;
    const qint64 rows = PageViewController::rowsOf(&settings);
    const qint64 columns = PageViewController::columnsOf(&settings);
    // Page 0 is treated as page 1.
    const quint64 page = std::max<quint64>(m_currentPage, 1);
    const qint64 printable = m_printableRecords.size();
    qint64 index = 0;
    if (!m_showingSingleTemplate) {
        // A later page starts after the cells of the earlier pages, less the cells skipped before
        // the starting label: on a 3-by-2 sheet with offset 2, page 3 begins at entry 6*2-2 = 10.
        index = rows * columns * qint64(page - 1);
        if (page > 1)
            index -= qint64(m_firstLabelOffset);
    }
    m_firstRecordOnPage = index;
    // A design of text and shapes alone prints in every cell from the starting label.
    const bool recordDesign = PageViewController::takesRecords(m_masterGraphics);
    const bool overlapping = cellsOverlap(settings, rows, columns);
    bool active = false;
    for (qint64 row = 0; row < rows; ++row) {
        for (qint64 column = 0; column < columns; ++column) {
            const bool isStartingLabel =
                row == m_startingLabelRow && column == m_startingLabelColumn;
            // On page 1, cells before the starting label stay empty; from page 2 on, every cell is
            // active.
            active = active || isStartingLabel || page >= 2;
            // A single item fills only the starting label, always with entry 0.
            const bool filled = m_showingSingleTemplate ? printable > 0 && isStartingLabel
                                                        : active && index >= 0 && index < printable;
            // A cell without a record stays bare paper.
            if (!filled)
                continue;
            PageCell cell;
            cell.frame = PageViewController::cellRect(settings, row, column);
            cell.draft = false;
            cell.envelope = settings.isEnvelope();
            // Where cells overlap, a cell's white ground still covers the one before it.
            cell.onBlankPaper = !overlapping || m_cells.empty();
            // Slots follow grid position, so each position reuses its copy from page to page.
            cell.graphics = cellCopy(size_t(row * columns + column));
            PageViewController::fillCell(*cell.graphics, records(), m_addressBlockText,
                                         m_printableRecords.at(m_showingSingleTemplate ? 0 : index),
                                         PageViewController::paperFit);
            m_cells.push_back(std::move(cell));
            // A design without address or field graphics keeps one index, so every active cell
            // shows the same entry; a record design ends the page once the entries run out.
            if (!m_showingSingleTemplate && recordDesign && ++index >= printable)
                return;
        }
    }
}
