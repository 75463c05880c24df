#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <functional>
#include <list>
#include <memory>

// Posts a request with a large body on a connection of its own, from a thread of its own,
// and reads its small reply. QtNetwork hands a request's body to its connection 16 KiB at a
// time through the sending thread's event loop, which holds a large upload far below what
// a fast link carries. Replies arrive on the poster's thread.
class HttpBodyPoster : public QObject {
    Q_OBJECT

public:
    // Without a byte moving either way for so long, the post is given up; however the
    // bytes move, it is given up once its TransferDeadline has passed.
    static constexpr int StallTimeout = 60000; // ms

    struct Reply {
        int status = 0;   // 0: no complete reply came
        QByteArray body;
        QString errorString; // why no complete reply came
        bool complete() const { return errorString.isEmpty(); }
    };
    using Done = std::function<void(const Reply&)>;

    explicit HttpBodyPoster(QObject* parent = nullptr);
    // Stops the posts on their way; their done is not called.
    ~HttpBodyPoster() override;

    // The request's URL (http or https), its raw headers and its TLS configuration; the
    // body's length is announced and the connection closed after the reply. A reply body
    // larger than largestReply fails.
    void post(const QNetworkRequest& request, QByteArray body, qint64 largestReply, Done done);

    // Stops the posts on their way; each is done, failed, as cancelled.
    void cancel();

    // Tests make the stall timeout shorter; 0 puts back StallTimeout.
    static void setStallTimeoutForTesting(int milliseconds);

private:
    struct Post;
    std::list<std::shared_ptr<Post>> m_posts;
};
