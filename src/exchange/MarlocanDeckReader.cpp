#include "MarlocanDeckReader.h"

#include "MacRomanCodec.h"

#include <algorithm>

namespace {

// Whether the last characters look like the card text a deck cut short ends in rather than
// a trailer: ordinary text, no card marker, and after a card's text that did not end its
// line (the text before a trailer or a marker ends in a carriage return, or is a marker).
bool endsInCardText(QStringView text, QLatin1StringView marker)
{
    using Reader = MarlocanDeckReader;
    if (text.size() <= Reader::HeaderLength + Reader::TrailerLength)
        return false;
    const QStringView last = text.last(Reader::TrailerLength);
    const QChar before = text[text.size() - Reader::TrailerLength - 1];
    if (last.contains(marker) || before == u'\r' ||
        text.first(text.size() - Reader::TrailerLength).endsWith(marker))
        return false;
    return std::all_of(last.begin(), last.end(),
                       [](QChar c) { return c == u'\r' || c == u'\t' || c.isPrint(); });
}

} // namespace

std::optional<QStringList> MarlocanDeckReader::cards(QByteArrayView deck)
{
    std::optional<Deck> read = MarlocanDeckReader::read(deck);
    return read ? std::optional<QStringList>(std::move(read->cards)) : std::nullopt;
}

std::optional<MarlocanDeckReader::Deck> MarlocanDeckReader::read(QByteArrayView deck)
{
    QString text = MacRomanCodec::toUnicode(deck);
    const QLatin1StringView marker("*\rN");
    // Decks of one version start their cards with P: the same marker.
    for (qsizetype at = text.indexOf(QLatin1StringView("*\r"), HeaderLength); at >= 0;
         at = text.indexOf(QLatin1StringView("*\r"), at + 2)) {
        if (at + 2 < text.size() && (text[at + 2] == QLatin1Char('P') || text[at + 2] == QLatin1Char('p')))
            text[at + 2] = QLatin1Char('N');
    }
    if (text.indexOf(marker, HeaderLength) < 0)
        return std::nullopt;
    Deck read;
    read.trailerMissing = endsInCardText(text, marker);
    QStringList& cards = read.cards;
    const qsizetype end = text.size() - (read.trailerMissing ? 0 : TrailerLength);
    const QStringView all(text);
    qsizetype current = HeaderLength;
    while (current < end) {
        const qsizetype next = all.indexOf(marker, current);
        if (next >= 0 && next + marker.size() <= end) {
            cards.append(all.sliced(current, next - current).toString());
            current = next + marker.size();
        } else {
            cards.append(all.sliced(current, end - current).toString());
            current = end;
        }
    }
    // The text area and the list's first line break lines at line feeds only; a
    // carriage return left in would run two lines together.
    for (QString& card : cards)
        card.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return read;
}
