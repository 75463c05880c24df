// The delimited-text fuzzers' saved corpora, replayed on every build.
#include "CorpusReplay.h"
#include "CsvPiecesFuzzChecks.h"
#include "DelimitedTextFuzzChecks.h"

TEST(DelimitedTextFuzzReplayTest, SavedCorpus_Holds)
{
    replayCorpus(QStringLiteral("delimited_text"), delimitedTextHolds);
}

TEST(DelimitedTextFuzzReplayTest, CsvPiecesCorpus_ReadAsTheWhole)
{
    replayCorpus(QStringLiteral("csv_pieces"), csvPiecesHold);
}
