/*
 * Turns key equivalents in the system tables' form, a one-character key string plus a mask of
 * platform flag bits, into Qt shortcuts, and rewrites texts that name keys in the system's words
 * into this desktop's names. One table pairs each flag with a Qt modifier, and every conversion
 * between masks and modifiers walks it, so all the functions agree on what Command, Option and
 * Control mean. keySequence tries the special-key table, then the function-key run, then the
 * character itself. nativeKeyNames finds modifier-word runs with a regular expression and formats
 * each run as QKeySequence's native text.
 */
#include "KeyEquivalents.h"

#include <QAction>
#include <QRegularExpression>

#include <array>
#include <utility>

namespace {

// Both directions walk this table, so a mask converted to modifiers and back keeps just these four
// bits: CommandKeyMask|ShiftKeyMask gives Ctrl+Shift, which maps back to the same two bits.
constexpr std::array<std::pair<unsigned, Qt::KeyboardModifier>, 4> modifierTable{{
    {KeyEquivalents::ShiftKeyMask, Qt::ShiftModifier},
    {KeyEquivalents::ControlKeyMask, Qt::MetaModifier},
    {KeyEquivalents::AlternateKeyMask, Qt::AltModifier},
    {KeyEquivalents::CommandKeyMask, Qt::ControlModifier},
}};

// Keys the tables write as control or private-use characters.
constexpr std::array<std::pair<char16_t, Qt::Key>, 20> specialKeyTable{{
    {0x03, Qt::Key_Enter},      {0x08, Qt::Key_Backspace}, {0x09, Qt::Key_Tab},
    {0x0d, Qt::Key_Return},     {0x1b, Qt::Key_Escape},    {0x7f, Qt::Key_Backspace},
    {0xf700, Qt::Key_Up},       {0xf701, Qt::Key_Down},    {0xf702, Qt::Key_Left},
    {0xf703, Qt::Key_Right},    {0xf727, Qt::Key_Insert},  {0xf728, Qt::Key_Delete},
    {0xf729, Qt::Key_Home},     {0xf72b, Qt::Key_End},     {0xf72c, Qt::Key_PageUp},
    {0xf72d, Qt::Key_PageDown}, {0x19, Qt::Key_Backtab},   {0x20, Qt::Key_Space},
    {0xf739, Qt::Key_Clear},    {0xf746, Qt::Key_Help},
}};

// The system's own words for modifier keys, as its mask bits.
constexpr std::array<std::pair<const char*, unsigned>, 4> modifierNameTable{{
    {"Command", KeyEquivalents::CommandKeyMask},
    {"Control", KeyEquivalents::ControlKeyMask},
    {"Option", KeyEquivalents::AlternateKeyMask},
    {"Shift", KeyEquivalents::ShiftKeyMask},
}};

// Keys its texts name in words rather than by their character.
constexpr std::array<std::pair<const char*, Qt::Key>, 13> keyNameTable{{
    {"Semicolon", Qt::Key_Semicolon},
    {"Apostrophe", Qt::Key_Apostrophe},
    {"Colon", Qt::Key_Colon},
    {"Comma", Qt::Key_Comma},
    {"Period", Qt::Key_Period},
    {"Equal", Qt::Key_Equal},
    {"Hyphen", Qt::Key_Minus},
    {"Slash", Qt::Key_Slash},
    {"Space", Qt::Key_Space},
    {"Return", Qt::Key_Return},
    {"Tab", Qt::Key_Tab},
    {"Delete", Qt::Key_Backspace},
    {"Escape", Qt::Key_Escape},
}};

// The key a text names after its modifiers; 0 for a word it does not know.
int namedKey(const QString& name)
{
    for (const auto& [word, key] : keyNameTable) {
        if (name == QLatin1String(word))
            return key;
    }
    if (name.size() != 1)
        return 0;
    const QChar character = name.at(0);
    // Only printable ASCII other than space passes. "k" becomes 'K', which is Qt::Key_K, and ";"
    // keeps its own code, Qt::Key_Semicolon; "é" gives 0.
    if (character.unicode() > 0x7e || character.isSpace())
        return 0;
    // Qt names letter keys by their upper-case form, and printable ASCII by its code.
    return character.toUpper().unicode();
}

constexpr char16_t firstFunctionKey = 0xf704; // F1; F1 to F35 follow in order
constexpr int functionKeyCount = 35;

} // namespace

Qt::KeyboardModifiers KeyEquivalents::modifiers(unsigned modifierMask)
{
    Qt::KeyboardModifiers result;
    for (const auto& [flag, modifier] : modifierTable) {
        if (modifierMask & flag)
            result |= modifier;
    }
    return result;
}

unsigned KeyEquivalents::modifierMask(Qt::KeyboardModifiers modifiers)
{
    unsigned result = 0;
    for (const auto& [flag, modifier] : modifierTable) {
        if (modifiers & modifier)
            result |= flag;
    }
    return result;
}

QKeySequence KeyEquivalents::keySequence(const QString& keyEquivalent, unsigned modifierMask)
{
    if (keyEquivalent.size() != 1)
        return {};
    const char16_t character = keyEquivalent.at(0).unicode();
    Qt::KeyboardModifiers keyModifiers = modifiers(modifierMask);

    int key = 0;
    // The loop does not stop at a match, but each character appears once in the table, so at most
    // one entry sets the key.
    for (const auto& [special, qtKey] : specialKeyTable) {
        if (special == character)
            key = qtKey;
    }
    // The function-key run ends just below 0xf727, so it cannot overlap the table. For example,
    // 0xf704 + 4 gives Qt::Key_F5.
    if (!key && character >= firstFunctionKey && character < firstFunctionKey + functionKeyCount)
        key = Qt::Key_F1 + (character - firstFunctionKey);
    if (!key) {
        if (character >= 0xf700 && character <= 0xf8ff)
            return {}; // a function key this table does not know
        const QChar qchar(character);
        // "N" with the default Command mask gives Ctrl+Shift+N, while "n" gives Ctrl+N.
        if (qchar.isUpper())
            keyModifiers |= Qt::ShiftModifier;
        // Qt names letter keys by their upper-case form.
        key = qchar.toUpper().unicode();
    }
    return QKeySequence(QKeyCombination(keyModifiers, Qt::Key(key)));
}

void KeyEquivalents::setShortcut(QAction* item, const QKeySequence& keys)
{
    // The title is cut at its first tab before anything is appended, so text added by an earlier
    // call is dropped and repeated calls do not stack.
    item->setShortcut(keys);
    QString title = item->text();
    const qsizetype tab = title.indexOf(u'\t');
    if (tab >= 0)
        title.truncate(tab);
    const QString keyText = keys.toString(QKeySequence::NativeText);
    // Only a key text containing '&' goes into the title, doubled so the menu shows it literally;
    // every other key is left to the menu's own shortcut column.
    if (keyText.contains(u'&'))
        title += u'\t' + QString(keyText).replace(u'&', QStringLiteral("&&"));
    if (title != item->text())
        item->setText(title);
}

QString KeyEquivalents::nativeKeyNames(const QString& text)
{
    // One or more modifier words, each followed by '-', then a run of letters or a single
    // non-space, non-letter character. "Command-Control-Semicolon" gives group 1
    // "Command-Control-" and group 2 "Semicolon"; "Shift-;" gives ";".
    static const QRegularExpression named(
        QStringLiteral(R"(((?:(?:Command|Control|Option|Shift)-)+)([A-Za-z]+|[^\sA-Za-z]))"));
    QString result;
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = named.globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        unsigned mask = 0;
        for (const QString& word : match.captured(1).split(u'-', Qt::SkipEmptyParts)) {
            for (const auto& [name, flag] : modifierNameTable) {
                if (word == QLatin1String(name))
                    mask |= flag;
            }
        }
        const QString keyName = match.captured(2);
        QString native;
        // A chord's native text ends in its key, so formatting the modifiers with A and chopping
        // that character leaves the modifiers and their separator. "Alt+A" becomes "Alt+", then
        // "Alt+click".
        if (keyName == QLatin1String("click")) {
            // A modifier-click: the modifiers as a shortcut names them, and the click.
            native = QKeySequence(QKeyCombination(modifiers(mask), Qt::Key_A))
                         .toString(QKeySequence::NativeText);
            native.chop(1);
            native += keyName;
        } else if (const int key = namedKey(keyName)) {
            native = QKeySequence(QKeyCombination(modifiers(mask), Qt::Key(key)))
                         .toString(QKeySequence::NativeText);
        } else {
            // A key word namedKey does not know leaves the match as written, because copied does
            // not move past it.
            continue;
        }
        result += QStringView(text).mid(copied, match.capturedStart() - copied);
        result += native;
        copied = match.capturedEnd();
    }
    result += QStringView(text).mid(copied);
    return result;
}
