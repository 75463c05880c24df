#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// Many strings ordered, or looked up, by plain UTF-16 code units (QString's operator<), at
// the cost of reading each string about once: most pairs are settled by their first
// eight units, packed into two numbers that order as the units do, and only strings that
// agree that far are compared whole. Worth it for large sets of strings that lie all over
// memory, as a datafile's record identifiers do.

// Positions 0..count-1 of the strings in the order they sort in.
std::vector<size_t> sortedOrder(const std::vector<QString>& strings);

// A set made once and then asked many times, from several threads at once if need be.
class SortedStringSet {
public:
    explicit SortedStringSet(const QStringList& strings);

    bool contains(const QString& string) const;
    bool isEmpty() const { return m_entries.empty(); }

private:
    struct Entry {
        quint64 first;
        quint64 second;
        QString string;
    };
    std::vector<Entry> m_entries; // sorted, no two the same
};
