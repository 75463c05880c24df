#pragma once

#include "RecordData.h"

#include <QString>

// What a table cell shows of a value: no cell is wide or tall enough for more than the
// first few thousand characters, and laying out the rest of a value of megabytes at every
// paint would hold the window. Editing takes the whole value.
class CellText {
public:
    static constexpr qsizetype LongestShown = 2000;

    // On one line: a value stored with breaks is shown as it is edited.
    static QString shown(const QString& value)
    {
        if (value.size() <= LongestShown)
            return RecordData::cleanedFieldValue(value);
        qsizetype cut = LongestShown;
        // Never half a character.
        if (value.at(cut - 1).isHighSurrogate())
            --cut;
        return RecordData::cleanedFieldValue(value.left(cut)) + QChar(0x2026);
    }
};
