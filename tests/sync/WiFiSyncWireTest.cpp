// What goes over the wire to the mobile app, apart from any window.
#include "WiFiRequests.h"
#include "WiFiSyncController.h"

#include "FakeHttpServer.h"
#include "TransferDeadline.h"

#include <QFile>
#include <QNetworkReply>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

// datafileURL adds a second slash after the base's own and percent-escapes the name. For example,
// a space becomes %20, # becomes %23, ? becomes %3F, and é becomes its UTF-8 bytes C3 A9, written
// %C3%A9.
TEST(WiFiSyncWireTest, DatafileAddress_TwoSlashesThenTheEscapedName)
{
    const struct {
        const char* name;
        const char* target;
    } cases[] = {
        {"My Cards.nv3", "http://10.0.1.5:8080//My%20Cards.nv3"},
        {"A#B?.nv3", "http://10.0.1.5:8080//A%23B%3F.nv3"},
        {"Q\"<>{}|^`.nvm", "http://10.0.1.5:8080//Q%22%3C%3E%7B%7D%7C%5E%60.nvm"},
        {"Café.nv3", "http://10.0.1.5:8080//Caf%C3%A9.nv3"},
    };
    for (const auto& c : cases) {
        const QUrl url = WiFiRequests::datafileURL(QStringLiteral("http://10.0.1.5:8080/"),
                                                         QString::fromUtf8(c.name));
        // Validity here shows that # and ? were escaped rather than read as a fragment or a query.
        EXPECT_TRUE(url.isValid()) << c.name;
        EXPECT_EQ(url.toEncoded(), QByteArray(c.target)) << c.name;
    }
}

TEST(WiFiSyncWireTest, MegabytesText_CutOneDigitAfterThePoint)
{
    // 419430401 bytes is 400 × 1048576 + 1, which is 400.00000095 MB and shows as "400.0".
    // 537185485 is 512.3000002 MB and shows as "512.3".
    EXPECT_EQ(WiFiSyncController::megabytesText(419430401), "400.0");
    EXPECT_EQ(WiFiSyncController::megabytesText(537185485), "512.3");
    EXPECT_EQ(WiFiSyncController::megabytesText(0), "0.0");
}

// Both failure texts set out description, reason and code with blank lines between them. A
// carriage return or line feed in a name breaks the upload, but quotes do not.
TEST(WiFiSyncWireTest, FailureTexts)
{
    HttpExchange::Result failed;
    failed.code = 1;
    failed.description = QStringLiteral("Connection refused");
    failed.reason = QStringLiteral("The server refused the connection.");
    EXPECT_EQ(WiFiRequests::downloadFailureText(failed),
              "Description = Connection refused\n\nReason = The server refused the connection.\n\nCode = 1");
    EXPECT_EQ(WiFiRequests::connectionFailureText(failed),
              "Description = Connection refused\n\nReason = The server refused the connection.\n\nCode = 1");
    EXPECT_TRUE(WiFiRequests::nameBreaksUpload(QStringLiteral("a\rb")));
    EXPECT_TRUE(WiFiRequests::nameBreaksUpload(QStringLiteral("a\nb")));
    EXPECT_FALSE(WiFiRequests::nameBreaksUpload(QStringLiteral("a \"b\"")));
}

TEST(WiFiSyncWireTest, ListRequest_CarriesNullAsTheNameAndAnEmptyFilePart)
{
    FakeHttpServer server;
    server.answer(QStringLiteral("/"), {200, "bplist00"});
    const HttpExchange::Result result =
        WiFiRequests::sendUpload(server.url(QStringLiteral("/")), "LIST", QStringLiteral("(null)"), QString());
    ASSERT_TRUE(result.succeeded());
    ASSERT_EQ(server.requests().size(), 1);
    const QByteArray& raw = server.requests().front();
    // The custom method goes out as the request line's verb, on the path "/".
    EXPECT_TRUE(raw.startsWith("LIST / HTTP/1.1\r\n"));
    const QByteArray disposition = "Content-Disposition: form-data; name=\"upload\"; filename=\"(null)\"\r\n";
    // The body has two parts with the same disposition. The first holds a fixed text line, and the
    // second is an empty octet-stream part, followed by the closing boundary.
    EXPECT_EQ(FakeHttpServer::bodyOf(raw),
              "--0xKhTmLbOuNdArY\r\n" + disposition + "Joe Doe\r\n--0xKhTmLbOuNdArY\r\n" + disposition +
                  "Content-Type: application/octet-stream\r\n\r\n\r\n--0xKhTmLbOuNdArY--\r\n");
}

TEST(WiFiSyncWireTest, WhileASendWaits_OnlyTheCancelAreaTakesClicks)
{
    FakeHttpServer server;
    // The answer is held back so the send below blocks until something ends it.
    server.answer(QStringLiteral("/"), {200, "late", 600000});
    QWidget window;
    auto* elsewhere = new QPushButton(QStringLiteral("Elsewhere"), &window);
    auto* sheet = new QWidget(&window);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), sheet);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(elsewhere);
    layout->addWidget(sheet);
    new QVBoxLayout(sheet);
    sheet->layout()->addWidget(cancel);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int elsewhereClicks = 0;
    QObject::connect(elsewhere, &QPushButton::clicked, [&] { ++elsewhereClicks; });
    // Cancel goes through the static HttpExchange::cancel, which ends whatever send is waiting.
    QObject::connect(cancel, &QPushButton::clicked, [] { HttpExchange::cancel(); });

    // Bounded, should the click not get through.
    TransferDeadline::setAllowanceForTesting(5000);
    // While the send waits, clicks count only inside the sheet, so the click on elsewhere is
    // swallowed.
    HttpExchange::setCancelArea(sheet);
    // Because send blocks, the timer fires inside its wait: first a click that must be ignored,
    // then the cancel.
    QTimer::singleShot(100, elsewhere, [&] {
        QTest::mouseClick(elsewhere, Qt::LeftButton);
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    const HttpExchange::Result result =
        HttpExchange::send(QNetworkRequest(server.url(QStringLiteral("/"))), "GET");
    // Both settings are reset right after the send, so later code sees the normal window and
    // deadline.
    HttpExchange::setCancelArea(nullptr);
    TransferDeadline::setAllowanceForTesting(0);
    // A cancelled send reports Qt's OperationCanceledError code.
    EXPECT_EQ(result.code, QNetworkReply::OperationCanceledError);
    EXPECT_EQ(elsewhereClicks, 0);
    // Once the send has returned, the window takes clicks again.
    QTest::mouseClick(elsewhere, Qt::LeftButton);
    EXPECT_EQ(elsewhereClicks, 1);
}

// The app's copy is written as a new file: never over another, and nothing is left of a
// write that failed.
TEST(WiFiSyncWireTest, Download_WrittenAsANewFileOrNotAtAll)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("download.nv3"));
    // 3 << 20 is 3145728 bytes, so the write is checked on a multi-megabyte payload.
    const QByteArray bytes(3 << 20, 'd');
    ASSERT_TRUE(WiFiRequests::writeDownload(path, bytes).ok);
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);
    written.close();

    // A second write to an existing path fails and leaves the first bytes in place.
    const SafeFileWriter::Result again =
        WiFiRequests::writeDownload(path, QByteArrayLiteral("other"));
    EXPECT_FALSE(again.ok);
    // The error text begins with "Cannot write", the path and a colon, followed by the cause.
    EXPECT_TRUE(again.errorString.startsWith(QStringLiteral("Cannot write %1: ").arg(path)))
        << again.errorString.toStdString();
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), bytes);

    // The folder "gone" does not exist, so the write fails and no file is left behind.
    const QString nowhere = folder.filePath(QStringLiteral("gone/download.nv3"));
    EXPECT_FALSE(WiFiRequests::writeDownload(nowhere, bytes).ok);
    EXPECT_FALSE(QFile::exists(nowhere));
}
