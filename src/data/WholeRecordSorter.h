#pragma once

#include "RecordData.h"

class FieldPositionHints;

#include <QString>

#include <optional>
#include <vector>

// Orders records by their whole-record term (each field's value followed by a tab, then
// the text), compared as stringComparisonKey() orders it, equal terms keeping their order.
// That is the order the sort by terms gives, without making and folding the long term of
// every record: a short leading part of each term orders nearly all of them, and whole
// terms are made only for records whose leading parts tie and whose contents differ.
class WholeRecordSorter {
public:
    // The field identifiers in field order; none for a definition without one, which
    // still adds its tab.
    WholeRecordSorter(std::vector<std::optional<QString>> fields, Qt::CaseSensitivity sensitivity);

    // The positions of the records in sorted order; a missing record counts as one
    // without values.
    std::vector<size_t> order(const std::vector<const RecordData*>& records) const;

    // The comparison key of a record's whole term, as stringComparisonKey() makes it
    // from the term.
    QString key(const RecordData& record) const;

private:
    QString key(const RecordData& record, FieldPositionHints& hints) const;
    // The value of the field at that place as the term reads it: empty unless it is text.
    QStringView valueOf(const RecordData& record, size_t field, FieldPositionHints& hints) const;
    template <typename Sink>
    void writeKey(const RecordData& record, Sink& sink, FieldPositionHints& hints) const;
    bool sameContents(const RecordData& first, const RecordData& second,
                      FieldPositionHints& hints) const;

    std::vector<std::optional<QString>> m_fields;
    Qt::CaseSensitivity m_sensitivity;
};
