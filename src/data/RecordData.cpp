#include "RecordData.h"

#include "SystemLog.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

RecordData::RecordData(const PlistDictionary& dictionary) : VKKeyedRecordData(dictionary)
{
    if (const PlistValue* fields = dictionary.find(FieldsKey)) {
        // Values that are not strings are kept as they are and written back unchanged;
        // only what a datafile cannot hold (a binary property list's null or UID) is left
        // out, as kept it would fail every save.
        if (const PlistDictionary* asDictionary = fields->asDictionary()) {
            if (fields->hasXmlForm()) {
                m_fields = *asDictionary;
            } else {
                m_fields = *fields->xmlFormCopy().asDictionary();
                SystemLog::log(QStringLiteral("Record %1: \"%2\" holds values a datafile cannot "
                                              "store (null or UID); they are not used.")
                                   .arg(identifier(), FieldsKey));
            }
        } else {
            logWrongKind(FieldsKey, "a dictionary");
        }
    }
    if (const PlistValue* text = dictionary.find(TextStringKey)) {
        if (const QString* asString = text->asString())
            m_textString = *asString;
        else
            logWrongKind(TextStringKey, "a string");
    }
    if (const PlistValue* rtfd = dictionary.find(TextRTFDKey)) {
        if (const QByteArray* asData = rtfd->asData())
            m_textRTFD = *asData;
        else
            logWrongKind(TextRTFDKey, "data");
    }
}

std::shared_ptr<RecordData> RecordData::record()
{
    return std::make_shared<RecordData>();
}

std::shared_ptr<RecordData> RecordData::record(PlistDictionary fields, QString textString,
                                               QByteArray textRTFD)
{
    auto made = std::make_shared<RecordData>();
    made->m_fields = std::move(fields);
    made->m_textString = std::move(textString);
    made->m_textRTFD = std::move(textRTFD);
    return made;
}

void RecordData::appendEntries(PlistDictionary::Entries& entries) const
{
    VKKeyedRecordData::appendEntries(entries);
    entries.push_back({FieldsKey, m_fields});
    entries.push_back({TextStringKey, m_textString});
    entries.push_back({TextRTFDKey, m_textRTFD});
}

QString RecordData::cleanedFieldValue(const QString& text)
{
    return cleanedFieldValue(QString(text));
}

namespace {

// Whether the text holds a control or a line or paragraph separator. Every value imported
// or pasted is looked at: eight characters at a time where the processor can.
bool holdsControlOrSeparator(QStringView text)
{
    const auto* data = reinterpret_cast<const char16_t*>(text.data());
    const qsizetype size = text.size();
    qsizetype at = 0;
#if defined(__SSE2__)
    const __m128i belowSpace = _mm_set1_epi16(0x0020);
    const __m128i lastBit = _mm_set1_epi16(short(0xFFFE));
    const __m128i separators = _mm_set1_epi16(0x2028);
    const __m128i highBit = _mm_set1_epi16(short(0x8000));
    for (; at + 8 <= size; at += 8) {
        const __m128i characters = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
        // Signed compare of the unsigned values, both shifted by 0x8000.
        const __m128i control =
            _mm_cmplt_epi16(_mm_xor_si128(characters, highBit), _mm_xor_si128(belowSpace, highBit));
        const __m128i separator = _mm_cmpeq_epi16(_mm_and_si128(characters, lastBit), separators);
        if (_mm_movemask_epi8(_mm_or_si128(control, separator)) != 0)
            return true;
    }
#endif
    for (; at < size; ++at) {
        if (data[at] < u' ' || (data[at] & 0xFFFE) == 0x2028)
            return true;
    }
    return false;
}

} // namespace

QString RecordData::cleanedFieldValue(QString&& text)
{
    // Most values hold no break and no control: they are kept as they are, not copied.
    if (!holdsControlOrSeparator(text))
        return std::move(text);
    text.removeIf(isStrayControl);
    for (QChar& character : text) {
        if (isFieldBreak(character))
            character = u' ';
    }
    return std::move(text);
}

QString RecordData::withoutStrayControls(QString text)
{
    if (std::any_of(text.cbegin(), text.cend(), isStrayControl))
        text.removeIf(isStrayControl);
    return text;
}
