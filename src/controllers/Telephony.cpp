#include "Telephony.h"

#include "UserDefaults.h"

#include <algorithm>

namespace {

QString withDigitsAsN(QString text)
{
    // Only ASCII 0 to 9 become "n"; every other character, blanks and brackets included, must
    // equal the template's character for character.
    for (QChar& character : text)
        if (character >= u'0' && character <= u'9')
            character = u'n';
    return text;
}

} // namespace

namespace Telephony {

bool startsNumber(QChar character)
{
    return character.isDigit() || character == u'(';
}

void forEachPossibleNumber(QStringView text, qsizetype start, qsizetype length,
                           const std::function<bool(qsizetype location, const QString& run)>& visit,
                           bool digitsOnly)
{
    // Start and end are clamped to the text, and a negative length searches nothing.
    start = std::clamp<qsizetype>(start, 0, text.size());
    qsizetype end =
        std::clamp<qsizetype>(start + std::max<qsizetype>(length, 0), start, text.size());
    while (start < end) {
        // Skips to a character that can begin a number: a digit, or also "(" unless digitsOnly is
        // set.
        while (start < end && !(digitsOnly ? text[start].isDigit() : startsNumber(text[start])))
            ++start;
        if (start >= end)
            return;
        // The run is cut from the rest of the range, so it never reaches past end.
        const QString run = possibleNumberInString(text.sliced(start, end - start));
        // An empty run or a visitor returning true ends the walk; otherwise the search resumes
        // after the run.
        if (run.isEmpty() || visit(start, run))
            return;
        start += run.size();
    }
}

QString firstMatchingNumber(QStringView text, qsizetype start, qsizetype length,
                            const QStringList& formats)
{
    // The first run matching a template, or empty when none does or there are no templates.
    QString found;
    if (formats.isEmpty())
        return found;
    forEachPossibleNumber(text, start, length, [&](qsizetype, const QString& run) {
        if (!goodMatchForString(run, formats))
            return false;
        found = run;
        return true;
    });
    return found;
}

bool isStrictUrlText(const QString& text)
{
    // Only printable ASCII other than the blank and these characters is allowed.
    static const QString refused = QStringLiteral("\"<>\\^`{|}");
    return !text.isEmpty() && std::none_of(text.cbegin(), text.cend(), [](QChar character) {
        return character.unicode() <= 0x20 || character.unicode() >= 0x7f ||
               refused.contains(character);
    });
}

std::optional<QUrl> telephoneUrl(const QString& text)
{
    // The desktop's programs take "tel:" and the number; the links here write "tel://",
    // and a field Make Telephone Links filled keeps the number's blanks. A number written
    // with blanks goes without its blanks, hyphens and brackets, however it is reached.
    const QStringView number = withoutTelephoneScheme(text);
    if (number.size() == text.size())
        return std::nullopt;
    QString compact = QUrl::fromPercentEncoding(number.toUtf8());
    if (compact.contains(u' '))
        for (const QChar mark : {u'-', u' ', u'(', u')'})
            compact.remove(mark);
    const QString address = QStringLiteral("tel:") + compact;
    if (compact.isEmpty() || !isStrictUrlText(address))
        return std::nullopt;
    // StrictMode parsing and the scheme check turn away what the character check above still lets
    // through.
    QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("tel"))
        return std::nullopt;
    return url;
}

QString possibleNumberInString(QStringView text)
{
    // Built as it is read, so a long text is not copied for a short number.
    QString run;
    // The number of characters in a row since the last digit or "(".
    qsizetype others = 0;
    for (qsizetype index = 0; index < text.size();) {
        QChar character = text[index];
        qsizetype width = 1;
        // "%20" in a link's address is read as one blank and consumes three characters.
        if (character == u'%' && text.sliced(index).startsWith(u"%20")) {
            character = u' ';
            width = 3;
        }
        // A line break ends the run when the run so far ends in a digit or "("; otherwise it
        // counts as one more other character.
        if (character == u'\n' && !run.isEmpty() && startsNumber(run.back()))
            break;
        run.append(character);
        index += width;
        if (startsNumber(character)) {
            others = 0;
        } else if (++others == 3) {
            run.chop(3);
            break;
        }
    }
    // One trailing separator is dropped, so "555-1234." at the end of a text yields "555-1234".
    if (!run.isEmpty() && !startsNumber(run.back()))
        run.chop(1);
    return run;
}

bool goodMatchForString(const QString& text, const QStringList& formats)
{
    // The list must hold the exact pattern; phoneNumberTemplates gives the templates with their
    // digits already turned to "n".
    return formats.contains(withDigitsAsN(text));
}

// One template per line, in the same form as the user default that phoneNumberTemplates reads.
const QString defaultPhoneNumberTemplates =
    QStringLiteral("nnn-nnnn\nnnn-nnn-nnnn\nnnn nnn-nnnn\n(nnn)nnn-nnnn\n(nnn) nnn-nnnn");

QStringView withoutTelephoneScheme(QStringView value)
{
    for (const QStringView scheme : {QStringView(u"tel://"), QStringView(u"tel:")})
        if (value.startsWith(scheme, Qt::CaseInsensitive))
            return value.sliced(scheme.size());
    return value;
}

std::optional<QString> dialableSelection(const QString& selected)
{
    // A line selected whole ends in its line break, which is no part of the number.
    QString number = selected.trimmed();
    if (const QStringView rest = withoutTelephoneScheme(number); rest.size() != number.size())
        number = rest.toString().replace(QStringLiteral("%20"), QStringLiteral(" "));
    static const QString marks = QStringLiteral(" -.()+/*#x");
    bool hasDigit = false;
    // Only ASCII digits and the marks above may appear, and at least one digit must; "555-1234"
    // passes, "ext. 12" does not, since "e" is no mark.
    for (const QChar character : number) {
        if (character >= u'0' && character <= u'9')
            hasDigit = true;
        else if (!marks.contains(character))
            return std::nullopt;
    }
    if (!hasDigit)
        return std::nullopt;
    return number;
}

QStringList phoneNumberTemplates()
{
    const std::optional<QString> templates =
        UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("PhoneNumberTemplates"));
    // Without the user default there are no templates, so no number matches and nothing is linked.
    if (!templates)
        return {};
    // Digits typed into a template count as "n", so a template "555-1234" matches any number laid
    // out as "nnn-nnnn".
    return withDigitsAsN(*templates).split(u'\n');
}

} // namespace Telephony
