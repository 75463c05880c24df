// The e-mail fuzzers' saved corpora, replayed on every build.
#include "CorpusReplay.h"
#include "EmailMessageFuzzChecks.h"
#include "MailHtmlFuzzChecks.h"

TEST(EmailMessageFuzzReplayTest, SavedCorpus_Holds)
{
    replayCorpus(QStringLiteral("email_message"), emailMessageHolds);
}

TEST(EmailMessageFuzzReplayTest, MailHtmlCorpus_Holds)
{
    replayCorpus(QStringLiteral("mail_html"), mailHtmlHolds);
}
