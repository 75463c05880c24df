// The session store and DevTools list fuzzers' saved corpora, replayed on every build.
#include "BrowserPagesFuzzChecks.h"
#include "CorpusReplay.h"

TEST(BrowserPagesFuzzReplayTest, SessionStoreCorpus_Holds)
{
    replayCorpus(QStringLiteral("session_store"), sessionStoreHolds);
}

TEST(BrowserPagesFuzzReplayTest, DevToolsListCorpus_Holds)
{
    replayCorpus(QStringLiteral("devtools_list"), devToolsListHolds);
}
