// A large body posted on a connection of its own: the reply read from the wire in each
// framing, and a post that fails, stalls or is dropped halfway.
#include "HttpBodyPoster.h"
#include "HttpReplyReader.h"

#include "FakeHttpServer.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

namespace {

using State = HttpReplyReader::State;

// Each case is fed once whole and once a byte at a time, so any dependence on where the input is
// split fails the second pass.
TEST(HttpReplyReaderTest, EachFramingWholeOrByteByByte)
{
    struct Case {
        const char* name;
        QByteArray wire;
        bool closeAfter;
        State state;
        int status;
        QByteArray body;
    };
    // The 100 Continue is skipped and so are bytes after the reply. A 204 ignores its
    // Content-Length. A reply with no length reads until closed(). Two lengths, or a status line
    // that is not HTTP, fail; the latter gives status 0.
    const Case cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nnull", false, State::Complete, 200,
         "null"},
        {"bytes after the reply are not read",
         "HTTP/1.1 200 OK\r\ncontent-length: 2\r\n\r\nokHTTP/1.1 500", false, State::Complete, 200,
         "ok"},
        {"chunked, with an extension and a trailer",
         "HTTP/1.1 409 Conflict\r\nTransfer-Encoding: chunked\r\n\r\n"
         "4;x=y\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\nX-Trailer: t\r\n\r\n",
         false, State::Complete, 409, "{\"a\":1}"},
        {"an interim reply first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", false,
         State::Complete, 200, "ok"},
        {"no content", "HTTP/1.1 204 No Content\r\nContent-Length: 9\r\n\r\n", false,
         State::Complete, 204, ""},
        {"until closed", "HTTP/1.0 200 OK\r\n\r\nabc", true, State::Complete, 200, "abc"},
        {"closed short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true,
         State::Failed, 200, ""},
        {"closed inside a chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n9\r\nab",
         true, State::Failed, 200, ""},
        {"longer than allowed", "HTTP/1.1 200 OK\r\nContent-Length: 17\r\n\r\n", false,
         State::Failed, 200, ""},
        {"chunks longer than allowed",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n8\r\n12345678\r\n9\r\n", false,
         State::Failed, 200, ""},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", false, State::Failed, 0, ""},
        {"a chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", false, State::Failed, 200,
         ""},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
         false, State::Failed, 200, ""},
    };
    for (const Case& c : cases) {
        for (const bool byteByByte : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (byteByByte ? ", byte by byte" : ""));
            // The limit is 16 bytes. Content-Length 17 fails on the header alone, and chunks of 8
            // then 9 fail once 8 + 9 = 17 is announced.
            HttpReplyReader reader(16);
            if (byteByByte) {
                for (const char byte : c.wire)
                    reader.feed(QByteArrayView(&byte, 1));
            } else {
                reader.feed(c.wire);
            }
            if (c.closeAfter)
                reader.closed();
            EXPECT_EQ(reader.state(), c.state);
            // errorString is empty exactly when the state is not Failed.
            EXPECT_EQ(reader.errorString().isEmpty(), c.state != State::Failed);
            EXPECT_EQ(reader.status(), c.status);
            if (c.state == State::Complete) {
                EXPECT_EQ(reader.body(), c.body);
            }
        }
    }
}

class HttpBodyPosterTest : public ::testing::Test {
protected:
    void TearDown() override { HttpBodyPoster::setStallTimeoutForTesting(0); }

    // Adds an API-argument header that the first test looks for on the wire. Waits up to 10 s; the
    // optional stays empty if the callback never came.
    std::optional<HttpBodyPoster::Reply> post(const QUrl& url, const QByteArray& body)
    {
        QNetworkRequest request(url);
        request.setRawHeader("Dropbox-API-Arg", R"({"close":true})");
        std::optional<HttpBodyPoster::Reply> answer;
        m_poster.post(request, body, 1024,
                      [&](const HttpBodyPoster::Reply& reply) { answer = reply; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 10000));
        return answer;
    }

    FakeHttpServer m_server;
    HttpBodyPoster m_poster;
};

TEST_F(HttpBodyPosterTest, TheBodyArrivesWholeWithTheHeadersAndTheReplyIsRead)
{
    // 3 << 20 = 3145728 bytes of a pattern mod 251, so a lost or misplaced block changes the
    // comparison.
    QByteArray body(3 << 20, '\0');
    for (qsizetype i = 0; i < body.size(); ++i)
        body[i] = char(i * 7 % 251);
    // A 409 is still a complete reply: complete() is about reading the reply, not about its
    // status.
    m_server.answer("/2/upload", {409, R"({"error_summary":"x"})"});

    const std::optional<HttpBodyPoster::Reply> reply = post(m_server.url("/2/upload"), body);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->complete()) << reply->errorString.toStdString();
    EXPECT_EQ(reply->status, 409);
    EXPECT_EQ(reply->body, R"({"error_summary":"x"})");
    ASSERT_EQ(m_server.requests().size(), 1);
    const QByteArray& request = m_server.requests().front();
    EXPECT_TRUE(request.startsWith("POST /2/upload HTTP/1.1\r\n"));
    EXPECT_EQ(FakeHttpServer::headerOf(request, "dropbox-api-arg"), R"({"close":true})");
    EXPECT_EQ(FakeHttpServer::headerOf(request, "content-length"), QByteArray::number(body.size()));
    // Compared with == so a failure does not print two 3 MiB arrays.
    EXPECT_TRUE(FakeHttpServer::bodyOf(request) == body);
}

TEST_F(HttpBodyPosterTest, NoReplyIsAFailureWithItsReason)
{
    // A stall timeout of 300: /stall answers only after 5000, and /hang-up closes without an
    // answer.
    HttpBodyPoster::setStallTimeoutForTesting(300);
    m_server.answer("/hang-up", {200, {}, 0, true});
    m_server.answer("/stall", {200, "late", 5000});
    // Listening and then closing leaves a local port with nothing behind it, so connecting there
    // is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/x").arg(closed.serverPort()));
    closed.close();

    for (const QUrl& url : {m_server.url("/hang-up"), m_server.url("/stall"), refused}) {
        SCOPED_TRACE(url.toString().toStdString());
        const std::optional<HttpBodyPoster::Reply> reply = post(url, "piece");
        ASSERT_TRUE(reply);
        EXPECT_FALSE(reply->complete());
        EXPECT_FALSE(reply->errorString.isEmpty());
        // Status 0 in each case, since no status line was read.
        EXPECT_EQ(reply->status, 0);
    }
}

TEST_F(HttpBodyPosterTest, DroppedWhileWaiting_StopsAtOnceWithoutAnAnswer)
{
    m_server.answer("/stall", {200, "late", 5000});
    bool answered = false;
    auto poster = std::make_unique<HttpBodyPoster>();
    poster->post(QNetworkRequest(m_server.url("/stall")), "piece", 1024,
                 [&](const HttpBodyPoster::Reply&) { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_server.requests().isEmpty(); }, 5000));
    QElapsedTimer timer;
    timer.start();
    // Destroying the poster with the reply still pending must take under 2 s. The callback must
    // not run, even after the event loop has run for a further 50 ms.
    poster.reset();
    EXPECT_LT(timer.elapsed(), 2000);
    QTest::qWait(50);
    EXPECT_FALSE(answered);
}

} // namespace
