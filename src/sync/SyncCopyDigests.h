#pragma once

#include "DatafileFormat.h"
#include "DigestSet.h"
#include "PlistValue.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>

#include <vector>

class DatafileDocument;
class DatafileSettingsData;
class RecordData;

// What this datafile last wrote to its sync file, record by record: a digest of each
// record's identifier and of the values a merge takes over, kept in its settings (where
// older programs keep a key they do not know, and the sync file gets it with the copy).
// A record of the sync file whose digest is not among them was written by another copy
// of this datafile that syncs with the same file. Beside them, a digest of each record's
// identifier alone: a record this datafile wrote there, whatever became of it since.
class SyncCopyDigests {
public:
    static inline const QString SettingsKey = QStringLiteral("SyncCopyDigests");

    // The digests as the settings hold them; none when they hold none.
    static SyncCopyDigests of(const DatafileSettingsData& settings);
    // Of every record of the datafile as it is now, side by side, as the settings keep them;
    // the identifiers of those deleted since the last copy (its tombstones) too.
    static QByteArray storedFor(const DatafileDocument& document);
    // The digests stored for the last copy, with those of the records named as they are
    // now: the records changed since, when every other one is as that copy holds it. Those
    // of older versions stay, as versions this datafile wrote, until they outnumber the
    // records: then all are made anew, as they are when they lack the identifiers.
    static QByteArray storedWith(const PlistValue& stored, const DatafileDocument& document,
                                 const QSet<QString>& changed);

    // The record under its identifier with the values it gives a merge: its plain text,
    // its rich text unless the datafile is mobile, and its value of each field named
    // (sorted), absent ones apart.
    static quint64 digestOf(const QString& identifier, const RecordData& record,
                            const QStringList& sortedFields, bool withRichText);
    static QStringList sortedFieldIdentifiers(const PlistArray& fields);

    // digestOf as a datafile takes it of its own records and of its copy's, with the
    // digest a record noted as it was read (see noter) when noted the same way.
    class Digester {
    public:
        explicit Digester(const DatafileDocument& datafile);
        quint64 operator()(const QString& identifier, const RecordData& record) const;
        // Notes each record's digest as a file is read, while its content is at hand: a
        // copy's records are then compared without being read again.
        DatafileFormat::RecordMade noter() const;
        // What its noted digests are noted under.
        quint64 kind() const { return m_kind; }

    private:
        QStringList m_fields;
        bool m_withRichText;
        quint64 m_kind;
    };
    // The identifier alone, never equal to a record's digest.
    static quint64 identifierDigestOf(const QString& identifier);

    bool isEmpty() const { return m_digests.isEmpty(); }
    bool contains(quint64 digest) const;
    bool containsIdentifier(const QString& identifier) const
    {
        return contains(identifierDigestOf(identifier));
    }

private:
    DigestSet m_digests;
};
