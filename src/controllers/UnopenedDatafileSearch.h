#pragma once

#include "PlistValue.h"

#include <QByteArrayView>
#include <QString>

#include <memory>

class RecordKeySearch;

// Tells from a datafile's file, without making its document, whether a search certainly
// finds nothing in it, for a search through many datafiles that mostly hold no hit. The
// file is read as opening it reads it, but no record is made and no rich text decoded:
// each record's field values and plain text are looked through for the key as it is
// parsed. Whatever it cannot answer for sure (a record that may hold the key, a file that
// does not read, a catalog that does not list the records) is left to the datafile's own
// reading. Reads only, so each thread may search files with an object of its own.
class UnopenedDatafileSearch {
public:
    struct Result {
        bool missed = false; // no record of the file holds the key
        PlistDictionary settings;

        // Missed, in a datafile whose settings this version reads (a newer version's are
        // refused as the datafile is read). Asked on the thread that makes documents.
        bool certainlyMissed() const;
    };

    // The largest memory for files kept from one file to the next.
    static constexpr qsizetype KeptBufferSize = 256 << 20;

    explicit UnopenedDatafileSearch(const RecordKeySearch& search);
    ~UnopenedDatafileSearch();

    // The file is read into memory this object keeps for the next file: a search over
    // many files touches fresh pages only for the largest, up to KeptBufferSize.
    Result searchFile(const QString& path);
    Result searchBytes(QByteArrayView bytes) const;

private:
    // Whether the record's dictionary holds the key anywhere the search may look.
    bool mayHoldKey(const PlistDictionary& record) const;

    const RecordKeySearch& m_search;
    std::unique_ptr<char[]> m_buffer;
    qsizetype m_capacity = 0;
};
