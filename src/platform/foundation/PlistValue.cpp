/*
 * Implements property-list values. PlistValue is a variant over null, boolean, signed and unsigned
 * 64-bit integer, real, string, data, date, array, dictionary and archive UID. Its readers convert
 * between kinds, and its equality compares numbers numerically. PlistArray and PlistDictionary
 * hold their contents behind a shared_ptr, so copying a handle shares one mutable container;
 * shallowCopy and deepCopy make new storage at one level or at every level. A dictionary keeps its
 * entries in a vector and, once it passes 16 entries, also a hash from key to vector position;
 * each mutating method keeps those positions in step with the vector.
 */
#include "PlistValue.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

// ---- PlistDate ----

PlistDate PlistDate::fromDateTime(const QDateTime& dateTime)
{
    // Whole milliseconds become fractional Unix seconds, then the reference offset is taken off: a
    // QDateTime exactly referenceDateUnixSeconds after the Unix epoch gives 0, and one 1.5 s later
    // gives 1.5.
    return {double(dateTime.toMSecsSinceEpoch()) / 1000.0 - double(referenceDateUnixSeconds)};
}

QDateTime PlistDate::toDateTime() const
{
    // A file may hold any double; beyond a hundred million years no calendar helps.
    constexpr double limit = 1e8 * 365.25 * 86400 * 1000;
    // Shifts to the Unix epoch and scales to milliseconds, so 0 seconds becomes 978307200000 ms.
    const double msecs = (secondsSinceReferenceDate + double(referenceDateUnixSeconds)) * 1000.0;
    // NaN would pass through std::clamp unchanged and has no integer rounding, so it yields an
    // invalid QDateTime instead.
    if (std::isnan(msecs))
        return QDateTime();
    // Clamping first keeps llround and the qint64 cast in range; an infinity lands on plus or
    // minus limit.
    return QDateTime::fromMSecsSinceEpoch(qint64(std::llround(std::clamp(msecs, -limit, limit))),
                                          QTimeZone::utc());
}

// ---- PlistArray ----

PlistArray::PlistArray() : d(std::make_shared<Items>())
{
}

PlistArray::PlistArray(Items items) : d(std::make_shared<Items>(std::move(items)))
{
}

PlistArray::PlistArray(std::initializer_list<PlistValue> items) : d(std::make_shared<Items>(items))
{
}

void PlistArray::insert(qsizetype index, PlistValue value)
{
    // Nothing checks the index: it must lie in 0..size(), and size() appends.
    d->insert(d->begin() + index, std::move(value));
}

void PlistArray::removeAt(qsizetype index)
{
    d->erase(d->begin() + index);
}

void PlistArray::clear()
{
    d->clear();
}

void PlistArray::reserve(qsizetype count)
{
    d->reserve(size_t(count));
}

PlistArray PlistArray::shallowCopy() const
{
    // Copies the vector of values, so nested arrays and dictionaries are the same handles in both
    // arrays.
    return PlistArray(*d);
}

PlistArray PlistArray::deepCopy() const
{
    Items items;
    items.reserve(d->size());
    for (const PlistValue& value : *d)
        items.push_back(value.deepCopy());
    return PlistArray(std::move(items));
}

// ---- PlistDictionary ----

namespace {
// Below this size a linear scan beats hashing; above it the index keeps a
// 100,000-record dictionary's lookups constant.
constexpr size_t kIndexThreshold = 16;
} // namespace

// Entries in order plus an optional key-to-position hash; any method that moves an entry must
// update index whenever indexed() holds.
struct PlistDictionary::Storage {
    Entries entries;
    // Made only for a large dictionary; a small one holds no table at all. No flag beside
    // it: a datafile holds two small dictionaries a record, and eight bytes more would
    // move each into the next size of allocation.
    QHash<QString, qsizetype> index;

    // Capacity doubles as the flag: buildIndex reserves room for more than 16 entries, and
    // QHash::clear releases the memory, returning capacity to zero.
    bool indexed() const { return index.capacity() > 0; }

    qsizetype indexOf(const QString& key) const
    {
        // The hash stores vector positions; -1 stands for an absent key.
        if (indexed())
            return index.value(key, -1);
        for (size_t i = 0; i < entries.size(); ++i) {
            // Keys read from a file share their text, so the same text is found at once;
            // keys of one length (identifiers) mostly differ in their first character.
            const QString& candidate = entries[i].key;
            // Keys of different lengths can't match, which skips most candidates cheaply.
            if (candidate.size() != key.size())
                continue;
            // Two empty keys of equal size match, and a shared data pointer means identical text.
            // Otherwise the first character screens before the full comparison: looking up "type"
            // against "name" stops at t against n.
            if (key.isEmpty() || candidate.constData() == key.constData() ||
                (candidate.front() == key.front() && candidate == key))
                return qsizetype(i);
        }
        return -1;
    }

    void buildIndex()
    {
        // Reserves room for twice the current count so that the next inserts don't rehash at once.
        index.reserve(qsizetype(entries.size()) * 2);
        for (size_t i = 0; i < entries.size(); ++i)
            index.insert(entries[i].key, qsizetype(i));
    }
};

PlistDictionary::PlistDictionary() : d(std::make_shared<Storage>())
{
}

PlistDictionary::PlistDictionary(std::initializer_list<std::pair<QString, PlistValue>> entries)
    : PlistDictionary()
{
    // Sized once: a datafile makes one of these for each record it lists.
    reserve(qsizetype(entries.size()));
    // Goes through insert, so a repeated key keeps its first position and takes the later value.
    for (const auto& [key, value] : entries)
        insert(key, value);
}

PlistDictionary PlistDictionary::fromEntries(Entries entries)
{
    PlistDictionary dictionary;
    Storage& storage = *dictionary.d;
    storage.entries = std::move(entries);
    Entries& all = storage.entries;
    // Above the threshold the hash serves both to find repeats and as the finished index.
    const bool indexed = all.size() > kIndexThreshold;
    if (indexed)
        storage.index.reserve(qsizetype(all.size()));
    // kept counts the distinct entries compacted to the front so far; positions stored in index
    // refer to these compacted slots.
    size_t kept = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        qsizetype earlier = -1;
        if (indexed) {
            earlier = storage.index.value(all[i].key, -1);
        } else {
            // Searches only the kept prefix, where every key is already distinct.
            for (size_t k = 0; k < kept && earlier < 0; ++k) {
                if (all[k].key == all[i].key)
                    earlier = qsizetype(k);
            }
        }
        // Example: for [a=1, b=2, a=3], at i=2 earlier is 0, so a takes 3. The loop ends with
        // kept=2, leaving [a=3, b=2].
        if (earlier >= 0) {
            all[size_t(earlier)].value = std::move(all[i].value);
            continue;
        }
        if (indexed)
            storage.index.insert(all[i].key, qsizetype(kept));
        // Slides the entry down over a slot whose content was already moved out, either a kept
        // entry or a duplicate's value.
        if (kept != i)
            all[kept] = std::move(all[i]);
        ++kept;
    }
    // Drops the tail of moved-from entries that compaction leaves behind.
    all.erase(all.begin() + qsizetype(kept), all.end());
    return dictionary;
}

// Keys must already differ: nothing checks for repeats before the index is built.
PlistDictionary PlistDictionary::fromDistinctEntries(Entries entries)
{
    PlistDictionary dictionary;
    dictionary.d->entries = std::move(entries);
    if (dictionary.d->entries.size() > kIndexThreshold)
        dictionary.d->buildIndex();
    return dictionary;
}

qsizetype PlistDictionary::size() const
{
    return qsizetype(d->entries.size());
}

bool PlistDictionary::isEmpty() const
{
    return d->entries.empty();
}

bool PlistDictionary::contains(const QString& key) const
{
    return d->indexOf(key) >= 0;
}

const PlistValue* PlistDictionary::find(const QString& key) const
{
    const qsizetype i = d->indexOf(key);
    // The pointer aims into the entry vector, so an insert that reallocates or any remove can
    // invalidate it.
    return i < 0 ? nullptr : &d->entries[size_t(i)].value;
}

PlistValue* PlistDictionary::find(const QString& key)
{
    const qsizetype i = d->indexOf(key);
    return i < 0 ? nullptr : &d->entries[size_t(i)].value;
}

PlistValue PlistDictionary::value(const QString& key) const
{
    const PlistValue* found = find(key);
    // Returns a copy; for an array or dictionary that copy is a handle sharing the stored
    // container.
    return found ? *found : PlistValue();
}

QString PlistDictionary::stringForKey(const QString& key) const
{
    const PlistValue* found = find(key);
    // Only a stored string counts; numbers are not converted as stringValue would convert them.
    const QString* text = found ? found->asString() : nullptr;
    return text ? *text : QString();
}

void PlistDictionary::insert(const QString& key, PlistValue value)
{
    // An existing key keeps its position; only its value changes.
    if (PlistValue* existing = find(key)) {
        *existing = std::move(value);
        return;
    }
    d->entries.push_back({key, std::move(value)});
    // A new entry sits at size()-1; reaching 17 entries builds the index over all of them.
    if (d->indexed())
        d->index.insert(key, qsizetype(d->entries.size()) - 1);
    else if (d->entries.size() > kIndexThreshold)
        d->buildIndex();
}

bool PlistDictionary::remove(const QString& key)
{
    const qsizetype i = d->indexOf(key);
    if (i < 0)
        return false;
    // Without an index, erase keeps the remaining entries in order at linear cost.
    if (!d->indexed()) {
        d->entries.erase(d->entries.begin() + i);
        return true;
    }
    // Swap with the last entry so that removal from a large dictionary stays constant.
    d->index.remove(key);
    const size_t last = d->entries.size() - 1;
    // When the removed entry is itself the last one, nothing moves and only pop_back remains.
    if (size_t(i) != last) {
        d->entries[size_t(i)] = std::move(d->entries[last]);
        // The moved entry's key must point at its new position.
        d->index.insert(d->entries[size_t(i)].key, i);
    }
    d->entries.pop_back();
    return true;
}

void PlistDictionary::clear()
{
    d->entries.clear();
    // Freeing the hash also clears indexed(), so lookups scan linearly again until the dictionary
    // regrows past the threshold.
    d->index.clear();
}

void PlistDictionary::reserve(qsizetype count)
{
    // Only the vector is reserved; the index appears when insert crosses the threshold.
    d->entries.reserve(size_t(count));
}

PlistDictionary::Entries PlistDictionary::takeEntries()
{
    Entries taken = std::move(d->entries);
    // clear() also drops the index, whose positions would otherwise refer to entries that are
    // gone.
    clear();
    return taken;
}

QStringList PlistDictionary::keys() const
{
    QStringList keys;
    keys.reserve(size());
    for (const Entry& entry : d->entries)
        keys.append(entry.key);
    return keys;
}

// Pointers into the entry vector, valid while the dictionary is unchanged; QString's < compares
// UTF-16 code units.
std::vector<const PlistDictionary::Entry*> PlistDictionary::sortedEntries() const
{
    std::vector<const Entry*> sorted;
    sorted.reserve(d->entries.size());
    for (const Entry& entry : d->entries)
        sorted.push_back(&entry);
    std::sort(sorted.begin(), sorted.end(),
              [](const Entry* a, const Entry* b) { return a->key < b->key; });
    return sorted;
}

PlistDictionary::Entries::const_iterator PlistDictionary::begin() const
{
    // Iteration follows storage order: insertion order, as altered by removals from an indexed
    // dictionary.
    return d->entries.cbegin();
}

PlistDictionary::Entries::const_iterator PlistDictionary::end() const
{
    return d->entries.cend();
}

PlistDictionary PlistDictionary::shallowCopy() const
{
    // Copies entries and index together, so the stored positions stay valid. Values are copied as
    // handles, so nested containers remain shared.
    PlistDictionary copy;
    *copy.d = *d;
    return copy;
}

PlistDictionary PlistDictionary::deepCopy() const
{
    PlistDictionary copy;
    copy.d->entries.reserve(d->entries.size());
    for (const Entry& entry : d->entries)
        copy.d->entries.push_back({entry.key, entry.value.deepCopy()});
    // The copy is indexed exactly when the source is, keeping the same lookup path.
    if (d->indexed())
        copy.d->buildIndex();
    return copy;
}

// ---- PlistValue ----

PlistValue::PlistValue(quint64 value)
{
    // Values that fit in qint64 are stored signed, so 5u and 5 compare equal; only 2^63 and above
    // stay unsigned.
    if (value > quint64(std::numeric_limits<qint64>::max()))
        m_value = value;
    else
        m_value = qint64(value);
}

PlistValue::Type PlistValue::type() const
{
    // Indexed by the variant's alternative position, so this list must follow m_value's
    // alternatives in order; qint64 and quint64 both map to Integer.
    static constexpr Type types[] = {Type::Null,  Type::Boolean,    Type::Integer, Type::Integer,
                                     Type::Real,  Type::String,     Type::Data,    Type::Date,
                                     Type::Array, Type::Dictionary, Type::Uid};
    return types[m_value.index()];
}

bool PlistValue::isNumber() const
{
    const Type t = type();
    return t == Type::Boolean || t == Type::Integer || t == Type::Real;
}

qint64 PlistValue::integerBits() const
{
    if (const auto* v = std::get_if<qint64>(&m_value))
        return *v;
    // Reinterprets the bits, so 2^63 reads as the qint64 minimum; doubleValue and stringValue undo
    // this by checking isUnsignedInteger().
    if (const auto* v = std::get_if<quint64>(&m_value))
        return qint64(*v);
    if (const auto* v = std::get_if<bool>(&m_value))
        return *v ? 1 : 0;
    return 0;
}

double PlistValue::realValue() const
{
    if (const auto* v = std::get_if<double>(&m_value))
        return *v;
    return 0;
}

namespace {

bool isSpace(QChar c)
{
    return c.isSpace();
}

// Skips leading white space and returns the position after it.
qsizetype skipSpace(QStringView text, qsizetype i = 0)
{
    while (i < text.size() && isSpace(text[i]))
        ++i;
    return i;
}

// A real truncated towards zero into the 64-bit range (NaN reads as 0).
qint64 truncateToInt64(double value)
{
    if (std::isnan(value))
        return 0;
    // 9223372036854775807.0 rounds to 2^63 as a double, so this test catches exactly the reals too
    // large for qint64.
    if (value >= 9223372036854775807.0)
        return std::numeric_limits<qint64>::max();
    if (value <= -9223372036854775808.0)
        return std::numeric_limits<qint64>::min();
    // The cast truncates toward zero: 3.9 gives 3 and -3.9 gives -3.
    return qint64(value);
}

} // namespace

qint64 PlistValue::leadingInteger(QStringView text)
{
    // Example: for "  -42abc" it skips the spaces, takes the sign, accumulates -4 then -42 and
    // stops at a, returning -42.
    qsizetype i = skipSpace(text);
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulate negatively so that the minimum value is reachable.
    qint64 result = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    bool overflow = false;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        // result*10 - digit would drop below the minimum; the remaining digits are still consumed.
        if (result < (minimum + digit) / 10) {
            overflow = true;
            continue;
        }
        result = result * 10 - digit;
    }
    if (overflow)
        return negative ? minimum : std::numeric_limits<qint64>::max();
    // A positive run equal to 2^63 accumulates exactly to the minimum, which can't be negated, so
    // it clamps to the maximum.
    if (!negative)
        return result == minimum ? std::numeric_limits<qint64>::max() : -result;
    return result;
}

double PlistValue::leadingDouble(QStringView text)
{
    qsizetype i = skipSpace(text);
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    auto digits = [&] {
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9')
            ++i;
    };
    digits();
    if (i < text.size() && text[i] == u'.') {
        ++i;
        digits();
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        const qsizetype mark = i;
        ++i;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        const qsizetype exponentStart = i;
        digits();
        // An exponent marker needs digits; otherwise i returns to the e, so "1e" and "1e+" read as
        // 1.
        if (i == exponentStart)
            i = mark;
    }
    QByteArray ascii = text.mid(start, i - start).toLatin1();
    // std::from_chars accepts a leading minus but not a plus.
    if (!ascii.isEmpty() && ascii.front() == '+')
        ascii.remove(0, 1);
    double result = 0;
    // An empty or sign-only prefix fails to parse and leaves result at 0.
    std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), result);
    return result;
}

bool PlistValue::boolValue() const
{
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
        return integerBits() != 0;
    case Type::Real:
        return realValue() != 0;
    case Type::String: {
        const QString& text = *asString();
        // Example: " -0007" passes the space, the sign and the zeros and finds 7, giving true;
        // "000" runs out and gives false, and "no" also gives false.
        qsizetype i = skipSpace(text);
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        while (i < text.size() && text[i] == u'0')
            ++i;
        if (i >= text.size())
            return false;
        const QChar c = text[i];
        return c == u'Y' || c == u'y' || c == u'T' || c == u't' || (c >= u'1' && c <= u'9');
    }
    default:
        return false;
    }
}

int PlistValue::intValue() const
{
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
        // Keeps the low 32 bits: 2^32 + 1 gives 1, and 2^31 gives the int minimum.
        return int(quint32(quint64(integerBits())));
    case Type::Real:
        // Truncates the real to 64 bits first, then keeps the low 32 bits as for integers.
        return int(quint32(quint64(truncateToInt64(realValue()))));
    case Type::String:
        // Strings clamp instead of wrapping: "99999999999" gives the int maximum.
        return int(std::clamp<qint64>(leadingInteger(*asString()), std::numeric_limits<int>::min(),
                                      std::numeric_limits<int>::max()));
    default:
        return 0;
    }
}

qint64 PlistValue::integerValue() const
{
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
        return integerBits();
    case Type::Real:
        return truncateToInt64(realValue());
    case Type::String:
        return leadingInteger(*asString());
    default:
        return 0;
    }
}

double PlistValue::doubleValue() const
{
    switch (type()) {
    case Type::Boolean:
    case Type::Integer:
        // An unsigned integer's bits are read back as quint64, so 2^63 stays positive.
        return isUnsignedInteger() ? double(quint64(integerBits())) : double(integerBits());
    case Type::Real:
        return realValue();
    case Type::String:
        return leadingDouble(*asString());
    default:
        return 0;
    }
}

float PlistValue::floatValue() const
{
    return float(doubleValue());
}

QString PlistValue::stringValue() const
{
    switch (type()) {
    case Type::String:
        return *asString();
    case Type::Boolean:
    case Type::Integer:
        // A boolean prints as 1 or 0.
        return isUnsignedInteger() ? QString::number(quint64(integerBits()))
                                   : QString::number(integerBits());
    case Type::Real:
        // Sixteen significant digits in the shorter of fixed or exponent form, so 0.1 prints as
        // 0.1.
        return QString::number(realValue(), 'g', 16);
    default:
        return {};
    }
}

bool PlistValue::operator==(const PlistValue& other) const
{
    if (isNumber() && other.isNumber()) {
        // A real on either side moves the comparison to long double, so true, 1 and 1.0 all
        // compare equal.
        if (type() == Type::Real || other.type() == Type::Real) {
            const auto exact = [](const PlistValue& v) -> long double {
                if (v.type() == Type::Real)
                    return v.realValue();
                return v.isUnsignedInteger() ? (long double)quint64(v.integerBits())
                                             : (long double)v.integerBits();
            };
            const long double a = exact(*this);
            const long double b = exact(other);
            // NaN equals NaN, so that a value read back from a file equals itself.
            return a == b || (std::isnan(a) && std::isnan(b));
        }
        // Integers and booleans compare bits and signedness; since the constructor keeps small
        // unsigned values signed, a quint64 differs from every qint64.
        return isUnsignedInteger() == other.isUnsignedInteger() &&
               integerBits() == other.integerBits();
    }
    // Past the numbers, values of different kinds never compare equal.
    if (m_value.index() != other.m_value.index())
        return false;
    switch (type()) {
    case Type::Null:
        return true;
    case Type::String:
        return *asString() == *other.asString();
    case Type::Data:
        return *asData() == *other.asData();
    case Type::Date: {
        // As with reals, a date that is not a number equals itself once read back.
        const double a = asDate()->secondsSinceReferenceDate;
        const double b = other.asDate()->secondsSinceReferenceDate;
        return a == b || (std::isnan(a) && std::isnan(b));
    }
    case Type::Uid:
        return *asUid() == *other.asUid();
    case Type::Array: {
        const PlistArray& a = *asArray();
        const PlistArray& b = *other.asArray();
        // The four-iterator std::equal also checks that the lengths match.
        return a.isSameObject(b) || std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    case Type::Dictionary: {
        const PlistDictionary& a = *asDictionary();
        const PlistDictionary& b = *other.asDictionary();
        if (a.isSameObject(b))
            return true;
        if (a.size() != b.size())
            return false;
        // With equal sizes and every key of a found in b, the key sets are equal, so entry order
        // is ignored.
        for (const PlistDictionary::Entry& entry : a) {
            const PlistValue* match = b.find(entry.key);
            if (!match || !(*match == entry.value))
                return false;
        }
        return true;
    }
    default:
        return false;
    }
}

PlistValue PlistValue::deepCopy() const
{
    if (const PlistArray* array = asArray())
        return array->deepCopy();
    if (const PlistDictionary* dictionary = asDictionary())
        return dictionary->deepCopy();
    // Scalars are copied as they are; containers get new storage at every depth.
    return *this;
}

bool PlistValue::hasXmlForm() const
{
    switch (type()) {
    case Type::Null:
    case Type::Uid:
        return false;
    case Type::Array:
        return std::all_of(asArray()->begin(), asArray()->end(),
                           [](const PlistValue& element) { return element.hasXmlForm(); });
    case Type::Dictionary:
        for (const PlistDictionary::Entry& entry : *asDictionary()) {
            if (!entry.value.hasXmlForm())
                return false;
        }
        return true;
    default:
        return true;
    }
}

PlistValue PlistValue::xmlFormCopy() const
{
    // A value with nothing to strip comes back as the same handle.
    if (hasXmlForm())
        return *this;
    // Filters direct children only; deeper nulls and UIDs are removed by the recursive
    // xmlFormCopy.
    const auto storable = [](const PlistValue& value) { return !value.isNull() && !value.isUid(); };
    if (const PlistArray* array = asArray()) {
        PlistArray copy;
        for (const PlistValue& item : *array) {
            if (storable(item))
                copy.append(item.xmlFormCopy());
        }
        return copy;
    }
    if (const PlistDictionary* dictionary = asDictionary()) {
        PlistDictionary::Entries entries;
        for (const PlistDictionary::Entry& entry : *dictionary) {
            if (storable(entry.value))
                entries.push_back({entry.key, entry.value.xmlFormCopy()});
        }
        // The keys come from one dictionary and so already differ; fromEntries also builds the
        // index when more than 16 entries survive.
        return PlistDictionary::fromEntries(std::move(entries));
    }
    // A null or UID at the top is returned unchanged, since there is no container to drop it from.
    return *this;
}
