// The Dropbox client against a fake service on 127.0.0.1: the sign-in's code flow, the
// transfers, and how each kind of failure reaches the caller.
#include "DropboxClient.h"
#include "DBClientsManager.h"
#include "FakeDropboxServer.h"
#include "TransferDeadline.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Fifteen lower-case letters and digits, the form isValidAppKey accepts. The redirect scheme
// expected below is "db-" followed by this key.
const QString appKey = QStringLiteral("abcdefghij12345");
// Upper bound for each event-loop wait. QTest::qWaitFor returns false if its condition is still
// unmet by then.
constexpr int waitMilliseconds = 10000;

// Each test gets a fresh temporary directory and fake server. DBClientsManager is pointed at the
// server's base for every endpoint, with this key and a token file inside the directory.
class DropboxClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        DBClientsManager::configure(
            {DropboxEndpoints::allAt(m_server.base()), appKey, tokenPath()});
    }
    // The testing hooks are static, so they are set back to 0 here. The manager is also configured
    // empty, so no client or setting carries over into the next test.
    void TearDown() override
    {
        DropboxClient::setChunkSizeForTesting(0);
        DropboxClient::setLargestDownloadForTesting(0);
        DBClientsManager::configure({});
    }

    QString tokenPath() const { return m_dir.filePath("config/Norva/dropbox-token.json"); }

    // Signed in already, with a token the service takes.
    DropboxClient* signedIn()
    {
        // The token set up here is the one later requests send as "Bearer access-0", with
        // "refresh-0" as its refresh token. Callers assert that the returned client is not null.
        m_server.signInAt(tokenPath());
        return DBClientsManager::authorizedClient();
    }

    // Starts a download on the current client and runs the event loop until the callback has
    // stored its response. On timeout the failed EXPECT is recorded and a default response is
    // returned, so the caller's checks still run.
    DropboxDownloadResponse download(const QString& path, const QString& to)
    {
        std::optional<DropboxDownloadResponse> answer;
        DBClientsManager::authorizedClient()->downloadToFile(
            path, to, [&](const DropboxDownloadResponse& response) { answer = response; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, waitMilliseconds));
        return answer.value_or(DropboxDownloadResponse{});
    }

    // One triple per progress report, in the callback's argument order: bytes just sent, running
    // total, expected total.
    struct Uploaded {
        DropboxBatchResponse response;
        QList<std::array<qint64, 3>> progress;
    };
    // An empty updateRevision gives no revision. The commit is then sent with mode "overwrite";
    // with a revision it is sent as an update.
    Uploaded upload(const QString& local, const QString& remote,
                    const QString& updateRevision = QString())
    {
        Uploaded uploaded;
        bool done = false;
        DropboxCommitInfo commit;
        commit.path = remote;
        commit.updateRevision = updateRevision;
        // A batch of one file. The progress lambda appends each report, and the completion lambda
        // stores the response and sets done, which the wait below polls.
        DBClientsManager::authorizedClient()->batchUploadFiles(
            {{local, commit}},
            [&](qint64 just, qint64 total, qint64 expected) {
                uploaded.progress.append({just, total, expected});
            },
            [&](const DropboxBatchResponse& response) {
                uploaded.response = response;
                done = true;
            });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, waitMilliseconds));
        return uploaded;
    }

    // Writes into the temporary directory and returns the full path. The QFile is closed when the
    // function returns, so the bytes are on disk before the caller uses the path.
    QString writeLocal(const QString& name, const QByteArray& bytes)
    {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    // Begins a sign-in and gives the authorisation page's query.
    QUrlQuery beginSignIn()
    {
        // The callback only keeps the URL that would be opened. The check on the next line assumes
        // the call is made before authorizeFromControllerDesktop returns.
        QUrl opened;
        DBClientsManager::authorizeFromControllerDesktop([&](const QUrl& url) { opened = url; });
        EXPECT_EQ(opened.path(), "/oauth2/authorize");
        return QUrlQuery(opened);
    }

    // Returns nullopt when handleRedirectURL does not take the URL as an answer to a sign-in. Only
    // a taken URL runs the event loop until the result arrives, since that path exchanges the code
    // with the server.
    std::optional<DBOAuthResult> redirect(const QString& url)
    {
        std::optional<DBOAuthResult> result;
        bool handled = DBClientsManager::handleRedirectURL(
            QUrl(url), [&](const DBOAuthResult& r) { result = r; });
        if (handled) {
            EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, waitMilliseconds));
        }
        return result;
    }

    // Declared before m_server, so it is destroyed after it. SetUp asserts that the directory was
    // created.
    QTemporaryDir m_dir;
    FakeDropboxServer m_server;
};

} // namespace

TEST(DropboxAppKeyTest, OnlyFifteenLowerCaseLettersAndDigitsAreAKey)
{
    // The valid key, then the empty string, 14 and 16 characters, upper case, and a hyphen as the
    // last character.
    const std::pair<const char*, bool> cases[] = {
        {"abcdefghij12345", true},  {"", false},
        {"abcdefghij1234", false},  {"abcdefghij123456", false},
        {"ABCDEFGHIJ12345", false}, {"abcdefghij1234-", false}};
    for (const auto& [key, valid] : cases)
        EXPECT_EQ(DBClientsManager::isValidAppKey(QString::fromLatin1(key)), valid) << key;
}

TEST(DropboxApiArgumentTest, CharactersBeyondAsciiAreEscaped)
{
    EXPECT_EQ(DropboxClient::apiArgument({{"path", QStringLiteral("/\u00dcber.nv3")}}),
              R"({"path":"/\u00dcber.nv3"})");
    EXPECT_EQ(DropboxClient::apiArgument({{"path", QStringLiteral("/a\u007f\u20ac")}}),
              R"({"path":"/a\u007f\u20ac"})");
}

TEST_F(DropboxClientTest, SignIn_AuthorizePageCarriesTheCodeFlowWithPKCE)
{
    EXPECT_EQ(DBClientsManager::authorizedClient(), nullptr);
    const QUrlQuery query = beginSignIn();
    EXPECT_EQ(query.queryItemValue("client_id"), appKey);
    EXPECT_EQ(query.queryItemValue("response_type"), "code");
    EXPECT_EQ(query.queryItemValue("code_challenge_method"), "S256");
    // A SHA-256 digest is 32 bytes. In base64url without padding that is ceil(32 × 4 / 3) = 43
    // characters.
    EXPECT_EQ(query.queryItemValue("code_challenge").size(), 43);
    EXPECT_EQ(query.queryItemValue("token_access_type"), "offline");
    EXPECT_EQ(query.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              "db-abcdefghij12345://2/token");
    // The state must be at least 16 characters long. Each sign-in draws a new one, as the next
    // line checks.
    EXPECT_GE(query.queryItemValue("state").size(), 16);
    // A second sign-in asks with a state of its own.
    EXPECT_NE(beginSignIn().queryItemValue("state"), query.queryItemValue("state"));
}

TEST_F(DropboxClientTest, SignIn_RedirectExchangesTheCodeWithTheVerifierAndKeepsTheTokenPrivate)
{
    const QUrlQuery query = beginSignIn();
    m_server.setAuthorizationCode("the-code");
    // The redirect carries the state from beginSignIn and the code the server was told to accept.
    const std::optional<DBOAuthResult> result = redirect(
        "db-abcdefghij12345://2/token?code=the-code&state=" + query.queryItemValue("state"));
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isSuccess()) << result->description().toStdString();
    const QList<FakeDropboxServer::Request> exchanges = m_server.requestsTo("/oauth2/token");
    ASSERT_EQ(exchanges.size(), 1);
    const QUrlQuery form = exchanges.front().form();
    EXPECT_EQ(form.queryItemValue("grant_type"), "authorization_code");
    EXPECT_EQ(form.queryItemValue("client_id"), appKey);
    // challengeOf derives a challenge from the verifier that was sent. If it matches the challenge
    // on the authorize page, the verifier belongs to that sign-in.
    EXPECT_EQ(FakeDropboxServer::challengeOf(form.queryItemValue("code_verifier")),
              query.queryItemValue("code_challenge"));
    EXPECT_EQ(form.queryItemValue("redirect_uri", QUrl::FullyDecoded),
              "db-abcdefghij12345://2/token");

    ASSERT_TRUE(DBClientsManager::authorizedClient());
    EXPECT_EQ(DBClientsManager::authorizedClient()->token().accessToken,
              m_server.lastAccessToken());
    // The permission bits are masked with 0777 to drop the file-type bits. 0600 means only the
    // owner may read and write the file.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(tokenPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A new start finds it there.
    DBClientsManager::configure({DropboxEndpoints::allAt(m_server.base()), appKey, tokenPath()});
    ASSERT_TRUE(DBClientsManager::authorizedClient());
    EXPECT_EQ(DBClientsManager::authorizedClient()->token().refreshToken, "refresh-1");
}

TEST_F(DropboxClientTest, SignIn_RedirectsThatAreNoAnswerToIt)
{
    // No sign-in pending: even a well-formed redirect is none.
    EXPECT_FALSE(redirect("db-abcdefghij12345://2/token?code=c&state=s"));
    // With a sign-in pending and the right state, a URL of another scheme, or with another key's
    // scheme, is still not taken.
    const QString state = beginSignIn().queryItemValue("state");
    EXPECT_FALSE(redirect("https://example.org/2/token?code=c&state=" + state));
    EXPECT_FALSE(redirect("db-otherkey123456://2/token?code=c&state=" + state));

    // Another state: an error, and no token asked for.
    std::optional<DBOAuthResult> result =
        redirect("db-abcdefghij12345://2/token?code=c&state=forged");
    // A wrong state is taken as an answer but fails the sign-in, and nothing reaches the token
    // endpoint.
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isError());
    EXPECT_TRUE(m_server.requestsTo("/oauth2/token").isEmpty());

    // The user said no.
    result = redirect("db-abcdefghij12345://2/token?error=access_denied&state=" + state);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->isCancel());
    EXPECT_TRUE(m_server.requestsTo("/oauth2/token").isEmpty());
    EXPECT_EQ(DBClientsManager::authorizedClient(), nullptr);
}

TEST_F(DropboxClientTest, Download_StreamsTheFileWhole)
{
    ASSERT_TRUE(signedIn());
    // A non-ASCII path, so the header check below also covers escaping.
    m_server.files["/\u00dcber.nv3"] = QByteArray(300000, 'x');
    // A file already there is replaced.
    const QString to = writeLocal("download.nv3", "old");
    const DropboxDownloadResponse response = download(QStringLiteral("/\u00dcber.nv3"), to);
    EXPECT_TRUE(response.succeeded());
    EXPECT_TRUE(response.written);
    QFile file(to);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray(300000, 'x'));
    // Moved into place: nothing written beside it is left.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{"download.nv3"});
    const FakeDropboxServer::Request request = m_server.requestsTo("/2/files/download").front();
    // The path is sent in the dropbox-api-arg header, escaped as apiArgument does it. The bearer
    // token is the one signedIn set up.
    EXPECT_EQ(request.headers.value("dropbox-api-arg"), R"({"path":"/\u00dcber.nv3"})");
    EXPECT_EQ(request.headers.value("authorization"), "Bearer access-0");
}

TEST_F(DropboxClientTest, Download_PastTheLargestSize_StopsAndLeavesNoFile)
{
    ASSERT_TRUE(signedIn());
    // With a bound of 100000 bytes, the 300000 byte file is refused. A file of exactly 100000
    // bytes is taken whole, so the bound is inclusive.
    DropboxClient::setLargestDownloadForTesting(100000);
    m_server.files["/big.nv3"] = QByteArray(300000, 'x');
    const QString to = m_dir.filePath("big.nv3");
    const DropboxDownloadResponse response = download(QStringLiteral("/big.nv3"), to);
    EXPECT_FALSE(response.written);
    EXPECT_EQ(response.writeError, "The file is larger than 2 GB.");
    EXPECT_FALSE(QFile::exists(to));

    // Right at the bound the file is taken whole.
    m_server.files["/big.nv3"] = QByteArray(100000, 'y');
    EXPECT_TRUE(download(QStringLiteral("/big.nv3"), to).written);
    EXPECT_EQ(QFileInfo(to).size(), 100000);
}

TEST_F(DropboxClientTest, Download_EachFailureHasItsKindAndWritesNothing)
{
    ASSERT_TRUE(signedIn());
    m_server.files["/a.nv3"] = "bytes";
    using Kind = DropboxRequestError::Kind;
    // answer is the scripted reply to the next request on the route. kind is the expected
    // request-error kind, left empty where a route error is expected instead.
    struct Case {
        const char* name;
        FakeDropboxServer::Scripted answer;
        std::optional<Kind> kind; // none: a route error
    };
    // Status maps to kind: 409 gives a route error, 503 InternalServer, 400 BadInput, 401 Auth,
    // 429 RateLimit and 418 plain Http. A dropped connection, a cut-off body and a 2 << 20 =
    // 2097152 byte error body each end as Client.
    const Case cases[] = {
        {"route",
         {409,
          R"({"error_summary":"path/not_found/","error":{".tag":"path","path":{".tag":"not_found"}}})"},
         {}},
        {"server", {503, "busy"}, Kind::InternalServer},
        {"input", {400, "bad"}, Kind::BadInput},
        {"auth", {401, R"({"error_summary":"invalid_access_token/"})"}, Kind::Auth},
        {"rate", {429, "{}"}, Kind::RateLimit},
        {"other", {418, "teapot"}, Kind::Http},
        {"dropped", {200, {}, true}, Kind::Client},
        {"cut off", {200, "the first part", false, 100000}, Kind::Client},
        {"huge", {500, QByteArray(2 << 20, 'x')}, Kind::Client},
    };

    // With refresh refused, the 401 case cannot be rescued by a refresh and a retry, so it reaches
    // the caller as Auth. That case also drops the sign-in, hence the new sign-in at the end of
    // the loop.
    m_server.setRefusesRefresh(true);
    for (const Case& c : cases) {
        m_server.script("/2/files/download", c.answer);
        // Qt sends a request again once when the connection closes unanswered.
        if (c.answer.drop)
            m_server.script("/2/files/download", c.answer);
        // Each case writes to its own name, so a file left by any case would show up in the
        // directory check after the loop.
        const QString to = m_dir.filePath(QString::fromLatin1(c.name));
        const DropboxDownloadResponse response = download("/a.nv3", to);
        EXPECT_FALSE(response.succeeded()) << c.name;
        EXPECT_FALSE(QFile::exists(to)) << c.name;
        if (c.kind) {
            ASSERT_TRUE(response.requestError) << c.name;
            EXPECT_EQ(response.requestError->kind, *c.kind) << c.name;
        } else {
            ASSERT_TRUE(response.routeError) << c.name;
            EXPECT_TRUE(response.routeError->isPath());
            EXPECT_EQ(response.routeError->lookupTag, "not_found");
        }
        // The refused refresh forgot the token: signed in again for the next case.
        if (!DBClientsManager::authorizedClient())
            signedIn();
    }
    // Not even a part of a file is left behind.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files), QStringList{});
    // A folder that cannot take the file: an answer, but nothing written.
    const DropboxDownloadResponse response = download("/a.nv3", m_dir.filePath("missing/a.nv3"));
    EXPECT_TRUE(response.succeeded());
    EXPECT_FALSE(response.written);
    EXPECT_FALSE(response.writeError.isEmpty());
}

TEST_F(DropboxClientTest, ExpiredToken_RefreshedOnceThenTheRequestIsRetried)
{
    ASSERT_TRUE(signedIn());
    m_server.files["/a.nv3"] = "bytes";
    // The expired token makes the first download fail. The client sends one refresh_token request
    // with refresh-0 and repeats the download, so that route sees two requests, and the new access
    // token is stored in the file.
    m_server.expireAccessTokens();
    EXPECT_TRUE(download("/a.nv3", m_dir.filePath("a.nv3")).written);
    const QList<FakeDropboxServer::Request> refreshes = m_server.requestsTo("/oauth2/token");
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes.front().form().queryItemValue("grant_type"), "refresh_token");
    EXPECT_EQ(refreshes.front().form().queryItemValue("refresh_token"), "refresh-0");
    EXPECT_EQ(m_server.requestsTo("/2/files/download").size(), 2);
    QFile stored(tokenPath());
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(QJsonDocument::fromJson(stored.readAll())["access_token"].toString(),
              m_server.lastAccessToken());
}

TEST_F(DropboxClientTest, RefusedRefresh_FailsAsAuthAndForgetsTheSignIn)
{
    ASSERT_TRUE(signedIn());
    m_server.files["/a.nv3"] = "bytes";
    m_server.expireAccessTokens();
    m_server.setRefusesRefresh(true);
    const DropboxDownloadResponse response = download("/a.nv3", m_dir.filePath("a.nv3"));
    ASSERT_TRUE(response.requestError);
    EXPECT_EQ(response.requestError->kind, DropboxRequestError::Kind::Auth);
    EXPECT_FALSE(QFile::exists(tokenPath()));
    // Processes pending deferred deletions first, so a client released with deleteLater is gone
    // before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(DBClientsManager::authorizedClient(), nullptr);
}

TEST_F(DropboxClientTest, Upload_InChunksThenOneOverwritingCommit)
{
    ASSERT_TRUE(signedIn());
    // With 40000 byte chunks, 100000 bytes go as 40000 + 40000 + 20000. That is three appends at
    // offsets 0, 40000 and 80000, and only the last one is marked close.
    DropboxClient::setChunkSizeForTesting(40000);
    // Byte i holds i × 7 truncated to a char, so a piece at the wrong offset would make the stored
    // file differ.
    QByteArray bytes(100000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7);
    const QString local = writeLocal("My Cards.nv3", bytes);
    const Uploaded uploaded = upload(local, "/My Cards.nv3");
    ASSERT_TRUE(uploaded.response.results);
    ASSERT_EQ(uploaded.response.results->size(), 1);
    EXPECT_EQ(uploaded.response.results->front().first, local);
    EXPECT_TRUE(uploaded.response.results->front().second.success);
    EXPECT_EQ(uploaded.response.results->front().second.pathDisplay, "/My Cards.nv3");
    EXPECT_EQ(m_server.files.value("/My Cards.nv3"), bytes);
    EXPECT_EQ(uploaded.progress,
              (QList<std::array<qint64, 3>>{
                  {40000, 40000, 100000}, {40000, 80000, 100000}, {20000, 100000, 100000}}));
    // All three pieces, the first one included, go through append_v2, so the session start carries
    // none of the bytes.
    const QList<FakeDropboxServer::Request> appends =
        m_server.requestsTo("/2/files/upload_session/append_v2");
    ASSERT_EQ(appends.size(), 3);
    EXPECT_FALSE(appends[1].argument().value("close").toBool());
    EXPECT_TRUE(appends[2].argument().value("close").toBool());
    EXPECT_EQ(appends[2].argument().value("cursor").toObject().value("offset").toInt(), 80000);
    const QJsonObject commit =
        QJsonDocument::fromJson(m_server.requestsTo("/2/files/upload_session/finish_batch_v2")
                                    .front()
                                    .body)["entries"][0]["commit"]
            .toObject();
    // Without a revision, the commit holds only the path and the plain string "overwrite".
    EXPECT_EQ(commit, (QJsonObject{{"path", "/My Cards.nv3"}, {"mode", "overwrite"}}));
}

// A download tells the file's revision; an upload given it replaces the file only while it
// is still that revision, and a conflict says so.
TEST_F(DropboxClientTest, Upload_AsAnUpdateOfTheRevisionDownloaded_RefusedOnceWrittenMeanwhile)
{
    ASSERT_TRUE(signedIn());
    m_server.files["/My Cards.nv3"] = "first";
    const DropboxDownloadResponse downloaded =
        download("/My Cards.nv3", m_dir.filePath("download.nv3"));
    ASSERT_TRUE(downloaded.written);
    EXPECT_EQ(downloaded.revision, m_server.revisionOf("/My Cards.nv3"));
    EXPECT_FALSE(downloaded.revision.isEmpty());
    const QString local = writeLocal("My Cards.nv3", "merged");

    // Written there meanwhile: nothing replaced.
    m_server.files["/My Cards.nv3"] = "written elsewhere";
    // The server's file was changed after the download, so the revision that was downloaded is no
    // longer current.
    Uploaded uploaded = upload(local, "/My Cards.nv3", downloaded.revision);
    ASSERT_TRUE(uploaded.response.results);
    const DropboxBatchResultEntry refused = uploaded.response.results->front().second;
    EXPECT_FALSE(refused.success);
    EXPECT_TRUE(refused.conflict);
    // The refusal is reported as a conflict with failure tag "path", and the remote bytes stay as
    // they were.
    EXPECT_EQ(refused.failure, "path");
    EXPECT_EQ(m_server.files.value("/My Cards.nv3"), "written elsewhere");
    const QJsonObject commit =
        QJsonDocument::fromJson(m_server.requestsTo("/2/files/upload_session/finish_batch_v2")
                                    .back()
                                    .body)["entries"][0]["commit"]
            .toObject();
    // With a revision, mode becomes an object tagged update that carries the revision.
    EXPECT_EQ(commit["mode"].toObject(),
              (QJsonObject{{".tag", "update"}, {"update", downloaded.revision}}));

    // Still the revision given: replaced.
    uploaded = upload(local, "/My Cards.nv3", m_server.revisionOf("/My Cards.nv3"));
    ASSERT_TRUE(uploaded.response.results);
    EXPECT_TRUE(uploaded.response.results->front().second.success);
    EXPECT_FALSE(uploaded.response.results->front().second.conflict);
    EXPECT_EQ(m_server.files.value("/My Cards.nv3"), "merged");
}

TEST_F(DropboxClientTest, Upload_SeveralFilesInPieces_EachCommittedWhole)
{
    ASSERT_TRUE(signedIn());
    // With 40000 byte chunks, 100000 bytes and 120000 bytes each take three appends: the last
    // piece is 20000 and 40000 bytes.
    DropboxClient::setChunkSizeForTesting(40000);
    const auto patterned = [](qsizetype size, int step) {
        QByteArray bytes(size, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * step);
        return bytes;
    };
    const QByteArray first = patterned(100000, 7);
    const QByteArray second = patterned(120000, 13);
    const QString a = writeLocal("a.nv3", first);
    const QString b = writeLocal("b.nv3", second);
    bool done = false;
    DropboxBatchResponse response;
    DBClientsManager::authorizedClient()->batchUploadFiles(
        {{a, DropboxCommitInfo{"/a.nv3"}}, {b, DropboxCommitInfo{"/b.nv3"}}}, nullptr,
        [&](const DropboxBatchResponse& answer) {
            response = answer;
            done = true;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, waitMilliseconds));
    ASSERT_TRUE(response.results);
    ASSERT_EQ(response.results->size(), 2);
    EXPECT_TRUE(response.results->at(0).second.success);
    EXPECT_TRUE(response.results->at(1).second.success);
    EXPECT_EQ(m_server.files.value("/a.nv3"), first);
    EXPECT_EQ(m_server.files.value("/b.nv3"), second);
    // Each session's pieces at their offsets, one file after the other.
    QList<std::pair<QString, int>> cursors;
    for (const FakeDropboxServer::Request& append :
         m_server.requestsTo("/2/files/upload_session/append_v2")) {
        const QJsonObject cursor = append.argument().value("cursor").toObject();
        cursors.append({cursor.value("session_id").toString(), cursor.value("offset").toInt()});
    }
    // Every append of the first session comes before any of the second, so the files are sent one
    // after the other.
    EXPECT_EQ(cursors, (QList<std::pair<QString, int>>{{"session-1", 0},
                                                       {"session-1", 40000},
                                                       {"session-1", 80000},
                                                       {"session-2", 0},
                                                       {"session-2", 40000},
                                                       {"session-2", 80000}}));
}

TEST_F(DropboxClientTest, Upload_FailuresByFileAndOfTheBatch)
{
    ASSERT_TRUE(signedIn());
    // Chunk size 4 splits the ten bytes into 4 + 4 + 2.
    DropboxClient::setChunkSizeForTesting(4);
    const QString local = writeLocal("a.nv3", "0123456789");
    m_server.files["/a.nv3"] = "old";

    // Cut off mid-append: the file failed, with its request error, and was not committed.
    m_server.script("/2/files/upload_session/append_v2", {200, "null"});
    m_server.script("/2/files/upload_session/append_v2", {200, {}, true});
    Uploaded uploaded = upload(local, "/a.nv3");
    ASSERT_TRUE(uploaded.response.results);
    EXPECT_FALSE(uploaded.response.results->front().second.success);
    // With no commit answer there is no failure tag. The cause is in requestErrors instead, keyed
    // by the local path.
    EXPECT_FALSE(uploaded.response.results->front().second.failure);
    ASSERT_TRUE(uploaded.response.requestErrors.contains(local));
    EXPECT_EQ(uploaded.response.requestErrors.value(local).kind, DropboxRequestError::Kind::Client);
    EXPECT_TRUE(m_server.requestsTo("/2/files/upload_session/finish_batch_v2").isEmpty());

    // The commit refused for the file.
    m_server.script(
        "/2/files/upload_session/finish_batch_v2",
        {200,
         R"({"entries":[{".tag":"failure","failure":{".tag":"too_many_write_operations"}}]})"});
    uploaded = upload(local, "/a.nv3");
    ASSERT_TRUE(uploaded.response.results);
    // A failure entry in the finish answer comes back as its tag, against that file.
    EXPECT_EQ(uploaded.response.results->front().second.failure, "too_many_write_operations");

    // The batch itself failed: no results.
    m_server.script("/2/files/upload_session/finish_batch_v2", {500, "down"});
    uploaded = upload(local, "/a.nv3");
    EXPECT_FALSE(uploaded.response.results);
    ASSERT_TRUE(uploaded.response.finishRequestError);
    EXPECT_EQ(uploaded.response.finishRequestError->kind,
              DropboxRequestError::Kind::InternalServer);
    EXPECT_EQ(m_server.files.value("/a.nv3"), "old");
}

TEST_F(DropboxClientTest, ASilentService_FailsEveryRequestAtItsDeadline)
{
    ASSERT_TRUE(signedIn());
    m_server.files["/a.nv3"] = "bytes";
    const QString local = writeLocal("up.nv3", QByteArray(3000, 'u'));
    // 3000 bytes in 1000 byte pieces, so a silent append stalls the upload part way through.
    DropboxClient::setChunkSizeForTesting(1000);
    // Each route in turn answers nothing, so only the deadline can end the request. Every case
    // must fail with the deadline message in under 5000 ms.
    TransferDeadline::setAllowanceForTesting(500);
    const QString tooLong = QStringLiteral("The service took too long to answer.");
    const char* const routes[] = {"/2/files/download", "/2/files/upload_session/start",
                                  "/2/files/upload_session/append_v2",
                                  "/2/files/upload_session/finish_batch_v2"};
    for (const char* route : routes) {
        FakeDropboxServer::Scripted silent;
        silent.silent = true;
        m_server.script(QString::fromLatin1(route), silent);
        QElapsedTimer clock;
        clock.start();
        if (QByteArrayView(route) == "/2/files/download") {
            const DropboxDownloadResponse response = download("/a.nv3", m_dir.filePath("down.nv3"));
            ASSERT_TRUE(response.requestError) << route;
            EXPECT_EQ(response.requestError->kind, DropboxRequestError::Kind::Client) << route;
            EXPECT_EQ(response.requestError->summary, tooLong) << route;
        } else {
            const Uploaded uploaded = upload(local, "/up.nv3");
            const DropboxBatchResponse& response = uploaded.response;
            // Where the error lands depends on the step that stalled. The finish step reports in
            // finishRequestError, and earlier steps report against the local file in
            // requestErrors.
            std::optional<DropboxRequestError> error = response.finishRequestError;
            if (!error && response.requestErrors.contains(local))
                error = response.requestErrors.value(local);
            ASSERT_TRUE(error) << route;
            EXPECT_EQ(error->summary, tooLong) << route;
            // No result may report success, whether results is empty or holds the failed file.
            EXPECT_FALSE(response.results && response.results->front().second.success) << route;
        }
        EXPECT_LT(clock.elapsed(), 5000) << route;
    }
    // TearDown resets the chunk size but not the deadline allowance, so the allowance is set back
    // here.
    TransferDeadline::setAllowanceForTesting(0);
    DropboxClient::setChunkSizeForTesting(0);
}

TEST_F(DropboxClientTest, Cancel_StopsTheRequestOnItsWay)
{
    ASSERT_TRUE(signedIn());
    m_server.files["/a.nv3"] = "bytes";
    FakeDropboxServer::Scripted silent;
    silent.silent = true;
    m_server.script("/2/files/download", silent);
    // After 200 ms the download is still waiting on the silent route, and cancel() is called. The
    // callback must get the cancel message within 5 s, with no file left.
    QTimer::singleShot(200, [] { DBClientsManager::authorizedClient()->cancel(); });
    QElapsedTimer clock;
    clock.start();
    const DropboxDownloadResponse response = download("/a.nv3", m_dir.filePath("down.nv3"));
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_TRUE(response.requestError);
    EXPECT_EQ(response.requestError->summary, "The transfer was cancelled.");
    EXPECT_FALSE(QFile::exists(m_dir.filePath("down.nv3")));
}
