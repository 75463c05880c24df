#include "PointTextMeasurer.h"

#include "ArchivedColor.h"
#include "ArchivedFont.h"
#include "ArchivedTextStorage.h"
#include "PointPainting.h"
#include "TextGraphic.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextDocument>

#include <map>
#include <memory>
#include <utility>

namespace {

// The text as a cell shows it: a placeholder in the font, laid out as every text
// graphic lays out its text.
std::shared_ptr<QTextDocument> laidOut(const QString& text, const ArchivedFont& font)
{
    const ArchivedTextStorage storage =
        ArchivedTextStorage::placeholder(text, font, ArchivedColor::calibratedWhite(0), true);
    std::shared_ptr<QTextDocument> document = storage.document();
    TextGraphic::layOutInPoints(*document);
    return document;
}

struct Measures {
    QFontMetricsF metrics;
    std::map<QString, float> heights;
};

// Metrics are per thread, as Qt's font engines are. The font is the one a cell's text is
// drawn in, so that what fits here is what the page draws.
Measures& measures(const ArchivedFont& font)
{
    using FontKey = std::pair<QString, double>;
    thread_local std::map<FontKey, Measures> metrics;
    const FontKey key{font.name(), font.size()};
    auto found = metrics.find(key);
    if (found != metrics.end())
        return found->second;
    // Fitting text tries one size after another; the sizes of a few fonts are enough.
    if (metrics.size() >= 64)
        metrics.clear();
    const std::shared_ptr<QTextDocument> sample = laidOut(QStringLiteral("T"), font);
    const QFont drawn =
        sample->begin().begin().fragment().charFormat().font().resolve(sample->defaultFont());
    return metrics.emplace(key, Measures{QFontMetricsF(drawn, PointPainting::pointDevice()), {}})
        .first->second;
}

} // namespace

float PointTextMeasurer::widthOfString(const QString& text, const ArchivedFont& font) const
{
    return float(measures(font).metrics.horizontalAdvance(text));
}

float PointTextMeasurer::heightOfString(const QString& text, const ArchivedFont& font) const
{
    // Heights are asked of one sample ("Tg") over and over: the height its lines take when
    // a cell lays them out, leading included.
    Measures& measured = measures(font);
    auto found = measured.heights.find(text);
    if (found == measured.heights.end()) {
        if (measured.heights.size() >= 16)
            measured.heights.clear();
        const float height = float(laidOut(text, font)->documentLayout()->documentSize().height());
        found = measured.heights.emplace(text, height).first;
    }
    return found->second;
}
