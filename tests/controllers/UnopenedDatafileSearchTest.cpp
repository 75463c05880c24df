// A datafile searched from its file alone against the same datafile read whole and
// searched as Multi-File Find searches one not open: the file alone may answer "no hit"
// only where the whole reading finds none, and must answer it where nothing could hold
// the key. Also the search of a list ahead of the one taken.
#include "UnopenedDatafileSearch.h"

#include "DatafileSearchAhead.h"
#include "DocumentFixture.h"
#include "EditorSearchController.h"
#include "NamedPipe.h"
#include "PlistBinaryReader.h"
#include "PropertyList.h"
#include "RecordKeySearch.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace {

enum class Verdict { Unreadable, AwaitsCorrection, Hit, Miss };

const char* nameOf(Verdict verdict)
{
    switch (verdict) {
    case Verdict::Unreadable:
        return "unreadable";
    case Verdict::AwaitsCorrection:
        return "awaits correction";
    case Verdict::Hit:
        return "hit";
    case Verdict::Miss:
        return "miss";
    }
    return "";
}

struct Key {
    QString text;
    bool caseSensitive = false;
    bool wholeWord = false;

    RecordKeySearch search(QStringList fieldIdentifiers = {}) const
    {
        return RecordKeySearch(std::move(fieldIdentifiers), text,
                               caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive, wholeWord);
    }
};

// One record: its values of the fields F0, F1 ... (only F0 and F1 are defined), its plain
// text and its rich text's bytes.
struct Record {
    Record(QStringList values, QString text, QByteArray rich = {})
        : values(std::move(values)), text(std::move(text)), rich(std::move(rich))
    {
    }

    QStringList values;
    QString text;
    QByteArray rich;
};

PlistDictionary datafileOf(const QList<Record>& records, qsizetype catalogued = -1)
{
    PlistArray fields;
    for (const char* identifier : {"F0", "F1"})
        fields.append(PlistDictionary{{"Identifier", identifier}, {"Name", identifier}});
    PlistDictionary stored;
    PlistArray catalog;
    int number = 0;
    for (const Record& record : records) {
        const QString identifier =
            QStringLiteral("00000000-0000-4000-8000-%1").arg(++number, 12, 10, QLatin1Char('0'));
        PlistDictionary values;
        for (qsizetype field = 0; field < record.values.size(); ++field)
            values.insert(QStringLiteral("F%1").arg(field), record.values[field]);
        PlistDictionary dictionary{{"RecordIdentifier", identifier},
                                   {"Fields", values},
                                   {"TextString", record.text}};
        if (!record.rich.isNull())
            dictionary.insert("TextRTFD", record.rich);
        stored.insert(identifier, dictionary);
        if (catalogued < 0 || catalog.size() < catalogued)
            catalog.append(PlistDictionary{{"Identifier", identifier},
                                           {"CurrentlySelected", true},
                                           {"PreviouslySelected", true}});
    }
    const PlistDictionary settings{{"DataFormat", 1}, {"Fields", fields}, {"Mode", "Basic"}};
    return PlistDictionary{{"Settings", settings}, {"Records", stored}, {"Catalog", catalog}};
}

class UnopenedDatafileSearchTest : public DocumentFixture {
protected:
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        return path;
    }

    // The datafile read whole and searched as a datafile not open is.
    static Verdict fullVerdict(const QString& path, const Key& key)
    {
        DatafileDocument document;
        if (!document.readFromURL(QUrl::fromLocalFile(path), DatafileDocument::ProDatafileType))
            return Verdict::Unreadable;
        if (document.catalogAwaitsCorrection())
            return Verdict::AwaitsCorrection;
        const RecordKeySearch search = key.search(RecordKeySearch::fieldIdentifiers(
            document.datafileSettings()->fields(), EditorSearchController::MaxHitField));
        return search.firstSelectedRecordHolding(*document.datafileCatalog()) >= 0 ? Verdict::Hit
                                                                                   : Verdict::Miss;
    }

    static QByteArray contentsOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static bool certainlyMissed(const QString& path, const Key& key)
    {
        const RecordKeySearch search = key.search();
        UnopenedDatafileSearch unopened(search);
        return unopened.searchFile(path).certainlyMissed();
    }
};

} // namespace

TEST_F(UnopenedDatafileSearchTest, AnswersNoHitOnlyWhereTheWholeReadingFindsNone)
{
    const QByteArray rich = "{\\rtf1\\ansi a {\\b wren} in rich text only}";
    const QByteArray xml = propertyListBytes(datafileOf({{{"Ann", "Bo"}, "nothing"}}), PlistFormat::Xml);
    struct Case {
        const char* name;
        QByteArray file;
        Key key;
        Verdict whole;
        bool certainlyMissed;
    };
    const auto xmlOf = [](const QList<Record>& records, qsizetype catalogued = -1) {
        return propertyListBytes(datafileOf(records, catalogued), PlistFormat::Xml);
    };
    const QList<Case> cases{
        {"in a field", xmlOf({{{"Ann", "Jenny Wren"}, ""}}), {"wren"}, Verdict::Hit, false},
        {"in a field, case differs", xmlOf({{{"Ann", "Jenny Wren"}, ""}}), {"wren", true},
         Verdict::Miss, true},
        {"in a field, same case", xmlOf({{{"Ann", "Jenny Wren"}, ""}}), {"Wren", true},
         Verdict::Hit, false},
        {"in the plain text", xmlOf({{{"Ann"}, "a wren sang"}}), {"WREN"}, Verdict::Hit, false},
        {"beyond ASCII, case folded", xmlOf({{{"Herr MÜLLER"}, ""}}), {"müller"}, Verdict::Hit,
         false},
        {"part of a word, whole word asked", xmlOf({{{"wrens"}, "wrens sang"}}),
         {"wren", false, true}, Verdict::Miss, true},
        {"a whole word", xmlOf({{{"two wrens"}, "a wren, singing"}}), {"wren", false, true},
         Verdict::Hit, false},
        {"in the rich text's plain text", xmlOf({{{"Ann"}, "a wren in rich text", rich}}),
         {"wren"}, Verdict::Hit, false},
        {"in the rich text's bytes only", xmlOf({{{"Ann"}, "a bird in rich text", rich}}),
         {"wren"}, Verdict::Miss, true},
        {"nowhere, several records",
         xmlOf({{{"Ann", "Bo"}, "one"}, {{"Cy"}, "two", rich}, {{}, ""}}), {"wren"},
         Verdict::Miss, true},
        // Where the whole reading misses for a reason the file alone does not weigh, it
        // is asked.
        {"in a field not defined", xmlOf({{{"Ann", "Bo", "Wren"}, ""}}), {"wren"}, Verdict::Miss,
         false},
        {"catalog short of a record", xmlOf({{{"Ann"}, ""}, {{"Bo"}, ""}}, 1), {"wren"},
         Verdict::AwaitsCorrection, false},
        {"damaged", xml.first(xml.size() / 2), {"wren"}, Verdict::Unreadable, false},
        {"binary", propertyListBytes(datafileOf({{{"Ann"}, ""}}), PlistFormat::Binary), {"wren"},
         Verdict::Miss, false},
        {"empty", QByteArray(), {"wren"}, Verdict::Unreadable, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const QString path = write(QStringLiteral("case.nv3"), test.file);
        EXPECT_STREQ(nameOf(fullVerdict(path, test.key)), nameOf(test.whole));
        EXPECT_EQ(certainlyMissed(path, test.key), test.certainlyMissed);
    }
}

TEST_F(UnopenedDatafileSearchTest, EveryDatafileFixtureIsAnsweredAsItsWholeReadingIs)
{
    // Damaged, odd and newer datafiles: no hit is answered only for those the whole
    // reading finds none in, and for each of those that reads as it is.
    const QDir fixtures(QStringLiteral(NORVA_FIXTURES_DIR "/datafile"));
    const QStringList names = fixtures.entryList({QStringLiteral("*.nv3")}, QDir::Files);
    ASSERT_GE(names.size(), 10);
    const Key key{QStringLiteral("zqxjv")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString path = fixtures.filePath(name);
        const Verdict whole = fullVerdict(path, key);
        const bool binary = PlistBinaryReader::isBinary(contentsOf(path));
        EXPECT_EQ(certainlyMissed(path, key), whole == Verdict::Miss && !binary)
            << nameOf(whole);
    }
    EXPECT_FALSE(certainlyMissed(fixtures.filePath("newer-format.nv3"), key));
    EXPECT_FALSE(certainlyMissed(m_dir.filePath("none.nv3"), key));
    EXPECT_FALSE(certainlyMissed(m_dir.path(), key)) << "a folder";
}

TEST_F(UnopenedDatafileSearchTest, OneObjectSearchesFilesOfAnySizeInTurn)
{
    // Its memory, kept from one file to the next, holds no bytes of a larger one before.
    QList<Record> many;
    for (int record = 0; record < 500; ++record)
        many.append(Record({QStringLiteral("Name %1").arg(record)}, QStringLiteral("text %1").arg(record)));
    const QString large = write(QStringLiteral("large.nv3"),
                                propertyListBytes(datafileOf(many), PlistFormat::Xml));
    const QString small = write(QStringLiteral("small.nv3"),
                                propertyListBytes(datafileOf({{{"Wren"}, ""}}), PlistFormat::Xml));
    const RecordKeySearch search = Key{QStringLiteral("wren")}.search();
    UnopenedDatafileSearch unopened(search);
    EXPECT_TRUE(unopened.searchFile(large).certainlyMissed());
    EXPECT_FALSE(unopened.searchFile(small).certainlyMissed());
    EXPECT_TRUE(unopened.searchFile(large).certainlyMissed());
}

TEST_F(UnopenedDatafileSearchTest, SearchAhead_GivesEachFilesResultInTurn)
{
    const QByteArray miss = propertyListBytes(datafileOf({{{"Ann"}, ""}}), PlistFormat::Xml);
    const QByteArray hit = propertyListBytes(datafileOf({{{"Wren"}, ""}}), PlistFormat::Xml);
    QStringList paths;
    for (int file = 0; file < 6; ++file)
        paths << write(QStringLiteral("%1.nv3").arg(file), file % 3 == 0 ? hit : miss);
    paths[4].clear(); // passed over

    // From the third on, the fifth passed over by the caller too.
    DatafileSearchAhead ahead(Key{QStringLiteral("wren")}.search(), paths, 2, 3);
    QList<bool> missed;
    for (qsizetype position : {2, 3, 5})
        missed << ahead.take(position).certainlyMissed();
    EXPECT_EQ(missed, (QList<bool>{true, false, true}));
    EXPECT_FALSE(ahead.take(4).certainlyMissed()) << "an empty path";
    EXPECT_FALSE(ahead.take(9).certainlyMissed()) << "beyond the list";
}

TEST_F(UnopenedDatafileSearchTest, SearchAhead_OfOneReadsNoFileBeforeItIsTaken)
{
    // What a search that stops at the end of each datafile relies on: the next file is
    // read when its turn comes, as it is then.
    const QByteArray miss = propertyListBytes(datafileOf({{{"Ann"}, ""}}), PlistFormat::Xml);
    const QStringList paths{write("a.nv3", miss), write("b.nv3", miss), write("c.nv3", miss)};
    DatafileSearchAhead ahead(Key{QStringLiteral("wren")}.search(), paths, 0, 1);
    EXPECT_TRUE(ahead.take(0).certainlyMissed());
    write("b.nv3", propertyListBytes(datafileOf({{{"Wren"}, ""}}), PlistFormat::Xml));
    EXPECT_FALSE(ahead.take(1).certainlyMissed());
    // Paused while the caller reads a file itself, it goes on with the next one taken.
    ahead.pause();
    EXPECT_TRUE(ahead.take(2).certainlyMissed());
}

TEST_F(UnopenedDatafileSearchTest, SearchAhead_APipeIsLeftToTheDatafilesReadingAtOnce)
{
    // Opened for reading, a pipe waits for a writer that never comes; so would the worker
    // that opened it, and the caller waiting for its result.
    const NamedPipe pipe(m_dir.filePath("pipe.nv3"));
    ASSERT_TRUE(pipe.made());
    const QByteArray miss = propertyListBytes(datafileOf({{{"Ann"}, ""}}), PlistFormat::Xml);
    const QStringList paths{pipe.path(), write("a.nv3", miss)};
    QElapsedTimer took;
    took.start();
    {
        DatafileSearchAhead ahead(Key{QStringLiteral("wren")}.search(), paths, 0, 2);
        int asked = 0;
        const std::optional<UnopenedDatafileSearch::Result> first =
            ahead.take(0, [&] { return ++asked < 100; });
        ASSERT_TRUE(first);
        EXPECT_FALSE(first->certainlyMissed());
        EXPECT_TRUE(ahead.take(1).certainlyMissed());
    }
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_FALSE(pipe.readerWaited());
}
