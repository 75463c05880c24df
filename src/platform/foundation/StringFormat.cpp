/*
 * printf-style formatting of a list of QVariants: Formatter walks the format, copying literal text
 * and handing each '%' directive to parse and then render. Directives may name their argument by
 * 1-based position ("%2$d") or take the next unpositioned one. Numbers are printed by snprintf
 * under the C locale after being narrowed to the width their length modifier gives; text is padded
 * here. A directive that cannot be parsed is copied out as written, and one whose argument is
 * missing prints nothing and is logged once per call.
 */
#include "StringFormat.h"

#include "SystemLog.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <string>

#include <locale.h>

namespace {

// Widths, precisions and positions above this are not a format the system writes;
// such a directive stays as written instead of asking for a huge buffer.
constexpr int kLargestNumber = 4096;

// hh gives Char and h gives Short; l, ll, q, z, t and j all give Long64; no modifier means 32
// bits.
enum class Length { None, Char, Short, Long64 };

struct Directive {
    int position = 0; // 1-based when written as "%2$d"; 0 takes the next argument
    QString flags;
    // -1 in width or precision means none was written.
    int width = -1;
    int precision = -1;
    Length length = Length::None;
    char16_t conversion = 0;
};

// printf with '.' as the decimal point, whatever locale the application set.
class CNumericLocale {
public:
    // uselocale changes only this thread's locale and returns the one it replaces, which the
    // destructor puts back.
    CNumericLocale() : m_previous(uselocale(locale())) {}
    ~CNumericLocale() { uselocale(m_previous); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    static locale_t locale()
    {
        // Made once on first use and kept for the life of the program.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
        return c;
    }
    locale_t m_previous;
};

template <typename Value>
QString printfNumber(const std::string& spec, Value value)
{
    CNumericLocale cLocale;
    // The first call only measures; a negative size is an encoding error and yields an empty
    // string.
    const int size = std::snprintf(nullptr, 0, spec.c_str(), value);
    if (size < 0)
        return QString();
    // One byte more for snprintf's terminating NUL, cut off again afterwards.
    std::string text(std::size_t(size) + 1, '\0');
    std::snprintf(text.data(), text.size(), spec.c_str(), value);
    text.resize(std::size_t(size));
    return QString::fromLatin1(text);
}

// The argument's position is dropped, since each number is passed to snprintf alone; e.g. flags
// "0", width 5 and "lld" make "%05lld".
std::string specFor(const Directive& directive, const char* lengthAndConversion)
{
    std::string spec = "%" + directive.flags.toStdString();
    if (directive.width >= 0)
        spec += std::to_string(directive.width);
    if (directive.precision >= 0)
        spec += "." + std::to_string(directive.precision);
    return spec + lengthAndConversion;
}

// QChar is not numeric here; Bool is, so callers that treat Bool apart must check it first.
bool isNumeric(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isUnsignedType(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// The argument's bits as a 64-bit integer, as a vararg would carry them.
quint64 integerBits(const QVariant& value)
{
    if (isUnsignedType(value))
        return value.toULongLong();
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // Truncated toward zero; NaN and values beyond 64 bits read as 0.
        const double real = value.toDouble();
        // The range is -2^63 inclusive to 2^63 exclusive; NaN fails both comparisons and so gives
        // 0.
        return real >= -9223372036854775808.0 && real < 9223372036854775808.0
                   ? quint64(qint64(real))
                   : 0;
    }
    return quint64(value.toLongLong());
}

// The bits are cut to the directive's width and sign-extended, then always printed as long long;
// e.g. 300 with %hhd keeps the low byte 0x2C and prints 44.
QString signedInteger(const Directive& directive, const QVariant& value)
{
    const quint64 bits = integerBits(value);
    qint64 number = 0;
    switch (directive.length) {
    case Length::Char:
        number = std::int8_t(bits);
        break;
    case Length::Short:
        number = std::int16_t(bits);
        break;
    case Length::None:
        number = std::int32_t(bits);
        break;
    case Length::Long64:
        number = qint64(bits);
        break;
    }
    return printfNumber(specFor(directive, "lld"), static_cast<long long>(number));
}

// As signedInteger but zero-extended: -1 prints 4294967295 with %u and 255 with %hhu.
QString unsignedInteger(const Directive& directive, const QVariant& value, const char* conversion)
{
    const quint64 bits = integerBits(value);
    quint64 number = 0;
    switch (directive.length) {
    case Length::Char:
        number = std::uint8_t(bits);
        break;
    case Length::Short:
        number = std::uint16_t(bits);
        break;
    case Length::None:
        number = std::uint32_t(bits);
        break;
    case Length::Long64:
        number = bits;
        break;
    }
    return printfNumber(specFor(directive, conversion), static_cast<unsigned long long>(number));
}

QString floating(const Directive& directive, const QVariant& value)
{
    // Only the conversion letter is appended; a length modifier has no effect on floating output.
    const char conversion[] = {char(directive.conversion), '\0'};
    return printfNumber(specFor(directive, conversion), value.toDouble());
}

QString description(const QVariant& value)
{
    // Numbers describe themselves as their decimal text; a boolean is the number 1 or 0.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    // Double and Float skip this and fall through to toString.
    if (isNumeric(value) && value.typeId() != QMetaType::Double &&
        value.typeId() != QMetaType::Float)
        return isUnsignedType(value) ? QString::number(value.toULongLong())
                                     : QString::number(value.toLongLong());
    return value.toString();
}

QString character(const QVariant& value)
{
    if (value.typeId() == QMetaType::QChar)
        return QString(value.toChar());
    if (isNumeric(value)) {
        // A number is taken as a Unicode code point.
        const char32_t code = char32_t(value.toULongLong());
        // QString::fromUcs4 takes U+FEFF for a byte order mark and drops it.
        if (code == 0xFEFF)
            return QString(QChar(0xFEFF));
        return QString::fromUcs4(&code, 1);
    }
    // Anything else gives the first UTF-16 unit of its text.
    return value.toString().left(1);
}

QString cString(const QVariant& value)
{
    // A byte array is read as UTF-8.
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

// Width, '-' and precision as printf applies them to text.
QString padded(const Directive& directive, QString text, bool precisionTruncates)
{
    // Width and precision count UTF-16 units, and the '0' flag has no effect on text.
    if (precisionTruncates && directive.precision >= 0)
        text.truncate(directive.precision);
    if (directive.width > text.size()) {
        const QString fill(directive.width - text.size(), u' ');
        text = directive.flags.contains(u'-') ? text + fill : fill + text;
    }
    return text;
}

// Keeps references to the format and arguments, so it must not outlive them; stringWithFormat uses
// a fresh one per call.
class Formatter {
public:
    Formatter(const QString& format, const QVariantList& arguments)
        : m_format(format), m_arguments(arguments)
    {
    }

    QString run()
    {
        QString result;
        // A rough guess of 16 characters per argument, to cut down reallocation.
        result.reserve(m_format.size() + 16 * m_arguments.size());
        while (m_pos < m_format.size()) {
            const qsizetype percent = m_format.indexOf(u'%', m_pos);
            if (percent < 0) {
                result.append(QStringView(m_format).sliced(m_pos));
                break;
            }
            result.append(QStringView(m_format).sliced(m_pos, percent - m_pos));
            m_pos = percent + 1;
            Directive directive;
            if (!parse(directive)) {
                // Unknown or incomplete: the directive stays as written.
                result.append(QStringView(m_format).sliced(percent, m_pos - percent));
                continue;
            }
            result.append(render(directive));
        }
        // Missing numbers are 1-based and may repeat if several directives name the same argument.
        if (!m_missing.isEmpty()) {
            SystemLog::log(QStringLiteral("Format \"%1\" is missing argument %2")
                               .arg(m_format, m_missing.join(QStringLiteral(", "))));
        }
        return result;
    }

private:
    bool atEnd() const { return m_pos >= m_format.size(); }
    char16_t current() const { return m_format.at(m_pos).unicode(); }
    bool isDigit() const { return !atEnd() && current() >= u'0' && current() <= u'9'; }

    // Digits at the current position; false when they make too large a number.
    bool number(int& value)
    {
        // The value is clamped at kLargestNumber, so it cannot overflow, and the remaining digits
        // are still consumed; "5000" reaches 5000, is clamped to 4096 and reports false.
        value = 0;
        bool fits = true;
        while (isDigit()) {
            value = value * 10 + (current() - u'0');
            if (value > kLargestNumber) {
                fits = false;
                value = kLargestNumber;
            }
            ++m_pos;
        }
        return fits;
    }

    bool parse(Directive& directive)
    {
        const qsizetype start = m_pos;
        // Only a nonzero digit can start a position, since '0' is a flag. Digits not followed by
        // '$' are reread as the width: "%5d" rewinds, "%2$d" sets position 2, and a position that
        // is too large rewinds and then fails as a width.
        if (isDigit() && current() != u'0') {
            int position = 0;
            if (number(position) && !atEnd() && current() == u'$') {
                directive.position = position;
                ++m_pos;
            } else {
                m_pos = start;
            }
        }
        // Flags may come in any order; each is recorded once.
        while (!atEnd() && QStringView(u"-+ 0#").contains(QChar(current()))) {
            if (!directive.flags.contains(QChar(current())))
                directive.flags.append(QChar(current()));
            ++m_pos;
        }
        // A '*' width is not read here and later fails as the conversion.
        if (isDigit() && !number(directive.width))
            return false;
        if (!atEnd() && current() == u'.') {
            ++m_pos;
            // A '.' with no digits gives precision 0, as in printf.
            if (!number(directive.precision))
                return false;
        }
        parseLength(directive);
        if (atEnd())
            return false;
        // The conversion is consumed even when rejected, so that it is part of the text copied
        // back out.
        directive.conversion = current();
        ++m_pos;
        return QStringView(u"@diuxXoUfFeEgGcs%").contains(QChar(directive.conversion));
    }

    void parseLength(Directive& directive)
    {
        auto take = [this](char16_t c) {
            if (atEnd() || current() != c)
                return false;
            ++m_pos;
            return true;
        };
        // 'L' is not a length here, so "%Lf" ends at 'L' and fails.
        if (take(u'h')) {
            directive.length = take(u'h') ? Length::Char : Length::Short;
        } else if (take(u'l')) {
            take(u'l');
            directive.length = Length::Long64;
        } else if (take(u'q') || take(u'z') || take(u't') || take(u'j')) {
            directive.length = Length::Long64;
        }
    }

    QString render(const Directive& directive)
    {
        // "%%" uses no argument and ignores any width.
        if (directive.conversion == u'%')
            return QStringLiteral("%");
        // Positioned and unpositioned directives count separately: "%2$s %s" takes argument 2,
        // then 1, and m_next advances even when its argument is missing.
        const int index = directive.position > 0 ? directive.position - 1 : m_next++;
        if (index >= m_arguments.size()) {
            m_missing.append(QString::number(index + 1));
            return QString();
        }
        const QVariant& value = m_arguments.at(index);
        switch (directive.conversion) {
        case u'@':
            return padded(directive, description(value), true);
        case u's':
            return padded(directive, cString(value), true);
        case u'c':
            return padded(directive, character(value), false);
        case u'd':
        case u'i':
            return signedInteger(directive, value);
        case u'u':
            return unsignedInteger(directive, value, "llu");
        // %U is %u with the full 64 bits, whatever length was written.
        case u'U': {
            Directive unsignedLong = directive;
            unsignedLong.length = Length::Long64;
            return unsignedInteger(unsignedLong, value, "llu");
        }
        case u'x':
            return unsignedInteger(directive, value, "llx");
        case u'X':
            return unsignedInteger(directive, value, "llX");
        case u'o':
            return unsignedInteger(directive, value, "llo");
        default: // f F e E g G: parse() lets nothing else through
            return floating(directive, value);
        }
    }

    const QString& m_format;
    const QVariantList& m_arguments;
    qsizetype m_pos = 0;
    // Index of the argument the next unpositioned directive takes.
    int m_next = 0;
    QStringList m_missing;
};

} // namespace

QString stringWithFormat(const QString& format, const QVariantList& arguments)
{
    return Formatter(format, arguments).run();
}
