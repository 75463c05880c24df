#pragma once

#include "PlistValue.h"

#include <QString>
#include <QStringView>

#include <algorithm>
#include <vector>

// Reads the same fields from record after record. Records read from one file keep their
// fields in one order, so each field is looked for first where the last record held it:
// a pass over many records then finds nearly every value at once. One per thread.
class FieldPositionHints {
public:
    explicit FieldPositionHints(size_t fieldCount) : m_positions(fieldCount, 0) {}

    // The record's value of the field at that place in the list read, or nullptr.
    const PlistValue* find(const PlistDictionary& fields, size_t field, const QString& identifier)
    {
        size_t& position = m_positions[field];
        const auto begin = fields.begin();
        const auto end = fields.end();
        if (position < size_t(end - begin)) {
            const PlistDictionary::Entry& entry = begin[qsizetype(position)];
            if (entry.key.constData() == identifier.constData() || entry.key == identifier)
                return &entry.value;
        }
        const auto found = std::find_if(begin, end, [&identifier](const PlistDictionary::Entry& entry) {
            return entry.key == identifier;
        });
        if (found == end)
            return nullptr;
        position = size_t(found - begin);
        return &found->value;
    }

    // The field's text, empty when the record has none or holds something else there.
    QStringView text(const PlistDictionary& fields, size_t field, const QString& identifier)
    {
        const PlistValue* value = find(fields, field, identifier);
        const QString* string = value ? value->asString() : nullptr;
        return string ? QStringView(*string) : QStringView();
    }

private:
    std::vector<size_t> m_positions;
};
