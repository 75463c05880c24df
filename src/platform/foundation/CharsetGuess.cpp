#include "CharsetGuess.h"

#include "TextFileDecoding.h"

#include <QHash>

#include <unicode/ucsdet.h>
#include <unicode/ulocdata.h>
#include <unicode/uset.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <unordered_set>

namespace {

// The languages, in the order of how often a file is kept in an 8-bit set in them: a guess
// between readings that fit equally well takes the earlier. Icelandic and Faroese come last:
// their ð þ ý are the Turkish sets' ğ ş ı, and a Turkish file is far likelier.
constexpr const char* LanguageOrder[] = {
    "de", "fr", "es", "pt", "it", "nl", "sv", "da", "nb", "fi", "ca", "gl", "eu", "ga", "af", "sq",
    "tr", "pl", "cs", "hu", "sk", "ro", "hr", "sl", "et", "lt", "lv", "ru", "uk", "be", "bg", "sr",
    "mk", "el", "he", "ar", "fa", "ur", "th", "vi", "is", "fo", "gd",
    // The languages of the multi-byte sets, whose readings are ranked by ICU's detector: their
    // common characters only tell a reading of the set's own bytes from another set's.
    "ja", "zh", "zh_Hant", "ko"};
constexpr int LanguageCount = int(std::size(LanguageOrder));

// Letters a language writes that ICU keeps among its occasional ones: Turkish â î û, and the
// cedilla forms Romanian is written with in the Central European sets.
constexpr std::pair<const char*, const char16_t*> ExtraLetters[] = {
    {"tr", u"\u00e2\u00ee\u00fb\u00c2\u00ce\u00db"},
    {"ro", u"\u015e\u015f\u0162\u0163"},
};

constexpr const char* Western = "de fr es pt it nl sv da nb fi ca gl eu ga af sq et is fo gd";
constexpr const char* CentralEuropean = "pl cs hu sk ro hr sl";

struct CharacterSet {
    const char* name;
    const char* label;
    const char* description;
    // The languages written in it, ICU's locale names. A multi-byte set's are its common
    // characters: any two bytes make a character of it, rare ones mostly.
    const char* languages;
    // The set of ICU's detector that speaks for it.
    const char* detectedAs;
    enum Kind {
        Latin,
        // Letters of another script, whose sets read each other's bytes as words of small
        // letters alike: what ICU's detector makes of the letters' sequences tells them apart.
        OtherScript,
        MultiByte,
    };
    Kind kind = Latin;
    // A set few files are in any more (old Macs, DOS): guessed only when no other set reads
    // the text as well, its letters being other sets' letters in other places.
    bool seldom = false;
};

// Windows' sets before ISO's, which read the same text alike but for a few letters; the
// multi-byte sets last.
constexpr CharacterSet Sets[] = {
    {"windows-1252", "Windows-1252", "Western", Western, "ISO-8859-1"},
    {"ISO-8859-15", "ISO 8859-15", "Western", Western, "ISO-8859-1"},
    {"windows-1250", "Windows-1250", "Central European", CentralEuropean, "ISO-8859-2"},
    {"ISO-8859-2", "ISO 8859-2", "Central European", CentralEuropean, "ISO-8859-2"},
    {"windows-1254", "Windows-1254", "Turkish", "tr", "ISO-8859-9"},
    {"ISO-8859-9", "ISO 8859-9", "Turkish", "tr", "ISO-8859-9"},
    {"windows-1257", "Windows-1257", "Baltic", "lt lv et", ""},
    {"ISO-8859-13", "ISO 8859-13", "Baltic", "lt lv et", ""},
    {"windows-1251", "Windows-1251", "Cyrillic", "ru uk be bg sr mk", "windows-1251",
     CharacterSet::OtherScript},
    {"KOI8-R", "KOI8-R", "Cyrillic", "ru bg", "KOI8-R", CharacterSet::OtherScript},
    {"KOI8-U", "KOI8-U", "Cyrillic", "uk ru be", "", CharacterSet::OtherScript},
    {"ISO-8859-5", "ISO 8859-5", "Cyrillic", "ru bg sr mk", "ISO-8859-5",
     CharacterSet::OtherScript},
    {"IBM866", "DOS 866", "Cyrillic", "ru uk be", "", CharacterSet::OtherScript, true},
    // The detector knows no Mac Cyrillic; its word for Windows-1251, whose letters are mostly
    // the same bytes, speaks for both, so that a text they read equally well is no one's for
    // certain.
    {"x-mac-cyrillic", "Mac OS Cyrillic", "Cyrillic", "ru uk be bg sr mk", "windows-1251",
     CharacterSet::OtherScript, true},
    {"windows-1253", "Windows-1253", "Greek", "el", "ISO-8859-7", CharacterSet::OtherScript},
    {"ISO-8859-7", "ISO 8859-7", "Greek", "el", "ISO-8859-7", CharacterSet::OtherScript},
    {"windows-1255", "Windows-1255", "Hebrew", "he", "ISO-8859-8-I", CharacterSet::OtherScript},
    {"ISO-8859-8", "ISO 8859-8", "Hebrew", "he", "ISO-8859-8", CharacterSet::OtherScript},
    {"windows-1256", "Windows-1256", "Arabic", "ar fa ur", "windows-1256",
     CharacterSet::OtherScript},
    {"ISO-8859-6", "ISO 8859-6", "Arabic", "ar", "ISO-8859-6", CharacterSet::OtherScript},
    {"windows-874", "Windows-874", "Thai", "th", "", CharacterSet::OtherScript},
    {"ISO-8859-11", "ISO 8859-11", "Thai", "th", "", CharacterSet::OtherScript},
    // Its tones are marks after the letters; read composed, as every other set's letters are.
    {"windows-1258", "Windows-1258", "Vietnamese", "vi", ""},
    {"macintosh", "Mac OS Roman", "Western", Western, "", CharacterSet::Latin, true},
    {"GB18030", "GB 18030", "Chinese Simplified", "zh", "GB18030", CharacterSet::MultiByte},
    {"Big5", "Big5", "Chinese Traditional", "zh_Hant", "Big5", CharacterSet::MultiByte},
    {"Shift_JIS", "Shift JIS", "Japanese", "ja", "Shift_JIS", CharacterSet::MultiByte},
    {"EUC-JP", "EUC-JP", "Japanese", "ja", "EUC-JP", CharacterSet::MultiByte},
    {"EUC-KR", "EUC-KR", "Korean", "ko", "EUC-KR", CharacterSet::MultiByte},
};

// The sets a reading is never guessed in, named for the user all the same: Unicode, which
// the bytes tell, and Latin-1, a byte for a character when no set reads them.
constexpr CharacterSet NamedOnly[] = {
    {"ISO-8859-1", "ISO 8859-1", "Western", "", ""},
    {"UTF-8", "UTF-8", "Unicode", "", ""},
    {"UTF-16LE", "UTF-16 little-endian", "Unicode", "", ""},
    {"UTF-16BE", "UTF-16 big-endian", "Unicode", "", ""},
    {"UTF-32LE", "UTF-32 little-endian", "Unicode", "", ""},
    {"UTF-32BE", "UTF-32 big-endian", "Unicode", "", ""},
};

// Signs a text in these sets is written with: next to a letter they are at home, amid one
// only the apostrophe and the Catalan middle dot are. A currency sign goes with a number.
const QString CommonSigns =
    QStringLiteral("\u201a\u201e\u2026\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u2122\u00ab\u00bb"
                   "\u00b0\u00a7\u00a9\u00ae\u00a1\u00bf\u00b7\u00a0\u2116\u2039\u203a");
const QString SignsAmidWords = QStringLiteral("\u2019\u00b7");
// Letters that are signs: ordinal indicators and the micro sign, in no alphabet.
const QString LetterSigns = QStringLiteral("\u00aa\u00ba\u00b5");

// ICU's detector gives a multi-byte set this much when it found no common character of it.
constexpr int FloorConfidence = 10;
// What ICU's detector says of a set of another script counts from this much: below it, it
// speaks of a few letters' sequences, which another script's text makes too.
constexpr int ScriptEvidenceFloor = 15;
// A text of that many words and what the detector says this strongly of its set tells it.
constexpr qsizetype ClearWords = 6;
constexpr int ClearScriptEvidence = 30;

const CharacterSet* setNamed(QByteArrayView name)
{
    for (const CharacterSet& set : Sets) {
        if (name == QByteArrayView(set.name))
            return &set;
    }
    for (const CharacterSet& set : NamedOnly) {
        if (name == QByteArrayView(set.name))
            return &set;
    }
    return nullptr;
}

int rankOf(QByteArrayView language)
{
    for (int rank = 0; rank < LanguageCount; ++rank) {
        if (language == QByteArrayView(LanguageOrder[rank]))
            return rank;
    }
    return LanguageCount;
}

// The letters beyond ASCII a language writes, both cases, as ICU's locale data has them.
class Alphabets {
public:
    static const Alphabets& shared()
    {
        static const Alphabets alphabets;
        return alphabets;
    }

    bool writes(int rank, char16_t letter) const { return m_letters[size_t(rank)].count(letter); }

private:
    Alphabets()
    {
        for (int rank = 0; rank < LanguageCount; ++rank) {
            std::unordered_set<char16_t>& letters = m_letters[size_t(rank)];
            UErrorCode status = U_ZERO_ERROR;
            const std::unique_ptr<ULocaleData, decltype(&ulocdata_close)> data(
                ulocdata_open(LanguageOrder[rank], &status), &ulocdata_close);
            if (U_FAILURE(status))
                continue;
            const std::unique_ptr<USet, decltype(&uset_close)> exemplars(
                ulocdata_getExemplarSet(data.get(), nullptr, USET_ADD_CASE_MAPPINGS,
                                        ULOCDATA_ES_STANDARD, &status),
                &uset_close);
            if (U_FAILURE(status) || !exemplars)
                continue;
            const int32_t items = uset_getItemCount(exemplars.get());
            for (int32_t item = 0; item < items; ++item) {
                UChar32 start = 0;
                UChar32 end = 0;
                // Strings ("ch", "i" with a dot) are not letters of their own.
                if (uset_getItem(exemplars.get(), item, &start, &end, nullptr, 0, &status) != 0) {
                    status = U_ZERO_ERROR;
                    continue;
                }
                for (UChar32 code = std::max<UChar32>(start, 0x80); code <= end && code <= 0xFFFF;
                     ++code)
                    letters.insert(char16_t(code));
            }
        }
        for (const auto& [language, extra] : ExtraLetters) {
            for (const char16_t* letter = extra; *letter; ++letter)
                m_letters[size_t(rankOf(language))].insert(*letter);
        }
    }

    std::array<std::unordered_set<char16_t>, LanguageCount> m_letters;
};

bool isKana(char16_t code)
{
    return code >= 0x3040 && code <= 0x30FF;
}

bool isHangul(char16_t code)
{
    return (code >= 0xAC00 && code <= 0xD7A3) || (code >= 0x1100 && code <= 0x11FF) ||
           (code >= 0x3130 && code <= 0x318F);
}

// The scripts one word may mix: Japanese writes Chinese characters with kana.
bool scriptsGoTogether(const std::vector<QChar::Script>& scripts)
{
    constexpr QChar::Script Japanese[] = {QChar::Script_Han, QChar::Script_Hiragana,
                                          QChar::Script_Katakana};
    return scripts.size() <= 1 ||
           std::all_of(scripts.begin(), scripts.end(), [&](QChar::Script script) {
               return std::find(std::begin(Japanese), std::end(Japanese), script) !=
                      std::end(Japanese);
           });
}

// The script of a letter, or of the accent of one script that a mark is: an Arabic vowel
// sign on a Latin letter is a word of two scripts.
QChar::Script scriptOf(QChar c)
{
    const char16_t code = c.unicode();
    if (code >= 0x0591 && code <= 0x05C7)
        return QChar::Script_Hebrew;
    if ((code >= 0x0610 && code <= 0x061A) || (code >= 0x064B && code <= 0x065F) ||
        code == 0x0670 || (code >= 0x06D6 && code <= 0x06ED))
        return QChar::Script_Arabic;
    return c.script();
}

// The punctuation of Chinese, Japanese and Korean, written between characters.
bool isEastAsianSign(char16_t code)
{
    return (code >= 0x3000 && code <= 0x303F) || (code >= 0xFF01 && code <= 0xFF65);
}

bool hasCase(QChar c)
{
    return c.toUpper() != c.toLower();
}

// Thai writes a vowel sign or tone mark only after a consonant or another such mark, a
// leading vowel only before a consonant, and no longer writes kho khuat and kho khon: another
// set's bytes read as Thai letters break these.
bool thaiSpellingFits(QStringView word)
{
    const auto isConsonant = [](char16_t c) { return c >= 0x0E01 && c <= 0x0E2E; };
    const auto isSign = [](char16_t c) {
        return c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E);
    };
    for (qsizetype at = 0; at < word.size(); ++at) {
        const char16_t c = word[at].unicode();
        if (c == 0x0E03 || c == 0x0E05)
            return false;
        if (isSign(c) &&
            (at == 0 || !(isConsonant(word[at - 1].unicode()) || isSign(word[at - 1].unicode()))))
            return false;
        if (c >= 0x0E40 && c <= 0x0E44 &&
            (at + 1 == word.size() || !isConsonant(word[at + 1].unicode())))
            return false;
    }
    return true;
}

// What a set's reading of the text holds: its misfits, its words of capitals, the language
// that fits it best. The set cannot be the text's when it reads a byte as a control character
// or a private-use one (a byte it leaves undefined), or, multi-byte, reads half-width kana or fewer
// than two characters of its own, as such a set does of another set's bytes.
class ReadingJudge {
public:
    ReadingJudge(const QString& text, const std::vector<int>& languages)
        : m_text(text), m_languages(languages), m_languageMisfits(languages.size(), 0)
    {
    }

    // Whether the set may be the text's.
    bool judge(bool multiByte)
    {
        qsizetype own = 0;
        const qsizetype size = m_text.size();
        for (qsizetype at = 0; at < size;) {
            const QChar c = m_text.at(at);
            if (isWordCharacter(c)) {
                qsizetype end = at;
                while (end < size && isWordCharacter(m_text.at(end)))
                    ++end;
                judgeWord(at, end);
                at = end;
                continue;
            }
            if (c.unicode() >= 0x80 && !judgeSign(at))
                return false;
            ++at;
        }
        for (const QChar c : m_text) {
            if (c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F)
                return false;
            if (c.unicode() >= 0x100)
                ++own;
            m_ownScript = m_ownScript || isKana(c.unicode()) || isHangul(c.unicode());
        }
        return !multiByte || own >= 2;
    }

    // The misfits against the language of the set that fits best, and its rank.
    std::pair<qsizetype, int> misfits() const
    {
        qsizetype fewest = std::numeric_limits<qsizetype>::max();
        int rank = LanguageCount;
        for (size_t index = 0; index < m_languages.size(); ++index) {
            if (m_languageMisfits[index] < fewest ||
                (m_languageMisfits[index] == fewest && m_languages[index] < rank)) {
                fewest = m_languageMisfits[index];
                rank = m_languages[index];
            }
        }
        return {m_misfits + (m_languages.empty() ? 0 : fewest), rank};
    }

    // The words no language of the set writes.
    qsizetype looseMisfits() const { return m_looseMisfits; }

    qsizetype capitalWords() const { return m_capitalWords; }
    bool ownScript() const { return m_ownScript; }
    // The words of letters beyond ASCII.
    qsizetype words() const { return m_words; }

private:
    static bool isWordCharacter(QChar c) { return c.isLetter() || c.isMark(); }

    bool isLetterAt(qsizetype at) const
    {
        return at >= 0 && at < m_text.size() && m_text.at(at).isLetter();
    }

    // Which of the set's languages write all the letters of the word beyond ASCII: one bit
    // each.
    uint64_t languagesWriting(char16_t letter)
    {
        const auto known = m_writers.constFind(letter);
        if (known != m_writers.constEnd())
            return *known;
        uint64_t writers = 0;
        for (size_t index = 0; index < m_languages.size(); ++index) {
            if (Alphabets::shared().writes(m_languages[index], letter))
                writers |= uint64_t(1) << index;
        }
        m_writers.insert(letter, writers);
        return writers;
    }

    void judgeWord(qsizetype start, qsizetype end)
    {
        bool beyondAscii = false;
        for (qsizetype at = start; at < end; ++at)
            beyondAscii = beyondAscii || m_text.at(at).unicode() >= 0x80;
        if (!beyondAscii)
            return;
        ++m_words;
        if (m_text.at(start).isMark()) {
            ++m_misfits;
            return;
        }
        std::vector<QChar::Script> scripts;
        qsizetype upper = 0;
        qsizetype lower = 0;
        bool firstCasedIsUpper = false;
        bool laterUpper = false;
        uint64_t writers = ~uint64_t(0);
        for (qsizetype at = start; at < end; ++at) {
            const QChar c = m_text.at(at);
            const QChar::Script script = scriptOf(c);
            if (script != QChar::Script_Common && script != QChar::Script_Inherited &&
                std::find(scripts.begin(), scripts.end(), script) == scripts.end())
                scripts.push_back(script);
            if (c.isLetter() && hasCase(c)) {
                if (upper + lower == 0)
                    firstCasedIsUpper = c.isUpper();
                else if (c.isUpper())
                    laterUpper = true;
                (c.isUpper() ? upper : lower) += 1;
            }
            if (c.unicode() >= 0x80 && c.isLetter() && !LetterSigns.contains(c))
                writers &= languagesWriting(c.unicode());
        }
        // Small letters, capitals, or a capital and small letters.
        const bool caseFits = lower == 0 || upper == 0 || (firstCasedIsUpper && !laterUpper);
        const bool spellingFits = scripts != std::vector<QChar::Script>{QChar::Script_Thai} ||
                                  thaiSpellingFits(QStringView(m_text).sliced(start, end - start));
        if (!caseFits || !scriptsGoTogether(scripts) || !spellingFits) {
            ++m_misfits;
            return;
        }
        if (upper >= 2 && lower == 0)
            ++m_capitalWords;
        if (!m_languages.empty() && !(writers & ((uint64_t(1) << m_languages.size()) - 1)))
            ++m_looseMisfits;
        for (size_t index = 0; index < m_languages.size(); ++index) {
            if (!(writers & (uint64_t(1) << index)))
                ++m_languageMisfits[index];
        }
    }

    // Whether the set may be the text's; a sign out of place counts as a misfit.
    bool judgeSign(qsizetype at)
    {
        const QChar c = m_text.at(at);
        switch (c.category()) {
        case QChar::Other_Control:
        case QChar::Other_PrivateUse:
            return false;
        case QChar::Separator_Space:
        case QChar::Other_Format:
            return true;
        default:
            break;
        }
        if (isEastAsianSign(c.unicode()))
            return true;
        const bool before = isLetterAt(at - 1);
        const bool after = isLetterAt(at + 1);
        bool outOfPlace = false;
        if (c.isNumber() || CommonSigns.contains(c))
            outOfPlace = before && after && !SignsAmidWords.contains(c);
        else
            outOfPlace = before || after || c.isSurrogate();
        if (outOfPlace)
            ++m_misfits;
        return true;
    }

    const QString& m_text;
    const std::vector<int>& m_languages;
    std::vector<qsizetype> m_languageMisfits;
    QHash<char16_t, uint64_t> m_writers;
    qsizetype m_misfits = 0;
    qsizetype m_looseMisfits = 0;
    qsizetype m_capitalWords = 0;
    qsizetype m_words = 0;
    bool m_ownScript = false;
};

// ICU's confidence in each set its detector knows, by the detector's names.
QHash<QByteArray, int> detectorConfidences(QByteArrayView bytes)
{
    QHash<QByteArray, int> confidences;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UCharsetDetector, decltype(&ucsdet_close)> detector(ucsdet_open(&status),
                                                                              &ucsdet_close);
    if (U_FAILURE(status) || bytes.size() > std::numeric_limits<int32_t>::max())
        return confidences;
    ucsdet_setText(detector.get(), bytes.data(), int32_t(bytes.size()), &status);
    int32_t count = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector.get(), &count, &status);
    if (U_FAILURE(status) || !matches)
        return confidences;
    for (int32_t index = 0; index < count; ++index) {
        const char* name = ucsdet_getName(matches[index], &status);
        const int confidence = ucsdet_getConfidence(matches[index], &status);
        if (U_FAILURE(status) || !name)
            break;
        int& kept = confidences[QByteArray(name)];
        kept = std::max(kept, confidence);
    }
    return confidences;
}

std::vector<int> languagesOf(const CharacterSet& set)
{
    std::vector<int> ranks;
    for (const QByteArray& language : QByteArray(set.languages).split(' ')) {
        if (!language.isEmpty())
            ranks.push_back(rankOf(language));
    }
    return ranks;
}

} // namespace

std::vector<CharsetGuess::Reading> CharsetGuess::readings(QByteArrayView bytes,
                                                          QByteArrayView preferred)
{
    const QHash<QByteArray, int> confidences = detectorConfidences(bytes);
    std::vector<Reading> found;
    int order = 0;
    for (const CharacterSet& set : Sets) {
        const int tableOrder = order++;
        std::optional<QString> text = TextFileDecoding::decodeCharset(bytes, set.name, false);
        if (!text)
            continue;
        const std::vector<int> languages = languagesOf(set);
        const bool multiByte = set.kind == CharacterSet::MultiByte;
        ReadingJudge judge(*text, languages);
        if (!judge.judge(multiByte))
            continue;
        Reading reading;
        reading.charset = set.name;
        std::tie(reading.misfits, reading.languageRank) = judge.misfits();
        reading.looseMisfits = judge.looseMisfits();
        reading.preferred = !preferred.isEmpty() && preferred == QByteArrayView(set.name);
        reading.capitalWords = judge.capitalWords();
        reading.ownScript = judge.ownScript();
        reading.confidence = confidences.value(QByteArray(set.name));
        if (*set.detectedAs)
            reading.confidence =
                std::max(reading.confidence, confidences.value(QByteArray(set.detectedAs)));
        if (set.kind == CharacterSet::OtherScript && reading.confidence >= ScriptEvidenceFloor)
            reading.scriptEvidence = reading.confidence;
        reading.words = judge.words();
        // Any run of high bytes makes characters of a multi-byte set; only its common ones,
        // which ICU counts, speak for it.
        if (multiByte)
            reading.languageRank = reading.confidence > FloorConfidence ? 0 : 2 * LanguageCount;
        else if (set.seldom)
            reading.languageRank += LanguageCount;
        reading.tableOrder = tableOrder;
        reading.text = std::move(*text);
        found.push_back(std::move(reading));
    }
    std::stable_sort(found.begin(), found.end(), [](const Reading& a, const Reading& b) {
        if (a.misfits != b.misfits)
            return a.misfits < b.misfits;
        if (a.looseMisfits != b.looseMisfits)
            return a.looseMisfits < b.looseMisfits;
        if (a.scriptEvidence != b.scriptEvidence)
            return a.scriptEvidence > b.scriptEvidence;
        if (a.capitalWords != b.capitalWords)
            return a.capitalWords < b.capitalWords;
        if (a.languageRank != b.languageRank)
            return a.languageRank < b.languageRank;
        if (a.ownScript != b.ownScript)
            return a.ownScript;
        if (a.preferred != b.preferred)
            return a.preferred;
        if (a.confidence != b.confidence)
            return a.confidence > b.confidence;
        return a.tableOrder < b.tableOrder;
    });
    return found;
}

bool CharsetGuess::isClear(const std::vector<Reading>& readings)
{
    if (readings.empty())
        return false;
    const Reading& best = readings.front();
    for (const Reading& other : readings) {
        if (other.text == best.text)
            continue;
        if (other.misfits >= best.misfits + 2)
            return true;
        // Words of one script in sets that all read them as words: the detector's word for
        // the best, when the text has words enough and no other set comes near it.
        return other.misfits >= best.misfits && best.words >= ClearWords &&
               best.scriptEvidence >= ClearScriptEvidence &&
               std::all_of(readings.begin(), readings.end(), [&](const Reading& rival) {
                   return rival.text == best.text || rival.misfits > best.misfits ||
                          rival.scriptEvidence * 2 <= best.scriptEvidence;
               });
    }
    return true;
}

QString CharsetGuess::description(QByteArrayView charset)
{
    const CharacterSet* set = setNamed(charset);
    return set ? QString::fromLatin1(set->description) : QString();
}

QString CharsetGuess::label(QByteArrayView charset)
{
    const CharacterSet* set = setNamed(charset);
    return set ? QString::fromLatin1(set->label) : QString::fromLatin1(charset);
}
