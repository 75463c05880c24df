#pragma once

#include "DatafileRecordsData.h"
#include "DatafileSettingsData.h"
#include "FormatResult.h"
#include "PlistXmlReader.h"

#include <QByteArrayView>
#include <QSet>

#include <functional>

#include <memory>
#include <optional>

class QIODevice;

// The datafile file: a property list whose top level holds "Settings", "Records" and
// "Catalog". Read into the model or written from it, whole; every reader of a datafile
// goes through here, so the file's shape is checked in one place.
class DatafileFormat {
public:
    static inline const QString SettingsKey = QStringLiteral("Settings");
    static inline const QString RecordsKey = QStringLiteral("Records");
    static inline const QString CatalogKey = QStringLiteral("Catalog");

    // The three parts as stored, each checked for its kind: the settings and every record
    // a dictionary, the catalog an array of dictionaries (a missing one is empty).
    struct Parts {
        PlistDictionary settings;
        PlistDictionary records;
        PlistArray catalog;
    };
    // The parts as the model: the catalog stays the array read, with a note whether it
    // lists exactly the records, so that the caller can offer to rebuild it.
    struct Contents {
        std::shared_ptr<DatafileSettingsData> settings;
        std::shared_ptr<DatafileRecordsData> records;
        PlistArray catalog;
        bool catalogMatchesRecords = true;
    };
    template <typename Value> using Result = FormatResult<Value>;

    static Result<Parts> readParts(QByteArrayView bytes);
    static Result<Parts> readParts(QIODevice& device);
    // The parts with each record's dictionary handed over as it is parsed, for a reader
    // that makes no records: each stands in the records as the UID the handover gives.
    // A binary file hands nothing over.
    static Result<Parts> readParts(QByteArrayView bytes, const PlistXmlReader::Handover& handover);
    // Told of each record as it is made from the file, on the reading threads (several at
    // once): what a caller notes of a record while its content is at hand. A binary file
    // tells nothing.
    using RecordMade = std::function<void(const QString& identifier, RecordData& record)>;
    // Refuses settings written by a newer version.
    static Result<Contents> read(QByteArrayView bytes, const RecordMade& made = {});
    static Result<Contents> read(QIODevice& device, const RecordMade& made = {});
    static Result<Contents> contentsOf(Parts parts);

    static bool write(const Parts& parts, QIODevice& device);
    // The same from the model's records, written from themselves: no dictionary is made
    // for any of them. The records named in stillToSync are written as needing a sync,
    // whatever they hold: a sync file that does not yet hold their changes.
    static bool write(const PlistDictionary& settings, const DatafileRecordsData& records,
                      const PlistArray& catalog, QIODevice& device,
                      const QSet<QString>& stillToSync = {});

    // Whether the catalog names every record once, and nothing else.
    static bool catalogMatchesRecords(const PlistArray& catalog, const PlistDictionary& records);
    // A catalog of every record, each shown and shown before, in the records' own order.
    static PlistArray catalogForRecords(const PlistDictionary& records);

private:
    class RecordsMade;
    // With records handed over, each record stands in the parts as the UID of the one made.
    static Result<Parts> partsOf(const PlistReadResult& read, bool recordsHandedOver = false);
    // Leaves out the values the file cannot be written with, wherever they are; one log
    // line names the parts that held them.
    static void leaveOutWhatXmlCannotHold(Parts& parts);
    static Result<Contents> contentsOf(Parts parts, const RecordsMade* made);
};
