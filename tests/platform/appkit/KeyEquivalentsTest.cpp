/*
 * Checks the conversions between the program's key-equivalent masks and Qt's modifier and key
 * types. It also checks the rewriting of key names written in text into this desktop's own form.
 * Each test is a table of cases checked in a loop, with SCOPED_TRACE naming the failing input
 * where one is given.
 */
#include "KeyEquivalents.h"

#include <gtest/gtest.h>

namespace {

// Command maps to Qt's Control and Control maps to Meta. Every case is checked in both directions,
// so the mapping must be one-to-one over these bits, and an empty mask must match NoModifier.
TEST(KeyEquivalentsTest, ModifierMask_MapsCommandOptionControlShiftBothWays)
{
    const struct {
        unsigned mask;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {
        {KeyEquivalents::CommandKeyMask, Qt::ControlModifier},
        {KeyEquivalents::AlternateKeyMask, Qt::AltModifier},
        {KeyEquivalents::ControlKeyMask, Qt::MetaModifier},
        {KeyEquivalents::ShiftKeyMask, Qt::ShiftModifier},
        {KeyEquivalents::CommandKeyMask | KeyEquivalents::AlternateKeyMask,
         Qt::ControlModifier | Qt::AltModifier},
        {0, Qt::NoModifier},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(KeyEquivalents::modifiers(testCase.mask), testCase.modifiers);
        EXPECT_EQ(KeyEquivalents::modifierMask(testCase.modifiers), testCase.mask);
    }
    // Only the four modifier bits are read; any other bit maps to no modifier at all.
    EXPECT_EQ(KeyEquivalents::modifiers(1u << 16), Qt::NoModifier) << "Caps Lock is no modifier";
}

// An uppercase letter adds Shift to the sequence. A single private-use character names a special
// key: the base plus four is expected as F5. An empty key, more than one character, or a character
// with no key gives an empty sequence.
TEST(KeyEquivalentsTest, KeySequence_FromKeyAndMask)
{
    const struct {
        QString key;
        unsigned mask;
        QKeySequence expected;
    } cases[] = {
        {QStringLiteral("n"), KeyEquivalents::CommandKeyMask, QKeySequence(Qt::CTRL | Qt::Key_N)},
        {QStringLiteral("N"), KeyEquivalents::CommandKeyMask,
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)},
        {QStringLiteral("1"), KeyEquivalents::CommandKeyMask | KeyEquivalents::AlternateKeyMask,
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1)},
        {QStringLiteral("d"), KeyEquivalents::ControlKeyMask, QKeySequence(Qt::META | Qt::Key_D)},
        {QString(QChar(0xf700)), KeyEquivalents::CommandKeyMask,
         QKeySequence(Qt::CTRL | Qt::Key_Up)},
        {QString(QChar(0xf704 + 4)), 0, QKeySequence(Qt::Key_F5)},
        {QString(QChar(0x7f)), KeyEquivalents::CommandKeyMask,
         QKeySequence(Qt::CTRL | Qt::Key_Backspace)},
        {QString(), KeyEquivalents::CommandKeyMask, QKeySequence()},
        {QStringLiteral("ab"), KeyEquivalents::CommandKeyMask, QKeySequence()},
        {QString(QChar(0xf8ff)), KeyEquivalents::CommandKeyMask, QKeySequence()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.key.toStdString());
        EXPECT_EQ(KeyEquivalents::keySequence(testCase.key, testCase.mask), testCase.expected);
    }
}

TEST(KeyEquivalentsTest, NativeKeyNames_NameTheSystemsKeysAsThisDesktopDoes)
{
    // Builds each expected text from Qt's own native rendering rather than from fixed strings, so
    // the cases hold on desktops whose key names differ.
    const auto native = [](Qt::KeyboardModifiers modifiers, Qt::Key key) {
        return QKeySequence(QKeyCombination(modifiers, key)).toString(QKeySequence::NativeText);
    };
    // A name is rewritten when every part is a known key word, as in "Command-Shift-Hyphen" or
    // "Command-&", and a trailing period stays outside it. "Norva-style" and "Command-Unknown"
    // each have a part that is not a key word, so they stay. "Option-click" and "Control-click"
    // become Alt and Meta followed by "+click".
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"Go to first record.\nCommand-Control-Colon",
         "Go to first record.\n" + native(Qt::ControlModifier | Qt::MetaModifier, Qt::Key_Colon)},
        {"Go to previous page\nCommand-Semicolon.",
         "Go to previous page\n" + native(Qt::ControlModifier, Qt::Key_Semicolon) + "."},
        {"Grab link.\nCommand-Option-Control-G",
         "Grab link.\n" +
             native(Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier, Qt::Key_G)},
        {"Insert && for multi-key search.\nCommand-&",
         "Insert && for multi-key search.\n" + native(Qt::ControlModifier, Qt::Key_Ampersand)},
        {"Reduce\nCommand-Shift-Hyphen",
         "Reduce\n" + native(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Minus)},
        {"Print\nCommand-P", "Print\n" + native(Qt::ControlModifier, Qt::Key_P)},
        {"Option-click to toggle.\nControl-click to toggle.",
         "Alt+click to toggle.\nMeta+click to toggle."},
        // Words that only look like keys stay as written.
        {"Classic Norva-style and Internet-style", "Classic Norva-style and Internet-style"},
        {"Command-Unknown", "Command-Unknown"},
        {QString(), QString()},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.text.toStdString());
        EXPECT_EQ(KeyEquivalents::nativeKeyNames(testCase.text), testCase.expected);
    }
}

} // namespace
