/*
 * Lays a template's design out on a sheet of label cells and decides which records fill them.
 * resetWithSettings stores the settings and design, clamps the starting label, and sizes and
 * scales the page view. When no source is available, it opens the template's datafile.
 * buildRecordArrays then lists the printable entries, and showPage draws page 0. The goTo methods
 * move m_currentPage and m_firstRecordOnPage, and addDesignViews rebuilds every cell from a fresh
 * copy of the design. The static fitting and filling helpers take FitRules, so the screen and the
 * print view share them under different rules.
 */
#include "PageViewController.h"

#include "AddressGraphic.h"
#include "ArchivedColor.h"
#include "ArchivedTextStorage.h"
#include "FieldGraphic.h"
#include "Localization.h"
#include "PageDisplay.h"
#include "PageLayoutHost.h"
#include "PageRecordSource.h"
#include "ParallelChunks.h"
#include "TemplateSettingsData.h"
#include "TextMeasurer.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

// Shown texts pass through localized where they are used, so these are the untranslated forms.
const QString PageViewController::untitledName = QStringLiteral("Untitled");
const QString PageViewController::addressBlockPlaceholder = QStringLiteral("Address Block");
const QString PageViewController::noFieldData = QStringLiteral("No Field Data");
const QString PageViewController::tooLarge = QStringLiteral("Too Large");
const QString PageViewController::datafileRequiredMessage =
    QStringLiteral("Please select a datafile from the popup menu on this window.");
const QString PageViewController::datafileRequiredInformation = QStringLiteral(
    "A datafile is required, because the template includes an address block or field contents.");
const QString PageViewController::clickToPrintToolTip =
    QStringLiteral("Click the label to be printed.");
const QString PageViewController::clickToStartToolTip =
    QStringLiteral("Click the label to start printing from.");

namespace {

// Every line height is measured on this one sample, not on the record's text, so all lines in a
// given font get the same height.
const QString lineHeightSample = QStringLiteral("Tg");
// More labels a side than any sheet holds: a file asking for millions of cells lays out
// this many, not a page that never ends.
constexpr qint64 maximumGridSize = 1000;
const QString addressGraphicType = QStringLiteral("AddressGraphic");
const QString fieldGraphicType = QStringLiteral("FieldGraphic");
const QString textGraphicType = QStringLiteral("TextGraphic");

ArchivedColor black()
{
    return ArchivedColor::calibratedWhite(0);
}

ArchivedColor red()
{
    return ArchivedColor::calibratedRgb(1, 0, 0);
}

ArchivedColor clear()
{
    // The strokes of filled graphics are set to this colour, and so are the texts that paper
    // cannot show.
    return ArchivedColor::calibratedWhite(0, 0);
}

// A record's text as a cell shows it: one font and colour, lines clipped, not wrapped, as
// wide as the cell's graphic, so that drawing it does not lay it out again.
ArchivedTextStorage cellText(const QString& text, const ArchivedFont& font,
                             const ArchivedColor& color, Qt::Alignment alignment,
                             bool whiteBackground, double width)
{
    ArchivedTextStorage storage = ArchivedTextStorage::placeholder(text, font, color, true);
    storage.document()->setTextWidth(width);
    QTextCursor cursor(storage.document().get());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat block;
    // The alignment is merged over the whole document, so every line takes it.
    block.setAlignment(alignment);
    cursor.mergeBlockFormat(block);
    if (whiteBackground) {
        QTextCharFormat background;
        // A white ground behind the characters hides whatever lies beneath the text.
        background.setBackground(Qt::white);
        cursor.mergeCharFormat(background);
    }
    return storage;
}

// Where a block W wide lies in a room: 0 at the start, 1 centred, 2 at the end, and
// one point in for any other code.
float placementOffset(qint64 placement, double room, float size)
{
    // With room 100 and a block of 60, the offset is 20 when centred and 40 at the end.
    switch (placement) {
    case 0:
        return 0;
    case 1:
        return float((room - size) / 2);
    case 2:
        return float(room - size);
    default:
        return 1;
    }
}

} // namespace

PageViewController::PageViewController(PageLayoutHost* host) : m_host(host)
{
}

PageViewController::~PageViewController() = default;

float PageViewController::usableMinimumPointSize(float minimumPointSize)
{
    // A minimum below 1 point counts as unset: 0 gives 8, while 6 stays 6.
    return minimumPointSize >= 1 ? minimumPointSize : 8.0f;
}

// One cell's working copy of the design, shown by no canvas, so that filling it
// registers no undo with the designer's.
std::shared_ptr<GraphicList> PageViewController::cellCopyOf(const GraphicList& design)
{
    auto copy = std::make_shared<GraphicList>();
    copy->reserve(design.size());
    for (const std::shared_ptr<Graphic>& graphic : design) {
        // Null graphics are dropped, so the copy can be shorter than the design; copies of the
        // same design still line up entry for entry.
        if (!graphic)
            continue;
        std::shared_ptr<Graphic> cellGraphic = graphic->copy();
        cellGraphic->setDesignView(nullptr);
        copy->append(std::move(cellGraphic));
    }
    return copy;
}

void PageViewController::resetCellCopy(GraphicList& cell, const GraphicList& unfilled)
{
    // Graphics are paired by position and the walk stops at the shorter list, so cell and unfilled
    // must be copies of the same design.
    for (qsizetype i = 0; i < cell.size() && i < unfilled.size(); ++i) {
        const Graphic& original = *unfilled.at(i);
        const QString type = original.graphicType();
        // Only address and field graphics are reset; fillCell changes no other graphic, and it
        // sets contents anew on every fill.
        if (type == fieldGraphicType) {
            // The font first: a field's least width follows its font's line height.
            static_cast<FieldGraphic&>(*cell.at(i))
                .setFont(static_cast<const FieldGraphic&>(original).font());
        } else if (type != addressGraphicType) {
            continue;
        }
        cell.at(i)->setBounds(original.bounds());
    }
}

qint64 PageViewController::rowsOf(const TemplateSettingsData* settings)
{
    // An envelope is one cell; a sheet's grid is clamped, so 0 rows gives 1 and 5000 gives 1000.
    if (!settings || settings->isEnvelope())
        return 1;
    return std::clamp<qint64>(settings->labelRows(), 1, maximumGridSize);
}

qint64 PageViewController::columnsOf(const TemplateSettingsData* settings)
{
    if (!settings || settings->isEnvelope())
        return 1;
    return std::clamp<qint64>(settings->labelColumns(), 1, maximumGridSize);
}

QRectF PageViewController::cellRect(qint64 row, qint64 column) const
{
    if (!m_templateSettings)
        return {};
    return cellRect(*m_templateSettings, row, column);
}

QRectF PageViewController::cellRect(const TemplateSettingsData& settings, qint64 row, qint64 column)
{
    const double width = settings.width();
    const double height = settings.height();
    // Cells step by their size plus spacing: with left margin 10, width 100 and spacing 5, column
    // 2 sits at x = 10 + 2*105 = 220.
    return QRectF(double(settings.labelLeftMargin()) +
                      double(column) * (width + double(settings.labelHorizontalSpacing())),
                  double(settings.labelTopMargin()) +
                      double(row) * (height + double(settings.labelVerticalSpacing())),
                  width, height);
}

PageRecordSource* PageViewController::records() const
{
    return m_editorWindowController && m_editorWindowController->isAvailable()
               ? m_editorWindowController.get()
               : nullptr;
}

void PageViewController::setEditorController(std::shared_ptr<PageRecordSource> records)
{
    // Any change of source, null included, clears the flag, so associateDatafile counts the new
    // window's template once.
    if (records != m_editorWindowController)
        m_editorWindowControllerInformed = false;
    m_editorWindowController = std::move(records);
}

bool PageViewController::designHasAddressGraphic() const
{
    return std::any_of(m_masterGraphics.cbegin(), m_masterGraphics.cend(),
                       [](const auto& g) { return g && g->graphicType() == addressGraphicType; });
}

bool PageViewController::designHasFieldGraphic() const
{
    return std::any_of(m_masterGraphics.cbegin(), m_masterGraphics.cend(),
                       [](const auto& g) { return g && g->graphicType() == fieldGraphicType; });
}

// It is static, so the print view can ask the same question of its own copy of the design.
bool PageViewController::takesRecords(const GraphicList& design)
{
    return std::any_of(design.cbegin(), design.cend(), [](const auto& g) {
        return g &&
               (g->graphicType() == addressGraphicType || g->graphicType() == fieldGraphicType);
    });
}

ArchivedFont PageViewController::addressBlockFont()
{
    // The font is made once, then reused; addressBlockRect overwrites it with the address
    // graphic's font, and buildRecordArrays calls that first.
    if (!m_addressBlockFont) {
        // QFontDatabase needs a QGuiApplication; without one, the family comes from the text
        // graphic's default font.
        const QString family = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                   ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                                   : TextGraphic::defaultFont().name();
        m_addressBlockFont = ArchivedFont(family, 13);
    }
    return *m_addressBlockFont;
}

// ---- laying out ----

void PageViewController::resetWithSettings(std::shared_ptr<TemplateSettingsData> settings,
                                           const GraphicList& graphics, bool isSheet)
{
    // Null settings leave the controller unchanged.
    if (!settings)
        return;
    m_templateSettings = std::move(settings);
    m_masterGraphics = graphics;
    if (m_pageView)
        m_pageView->setPageViewController(this);
    m_labelCopies = m_templateSettings->labelCopies();

    // A starting label the grid no longer has would skip cells no page shows.
    if (m_startingLabelRow < 0 || m_startingLabelRow >= rows() || m_startingLabelColumn < 0 ||
        m_startingLabelColumn >= columns()) {
        m_startingLabelRow = 0;
        m_startingLabelColumn = 0;
    }
    // These are the cells skipped on page 0: starting at row 1, column 2 of a 3-column sheet skips
    // 1*3+2 = 5.
    m_firstLabelOffset = m_startingLabelRow * columns() + m_startingLabelColumn;

    const PrintInfo printInfo = m_templateSettings->printInfo();
    const double paperWidth = printInfo.paperSize().width();
    const double paperHeight = printInfo.paperSize().height();
    double scale = printInfo.scalingFactor();

    // Association, and its alert, happen only when no available source is held; a window already
    // open is kept.
    if (!records())
        associateDatafile(isSheet);

    const TemplateSettingsData& layout = *m_templateSettings;
    const float top = layout.labelTopMargin();
    const float left = layout.labelLeftMargin();
    const float bottom = m_templateSettings->labelBottomMargin();
    const float right = m_templateSettings->labelRightMargin();
    const QRectF printableFrame(left, top, float(paperWidth) - left - right,
                                float(paperHeight) - top - bottom);

    if (m_pageView) {
        if (m_scaleToFit) {
            const QSizeF frame = m_pageView->frameSize();
            // Scale to fit takes the smaller ratio: a 306 by 396 frame for 612 by 792 paper gives
            // 0.5; paper of zero size keeps the print scale.
            if (paperWidth > 0 && paperHeight > 0)
                scale = std::min(float(frame.width() / paperWidth),
                                 float(frame.height() / paperHeight));
        } else {
            m_pageView->setFrameSize(QSizeF(paperWidth, paperHeight));
        }
        m_pageView->setPaperFrame(QRectF(0, 0, paperWidth, paperHeight));
        m_pageView->setPrintableFrame(printableFrame);
        // The view is scaled only once, and a non-finite or non-positive scale is never applied.
        if (!m_pageView->isScaled() && std::isfinite(scale) && scale > 0)
            m_pageView->scaleUnitSquare(scale);
    }

    // This must come after association, since whether a source exists decides what the entries
    // are.
    buildRecordArrays();

    // A reset always lands on page 0, whose cells begin at the starting label.
    m_currentPage = 0;
    m_firstRecordOnPage = 0;
    showPage(firstPageToolTip());
}

QString PageViewController::firstPageToolTip() const
{
    // Envelopes have one cell and no tooltip; a single-page sheet asks for the label to print, and
    // other sheets for the label to start from.
    if (m_templateSettings && m_templateSettings->isEnvelope())
        return QString();
    return localized(m_host && m_host->isSinglePageSheet() ? clickToPrintToolTip
                                                           : clickToStartToolTip);
}

void PageViewController::associateDatafile(bool isSheet)
{
    // A window that has gone leaves no records behind.
    setEditorController(nullptr);
    m_associatedDatafileURL = m_templateSettings->associatedDatafileURL();
    bool datafileRequired = false;
    // There are three cases. A URL ending in one of the two extensions with a local path is
    // opened. Any other URL requires a datafile. No URL requires one only if the design takes
    // records.
    if (!m_associatedDatafileURL.isEmpty()) {
        const QFileInfo file(m_associatedDatafileURL.path());
        const QString extension = file.suffix();
        const QString path = m_associatedDatafileURL.isLocalFile()
                                 ? m_associatedDatafileURL.toLocalFile()
                                 : QString();
        if ((extension == QLatin1String("nv3") || extension == QLatin1String("nvm")) &&
            !path.isEmpty()) {
            QString name = m_host ? m_host->templateDisplayName() : QString();
            if (name.isEmpty())
                name = localized(untitledName);
            // A template named Labels with the datafile Clients.nv3 gets the title "Labels
            // (Clients)".
            const QString title =
                name + QStringLiteral(" (") + file.completeBaseName() + QLatin1Char(')');
            std::shared_ptr<PageRecordSource> opened =
                m_host ? m_host->openDatafile(path) : nullptr;
            if (opened && opened->isAvailable())
                setEditorController(std::move(opened));
            else
                datafileRequired = true;
            // The title is set whether or not the datafile opened.
            if (m_host)
                m_host->setWindowTitle(title);
        } else {
            datafileRequired = true;
        }
    } else {
        datafileRequired = designHasAddressGraphic() || designHasFieldGraphic();
    }
    // Sheets never alert, nor does a controller without a host.
    if (datafileRequired && !isSheet && m_host)
        m_host->showDatafileRequiredAlert();
    // The flag keeps one source from being counted twice over repeated associations.
    if (PageRecordSource* source = records(); source && !m_editorWindowControllerInformed) {
        m_editorWindowControllerInformed = true;
        source->incrementOpenTemplateCount();
    }
}

void PageViewController::buildRecordArrays()
{
    // Copies below 1 count as 1.
    const qint64 copies = std::max<qint64>(m_labelCopies, 1);
    m_printableRecords.clear();
    m_nonPrintableRecords.clear();

    // Without a source there is one entry per grid cell, with copies ignored. With a source, an
    // address graphic of nonzero height gives FittedRecords, which keeps only the records whose
    // block fits. Failing that, a field graphic gives Records, which keeps every selected record;
    // otherwise the entries are plain cells again.
    enum class Entries { PlainCells, FittedRecords, Records };
    Entries entries = Entries::PlainCells;
    qint64 count = rows() * columns();
    QRectF addressRect;
    PageRecordSource* source = records();
    if (source) {
        addressRect = addressBlockRect();
        if (addressRect.height() != 0) {
            entries = Entries::FittedRecords;
            count = source->countSelected();
        } else if (designHasFieldGraphic()) {
            entries = Entries::Records;
            count = source->countSelected();
        }
    }
    // A single item lists only the current record, whatever the count.
    const qint64 from = m_showingSingleTemplate ? m_currentRecord : 0;
    // A negative count lists nothing.
    const qint64 to = m_showingSingleTemplate ? m_currentRecord + 1 : std::max<qint64>(count, 0);

    if (entries == Entries::PlainCells) {
        for (qint64 index = from; index < to; ++index)
            m_printableRecords.append(index);
        return;
    }
    m_printableRecords.reserve((to - from) * copies);
    const auto appendCopies = [&](qint64 index) {
        for (qint64 copy = 0; copy < copies; ++copy)
            m_printableRecords.append(index);
    };
    if (entries == Entries::Records) {
        for (qint64 index = from; index < to; ++index)
            appendCopies(index);
        return;
    }

    // The texts are read here, where the datafile lives; measuring them, nearly all of the
    // work, runs on every core, a block of records at a time.
    const ArchivedFont font = addressBlockFont();
    // addressBlockRect, called above, has already set the font just read to the address graphic's
    // font.
    const float minimum = minimumPointSize();
    // Texts are read one block at a time, so at most 32768 are held at once.
    constexpr qint64 blockSize = 32768;
    std::vector<QString> texts;
    // These are char, not bool: vector<bool> packs bits, so parallel writes to neighbouring
    // entries would touch the same byte.
    std::vector<char> fits;
    for (qint64 blockStart = from; blockStart < to; blockStart += blockSize) {
        const qint64 blockEnd = std::min(to, blockStart + blockSize);
        texts.clear();
        // With pasteboard text, every record measures the same text.
        for (qint64 index = blockStart; index < blockEnd; ++index)
            texts.push_back(m_textInPasteboard ? m_addressBlockText
                                               : source->addressBlockAtIndex(index));
        fits.assign(texts.size(), 0);
        forEachChunk(
            qsizetype(texts.size()),
            [&](qsizetype begin, qsizetype end) {
                for (qsizetype i = begin; i < end; ++i) {
                    // Fitting changes the rect and font it is given, so each record starts from
                    // fresh copies of both.
                    QRectF rect = addressRect;
                    ArchivedFont shrunk = font;
                    fits[size_t(i)] =
                        calculateAddressRectangle(rect, texts[size_t(i)], shrunk, minimum,
                                                  m_horizontalPlacement, m_verticalPlacement);
                }
            },
            256);
        // With 2 copies, where record 1 of records 0 to 2 does not fit, printable becomes 0,0,2,2
        // and non-printable becomes 1.
        for (qint64 index = blockStart; index < blockEnd; ++index) {
            if (fits[size_t(index - blockStart)])
                appendCopies(index);
            else
                m_nonPrintableRecords.append(index);
        }
    }
}

QRectF PageViewController::addressBlockRect()
{
    // Only the first address graphic counts; finding it also stores its font, minimum size and
    // placements for later fitting.
    for (const std::shared_ptr<Graphic>& graphic : m_masterGraphics) {
        if (!graphic || graphic->graphicType() != addressGraphicType)
            continue;
        const auto& address = static_cast<const AddressGraphic&>(*graphic);
        m_addressBlockFont = address.font();
        m_minimumPointSize = address.minimumPointSize();
        m_horizontalPlacement = address.horizontalAddressBlockPlacement();
        m_verticalPlacement = address.verticalAddressBlockPlacement();
        return address.bounds();
    }
    // A zero rect tells buildRecordArrays that there is no address block.
    return QRectF(0, 0, 0, 0);
}

std::shared_ptr<AddressGraphic> PageViewController::addressGraphic() const
{
    for (const std::shared_ptr<Graphic>& graphic : m_masterGraphics) {
        if (graphic && graphic->graphicType() == addressGraphicType) {
            // Returns a copy detached from the design view, or null when the design has no address
            // graphic.
            auto copy = std::static_pointer_cast<AddressGraphic>(graphic->copy());
            copy->setDesignView(nullptr);
            return copy;
        }
    }
    return nullptr;
}

// ---- fitting ----

bool PageViewController::calculateAddressRectangle(QRectF& rect, const QString& addressBlock,
                                                   ArchivedFont& font, float minimumPointSize,
                                                   qint64 horizontalPlacement,
                                                   qint64 verticalPlacement, const FitRules& rules)
{
    // An empty block fails unless the rules let it fit.
    if (addressBlock.isEmpty() && !rules.emptyAddressFits)
        return false;
    const TextMeasurer& measurer = TextMeasurer::shared();
    // Lines are measured at the given font; only the widest line is kept for measuring again while
    // the font shrinks.
    const QStringList lines = addressBlock.split(QLatin1Char('\n'));
    const float lineCount = float(lines.size());
    qsizetype widest = 0;
    float width = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const float lineWidth = measurer.widthOfString(lines[i], font);
        // i == 0 seeds the width with the first line, and a tie keeps the earlier line.
        if (i == 0 || lineWidth > width) {
            width = lineWidth;
            widest = i;
        }
    }
    float lineHeight = measurer.heightOfString(lineHeightSample, font);
    const auto fits = [&] {
        // The width needs 8 points to spare, and the height takes all lines stacked: 3 lines at 15
        // points need a rect 45 high.
        return width + 8 <= rect.width() && lineHeight * lineCount <= rect.height();
    };
    if (!fits()) {
        const float minimum = usableMinimumPointSize(minimumPointSize);
        bool found = false;
        // The size steps down one point at a time, from one below the current size to the minimum:
        // size 13 with minimum 8 tries 12 down to 8.
        for (double size = font.size() - 1; size >= minimum; size -= 1) {
            font.setSize(size);
            width = measurer.widthOfString(lines[widest], font);
            lineHeight = measurer.heightOfString(lineHeightSample, font);
            if (fits()) {
                found = true;
                break;
            }
        }
        // On failure the font keeps the last size tried, and rect is left as it was given.
        if (!found)
            return false;
    }
    const float blockWidth = width + rules.addressWidthPadding;
    const float blockHeight = lineHeight * lineCount;
    // rect becomes the block placed inside the old rect: x 10 and width 200 with a centred block
    // of 120 gives x = 10 + 40 = 50.
    rect = QRectF(rect.x() + placementOffset(horizontalPlacement, rect.width(), blockWidth),
                  rect.y() + placementOffset(verticalPlacement, rect.height(), blockHeight),
                  blockWidth, blockHeight);
    return true;
}

bool PageViewController::fieldTextFits(QRectF& rect, const QString& text, ArchivedFont& font,
                                       float minimumPointSize, const FitRules& rules)
{
    const TextMeasurer& measurer = TextMeasurer::shared();
    // Written as "not less or equal" so that a NaN width counts as not fitting.
    if (!(measurer.widthOfString(text, font) <= rect.width())) {
        const float minimum = usableMinimumPointSize(minimumPointSize);
        bool found = false;
        for (double size = font.size() - 1; size >= minimum; size -= 1) {
            font.setSize(size);
            // Once shrunk, the test is stricter: the text needs the rules' margin of room to
            // spare.
            if (rect.width() > measurer.widthOfString(text, font) + rules.shrunkFieldMargin) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    const float lineHeight = measurer.heightOfString(lineHeightSample, font);
    // The field's rect becomes one line high and centred: y 0, height 30 and a line of 14 give y
    // 8, height 14.
    rect = QRectF(rect.x(), rect.y() + float((rect.height() - lineHeight) / 2), rect.width(),
                  lineHeight);
    return true;
}

// ---- cells ----

void PageViewController::fillAddressGraphic(AddressGraphic& graphic, const QString& text,
                                            const FitRules& rules, const GraphicList& beneath)
{
    // When the block does not fit, the screen leaves the graphic untouched; on paper its text is
    // emptied and its text and stroke drawn clear.
    QRectF rect = graphic.bounds();
    ArchivedFont font = graphic.font();
    if (!calculateAddressRectangle(rect, text, font, graphic.minimumPointSize(),
                                   graphic.horizontalAddressBlockPlacement(),
                                   graphic.verticalAddressBlockPlacement(), rules)) {
        if (rules.onPaper) {
            graphic.setContents(
                cellText(QString(), font, clear(), Qt::AlignLeft, false, graphic.bounds().width()));
            graphic.setStrokeColor(clear());
        }
        return;
    }
    Qt::Alignment alignment = Qt::AlignLeft;
    // Alignment codes 1 and 2 centre and right-align the text; any other code aligns it left.
    if (graphic.addressBlockAlignment() == 1)
        alignment = Qt::AlignHCenter;
    else if (graphic.addressBlockAlignment() == 2)
        alignment = Qt::AlignRight;
    // The test uses the fitted rect, not the design's bounds, against what the later graphics
    // draw.
    const bool overGraphics =
        std::any_of(beneath.begin(), beneath.end(), [&rect](const std::shared_ptr<Graphic>& other) {
            return other && other->drawingBounds().intersects(rect);
        });
    graphic.setBounds(rect);
    // The screen always puts white behind the address; paper does so only where the address lies
    // over other graphics.
    graphic.setContents(cellText(text, font, black(), alignment, !rules.onPaper || overGraphics,
                                 graphic.bounds().width()));
    graphic.setStrokeColor(clear());
    graphic.setStrokeLineWidth(0.5);
}

void PageViewController::fillFieldGraphic(FieldGraphic& graphic,
                                          const std::optional<QString>& content,
                                          const FitRules& rules)
{
    // Paper shows nothing where the screen says what is wrong.
    const auto missing = [&rules](const QString& message) {
        return rules.onPaper ? QString() : localized(message);
    };
    ArchivedColor color = black();
    QString text;
    // A missing field shows the no-field-data message in red on screen, and an empty clear text on
    // paper.
    if (content) {
        text = *content;
    } else {
        text = missing(noFieldData);
        color = rules.onPaper ? clear() : red();
    }
    QRectF rect = graphic.bounds();
    ArchivedFont font = graphic.font();
    // Fitting measures whichever text was chosen, so a message that is too wide gives way to the
    // too-large one; on paper an empty text fits any non-negative width.
    if (!fieldTextFits(rect, text, font, graphic.minimumPointSize(), rules)) {
        text = missing(tooLarge);
        color = rules.onPaper ? clear() : red();
    }
    // The font first: a placeholder shows its own text again in a new font.
    graphic.setFont(font);
    graphic.setBounds(rect);
    graphic.setContents(
        cellText(text, font, color, Qt::AlignLeft, false, graphic.bounds().width()));
    graphic.setStrokeColor(clear());
    graphic.setStrokeLineWidth(0.5);
}

void PageViewController::fillCell(GraphicList& graphics, PageRecordSource* source,
                                  const QString& addressBlockText, qint64 record,
                                  const FitRules& rules)
{
    for (qsizetype i = 0; i < graphics.size(); ++i) {
        const std::shared_ptr<Graphic>& graphic = graphics.at(i);
        const QString type = graphic->graphicType();
        if (type == addressGraphicType) {
            // A non-null addressBlockText overrides every record, even when it is empty; only a
            // null string falls through to the record's own block.
            QString text;
            // Without the datafile the screen shows where the address goes; paper, nothing.
            if (!source && rules.onPaper)
                text = QString();
            else if (!addressBlockText.isNull())
                text = addressBlockText;
            else if (source)
                text = source->addressBlockAtIndex(record);
            else
                text = localized(addressBlockPlaceholder);
            // The graphics after it are drawn before it, and are not filled yet: their
            // design's bounds hold what they will show.
            fillAddressGraphic(static_cast<AddressGraphic&>(*graphic), text, rules,
                               graphics.mid(i + 1));
        } else if (type == fieldGraphicType) {
            auto& field = static_cast<FieldGraphic&>(*graphic);
            std::optional<QString> content;
            // With no source, or a field that names no field, content stays empty and the missing
            // message applies.
            if (source && field.fieldName() != FieldGraphic::noFieldName)
                content = source->contentOfField(field.fieldName(), record);
            fillFieldGraphic(field, content, rules);
        }
    }
}

void PageViewController::addDesignViews(qint64 firstIndex)
{
    // Unlike the print view, the screen keeps a PageCell for every grid position, filled or not.
    m_cells.clear();
    if (!m_templateSettings) {
        if (m_pageView)
            m_pageView->setNeedsDisplay();
        return;
    }
    const bool single = m_showingSingleTemplate;
    const qint64 printable = printableRecordCount();
    // In single-item mode with an entry, only the starting label is filled; with no entry, no cell
    // is.
    const bool startingCellMode = single && printable > 0;
    const bool envelope = m_templateSettings->isEnvelope();
    qint64 index = firstIndex;
    bool active = false;
    m_cells.reserve(std::size_t(rows() * columns()));
    for (qint64 row = 0; row < rows(); ++row) {
        for (qint64 column = 0; column < columns(); ++column) {
            const bool isStartingLabel =
                row == m_startingLabelRow && column == m_startingLabelColumn;
            // Pages count from 0 here: on page 0, cells before the starting label stay empty, and
            // on later pages all cells are active.
            active = active || isStartingLabel || m_currentPage != 0;
            const bool filled = startingCellMode
                                    ? isStartingLabel
                                    : active && index >= 0 && index < printable && !single;
            PageCell cell;
            cell.frame = cellRect(row, column);
            cell.envelope = envelope;
            // A cell without a record shows only its outline.
            cell.graphics = filled ? cellCopyOf(m_masterGraphics) : std::make_shared<GraphicList>();
            // A filled cell gets a fresh copy of the design on every redraw, unlike the print
            // view's cache.
            if (filled) {
                // In single-item mode the one entry is the record to show.
                fillCell(*cell.graphics, records(), m_addressBlockText,
                         m_printableRecords.at(single ? 0 : index), screenFit);
            }
            m_cells.push_back(std::move(cell));
            // The index advances on every active cell: starting at row 1 of a 2-column sheet, cell
            // (1,0) shows entry 0 and cell (1,1) shows entry 1.
            if (active && !single)
                ++index;
        }
    }
    if (m_pageView)
        m_pageView->setNeedsDisplay();
}

void PageViewController::setStartingLabelRow(qint64 row, qint64 column)
{
    m_startingLabelRow = row;
    m_startingLabelColumn = column;
    // The cells are redrawn from entry 0 with the new starting label.
    addDesignViews(0);
}

// ---- pages ----

quint64 PageViewController::pageCount() const
{
    // A design without address or field graphics always has exactly one page.
    if (!takesRecords(m_masterGraphics))
        return 1;
    // Skipped cells count as entries: 10 entries with offset 5 and 6 cells a page make 15, which
    // rounds up to 3 pages.
    const qint64 entries = printableRecordCount() + std::max<qint64>(m_firstLabelOffset, 0);
    if (entries <= 0)
        return 0;
    const qint64 perPage = rows() * columns();
    return quint64((entries + perPage - 1) / perPage);
}

void PageViewController::showPage(const QString& toolTip)
{
    if (m_pageView) {
        m_pageView->setCurrentPage(m_currentPage);
        m_pageView->setPageToolTip(toolTip);
    }
    addDesignViews(m_firstRecordOnPage);
}

void PageViewController::goToNextPage()
{
    // Paging needs an available source; without one, the page stays as it is.
    if (!records())
        return;
    // Going past the last page wraps to the first.
    if (m_currentPage + 1 >= pageCount()) {
        goToFirstPage();
        return;
    }
    // Page 0 held only the cells after the offset: with 6 cells a page and offset 5, page 1 starts
    // at entry 1.
    m_firstRecordOnPage += rows() * columns();
    if (m_currentPage == 0)
        m_firstRecordOnPage -= m_firstLabelOffset;
    ++m_currentPage;
    showPage(QString());
}

void PageViewController::goToPreviousPage()
{
    if (!records())
        return;
    if (m_currentPage == 0) {
        goToLastPage();
        return;
    }
    // Page 1 goes back through goToFirstPage, since page 0 does not start a full page earlier.
    if (m_currentPage == 1) {
        goToFirstPage();
        return;
    }
    m_firstRecordOnPage -= rows() * columns();
    --m_currentPage;
    showPage(QString());
}

void PageViewController::goToFirstPage()
{
    if (!records())
        return;
    m_firstRecordOnPage = 0;
    m_currentPage = 0;
    showPage(firstPageToolTip());
}

void PageViewController::goToLastPage()
{
    if (!records())
        return;
    const quint64 count = pageCount();
    // The first page is also the last: its cells begin at the starting label.
    if (count <= 1) {
        goToFirstPage();
        return;
    }
    m_currentPage = count - 1;
    // This is the same arithmetic as stepping forward: with 3 pages, 6 cells a page and offset 5,
    // the last page's first entry is 12 - 5 = 7.
    m_firstRecordOnPage = rows() * columns() * qint64(m_currentPage) - m_firstLabelOffset;
    showPage(QString());
}
