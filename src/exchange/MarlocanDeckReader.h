#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

// A Marlocan card deck: Mac OS Roman text with a 6-character header and trailer, its
// cards between them separated by asterisk, carriage return and N (or P, of either case).
// The last six characters are the trailer, always: no rule tells six letters of trailer from
// six letters of a card, so a deck cut short loses up to its last six characters.
class MarlocanDeckReader {
public:
    static constexpr qsizetype HeaderLength = 6;
    static constexpr qsizetype TrailerLength = 6;

    // The cards' texts in deck order, an empty card kept, their carriage returns line
    // feeds; nothing when the deck holds no card marker after its header.
    static std::optional<QStringList> cards(QByteArrayView deck);
};
