#include "PlistXmlWriter.h"

#include "ParallelChunks.h"
#include "SortedStrings.h"
#include "WorkerThreads.h"

#include <QIODevice>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <thread>

namespace {

constexpr char kHeader[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n";
constexpr char kFooter[] = "</plist>\n";

// Large documents stream to the device in pieces of this size.
constexpr qsizetype kFlushSize = 1 << 20;
// Text made apart from this size on is written without a copy.
constexpr qsizetype kDirectWriteSize = 64 << 10;

constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Days since 1970-01-01 to a proleptic Gregorian date.
void civilFromDays(qint64 days, qint64& year, int& month, int& day)
{
    days += 719468;
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 mp = (5 * dayOfYear + 2) / 153;
    day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
}

constexpr qsizetype kDateTextLength = 20;

char* twoDigits(char* out, int value)
{
    *out++ = char('0' + value / 10);
    *out++ = char('0' + value % 10);
    return out;
}

// Writes PlistXmlWriter::dateText's characters at `out`; returns their end. Written digit
// by digit, as a datafile's dates are many.
char* formatDate(PlistDate date, char* out)
{
    const qint64 seconds =
        qint64(PlistXmlWriter::writtenDate(date).secondsSinceReferenceDate) +
        PlistDate::referenceDateUnixSeconds;
    qint64 days = seconds / 86400;
    qint64 secondOfDay = seconds % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    qint64 year = 0;
    int month = 0;
    int day = 0;
    civilFromDays(days, year, month, day);
    // writtenDate keeps the year within 0000 to 9999.
    out = twoDigits(out, int(year / 100));
    out = twoDigits(out, int(year % 100));
    *out++ = '-';
    out = twoDigits(out, month);
    *out++ = '-';
    out = twoDigits(out, day);
    *out++ = 'T';
    out = twoDigits(out, int(secondOfDay / 3600));
    *out++ = ':';
    out = twoDigits(out, int(secondOfDay / 60 % 60));
    *out++ = ':';
    out = twoDigits(out, int(secondOfDay % 60));
    *out++ = 'Z';
    return out;
}

// The ASCII characters element content writes otherwise than as themselves: the markup
// characters, CR, and the controls XML 1.0 has no place for (every one below the blank but
// tab and LF), which are left out, as no reader of the format takes them.
constexpr std::array<bool, 128> kEscapedAscii = [] {
    std::array<bool, 128> escaped{};
    for (char16_t control = 0; control < u' '; ++control)
        escaped[control] = control != u'\t' && control != u'\n';
    escaped[u'&'] = escaped[u'<'] = escaped[u'>'] = true;
    return escaped;
}();

class XmlOutput {
public:
    explicit XmlOutput(QIODevice* device) : m_device(device)
    {
        if (m_device)
            m_buffer.reserve(kFlushSize + 4096);
    }
    // Text made apart, in a buffer given for its memory.
    explicit XmlOutput(QByteArray buffer) : m_device(nullptr), m_buffer(std::move(buffer))
    {
        m_buffer.resize(0);
    }

    QByteArray& buffer() { return m_buffer; }
    bool failed() const { return m_failed; }

    void append(const char* text, qsizetype length) { m_buffer.append(text, length); }
    template <qsizetype N>
    void append(const char (&text)[N])
    {
        m_buffer.append(text, N - 1);
    }
    void append(const QByteArray& bytes) { m_buffer.append(bytes); }
    void indent(int level) { m_buffer.append(qsizetype(level), '\t'); }

    void maybeFlush()
    {
        if (m_device && m_buffer.size() >= kFlushSize)
            flush();
    }

    void flush()
    {
        if (!m_device || m_failed || m_buffer.isEmpty())
            return;
        if (m_device->write(m_buffer) != m_buffer.size())
            m_failed = true;
        m_buffer.resize(0); // its memory serves the next piece

    }

    // Text made apart goes to the device as it is, without a copy into the buffer, unless
    // it is short.
    void appendMade(const QByteArray& text)
    {
        if (!m_device || text.size() < kDirectWriteSize) {
            append(text);
            maybeFlush();
            return;
        }
        flush();
        if (!m_failed && m_device->write(text) != text.size())
            m_failed = true;
    }

    void fail() { m_failed = true; }

    // Text escaped for element content: &, <, > as entities, CR as a character reference,
    // and what XML 1.0 forbids (the other controls below the blank, U+FFFE and U+FFFF) left
    // out. Encoded here unit by unit, as nearly all of a datafile's text is; each run of
    // surrogates goes to the encoder whole, so that a pair stays together and a lone
    // surrogate becomes U+FFFD.
    void appendEscaped(QStringView text)
    {
        const char16_t* c = text.utf16();
        const char16_t* const end = c + text.size();
        // Room for every unit as the longest entity; a run of surrogates makes its own room.
        const qsizetype start = m_buffer.size();
        m_buffer.resize(start + 5 * text.size());
        char* out = m_buffer.data() + start;
        while (c != end) {
            while (c != end && *c < 0x80 && !kEscapedAscii[*c])
                *out++ = char(*c++);
            if (c == end)
                break;
            const char16_t unit = *c;
            if (unit < 0x80) {
                ++c;
                switch (unit) {
                case u'&': out = copyText(out, "&amp;"); break;
                case u'<': out = copyText(out, "&lt;"); break;
                case u'>': out = copyText(out, "&gt;"); break;
                case u'\r': out = copyText(out, "&#13;"); break;
                default:
                    break; // a control without a place in XML
                }
            } else if (unit < 0x800) {
                ++c;
                *out++ = char(0xC0 | unit >> 6);
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (!QChar::isSurrogate(unit)) {
                ++c;
                if (unit >= 0xFFFE)
                    continue; // not characters in XML
                *out++ = char(0xE0 | unit >> 12);
                *out++ = char(0x80 | (unit >> 6 & 0x3F));
                *out++ = char(0x80 | (unit & 0x3F));
            } else {
                const char16_t* const run = c;
                while (c != end && QChar::isSurrogate(*c))
                    ++c;
                const qsizetype done = out - m_buffer.constData();
                const qsizetype needed =
                    done + m_encoder.requiredSpace(c - run) + 5 * (end - c);
                if (needed > m_buffer.size())
                    m_buffer.resize(needed);
                out = m_encoder.appendToBuffer(m_buffer.data() + done, QStringView(run, c - run));
            }
        }
        m_buffer.resize(out - m_buffer.constData());
    }

    void appendBase64Lines(const QByteArray& data, int level)
    {
        // Lines fill 76 columns with every tab counted as 8, and no fewer than 12.
        const int lineChars = 76 - 8 * std::min(level, 8);
        const qsizetype bytesPerLine = lineChars / 4 * 3;
        const auto* bytes = reinterpret_cast<const uchar*>(data.constData());
        for (qsizetype start = 0; start < data.size(); start += bytesPerLine) {
            indent(level);
            const qsizetype count = std::min(bytesPerLine, data.size() - start);
            appendBase64(bytes + start, count);
            m_buffer.append('\n');
            maybeFlush();
        }
    }

private:
    template <size_t N> static char* copyText(char* out, const char (&text)[N])
    {
        std::memcpy(out, text, N - 1);
        return out + N - 1;
    }

    void appendBase64(const uchar* in, qsizetype count)
    {
        const qsizetype oldSize = m_buffer.size();
        m_buffer.resize(oldSize + (count + 2) / 3 * 4);
        char* out = m_buffer.data() + oldSize;
        qsizetype i = 0;
        for (; i + 3 <= count; i += 3) {
            const quint32 n = quint32(in[i]) << 16 | quint32(in[i + 1]) << 8 | in[i + 2];
            *out++ = kBase64Alphabet[n >> 18];
            *out++ = kBase64Alphabet[(n >> 12) & 63];
            *out++ = kBase64Alphabet[(n >> 6) & 63];
            *out++ = kBase64Alphabet[n & 63];
        }
        if (i < count) {
            const quint32 n = quint32(in[i]) << 16 | (i + 1 < count ? quint32(in[i + 1]) << 8 : 0);
            *out++ = kBase64Alphabet[n >> 18];
            *out++ = kBase64Alphabet[(n >> 12) & 63];
            *out++ = i + 1 < count ? kBase64Alphabet[(n >> 6) & 63] : '=';
            *out++ = '=';
        }
    }

    QIODevice* m_device;
    QByteArray m_buffer;
    // Stateless: each piece of text is encoded on its own, so a lone surrogate becomes
    // U+FFFD where it stands instead of waiting for a partner in the next string.
    QStringEncoder m_encoder{QStringEncoder::Utf8, QStringConverter::Flag::Stateless};
    bool m_failed = false;
};

void writeValue(XmlOutput& out, const PlistValue& value, int level);

// Whether the text is written as it stands, as nearly every key is: no character XML
// forbids, no surrogate (a lone one is written as U+FFFD).
bool writtenAsItStands(QStringView text)
{
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < u' ' ? unit != u'\t' && unit != u'\n' && unit != u'\r'
                        : unit >= 0xD800 && (unit < 0xE000 || unit >= 0xFFFE))
            return false;
    }
    return true;
}

// Keys are ordered as they are written, for that is what a reader reads back and orders
// again at the next save: a key that loses a character written otherwise would otherwise
// stand elsewhere the second time. Keys written alike are written once: the one written
// as it stands, else the last of them by their own order, so that a key the program knows
// keeps its value beside a stray one that reads back as the same key.
template <typename KeyAt>
void orderByWrittenKeys(std::vector<size_t>& order, const std::vector<QString>& written, KeyAt keyAt)
{
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return written[a] != written[b] ? written[a] < written[b] : keyAt(a) < keyAt(b);
    });
    size_t kept = 0;
    for (size_t first = 0; first < order.size();) {
        size_t end = first + 1;
        while (end < order.size() && written[order[end]] == written[order[first]])
            ++end;
        size_t chosen = order[end - 1];
        for (size_t at = first; at < end; ++at) {
            if (keyAt(order[at]) == written[order[at]])
                chosen = order[at];
        }
        order[kept++] = chosen;
        first = end;
    }
    order.resize(kept);
}

// The positions of the keys in the order they are written in, as KeyOrder makes it, for
// many keys that lie all over memory (a datafile's record identifiers): each is read about
// once, on several cores.
std::vector<size_t> writtenOrder(const std::vector<QString>& keys)
{
    std::atomic_bool asTheyStand{true};
    forEachChunk(qsizetype(keys.size()), [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            if (!writtenAsItStands(keys[size_t(index)])) {
                asTheyStand.store(false, std::memory_order_relaxed);
                return;
            }
        }
    });
    if (asTheyStand.load())
        return sortedOrder(keys);
    std::vector<QString> written(keys.size());
    for (size_t index = 0; index < keys.size(); ++index)
        written[index] = PlistXmlWriter::writtenText(keys[index]);
    std::vector<size_t> order(keys.size());
    std::iota(order.begin(), order.end(), size_t(0));
    orderByWrittenKeys(order, written, [&](size_t at) -> const QString& { return keys[at]; });
    return order;
}

// The order that sorts a dictionary's keys, kept for the keys it was made for: a datafile's
// records give the same keys in the same order, one record after another, so the order is
// made once for them all instead of sorted again for each.
class KeyOrder {
public:
    // Positions 0..count-1 in the order their keys sort in.
    template <typename KeyAt> const std::vector<size_t>& of(size_t count, KeyAt keyAt)
    {
        if (sameKeys(count, keyAt))
            return m_order;
        m_keys.clear();
        m_order.resize(count);
        std::iota(m_order.begin(), m_order.end(), size_t(0));
        bool asTheyStand = true;
        for (size_t index = 0; index < count && asTheyStand; ++index)
            asTheyStand = writtenAsItStands(keyAt(index));
        if (asTheyStand) {
            std::sort(m_order.begin(), m_order.end(),
                      [&](size_t a, size_t b) { return keyAt(a) < keyAt(b); });
        } else {
            std::vector<QString> written(count);
            for (size_t index = 0; index < count; ++index)
                written[index] = PlistXmlWriter::writtenText(keyAt(index));
            orderByWrittenKeys(m_order, written, keyAt);
        }
        // A large dictionary (a datafile's records) is seldom followed by one of its keys,
        // and its keys are not kept alive past the writing.
        if (count < kKeptKeys) {
            for (size_t index = 0; index < count; ++index)
                m_keys.push_back(keyAt(index));
        }
        return m_order;
    }

    // The order for a dictionary at this depth of nesting on this thread: a dictionary's
    // values are deeper, so the order stays as it is while they are written.
    static KeyOrder& at(int level)
    {
        thread_local std::vector<std::unique_ptr<KeyOrder>> orders;
        if (size_t(level) >= orders.size())
            orders.resize(size_t(level) + 1);
        std::unique_ptr<KeyOrder>& order = orders[size_t(level)];
        if (!order)
            order = std::make_unique<KeyOrder>();
        return *order;
    }

private:
    static constexpr size_t kKeptKeys = 256;

    template <typename KeyAt> bool sameKeys(size_t count, KeyAt keyAt) const
    {
        if (count != m_keys.size() || count != m_order.size())
            return false;
        for (size_t index = 0; index < count; ++index) {
            const QString& key = keyAt(index);
            const QString& kept = m_keys[index];
            // Keys are mostly the very same strings; the ones kept hold their memory.
            if ((key.constData() != kept.constData() || key.size() != kept.size()) && key != kept)
                return false;
        }
        return true;
    }

    std::vector<QString> m_keys;
    std::vector<size_t> m_order;
};

// From this many children on, a container's children are written side by side.
constexpr size_t kSideBySideChildren = 1024;

// Writes children 0..count-1 of one container, as writeChild writes each, in order. A
// datafile's records and catalog are written side by side: runs of children are made on
// the other cores, each into a buffer of its own, while this thread hands them to the
// device in order. Only a window of runs is made ahead of the writing, and each slot of it
// keeps its buffer for the next run it holds: fresh memory costs a page fault per page,
// more than making the text in it. A run holds about kRunBytes of text, however small the
// children, and a thread is woken only when there is something for it: each hand-over
// costs more than making a small child.
template <typename WriteChild>
void writeChildrenSideBySide(XmlOutput& out, size_t count, WriteChild writeChild)
{
    constexpr size_t kFirstRunLength = 32;
    constexpr size_t kLongestRun = 4096;
    constexpr qsizetype kRunBytes = 256 << 10;
    const size_t makers = std::max(1u, std::thread::hardware_concurrency());
    const size_t window = 4 * makers;
    struct Slot {
        QByteArray text;
        size_t begin = 0; // the children made into it
        size_t end = 0;
        bool made = false;
        bool failed = false;
    };
    std::vector<Slot> slots(window); // run k is made in slot k % window
    std::mutex lock;
    std::condition_variable runMade;   // this thread waits for the run it writes next
    std::condition_variable slotFreed; // makers wait for room in the window
    size_t nextRun = 0;
    size_t nextChild = 0;
    size_t runLength = kFirstRunLength;
    size_t written = 0;
    size_t idleMakers = 0;
    bool writerWaiting = false;
    bool stop = false;
    std::exception_ptr thrown;

    const auto stopAll = [&] {
        stop = true;
        runMade.notify_all();
        slotFreed.notify_all();
    };
    const auto make = [&] {
        std::unique_lock guard(lock);
        for (;;) {
            if (!stop && nextChild < count && nextRun >= written + window) {
                ++idleMakers;
                slotFreed.wait(guard, [&] {
                    return stop || nextChild >= count || nextRun < written + window;
                });
                --idleMakers;
            }
            if (stop || nextChild >= count)
                return;
            const size_t run = nextRun++;
            Slot& slot = slots[run % window];
            slot.begin = nextChild;
            slot.end = std::min(count, nextChild + runLength);
            nextChild = slot.end;
            XmlOutput part(std::move(slot.text));
            guard.unlock();
            try {
                for (size_t child = slot.begin; child < slot.end; ++child)
                    writeChild(part, child);
            } catch (...) {
                guard.lock();
                thrown = std::current_exception();
                stopAll();
                return;
            }
            const qsizetype made = part.buffer().size();
            guard.lock();
            // Later runs hold about kRunBytes, by the size of the children so far.
            const size_t length = slot.end - slot.begin;
            const qsizetype perChild = std::max<qsizetype>(1, made / qsizetype(length));
            runLength = std::clamp(size_t(kRunBytes / perChild), size_t(1), kLongestRun);
            slot.text = std::move(part.buffer());
            slot.failed = part.failed();
            slot.made = true;
            if (writerWaiting && run == written)
                runMade.notify_one();
        }
    };
    std::vector<WorkerThreads::Job> workers;
    workers.reserve(makers);
    for (size_t i = 0; i < makers; ++i) {
        WorkerThreads::Job worker = WorkerThreads::tryRun(make);
        if (!worker)
            break; // the ones running make what is left
        workers.push_back(std::move(worker));
    }
    if (workers.empty()) {
        // No thread to be had: written here, child after child.
        for (size_t child = 0; child < count && !out.failed(); ++child)
            writeChild(out, child);
        return;
    }
    for (size_t run = 0;; ++run) {
        Slot& slot = slots[run % window];
        {
            std::unique_lock guard(lock);
            if (!stop && !slot.made && (run < nextRun || nextChild < count)) {
                writerWaiting = true;
                runMade.wait(guard, [&] { return stop || slot.made; });
                writerWaiting = false;
            }
            if (stop || !slot.made)
                break; // stopped, or every run written
        }
        // The slot is this thread's until `written` moves past it.
        if (slot.failed)
            out.fail();
        else
            out.appendMade(slot.text);
        slot.text.resize(0);
        const std::lock_guard guard(lock);
        slot.made = false;
        written = run + 1;
        if (out.failed())
            stopAll();
        else if (idleMakers > 0)
            slotFreed.notify_one();
        if (stop)
            break;
    }
    {
        const std::lock_guard guard(lock);
        stopAll();
    }
    workers.clear();
    if (thrown)
        std::rethrow_exception(thrown);
}

// A dictionary of `count` entries from its "<dict>", after the indentation: each entry's key
// and then its value, as writeValueAt writes it, in index order.
template <typename KeyAt, typename WriteValueAt>
void writeDictionary(XmlOutput& out, size_t count, int level, KeyAt keyAt, WriteValueAt writeValueAt)
{
    if (count == 0) {
        out.append("<dict/>\n");
        return;
    }
    out.append("<dict>\n");
    const auto writeEntry = [&](XmlOutput& to, size_t index) {
        to.indent(level + 1);
        to.append("<key>");
        to.appendEscaped(keyAt(index));
        to.append("</key>\n");
        writeValueAt(to, index);
    };
    if (count >= kSideBySideChildren) {
        writeChildrenSideBySide(out, count, writeEntry);
    } else {
        for (size_t index = 0; index < count; ++index)
            writeEntry(out, index);
    }
    out.indent(level);
    out.append("</dict>\n");
}

void writeSource(XmlOutput& out, const PlistXmlWriter::DictionarySource& source, int level)
{
    out.indent(level);
    // A datafile's many record keys lie all over memory: each is read about once.
    const std::vector<size_t> order = writtenOrder(source.keys);
    writeDictionary(
        out, order.size(), level, [&](size_t index) -> const QString& { return source.keys[order[index]]; },
        [&](XmlOutput& to, size_t index) {
            // Each thread's entries are made in the same memory, value after value.
            thread_local PlistDictionary::Entries entries;
            source.appendEntries(order[index], entries);
            const std::vector<size_t>& sorted = KeyOrder::at(level + 1).of(
                entries.size(), [&](size_t at) -> const QString& { return entries[at].key; });
            to.indent(level + 1);
            writeDictionary(
                to, sorted.size(), level + 1,
                [&](size_t at) -> const QString& { return entries[sorted[at]].key; },
                [&](XmlOutput& into, size_t at) { writeValue(into, entries[sorted[at]].value, level + 2); });
            entries.clear(); // the values' references go at once
            to.maybeFlush();
        });
}

void writeSimple(XmlOutput& out, const char* open, const QByteArray& text, const char* close)
{
    out.buffer().append(open);
    out.append(text);
    out.buffer().append(close);
}

void writeValue(XmlOutput& out, const PlistValue& value, int level)
{
    if (out.failed())
        return;
    out.indent(level);
    switch (value.type()) {
    case PlistValue::Type::Boolean:
        if (value.boolValue())
            out.append("<true/>\n");
        else
            out.append("<false/>\n");
        break;
    case PlistValue::Type::Integer: {
        char digits[24];
        const std::to_chars_result made =
            value.isUnsignedInteger()
                ? std::to_chars(digits, digits + sizeof digits, quint64(value.integerBits()))
                : std::to_chars(digits, digits + sizeof digits, value.integerBits());
        out.append("<integer>");
        out.append(digits, made.ptr - digits);
        out.append("</integer>\n");
        break;
    }
    case PlistValue::Type::Real:
        writeSimple(out, "<real>", PlistXmlWriter::realText(value.realValue()), "</real>\n");
        break;
    case PlistValue::Type::String:
        out.append("<string>");
        out.appendEscaped(*value.asString());
        out.append("</string>\n");
        break;
    case PlistValue::Type::Date: {
        char text[kDateTextLength];
        out.append("<date>");
        out.append(text, formatDate(*value.asDate(), text) - text);
        out.append("</date>\n");
        break;
    }
    case PlistValue::Type::Data:
        out.append("<data>\n");
        out.appendBase64Lines(*value.asData(), level);
        out.indent(level);
        out.append("</data>\n");
        break;
    case PlistValue::Type::Array: {
        const PlistArray& array = *value.asArray();
        if (array.isEmpty()) {
            out.append("<array/>\n");
            break;
        }
        out.append("<array>\n");
        const auto writeElement = [&](XmlOutput& to, size_t index) {
            writeValue(to, array[qsizetype(index)], level + 1);
        };
        if (size_t(array.size()) >= kSideBySideChildren) {
            writeChildrenSideBySide(out, size_t(array.size()), writeElement);
        } else {
            for (size_t index = 0; index < size_t(array.size()); ++index)
                writeElement(out, index);
        }
        out.indent(level);
        out.append("</array>\n");
        break;
    }
    case PlistValue::Type::Dictionary: {
        const PlistDictionary& dictionary = *value.asDictionary();
        const PlistDictionary::Entry* const entries =
            dictionary.size() == 0 ? nullptr : &*dictionary.begin();
        const std::vector<size_t>& sorted = KeyOrder::at(level).of(
            size_t(dictionary.size()), [&](size_t at) -> const QString& { return entries[at].key; });
        writeDictionary(
            out, sorted.size(), level, [&](size_t index) -> const QString& { return entries[sorted[index]].key; },
            [&](XmlOutput& to, size_t index) { writeValue(to, entries[sorted[index]].value, level + 1); });
        break;
    }
    case PlistValue::Type::Null:
    case PlistValue::Type::Uid:
        // Neither has an XML form.
        out.fail();
        return;
    }
    out.maybeFlush();
}

// The header, the top value as writeTop writes it, and the footer.
template <typename WriteTop> bool writeDocument(XmlOutput& out, WriteTop writeTop)
{
    out.append(kHeader);
    writeTop();
    out.append(kFooter);
    out.flush();
    return !out.failed();
}

} // namespace

bool PlistXmlWriter::write(const PlistValue& value, QIODevice& device)
{
    XmlOutput out(&device);
    return writeDocument(out, [&] { writeValue(out, value, 0); });
}

bool PlistXmlWriter::write(const PlistDictionary& top, const QString& key,
                           const DictionarySource& source, QIODevice& device)
{
    struct Entry {
        const QString* key;
        const PlistValue* value; // nullptr for the source
    };
    std::vector<Entry> entries{{&key, nullptr}};
    for (const PlistDictionary::Entry& entry : top)
        entries.push_back({&entry.key, &entry.value});
    std::vector<QString> keys;
    for (const Entry& entry : entries)
        keys.push_back(*entry.key);
    const std::vector<size_t> order = writtenOrder(keys);
    XmlOutput out(&device);
    return writeDocument(out, [&] {
        writeDictionary(
            out, order.size(), 0,
            [&](size_t index) -> const QString& { return *entries[order[index]].key; },
            [&](XmlOutput& to, size_t index) {
                const Entry& entry = entries[order[index]];
                if (entry.value)
                    writeValue(to, *entry.value, 1);
                else
                    writeSource(to, source, 1);
            });
    });
}

QString PlistXmlWriter::writtenText(QStringView text)
{
    if (writtenAsItStands(text))
        return text.toString();
    QString written;
    written.reserve(text.size());
    QStringEncoder encoder(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
    for (qsizetype at = 0; at < text.size();) {
        const char16_t unit = text[at].unicode();
        if (QChar::isSurrogate(unit)) {
            // A run of surrogates is encoded whole, as it is written.
            qsizetype end = at;
            while (end < text.size() && text[end].isSurrogate())
                ++end;
            written += QString::fromUtf8(encoder.encode(text.mid(at, end - at)));
            at = end;
            continue;
        }
        ++at;
        if (writtenAsItStands(QStringView(&unit, 1)))
            written += QChar(unit);
    }
    return written;
}

QByteArray PlistXmlWriter::toBytes(const PlistValue& value)
{
    XmlOutput out(nullptr);
    if (!writeDocument(out, [&] { writeValue(out, value, 0); }))
        return {};
    return std::move(out.buffer());
}

QByteArray PlistXmlWriter::realText(double value)
{
    if (std::isnan(value))
        return QByteArrayLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QByteArrayLiteral("+infinity") : QByteArrayLiteral("-infinity");

    // The shortest digits that read back exactly, laid out as Python's repr does:
    // positional between 1e-4 and 1e16, otherwise scientific with a two-digit exponent.
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value,
                                         std::chars_format::scientific);
    Q_UNUSED(ec);
    const std::string_view text(buffer, size_t(end - buffer));
    const size_t ePos = text.find('e');
    std::string_view mantissa = text.substr(0, ePos);
    const int exponent = std::stoi(std::string(text.substr(ePos + 1)));

    QByteArray result;
    if (mantissa.front() == '-') {
        result.append('-');
        mantissa.remove_prefix(1);
    }
    std::string digits;
    for (char c : mantissa) {
        if (c != '.')
            digits.push_back(c);
    }

    if (exponent >= -4 && exponent < 16) {
        if (exponent >= 0) {
            if (digits.size() <= size_t(exponent) + 1)
                digits.append(size_t(exponent) + 1 - digits.size(), '0');
            result.append(digits.data(), qsizetype(exponent) + 1);
            result.append('.');
            const std::string fraction = digits.substr(size_t(exponent) + 1);
            result.append(fraction.empty() ? "0" : fraction.c_str());
        } else {
            result.append("0.");
            result.append(QByteArray(-exponent - 1, '0'));
            result.append(digits.c_str());
        }
        return result;
    }
    result.append(digits[0]);
    if (digits.size() > 1) {
        result.append('.');
        result.append(digits.c_str() + 1);
    }
    result.append(exponent < 0 ? "e-" : "e+");
    const int magnitude = std::abs(exponent);
    if (magnitude < 10)
        result.append('0');
    result.append(QByteArray::number(magnitude));
    return result;
}

PlistDate PlistXmlWriter::writtenDate(PlistDate date)
{
    // The years 0000 to 9999: four digits, as every reader of the format takes them.
    constexpr double earliest = -62167219200.0 - double(PlistDate::referenceDateUnixSeconds);
    constexpr double latest = 253402300799.0 - double(PlistDate::referenceDateUnixSeconds);
    const double seconds = date.secondsSinceReferenceDate;
    if (std::isnan(seconds))
        return PlistDate{0};
    return PlistDate{std::clamp(std::floor(seconds), earliest, latest)};
}

QByteArray PlistXmlWriter::dateText(PlistDate date)
{
    char buffer[kDateTextLength];
    return QByteArray(buffer, formatDate(date, buffer) - buffer);
}
