/*
 * Tests for reading and writing typedstream archives, driven by the fixture byte arrays and a few
 * streams built by hand. readOk reads bytes and records a test failure with the reader's error
 * text when reading fails; oneGroup wraps one encoding and its values as a whole stream's groups.
 * Most tests read a stream, write the groups back with TypedStreamWriter, and compare hex dumps so
 * that a mismatch shows the differing bytes. The rest check that malformed, truncated, unwritable
 * or deeply nested input gives an error or no bytes rather than partial output.
 */
#include "TypedStreamFixtures.h"
#include "TypedStreamReader.h"
#include "TypedStreamWriter.h"

#include <gtest/gtest.h>

#include <QtEndian>

using namespace TypedStreamFixtures;

namespace {

TypedStreamGroups readOk(const QByteArray& bytes)
{
    const TypedStreamReadResult result = TypedStreamReader::read(bytes);
    // The error is only dereferenced when the read failed, so a successful read prints an empty
    // message.
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error->toString().toStdString());
    // On failure the groups are still returned so the calling test goes on, and later comparisons
    // fail with their own output.
    return result.groups;
}

TypedStreamGroups oneGroup(QByteArray encoding, std::vector<TypedStreamValue> values)
{
    return {{std::move(encoding), std::move(values)}};
}

} // namespace

TEST(TypedStreamTest, ColorArchive_ReadsClassChainAndGroups)
{
    const TypedStreamGroups groups = readOk(calibratedRgbColor());
    // The root object must exist before its class chain and groups are checked, hence ASSERT
    // rather than EXPECT.
    const std::shared_ptr<TypedStreamObject> color = typedStreamRootObject(groups);
    ASSERT_TRUE(color);
    const QList<TypedStreamClass> chain{{"NSColor", 0}, {"NSObject", 0}};
    EXPECT_EQ(color->classes, chain);
    ASSERT_EQ(color->groups.size(), 2u);
    EXPECT_EQ(color->groups[0].encoding, "c");
    EXPECT_EQ(color->groups[0].values[0].integerValue(), 1);
    EXPECT_EQ(color->groups[1].encoding, "ffff");
    std::vector<double> components;
    for (const TypedStreamValue& value : color->groups[1].values)
        components.push_back(value.realValue());
    // Exact double comparison works here because 1, 0.5 and 0.25 are exactly representable as
    // floats.
    EXPECT_EQ(components, (std::vector<double>{1, 0.5, 0.25, 1}));
}

TEST(TypedStreamTest, Fixtures_WriteBackByteForByte)
{
    // Each fixture must survive read then write with no byte changed, so writer choices such as
    // integer width and reference numbering must match the fixtures.
    for (const QByteArray& fixture :
         {calibratedRgbColor(), calibratedWhiteColor(), helveticaFont()})
        EXPECT_EQ(TypedStreamWriter::toBytes(readOk(fixture)).toHex(), fixture.toHex());
}

TEST(TypedStreamTest, BigEndianStream_ReadsLikeLittleEndian)
{
    // Same archive as calibratedRgbColor but with the 16-bit version and the 4-byte floats in
    // big-endian order; the malformed-stream cases show the little-endian version bytes reversed.
    const QByteArray big = bytes("\x04\x0btypedstream"
                                 "\x81\x03\xe8") + // system version, big-endian
                           colorObjectStart() +
                           bytes("\x84\x01"
                                 "c"
                                 "\x01"
                                 "\x84\x04"
                                 "ffff"
                                 "\x01"
                                 "\x83\x3f\x00\x00\x00" // 0.5, big-endian
                                 "\x83\x3e\x80\x00\x00" // 0.25
                                 "\x01\x86");
    // Whole group lists are compared, so byte order must not leak into any decoded value.
    EXPECT_EQ(readOk(big), readOk(calibratedRgbColor()));
}

TEST(TypedStreamTest, SharedObjectsAndStrings_ReadAsOneAndWriteAsReferences)
{
    auto shared = TypedStreamObject::makeString(QStringLiteral("x"));
    const TypedStreamGroups groups =
        oneGroup("@@*@*", {TypedStreamValue::object(shared), TypedStreamValue::object(shared),
                           TypedStreamValue::cString("{_NSSize=ff}"),
                           TypedStreamValue::object(TypedStreamObject::makeString("y")),
                           TypedStreamValue::cString("{_NSSize=ff}")});
    const QByteArray written = TypedStreamWriter::toBytes(groups);
    // Strings and objects are numbered separately in order of first appearance, and a reference
    // byte is 0x92 plus that number: 0x92 is object #0 again and 0x95 is string #3.
    const QByteArray expected =
        header() + bytes("\x84\x05@@*@*"                // string #0
                         "\x84"                         // object #0
                         "\x84\x84\x08NSString\x01"     // class #1, string #1
                         "\x84\x84\x08NSObject\x00\x85" // class #2, string #2
                         "\x84\x01+\x01x\x86"           // "+" is string #3
                         "\x92"                         // object #0 again
                         "\x84\x84\x0c{_NSSize=ff}"     // C string #3, string #4
                         "\x84\x93"                     // object #4 of class #1
                         "\x95\x01y\x86"                // "+" by reference
                         "\x95");                       // C string #3 again
    EXPECT_EQ(written.toHex(), expected.toHex());

    const TypedStreamGroups read = readOk(written);
    EXPECT_EQ(read, groups);
    // Beyond equal values, both reads must yield one shared object, so the back-reference resolves
    // to the earlier instance.
    EXPECT_EQ(read[0].values[0].object(), read[0].values[1].object());
}

TEST(TypedStreamTest, StringValue_KeepsEveryCharacterOfTheStoredText)
{
    // A U+FEFF that starts a string is text, not a byte order mark.
    for (const QString& text : {QStringLiteral("\uFEFF"), QStringLiteral("\uFEFFx"),
                                QStringLiteral("\uFEFF\uFEFFx"), QStringLiteral("x\uFEFF")}) {
        const QByteArray utf8 = text.toUtf8();
        const QByteArray stored = header() +
                                  bytes("\x84\x01@"
                                        "\x84\x84\x84\x08NSString\x01"
                                        "\x84\x84\x08NSObject\x00\x85"
                                        "\x84\x01+") +
                                  char(utf8.size()) + utf8 + bytes("\x86");
        const TypedStreamGroups groups = readOk(stored);
        ASSERT_EQ(groups.size(), 1u);
        EXPECT_EQ(TypedStreamObject::stringValue(groups[0].values[0]), text)
            << utf8.toHex().constData();
        // Writing back must reproduce the stored bytes, so the leading U+FEFF is written as text
        // and never dropped.
        EXPECT_EQ(TypedStreamWriter::toBytes(groups).toHex(), stored.toHex());
    }
}

TEST(TypedStreamTest, Integers_UseTheShortestForm)
{
    const struct {
        qint64 value;
        QByteArray bytes;
    } cases[] = {
        {0, bytes("\x00")},
        {127, bytes("\x7f")},
        {-110, bytes("\x92")},
        {-111, bytes("\x81\x91\xff")}, // inside the tag range: two bytes
        {128, bytes("\x81\x80\x00")},
        {-32769, bytes("\x82\xff\x7f\xff\xff")},
        {2147483647, bytes("\x82\xff\xff\xff\x7f")},
    };
    for (const auto& c : cases) {
        const TypedStreamGroups groups = oneGroup("i", {TypedStreamValue::integer(c.value)});
        const QByteArray written = TypedStreamWriter::toBytes(groups);
        // Skips the header and the three encoding bytes 0x84 0x01 'i', leaving only the integer's
        // bytes.
        EXPECT_EQ(written.mid(header().size() + 3).toHex(), c.bytes.toHex()) << c.value;
        // Reading must restore the value from every form, e.g. -111 comes back from 0x81 then the
        // 16-bit little-endian 0xff91.
        EXPECT_EQ(readOk(written), groups) << c.value;
    }
}

TEST(TypedStreamTest, CompoundValues_RoundTrip)
{
    // Covers a struct of floats, an int array, a char array given as bytes including a zero byte,
    // a double, a class chain and a string.
    const TypedStreamGroups groups{
        {"{_NSSize=ff}",
         {TypedStreamValue::compound(
             {TypedStreamValue::real(612), TypedStreamValue::real(792.5)})}},
        {"[3i][4c]d",
         {TypedStreamValue::compound({TypedStreamValue::integer(1), TypedStreamValue::integer(-300),
                                      TypedStreamValue::integer(70000)}),
          TypedStreamValue::bytes(bytes("ab\0d")), TypedStreamValue::real(0.1)}},
        {"#:+",
         {TypedStreamValue::classChain({{"NSValue", 0}, {"NSObject", 0}}),
          TypedStreamValue::string("sel"), TypedStreamValue()}},
    };
    const QByteArray written = TypedStreamWriter::toBytes(groups);
    ASSERT_FALSE(written.isEmpty());
    // Only round-trip equality is checked here, not exact bytes.
    EXPECT_EQ(readOk(written), groups);
}

TEST(TypedStreamTest, ValuesThatCannotBeWritten_GiveNoBytes)
{
    // The object lists itself among its own values, so a writer that follows object values without
    // tracking visits would never finish.
    auto cyclic =
        std::make_shared<TypedStreamObject>(QList<TypedStreamClass>{{"A", 0}}, TypedStreamGroups());
    cyclic->groups = oneGroup("@", {TypedStreamValue::object(cyclic)});
    const TypedStreamGroups cases[] = {
        oneGroup("i", {TypedStreamValue::real(1)}),                  // kind differs
        oneGroup("i", {TypedStreamValue::integer(qint64(1) << 40)}), // out of range
        oneGroup("c", {TypedStreamValue::integer(200)}),             // out of range
        oneGroup("ii", {TypedStreamValue::integer(1)}),              // value missing
        oneGroup("[3c]", {TypedStreamValue::bytes("ab")}),           // wrong count
        oneGroup("v", {TypedStreamValue()}),                         // unknown type
        oneGroup("@", {TypedStreamValue::object(cyclic)}),
    };
    // Each case must give an empty byte array, never a partly written stream.
    for (const TypedStreamGroups& groups : cases)
        EXPECT_TRUE(TypedStreamWriter::toBytes(groups).isEmpty()) << groups[0].encoding.constData();
    cyclic->groups.clear(); // break the cycle so the objects are freed
}

TEST(TypedStreamTest, EveryTruncation_FailsWithAPosition)
{
    const QByteArray whole = helveticaFont();
    for (qsizetype length = 0; length < whole.size(); ++length) {
        const TypedStreamReadResult result = TypedStreamReader::read(whole.left(length));
        // A prefix that ends between two top-level groups is a whole stream.
        if (length == header().size())
            continue;
        // Prefixes shorter than the header fail as well, so the loop starts at zero.
        ASSERT_FALSE(result.ok()) << length;
        EXPECT_FALSE(result.error->message.isEmpty());
        // The error must report a byte offset that is not negative.
        EXPECT_GE(result.error->byteOffset, 0);
    }
}

TEST(TypedStreamTest, MalformedStreams_FailCleanly)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"other version", bytes("\x03\x0bstreamtyped\x81\xe8\x03")},
        {"other signature", bytes("\x04\x0bstreamtypex\x81\xe8\x03")},
        {"reference to nothing", header() + bytes("\x95")},
        {"nil encoding", header() + bytes("\x85")},
        {"unknown type", header() + bytes("\x84\x01v")},
        {"empty struct", header() + bytes("\x84\x04{a=}")},
        {"array beyond the bytes", header() + bytes("\x84\x0d[2000000000i]\x00")},
        {"struct opened only", header() + bytes("\x84\x03{a=")},
        {"object without class", header() + bytes("\x84\x01@\x84\x85\x86")},
        {"class reference to a string", header() + bytes("\x84\x01*\x84\x84\x01x"
                                                         "\x84\x01@\x84\x84\x02"
                                                         "Ab"
                                                         "\x00\x92")},
        {"object refers to itself", header() + bytes("\x84\x01@\x84\x84\x84\x01"
                                                     "A"
                                                     "\x00\x85\x92\x92\x86")},
        {"tag as a number", header() + bytes("\x84\x01i\x86")},
        {"float truncated", header() + bytes("\x84\x01"
                                             "d"
                                             "\x83\x00\x00")},
    };
    // Only failure and a non-empty message are required; the exact text and offset are left free.
    for (const auto& c : cases) {
        const TypedStreamReadResult result = TypedStreamReader::read(c.bytes);
        ASSERT_FALSE(result.ok()) << c.name;
        EXPECT_FALSE(result.error->message.isEmpty()) << c.name;
    }
}

TEST(TypedStreamTest, DeepNesting_FailsInsteadOfExhaustingTheStack)
{
    // Group "@" holding a new object of class A, left open so the following bytes continue inside
    // it.
    QByteArray objects = header() + bytes("\x84\x01@\x84\x84\x84\x01"
                                          "A"
                                          "\x00\x85");
    for (int i = 0; i < 100000; ++i)
        objects += bytes("\x92\x84\x93"); // group "@", new object of class #1
    QByteArray deepType("i");
    // Twenty nested one-element arrays around "i"; the encoding is 61 bytes, which fits the single
    // length byte prepended below.
    for (int i = 0; i < 20; ++i)
        deepType = "[1" + deepType + "]";
    deepType.prepend(char(deepType.size()));
    const TypedStreamReadResult nestedObjects = TypedStreamReader::read(objects);
    ASSERT_FALSE(nestedObjects.ok());
    // Object nesting 100000 deep must end in a "deeply" error, not a stack overflow.
    EXPECT_TRUE(nestedObjects.error->message.contains(QStringLiteral("deeply")));
    // A type nested twenty arrays deep is also rejected.
    EXPECT_FALSE(TypedStreamReader::read(header() + bytes("\x84") + deepType).ok());
}
