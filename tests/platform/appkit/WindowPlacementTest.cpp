#include "WindowPlacement.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QRect screen(0, 0, 1400, 900);

} // namespace

TEST(WindowPlacementTest, ClearedOf_TakesTheNearestFreeSideInsideTheScreenOrNone)
{
    const QRect palette(700, 100, 200, 400);
    const struct {
        const char* name;
        QRect frame;
        QList<QRect> obstacles;
        std::optional<QRect> expected;
    } cases[] = {
        {"already clear", QRect(100, 100, 300, 300), {palette}, QRect(100, 100, 300, 300)},
        // Its left half under the palette: the way right is the shorter.
        {"nearer right", QRect(800, 150, 400, 300), {palette}, QRect(908, 150, 400, 300)},
        {"nearer left", QRect(500, 150, 300, 300), {palette}, QRect(392, 150, 300, 300)},
        // No room on the right nor below within the screen: left, though it is the longer way.
        {"screen edge", QRect(800, 150, 600, 500), {QRect(700, 100, 300, 400)},
         QRect(92, 150, 600, 500)},
        // Pushed off one obstacle onto another, it goes past that one too.
        {"two obstacles",
         QRect(640, 150, 100, 100),
         {palette, QRect(500, 100, 190, 400)},
         QRect(392, 150, 100, 100)},
        // Wider than any free room and too tall for above or below.
        {"no room", QRect(100, 0, 1200, 900), {palette}, std::nullopt},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(WindowPlacement::clearedOf(test.frame, test.obstacles, screen), test.expected);
    }
}

TEST(WindowPlacementTest, CascadeOffOthers_MovesAWindowOnlyWhileItBeginsWhereAnotherDoes)
{
    QWidget datafile;
    QWidget firstTemplate;
    QWidget secondTemplate;
    for (QWidget* window : {&datafile, &firstTemplate}) {
        window->setGeometry(100, 100, 300, 200);
        window->show();
    }
    // Both saved at the datafile window's corner: each opens a step further on.
    firstTemplate.move(datafile.frameGeometry().topLeft());
    EXPECT_TRUE(WindowPlacement::cascadeOffOthers(&firstTemplate));
    EXPECT_NE(firstTemplate.frameGeometry().topLeft(), datafile.frameGeometry().topLeft());
    secondTemplate.resize(300, 200);
    secondTemplate.move(datafile.frameGeometry().topLeft());
    EXPECT_TRUE(WindowPlacement::cascadeOffOthers(&secondTemplate));
    EXPECT_NE(secondTemplate.pos(), datafile.frameGeometry().topLeft());
    EXPECT_NE(secondTemplate.pos(), firstTemplate.frameGeometry().topLeft());
    // Somewhere of its own: left where it is.
    secondTemplate.move(600, 400);
    EXPECT_FALSE(WindowPlacement::cascadeOffOthers(&secondTemplate));
    EXPECT_EQ(secondTemplate.pos(), QPoint(600, 400));
}
