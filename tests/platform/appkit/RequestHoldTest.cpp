#include "RequestHold.h"

#include <QCoreApplication>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Requests that come while a write holds them run once the last write has ended, in the
// order they came and not in the middle of the write's end; one whose context went is
// dropped; with no write under way they run at once.
TEST(RequestHoldTest, RequestsWaitForTheLastWriteAndRunInOrder)
{
    RequestHold& hold = RequestHold::shared();
    QObject context;
    QStringList ran;
    hold.run(&context, [&] { ran.append("at once"); });
    EXPECT_EQ(ran, QStringList{"at once"});

    auto gone = std::make_unique<QObject>();
    {
        const RequestHold::Scope outer;
        hold.run(&context, [&] { ran.append("first"); });
        {
            const RequestHold::Scope inner;
            hold.run(gone.get(), [&] { ran.append("dropped"); });
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(hold.isHolding());
        hold.run(&context, [&] { ran.append("second"); });
    }
    gone.reset();
    EXPECT_FALSE(hold.isHolding());
    // Released from the event loop, after the write that held them is wholly done.
    EXPECT_EQ(ran, QStringList{"at once"});
    // A request that comes now still queues behind those that waited.
    hold.run(&context, [&] { ran.append("third"); });
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"at once", "first", "second", "third"}));
}

// A request released may start another write: those behind it wait for that one too.
TEST(RequestHoldTest, AWriteStartedByAReleasedRequestHoldsTheRest)
{
    RequestHold& hold = RequestHold::shared();
    QObject context;
    QStringList ran;
    std::optional<RequestHold::Scope> second;
    {
        const RequestHold::Scope first;
        hold.run(&context, [&] {
            ran.append("starts a write");
            second.emplace();
        });
        hold.run(&context, [&] { ran.append("after both"); });
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, QStringList{"starts a write"});
    second.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(ran, (QStringList{"starts a write", "after both"}));
}
