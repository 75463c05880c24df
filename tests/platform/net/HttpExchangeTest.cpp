#include "HttpExchange.h"
#include "FakeHttpServer.h"
#include "TransferDeadline.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTest>

namespace {

HttpExchange::Result get(const QUrl& url)
{
    return HttpExchange::send(QNetworkRequest(url), "GET");
}

} // namespace

TEST(HttpExchangeTest, AnyHttpReplyIsAnAnswer_OnlyNoReplyFails)
{
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        bool succeeds;
    };
    const Case cases[] = {
        {"200 with a body", {200, "body"}, true},
        {"500 with a body", {500, "server error"}, true},
        {"404 with a body", {404, "File not found"}, true},
        {"empty", {200, ""}, true},
        {"hang-up", {200, "", 0, true}, false},
    };
    for (const Case& c : cases) {
        FakeHttpServer server;
        server.answer(QStringLiteral("/x"), c.response);
        const HttpExchange::Result result = get(server.url(QStringLiteral("/x")));
        EXPECT_EQ(result.succeeded(), c.succeeds) << c.name;
        if (c.succeeds) {
            EXPECT_EQ(result.code, 0) << c.name;
            EXPECT_EQ(*result.data, c.response.body) << c.name;
        } else {
            EXPECT_FALSE(result.data.has_value()) << c.name;
            EXPECT_NE(result.code, 0) << c.name;
            EXPECT_FALSE(result.description.isEmpty()) << c.name;
        }
    }
}

TEST(HttpExchangeTest, Refused_HasTheErrorNumberAndOurReason)
{
    const HttpExchange::Result result = get(FakeHttpServer::refusedUrl(QStringLiteral("/")));
    EXPECT_FALSE(result.data.has_value());
    EXPECT_EQ(result.code, QNetworkReply::ConnectionRefusedError);
    EXPECT_EQ(result.reason, "The server refused the connection.");
    EXPECT_FALSE(result.description.isEmpty());
}

TEST(HttpExchangeTest, ReplyOverTheCap_IsRefusedAsTooLarge)
{
    FakeHttpServer server;
    server.answer(QStringLiteral("/big"), {200, QByteArray(4096, 'x')});
    HttpExchange::setMaxReplySizeForTesting(4095);
    const HttpExchange::Result over = get(server.url(QStringLiteral("/big")));
    HttpExchange::setMaxReplySizeForTesting(4096);
    const HttpExchange::Result at = get(server.url(QStringLiteral("/big")));
    HttpExchange::setMaxReplySizeForTesting(0);
    EXPECT_FALSE(over.succeeded());
    EXPECT_EQ(over.reason, "The reply is too large.");
    EXPECT_TRUE(at.succeeded());
}

TEST(HttpExchangeTest, Body_GoesWithItsExactLengthUnchunked_AndHeldWorkRunsAfter)
{
    FakeHttpServer server;
    server.answer(QStringLiteral("/"), {200, "ok", 50});
    QBuffer body;
    body.setData(QByteArray("a\r\nbody\0with nul", 16));
    ASSERT_TRUE(body.open(QIODevice::ReadOnly));
    QNetworkRequest request(server.url(QStringLiteral("/")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/octet-stream"));

    QObject context;
    bool ranDuring = false;
    bool ran = false;
    // Something that arrives while the send waits is held until it has returned.
    QTimer::singleShot(10, &context, [&] {
        EXPECT_TRUE(HttpExchange::isWaiting());
        HttpExchange::whenIdle(&context, [&] {
            ranDuring = HttpExchange::isWaiting();
            ran = true;
        });
    });
    const HttpExchange::Result result = HttpExchange::send(request, "POST", &body);
    EXPECT_FALSE(ran);
    ASSERT_TRUE(result.succeeded());
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray& raw = server.requests().front();
    EXPECT_TRUE(raw.startsWith("POST / HTTP/1.1\r\n"));
    EXPECT_EQ(FakeHttpServer::headerOf(raw, "Content-Length"), "16");
    EXPECT_TRUE(FakeHttpServer::headerOf(raw, "Transfer-Encoding").isEmpty());
    EXPECT_EQ(FakeHttpServer::bodyOf(raw), body.data());
    EXPECT_TRUE(QTest::qWaitFor([&] { return ran; }, 2000));
    EXPECT_FALSE(ranDuring);
}

TEST(HttpExchangeTest, TheTargetGoesAsBuilt_TwoSlashesKept)
{
    FakeHttpServer server;
    server.answer(QStringLiteral("//My%20Cards.nv3"), {200, "x"});
    const QUrl url = QUrl::fromEncoded(server.url(QString()).toEncoded() + "//My%20Cards.nv3", QUrl::StrictMode);
    EXPECT_TRUE(get(url).succeeded());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_TRUE(server.requests().front().startsWith("GET //My%20Cards.nv3 HTTP/1.1\r\nHost: 127.0.0.1:"));
}

TEST(HttpExchangeTest, AnUpload_IsTakenOnlyWithAStatusOf2xx_ElseFailsInWords)
{
    struct Case {
        const char* name;
        FakeHttpServer::Response response;
        bool accepted;
        QString reason;
    };
    const Case cases[] = {
        {"200", {200, "ok"}, true, {}},
        {"204", {204, "", 0, false, 0, "No Content"}, true, {}},
        {"500",
         {500, "oops", 0, false, 0, "Internal Server Error"},
         false,
         "The server answered \"500 Internal Server Error\"."},
        {"404",
         {404, "File not found", 0, false, 0, "Not Found"},
         false,
         "The server answered \"404 Not Found\"."},
        {"302", {302, "", 0, false, 0, "Found"}, false, "The server answered \"302 Found\"."},
    };
    for (const Case& c : cases) {
        FakeHttpServer server;
        server.answer(QStringLiteral("/"), c.response);
        QBuffer body;
        body.setData("file");
        ASSERT_TRUE(body.open(QIODevice::ReadOnly));
        const HttpExchange::Result sent =
            HttpExchange::send(QNetworkRequest(server.url(QStringLiteral("/"))), "POST", &body);
        // Any reply is still an answer to read; as an upload only 2xx is taken.
        EXPECT_TRUE(sent.succeeded()) << c.name;
        EXPECT_EQ(sent.status, c.response.status) << c.name;
        const HttpExchange::Result upload = sent.asUpload();
        EXPECT_EQ(upload.accepted(), c.accepted) << c.name;
        EXPECT_EQ(upload.succeeded(), c.accepted) << c.name;
        if (!c.accepted) {
            EXPECT_EQ(upload.code, c.response.status) << c.name;
            EXPECT_EQ(upload.description, "The server did not take the upload.") << c.name;
            EXPECT_EQ(upload.reason, c.reason) << c.name;
        }
    }
    // No reply at all stays the failure it was.
    const HttpExchange::Result refused =
        get(FakeHttpServer::refusedUrl(QStringLiteral("/"))).asUpload();
    EXPECT_EQ(refused.code, QNetworkReply::ConnectionRefusedError);
}

TEST(HttpExchangeTest, APeerDrippingAByteAtATime_IsGivenUpAtTheDeadline)
{
    // Each byte comes well within the silence allowed; the whole reply would take 30 s.
    FakeHttpServer server;
    server.answer(QStringLiteral("/x"), {200, QByteArray(200, 'x'), 0, false, 150});
    TransferDeadline::setAllowanceForTesting(1000);
    QElapsedTimer clock;
    clock.start();
    const HttpExchange::Result result = get(server.url(QStringLiteral("/x")));
    const qint64 took = clock.elapsed();
    TransferDeadline::setAllowanceForTesting(0);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(result.data.has_value());
    EXPECT_EQ(result.code, QNetworkReply::TimeoutError);
    EXPECT_EQ(result.description, "The server took too long to answer.");
    EXPECT_EQ(result.reason, "It sent no whole reply in time.");
    EXPECT_LT(took, 5000);
}

TEST(HttpExchangeTest, Cancel_StopsTheSendThatWaitsOnASilentPeer)
{
    FakeHttpServer server;
    server.answer(QStringLiteral("/x"), {200, "late", 600000});
    QObject context;
    QTimer::singleShot(200, &context, [] { HttpExchange::cancel(); });
    QElapsedTimer clock;
    clock.start();
    const HttpExchange::Result result = get(server.url(QStringLiteral("/x")));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.code, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(result.description, "The request was cancelled.");
    EXPECT_EQ(result.reason, "It was stopped before the server answered.");
    // Nothing is left to stop the next one.
    server.answer(QStringLiteral("/y"), {200, "now"});
    EXPECT_TRUE(get(server.url(QStringLiteral("/y"))).succeeded());
}

TEST(HttpExchangeTest, AReplyThatIsNotHttp_FailsInWordsNotAsAnUnknownError)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        QTcpSocket* socket = server.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
            socket->write("SSH-2.0-OpenSSH\r\n\r\n");
            socket->disconnectFromHost();
        });
    });
    const HttpExchange::Result result =
        get(QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    EXPECT_FALSE(result.succeeded());
    EXPECT_EQ(result.code, QNetworkReply::ProtocolFailure);
    EXPECT_EQ(result.description, "The reply could not be read.");
    EXPECT_EQ(result.reason, "The server did not answer in HTTP.");
}
