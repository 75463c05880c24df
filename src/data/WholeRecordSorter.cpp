#include "WholeRecordSorter.h"

#include "FieldPositionHints.h"
#include "ParallelChunks.h"
#include "StringCompare.h"

#include <algorithm>
#include <array>
#include <limits>

namespace {

// The first code units of a key, packed so that comparing the words compares the units;
// a shorter key is padded with zeros, which never orders it after a longer one it ties.
class LeadingUnits {
public:
    static constexpr qsizetype Units = 32;
    // Text is folded in pieces of about this length, so a long first value is not
    // decomposed whole for the few units kept.
    static constexpr qsizetype PieceLength = 48;
    using Words = std::array<quint64, Units / 4>;

    bool full() const { return m_count == Units; }
    void append(char16_t unit)
    {
        if (m_count == Units)
            return;
        m_words[size_t(m_count / 4)] |= quint64(unit) << (16 * (3 - m_count % 4));
        ++m_count;
    }
    void append(QStringView units)
    {
        for (QChar unit : units)
            append(unit.unicode());
    }
    const Words& words() const { return m_words; }

private:
    Words m_words{};
    qsizetype m_count = 0;
};

class WholeKey {
public:
    static constexpr qsizetype PieceLength = std::numeric_limits<qsizetype>::max() / 2;

    explicit WholeKey(qsizetype reserve) { m_key.reserve(reserve); }
    bool full() const { return false; }
    void append(char16_t unit) { m_key.append(QChar(unit)); }
    void append(QStringView units) { m_key.append(units); }
    QString take() { return std::move(m_key); }

private:
    QString m_key;
};

// What a missing record sorts as. Made once: making a record stamps it.
const RecordData& emptyRecord()
{
    static const RecordData empty;
    return empty;
}

} // namespace

WholeRecordSorter::WholeRecordSorter(std::vector<std::optional<QString>> fields,
                                     Qt::CaseSensitivity sensitivity)
    : m_fields(std::move(fields)), m_sensitivity(sensitivity)
{
}

QStringView WholeRecordSorter::valueOf(const RecordData& record, size_t field,
                                       FieldPositionHints& hints) const
{
    const std::optional<QString>& identifier = m_fields[field];
    return identifier ? hints.text(record.fields(), field, *identifier) : QStringView();
}

template <typename Sink>
void WholeRecordSorter::writeKey(const RecordData& record, Sink& sink, FieldPositionHints& hints) const
{
    // The key of the term is the keys of its values and text joined by tabs: decomposition
    // never reorders across a character that starts anew (a tab, any ASCII character), and
    // case folding takes one character at a time. So a part is keyed in pieces cut before
    // ASCII characters.
    const auto writePart = [&](QStringView part) {
        qsizetype position = 0;
        while (position < part.size() && !sink.full()) {
            qsizetype end = position + std::min(part.size() - position, Sink::PieceLength);
            while (end < part.size() && part[end].unicode() >= 0x80)
                ++end;
            const QStringView piece = part.sliced(position, end - position);
            if (std::all_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() < 0x80; })) {
                for (QChar c : piece) {
                    char16_t unit = c.unicode();
                    if (m_sensitivity == Qt::CaseInsensitive && unit >= u'A' && unit <= u'Z')
                        unit += u'a' - u'A';
                    sink.append(unit);
                }
            } else {
                sink.append(QStringView(stringComparisonKey(piece, m_sensitivity)));
            }
            position = end;
        }
    };
    for (size_t field = 0; field < m_fields.size(); ++field) {
        if (sink.full())
            return;
        writePart(valueOf(record, field, hints));
        sink.append(u'\t');
    }
    writePart(record.textString());
}

QString WholeRecordSorter::key(const RecordData& record) const
{
    FieldPositionHints hints(m_fields.size());
    return key(record, hints);
}

QString WholeRecordSorter::key(const RecordData& record, FieldPositionHints& hints) const
{
    WholeKey sink(qsizetype(m_fields.size()) * 16 + record.textString().size());
    writeKey(record, sink, hints);
    return sink.take();
}

bool WholeRecordSorter::sameContents(const RecordData& first, const RecordData& second,
                                     FieldPositionHints& hints) const
{
    if (first.textString() != second.textString())
        return false;
    for (size_t field = 0; field < m_fields.size(); ++field) {
        if (valueOf(first, field, hints) != valueOf(second, field, hints))
            return false;
    }
    return true;
}

std::vector<size_t> WholeRecordSorter::order(const std::vector<const RecordData*>& records) const
{
    const auto recordAt = [&records](size_t index) -> const RecordData& {
        return records[index] ? *records[index] : emptyRecord();
    };
    const qsizetype count = qsizetype(records.size());
    std::vector<LeadingUnits::Words> leads(records.size());
    forEachChunk(count, [&](qsizetype begin, qsizetype end) {
        FieldPositionHints hints(m_fields.size());
        for (qsizetype index = begin; index < end; ++index) {
            LeadingUnits sink;
            writeKey(recordAt(size_t(index)), sink, hints);
            leads[size_t(index)] = sink.words();
        }
    });
    // Sorted by the first words kept beside each position, the rest read only on a tie;
    // the position last keeps equal leads in their order.
    struct Sorted {
        quint64 first;
        quint64 second;
        size_t index;
    };
    std::vector<Sorted> sorted(records.size());
    for (size_t index = 0; index < sorted.size(); ++index)
        sorted[index] = {leads[index][0], leads[index][1], index};
    parallelSort(sorted, [&leads](const Sorted& a, const Sorted& b) {
        if (a.first != b.first)
            return a.first < b.first;
        if (a.second != b.second)
            return a.second < b.second;
        const LeadingUnits::Words& left = leads[a.index];
        const LeadingUnits::Words& right = leads[b.index];
        if (left != right)
            return left < right;
        return a.index < b.index;
    });
    std::vector<size_t> order(records.size());
    for (size_t at = 0; at < sorted.size(); ++at)
        order[at] = sorted[at].index;

    // Records whose leading units tie are ordered by their whole keys, unless they hold
    // the same values and text: then their keys are equal and they keep their order. Each
    // run of ties is settled on its own, side by side with the others.
    struct Run {
        size_t begin;
        size_t end;
    };
    std::vector<Run> runs;
    for (size_t begin = 0, end = 0; begin < order.size(); begin = end) {
        const LeadingUnits::Words& lead = leads[order[begin]];
        for (end = begin + 1; end < order.size() && leads[order[end]] == lead; ++end) {
        }
        if (end - begin > 1)
            runs.push_back({begin, end});
    }
    const auto settle = [&](const Run& run, bool keysSideBySide) {
        const auto first = order.begin() + qsizetype(run.begin);
        const auto last = order.begin() + qsizetype(run.end);
        const RecordData& model = recordAt(*first);
        FieldPositionHints hints(m_fields.size());
        if (std::all_of(first + 1, last,
                        [&](size_t other) { return sameContents(model, recordAt(other), hints); }))
            return;
        std::vector<std::pair<QString, size_t>> keyed(run.end - run.begin);
        forEachChunk(
            qsizetype(keyed.size()),
            [&](qsizetype begin, qsizetype end) {
                FieldPositionHints chunkHints(m_fields.size());
                for (qsizetype index = begin; index < end; ++index)
                    keyed[size_t(index)] = {key(recordAt(first[index]), chunkHints), first[index]};
            },
            keysSideBySide ? 256 : qsizetype(keyed.size()));
        std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
            return QStringView(a.first).compare(b.first) < 0;
        });
        std::transform(keyed.cbegin(), keyed.cend(), first, [](const auto& pair) { return pair.second; });
    };
    // Short runs side by side; the keys of a long one side by side.
    constexpr size_t LongRun = 4096;
    forEachChunk(
        qsizetype(runs.size()),
        [&](qsizetype begin, qsizetype end) {
            for (qsizetype index = begin; index < end; ++index) {
                if (runs[size_t(index)].end - runs[size_t(index)].begin < LongRun)
                    settle(runs[size_t(index)], false);
            }
        },
        64);
    for (const Run& run : runs) {
        if (run.end - run.begin >= LongRun)
            settle(run, true);
    }
    return order;
}
