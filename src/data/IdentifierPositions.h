#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>

// The positions of identifiers in a list, looked up by identifier; where one stands twice,
// its first position. The table is split by the identifiers' hashes into parts of its own,
// so that a large list's positions are made side by side.
class IdentifierPositions {
public:
    IdentifierPositions() = default;
    explicit IdentifierPositions(const QStringList& identifiers);

    qsizetype size() const;
    bool contains(const QString& identifier) const { return part(identifier).contains(identifier); }
    qsizetype value(const QString& identifier, qsizetype defaultValue) const
    {
        return part(identifier).value(identifier, defaultValue);
    }
    void insert(const QString& identifier, qsizetype position)
    {
        part(identifier).insert(identifier, position);
    }
    void remove(const QString& identifier) { part(identifier).remove(identifier); }
    // Room for that many positions in all, so that inserting them grows no table.
    void reserve(qsizetype count);
    // Every position from first to last (both included) moves by step.
    void shift(qsizetype first, qsizetype last, qsizetype step);

private:
    static constexpr size_t PartCount = 16;
    using Part = QHash<QString, qsizetype>;

    static size_t partOf(const QString& identifier);
    Part& part(const QString& identifier) { return m_parts[partOf(identifier)]; }
    const Part& part(const QString& identifier) const { return m_parts[partOf(identifier)]; }

    std::array<Part, PartCount> m_parts;
};
