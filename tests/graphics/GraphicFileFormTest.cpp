/*
 * Checks the property-list dictionaries that graphics are saved as. Each sample in kSamples is
 * built by its factory, written with propertyListRepresentation, read back through read(), and
 * written again; the second dictionary must equal the first, and so must a copy's. Other tests pin
 * the exact strings written for bounds, numbers and flags, including under a German locale. They
 * also pin the rules reading applies: explicit flags over colours, defaults for absent keys, field
 * names forcing the stroke, whole-number field minimum sizes, undecodable archives written back
 * byte for byte, and bad entries giving no graphic or defaults rather than a crash.
 */
#include "AddressGraphic.h"
#include "ArchivedFont.h"
#include "CircleGraphic.h"
#include "FieldGraphic.h"
#include "GraphicTesting.h"
#include "ImageGraphic.h"
#include "LineGraphic.h"
#include "RectangleGraphic.h"
#include "TextGraphic.h"

#include <QLocale>
#include <QTextCursor>

#include <clocale>
#include <functional>

namespace {

// Adds nothing of its own; each test runs with GraphicTest's setup.
class GraphicFileFormTest : public GraphicTest {};

// Bytes the codec does not decode; the file form must carry them unchanged.
const QByteArray kOpaqueArchive("\x04\x0bstreamtyped\x81\xe8\x03\x84\x01@\x84\x84\x84\x0dNSOpaque",
                                30);

std::shared_ptr<Graphic> read(const PlistDictionary& dictionary)
{
    // Wraps the dictionary in a PlistValue because the factory takes any value; the last test
    // shows it giving null for values it cannot read.
    return Graphic::graphicWithPropertyListRepresentation(PlistValue(dictionary));
}

// The text of a dictionary, for a failure message.
std::string describe(const PlistDictionary& dictionary)
{
    std::string text;
    // Entries come in sorted key order, so the texts of two dictionaries line up key by key. Data
    // values show as hex between angle brackets, all others as their string value.
    for (const PlistDictionary::Entry* entry : dictionary.sortedEntries()) {
        text += entry->key.toStdString() + "=";
        const PlistValue& value = entry->value;
        text += value.isData() ? "<" + value.asData()->toHex().toStdString() + ">"
                               : value.stringValue().toStdString();
        text += "; ";
    }
    return text;
}

// One sample per class: the name its dictionary must carry under "Class", and a factory that
// builds a fresh graphic on each call.
struct SampleGraphic {
    const char* className;
    std::function<std::shared_ptr<Graphic>()> make;
};

// Several values, such as 12.5, 9.5 and 120.25, have fractional parts, so the round trip checks
// more than whole numbers.
const SampleGraphic kSamples[] = {
    {"Text",
     [] {
         auto text = std::make_shared<TextGraphic>();
         text->setBounds(QRectF(12.5, 30, 200, 40));
         text->setFillColor(ArchivedColor::calibratedRgb(1, 0.9f, 0.8f));
         // The text's contents are the opaque archive, which the round trip must carry unchanged.
         text->setContents(ArchivedTextStorage::fromData(kOpaqueArchive));
         return text;
     }},
    {"Address",
     [] {
         auto address = std::make_shared<AddressGraphic>();
         address->setBounds(QRectF(100, 80, 220, 90));
         address->setFont(ArchivedFont(QStringLiteral("Times-Roman"), 14));
         address->setMinimumPointSize(9.5);
         address->setHorizontalAddressBlockPlacement(2);
         address->setVerticalAddressBlockPlacement(0);
         address->setAddressBlockAlignment(1);
         return address;
     }},
    {"Field",
     [] {
         // The field's name is passed both to the constructor and to setFieldName.
         auto field = std::make_shared<FieldGraphic>(QStringLiteral("Company"));
         field->setFont(ArchivedFont(QStringLiteral("Courier"), 10));
         field->setFieldName(QStringLiteral("Company"));
         field->setFieldAlignment(2);
         field->setMinimumPointSize(7);
         field->setBounds(QRectF(5, 6, 150, 16));
         return field;
     }},
    {"Image",
     [] {
         auto image = std::make_shared<ImageGraphic>();
         image->setImage(kOpaqueArchive);
         image->setOriginalSize(QSizeF(120.25, 80));
         image->setBounds(QRectF(0, 0, 60, 40));
         return image;
     }},
    {"Line",
     [] {
         auto line = std::make_shared<LineGraphic>();
         // A zero width gives a vertical line.
         line->setBounds(QRectF(10, 10, 0, 80));
         line->setStartsAtLowerLeft(true);
         line->setStrokeLineWidth(2.5);
         return line;
     }},
    {"Rectangle",
     [] {
         auto rectangle = std::make_shared<RectangleGraphic>();
         rectangle->setBounds(QRectF(1, 2, 30, 40));
         rectangle->setRadius(6.5);
         rectangle->setFillColor(ArchivedColor::deviceRgb(1, 0, 0));
         rectangle->setStrokeColor(ArchivedColor::calibratedWhite(0.25));
         rectangle->setDrawsStroke(false);
         return rectangle;
     }},
    {"Circle",
     [] {
         auto circle = std::make_shared<CircleGraphic>();
         // The bounds have a negative x.
         circle->setBounds(QRectF(-5, 7, 50, 50));
         circle->setFillColor(ArchivedColor::calibratedWhite(0.5, 0.5));
         circle->setDrawsFill(false);
         return circle;
     }},
};

} // namespace

TEST_F(GraphicFileFormTest, EveryClass_WriteReadWrite_GivesTheSameDictionary)
{
    for (const SampleGraphic& sample : kSamples) {
        SCOPED_TRACE(sample.className);
        const std::shared_ptr<Graphic> original = sample.make();
        const PlistDictionary written = original->propertyListRepresentation();
        // Each class writes under "Class" the short name listed for it in kSamples.
        EXPECT_EQ(written.stringForKey(QStringLiteral("Class")),
                  QString::fromLatin1(sample.className));

        // Reading the written dictionary must succeed and give a graphic of the same type.
        const std::shared_ptr<Graphic> loaded = read(written);
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->graphicType(), original->graphicType());
        const PlistDictionary again = loaded->propertyListRepresentation();
        // Writing the loaded graphic must give exactly the first dictionary, so reading loses,
        // adds and reformats no key; both dictionaries are printed on failure.
        EXPECT_EQ(PlistValue(again), PlistValue(written)) << describe(again) << "\n"
                                                          << describe(written);

        // A copy is another graphic with the same dictionary.
        const std::shared_ptr<Graphic> copy = loaded->copy();
        // The copy must be a distinct object.
        EXPECT_NE(copy.get(), loaded.get());
        EXPECT_EQ(PlistValue(copy->propertyListRepresentation()), PlistValue(written));
    }
}

TEST_F(GraphicFileFormTest, TextGraphicsInEveryFont_ComeBackWithTheirBoundsFontAndText)
{
    // Measured as the program measures, so that a field's one-line height is a real one.
    TextMeasurer::setShared(nullptr);
    // Five fields, one per font and size, each showing its field name, with bounds one unit tall.
    std::vector<std::pair<std::string, std::shared_ptr<Graphic>>> samples;
    for (const auto& [name, size] :
         std::vector<std::pair<const char*, double>>{{"Helvetica", 10},
                                                     {"Helvetica", 12},
                                                     {"Times-Roman", 14},
                                                     {"Courier", 9},
                                                     {"Helvetica-Bold", 24}}) {
        auto field = std::make_shared<FieldGraphic>();
        field->setFont(ArchivedFont(QString::fromLatin1(name), size));
        field->setFieldName(QStringLiteral("City"));
        field->showFieldName();
        field->setBounds(QRectF(41, 56, 100, 1));
        // Names read like "field Helvetica 12", with the size cut to an integer.
        samples.emplace_back(std::string("field ") + name + " " + std::to_string(int(size)), field);
    }
    auto plain = std::make_shared<TextGraphic>();
    plain->setBounds(QRectF(10, 10, 120, 15));
    // Typed straight into the document, with no font set.
    QTextCursor(&plain->document()).insertText(QStringLiteral("Typed text"));
    samples.emplace_back("text in no chosen font", plain);
    auto chosen = std::make_shared<TextGraphic>();
    chosen->setBounds(QRectF(10, 40, 160, 22));
    chosen->setContents(ArchivedTextStorage::placeholder(
        QStringLiteral("Chosen"), ArchivedFont(QStringLiteral("Times-Roman"), 18),
        ArchivedColor::calibratedRgb(0.5, 0, 0), false));
    samples.emplace_back("text in a chosen font", chosen);
    auto address = std::make_shared<AddressGraphic>();
    address->setFont(ArchivedFont(QStringLiteral("Helvetica"), 10));
    address->setBounds(QRectF(20, 20, 150, 13.5));
    samples.emplace_back("address", address);

    for (const auto& [name, original] : samples) {
        SCOPED_TRACE(name);
        const PlistDictionary written = original->propertyListRepresentation();
        const std::shared_ptr<Graphic> loaded = read(written);
        ASSERT_TRUE(loaded);
        // The bounds read back must equal the bounds the original holds, whatever its setters made
        // of the height asked for.
        EXPECT_EQ(loaded->bounds(), original->bounds());
        // The test requires every sample, fields and addresses included, to be a TextGraphic.
        const auto* text = dynamic_cast<const TextGraphic*>(loaded.get());
        ASSERT_TRUE(text);
        // Given the same argument, the loaded and the original graphic must ask for the same size.
        EXPECT_EQ(text->requiredSize(1000),
                  static_cast<const TextGraphic&>(*original).requiredSize(1000));
        EXPECT_EQ(PlistValue(loaded->propertyListRepresentation()), PlistValue(written))
            << describe(loaded->propertyListRepresentation()) << "\n"
            << describe(written);
    }
}

TEST_F(GraphicFileFormTest, BaseKeys_AreWrittenAsTheFileStoresThem)
{
    RectangleGraphic rectangle;
    rectangle.setBounds(QRectF(10, 20.5, 300, 0));
    rectangle.setStrokeLineWidth(1.5);
    rectangle.setFillColor(ArchivedColor::calibratedRgb(1, 0, 0));
    const PlistDictionary written = rectangle.propertyListRepresentation();
    // Bounds are written as {{x, y}, {w, h}} with numbers in shortest form: 20.5 and 300, not
    // fixed decimals.
    EXPECT_EQ(written.stringForKey("Bounds"), QStringLiteral("{{10, 20.5}, {300, 0}}"));
    EXPECT_EQ(written.stringForKey("DrawsFill"), QStringLiteral("YES"));
    EXPECT_EQ(written.stringForKey("DrawsStroke"), QStringLiteral("YES"));
    // The width and the radius are written with two decimals, and the radius is written even at 0.
    EXPECT_EQ(written.stringForKey("StrokeLineWidth"), QStringLiteral("1.50"));
    EXPECT_EQ(written.stringForKey("RectangleRadius"), QStringLiteral("0.00"));
    // The fill colour is stored as its archive bytes.
    EXPECT_EQ(written.value("FillColor"),
              PlistValue(ArchivedColor::calibratedRgb(1, 0, 0).toArchive()));

    // With no stroke colour the key is left out, and the stroke flag is written as NO.
    rectangle.setStrokeColor(std::nullopt);
    const PlistDictionary noStroke = rectangle.propertyListRepresentation();
    EXPECT_FALSE(noStroke.contains("StrokeColor"));
    EXPECT_EQ(noStroke.stringForKey("DrawsStroke"), QStringLiteral("NO"));
}

TEST_F(GraphicFileFormTest, Numbers_AreWrittenWithAPointUnderAGermanLocale)
{
    // The C locale's name is copied into a std::string because the pointer setlocale returns may
    // be overwritten by the next call.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // where the system has it
    // Qt's default locale is set as well, so writing is checked against both.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    LineGraphic line;
    line.setBounds(QRectF(0.5, 1, 2, 3));
    line.setStrokeLineWidth(1.5);
    AddressGraphic address;
    address.setMinimumPointSize(9.5);
    const PlistDictionary lineWritten = line.propertyListRepresentation();
    const PlistDictionary addressWritten = address.propertyListRepresentation();
    // Both locales are restored before any check, so later tests run under the earlier ones.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, previous.c_str());

    EXPECT_EQ(lineWritten.stringForKey("StrokeLineWidth"), QStringLiteral("1.50"));
    EXPECT_EQ(lineWritten.stringForKey("Bounds"), QStringLiteral("{{0.5, 1}, {2, 3}}"));
    // The address's minimum size is written with six decimals, unlike the two of the stroke width.
    EXPECT_EQ(addressWritten.stringForKey("MinimumSize"), QStringLiteral("9.500000"));
}

TEST_F(GraphicFileFormTest, ExplicitFlags_WinOverTheColoursAndTheWidth)
{
    const QByteArray red = ArchivedColor::calibratedRgb(1, 0, 0).toArchive();
    // The NO flags turn fill and stroke off even though a fill colour and a width are present.
    const std::shared_ptr<Graphic> graphic = read(PlistDictionary{
        {"Class", "Rectangle"},
        {"FillColor", red},
        {"DrawsFill", "NO"},
        {"StrokeLineWidth", "3.00"},
        {"DrawsStroke", "NO"},
    });
    ASSERT_TRUE(graphic);
    EXPECT_FALSE(graphic->drawsFill());
    // The colour is still read and kept while fill is off, and likewise the width while the stroke
    // is off.
    EXPECT_EQ(graphic->fillColor(), ArchivedColor::calibratedRgb(1, 0, 0));
    EXPECT_FALSE(graphic->drawsStroke());
    EXPECT_FLOAT_EQ(graphic->strokeLineWidth(), 3);

    // Any text but "YES" is no; the colour alone turns fill on.
    const std::shared_ptr<Graphic> lower =
        read(PlistDictionary{{"Class", "Circle"}, {"FillColor", red}, {"DrawsStroke", "yes"}});
    ASSERT_TRUE(lower);
    // Fill comes on from the FillColor key alone; there is no DrawsFill key.
    EXPECT_TRUE(lower->drawsFill());
    EXPECT_FALSE(lower->drawsStroke());
}

TEST_F(GraphicFileFormTest, AbsentKeys_KeepTheDefaults)
{
    // Only a class name is given, so each property keeps the value a new graphic starts with.
    const std::shared_ptr<Graphic> graphic = read(PlistDictionary{{"Class", "Rectangle"}});
    ASSERT_TRUE(graphic);
    // The default bounds are a unit square at the origin.
    EXPECT_TRUE(sameRect(graphic->bounds(), QRectF(0, 0, 1, 1)));
    EXPECT_FALSE(graphic->drawsFill());
    EXPECT_EQ(graphic->fillColor(), ArchivedColor::calibratedWhite(1));
    EXPECT_TRUE(graphic->drawsStroke());
    EXPECT_EQ(graphic->strokeColor(), ArchivedColor::calibratedWhite(0));
    EXPECT_FLOAT_EQ(graphic->strokeLineWidth(), 1);
}

TEST_F(GraphicFileFormTest, AddressPlacements_AreOneWhenTheFileHasNone_ZeroWhenNew)
{
    // An entry with bounds but no placement keys reads both placements as 1.
    const auto loaded = std::dynamic_pointer_cast<AddressGraphic>(
        read(PlistDictionary{{"Class", "Address"}, {"Bounds", "{{0, 0}, {100, 50}}"}}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->horizontalAddressBlockPlacement(), 1);
    EXPECT_EQ(loaded->verticalAddressBlockPlacement(), 1);

    AddressGraphic created;
    // A new address starts with both placements at 0, the placeholder text "Address", and a green
    // half-point stroke.
    EXPECT_EQ(created.horizontalAddressBlockPlacement(), 0);
    EXPECT_EQ(created.verticalAddressBlockPlacement(), 0);
    EXPECT_EQ(plainText(created), QStringLiteral("Address"));
    EXPECT_EQ(created.strokeColor(), ArchivedColor::calibratedRgb(0, 0.5, 0));
    EXPECT_FLOAT_EQ(created.strokeLineWidth(), 0.5);
    const PlistDictionary written = created.propertyListRepresentation();
    // The horizontal placement is written under the key "HorizontalAlignment".
    EXPECT_EQ(written.stringForKey("HorizontalAlignment"), QStringLiteral("0"));
    // The block alignment is written as an integer value, not as a string.
    EXPECT_EQ(written.value("AddressBlockAlignment").type(), PlistValue::Type::Integer);
    // A new address's font is Helvetica 12, stored as its archive.
    EXPECT_EQ(written.value("AddressFont"),
              PlistValue(ArchivedFont(QStringLiteral("Helvetica"), 12).toArchive()));
}

TEST_F(GraphicFileFormTest, AddressFont_RebuildsThePlaceholderInThatFont)
{
    const QByteArray times = ArchivedFont(QStringLiteral("Times-Roman"), 18).toArchive();
    // The stored Text archive is replaced: the contents become the placeholder rebuilt in the font
    // read from AddressFont.
    const auto loaded = std::dynamic_pointer_cast<AddressGraphic>(read(
        PlistDictionary{{"Class", "Address"}, {"Text", kOpaqueArchive}, {"AddressFont", times}}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->font(), ArchivedFont(QStringLiteral("Times-Roman"), 18));
    EXPECT_EQ(loaded->contents().toData(),
              ArchivedTextStorage::placeholder(QStringLiteral("Address"), loaded->font(),
                                               AddressGraphic::placeholderColor())
                  .toData());
}

TEST_F(GraphicFileFormTest, FieldName_ForcesTheBlueHalfPointStroke)
{
    // A field entry with a stored red 4-point stroke and a field name.
    const auto loaded = std::dynamic_pointer_cast<FieldGraphic>(read(PlistDictionary{
        {"Class", "Field"},
        {"StrokeColor", ArchivedColor::calibratedRgb(1, 0, 0).toArchive()},
        {"StrokeLineWidth", "4.00"},
        {"FieldName", "City"},
        {"Alignment", 2},
    }));
    ASSERT_TRUE(loaded);
    // The name overrides the stored stroke with blue at width 0.5.
    EXPECT_EQ(loaded->strokeColor(), ArchivedColor::calibratedRgb(0, 0, 1));
    EXPECT_FLOAT_EQ(loaded->strokeLineWidth(), 0.5);
    EXPECT_EQ(loaded->fieldName(), QStringLiteral("City"));
    // The displayed text is the field's name.
    EXPECT_EQ(plainText(*loaded), QStringLiteral("City"));
    EXPECT_EQ(loaded->fieldAlignment(), 2);

    // Without a name the stored stroke stays.
    const std::shared_ptr<Graphic> unnamed = read(PlistDictionary{
        {"Class", "Field"}, {"StrokeColor", ArchivedColor::calibratedRgb(1, 0, 0).toArchive()}});
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(unnamed->strokeColor(), ArchivedColor::calibratedRgb(1, 0, 0));
}

TEST_F(GraphicFileFormTest, FieldMinimumSize_IsAWholeNumberAndBelowOneCountsAsEight)
{
    FieldGraphic field;
    // A new field reports 8 yet writes 0.000000: a stored size below one counts as eight.
    EXPECT_FLOAT_EQ(field.minimumPointSize(), 8);
    EXPECT_EQ(field.propertyListRepresentation().stringForKey("FieldMinimumSize"),
              QStringLiteral("0.000000"));
    field.setMinimumPointSize(9.7f);
    // Setting 9.7 gives 9; the fraction is cut off, not rounded, and the value is written with six
    // decimals.
    EXPECT_FLOAT_EQ(field.minimumPointSize(), 9);
    EXPECT_EQ(field.propertyListRepresentation().stringForKey("FieldMinimumSize"),
              QStringLiteral("9.000000"));

    const auto loaded = std::dynamic_pointer_cast<FieldGraphic>(
        read(PlistDictionary{{"Class", "Field"}, {"FieldMinimumSize", "12.900000"}}));
    ASSERT_TRUE(loaded);
    // Reading truncates the same way, turning 12.9 into 12.
    EXPECT_FLOAT_EQ(loaded->minimumPointSize(), 12);

    AddressGraphic address;
    // An address keeps the below-one rule but not whole numbers: 0.5 reads as 8, while 6.5 stays
    // 6.5.
    EXPECT_FLOAT_EQ(address.minimumPointSize(), 8);
    address.setMinimumPointSize(0.5f);
    EXPECT_FLOAT_EQ(address.minimumPointSize(), 8);
    address.setMinimumPointSize(6.5f);
    EXPECT_FLOAT_EQ(address.minimumPointSize(), 6.5f);
}

TEST_F(GraphicFileFormTest, ImageWithoutOriginalHeight_HasOriginalBoundsOfAHundred)
{
    // Without OriginalHeight, the original bounds take the Bounds origin (15, 25) at a size of 100
    // by 100. OriginalWidth 300 and the 300 by 200 bounds are ignored.
    const auto loaded = std::dynamic_pointer_cast<ImageGraphic>(read(PlistDictionary{
        {"Class", "Image"},
        {"Bounds", "{{15, 25}, {300, 200}}"},
        {"Image", kOpaqueArchive},
        {"OriginalWidth", "300.00"},
    }));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(sameRect(loaded->originalBounds(), QRectF(15, 25, 100, 100)));
    // The image bytes are kept as given, though they cannot be decoded as an image.
    EXPECT_EQ(loaded->imageData(), kOpaqueArchive);
    EXPECT_FALSE(loaded->isDecodable());

    // With both original sizes present, the original bounds are 300 by 200 at the Bounds origin,
    // whatever the 30 by 20 bounds say.
    const auto sized = std::dynamic_pointer_cast<ImageGraphic>(read(PlistDictionary{
        {"Class", "Image"},
        {"Bounds", "{{15, 25}, {30, 20}}"},
        {"OriginalWidth", "300.00"},
        {"OriginalHeight", "200.00"},
    }));
    ASSERT_TRUE(sized);
    EXPECT_TRUE(sameRect(sized->originalBounds(), QRectF(15, 25, 300, 200)));
    EXPECT_FLOAT_EQ(sized->originalWidth(), 300);
}

TEST_F(GraphicFileFormTest, UndecodableArchives_CountAsTheDefaultAndAreWrittenBackByteForByte)
{
    // Bytes that neither the colour nor the font archive reading accepts, given for both colours
    // and the font.
    const QByteArray junk("not an archive at all");
    const std::shared_ptr<Graphic> loaded = read(PlistDictionary{
        {"Class", "Address"},
        {"FillColor", junk},
        {"StrokeColor", junk},
        {"AddressFont", junk},
    });
    ASSERT_TRUE(loaded);
    auto& address = dynamic_cast<AddressGraphic&>(*loaded);
    // Each undecodable value reads as the default: white fill, black stroke, Helvetica 12.
    EXPECT_EQ(address.fillColor(), ArchivedColor::calibratedWhite(1));
    EXPECT_EQ(address.strokeColor(), ArchivedColor::calibratedWhite(0));
    EXPECT_EQ(address.font(), ArchivedFont(QStringLiteral("Helvetica"), 12));
    // Unchanged values are written back as the same junk bytes, not as the defaults they read as.
    const PlistDictionary written = address.propertyListRepresentation();
    EXPECT_EQ(written.value("FillColor"), PlistValue(junk));
    EXPECT_EQ(written.value("StrokeColor"), PlistValue(junk));
    EXPECT_EQ(written.value("AddressFont"), PlistValue(junk));

    // A colour the user sets is written as its own archive.
    address.setStrokeColor(ArchivedColor::calibratedRgb(0, 0, 1));
    EXPECT_EQ(address.propertyListRepresentation().value("StrokeColor"),
              PlistValue(ArchivedColor::calibratedRgb(0, 0, 1).toArchive()));
    // The same colour as the default it counted as keeps the bytes.
    address.setFillColor(ArchivedColor::calibratedWhite(1));
    EXPECT_EQ(address.propertyListRepresentation().value("FillColor"), PlistValue(junk));
}

TEST_F(GraphicFileFormTest, BadEntries_GiveNoGraphicOrDefaults_NeverACrash)
{
    const QByteArray red = ArchivedColor::calibratedRgb(1, 0, 0).toArchive();
    // Entries the factory must refuse: a class name outside the seven tested below, "Graphic",
    // "TextGraphic", an empty or non-string Class, a dictionary with no Class, and values that are
    // not dictionaries at all.
    const PlistValue noGraphic[] = {
        PlistValue(PlistDictionary{{"Class", "Polygon"}, {"Bounds", "{{0, 0}, {5, 5}}"}}),
        PlistValue(PlistDictionary{{"Class", "Graphic"}}),
        PlistValue(PlistDictionary{{"Class", "TextGraphic"}}),
        PlistValue(PlistDictionary{{"Class", ""}}),
        PlistValue(PlistDictionary{{"Class", PlistArray{"Text"}}}),
        PlistValue(PlistDictionary{{"Bounds", "{{0, 0}, {5, 5}}"}}),
        PlistValue(PlistArray{PlistDictionary{{"Class", "Text"}}}),
        PlistValue("Text"),
        PlistValue(12),
        PlistValue(),
    };
    // Each of these must give null rather than a graphic.
    for (const PlistValue& entry : noGraphic)
        EXPECT_FALSE(Graphic::graphicWithPropertyListRepresentation(entry));

    // Values of the wrong kind are passed over; unreadable numbers read as 0.
    for (const char* className :
         {"Text", "Address", "Field", "Image", "Line", "Rectangle", "Circle"}) {
        SCOPED_TRACE(className);
        const std::shared_ptr<Graphic> graphic = read(PlistDictionary{
            {"Class", className},
            {"Bounds", "junk"},
            {"FillColor", "red"},
            {"StrokeColor", PlistArray{red}},
            {"DrawsFill", PlistDictionary{}},
            {"StrokeLineWidth", "wide"},
            {"Text", "plain"},
            {"AddressFont", 3},
            {"Font", QByteArray("\x04\x0bstreamtyped", 13)},
            {"FieldName", PlistArray{}},
            {"Alignment", "center"},
            {"MinimumSize", PlistDictionary{}},
            {"Image", 1.5},
            {"OriginalWidth", "x"},
            {"OriginalHeight", PlistArray{}},
            {"LineStartsAtLowerLeft", 1},
            {"RectangleRadius", "-3"},
        });
        ASSERT_TRUE(graphic);
        // The bounds given as "junk" leave a top-left of (0, 0).
        EXPECT_EQ(graphic->bounds().topLeft(), QPointF(0, 0));
        // A width given as "wide" reads as 0.
        EXPECT_FLOAT_EQ(graphic->strokeLineWidth(), 0);
        // Writing such a graphic must also finish; the resulting dictionary is not checked.
        graphic->propertyListRepresentation();
    }
}
