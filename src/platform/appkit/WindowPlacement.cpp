#include "WindowPlacement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// About a title bar's height: each cascaded window shows the title of the one behind.
constexpr int cascadeStep = 24;
// Between a window and what it keeps clear of: a border the window manager adds later.
constexpr int clearance = 8;

// Where the last cascaded window's frame began.
std::optional<QPoint>& lastCascadePoint()
{
    static std::optional<QPoint> point;
    return point;
}

} // namespace

namespace WindowPlacement {

QRect fitted(QRect frame, const QRect& available)
{
    if (available.isEmpty())
        return frame;
    frame.setWidth(std::min(frame.width(), available.width()));
    frame.setHeight(std::min(frame.height(), available.height()));
    frame.moveLeft(std::clamp(frame.left(), available.left(), available.right() + 1 - frame.width()));
    frame.moveTop(std::clamp(frame.top(), available.top(), available.bottom() + 1 - frame.height()));
    return frame;
}

QRect availableGeometryAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QMargins decorationsOf(const QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect inside = window->geometry();
    return {inside.left() - frame.left(), inside.top() - frame.top(),
            frame.right() - inside.right(), frame.bottom() - inside.bottom()};
}

void setFrame(QWidget* window, const QRect& frame)
{
    // A window's position is its frame's; its size is that of what lies inside. A window
    // that stays where it is is not moved: before it is framed its frame is not known.
    const QRect current = window->frameGeometry();
    window->resize(frame.size() - (current.size() - window->size()));
    if (frame.topLeft() != current.topLeft())
        window->move(frame.topLeft());
}

void keepOnScreen(QWidget* window)
{
    const QRect frame = window->frameGeometry();
    const QRect kept = fitted(frame, availableGeometryAt(frame.center()));
    if (kept != frame)
        setFrame(window, kept);
}

void centre(QWidget* window)
{
    QRect frame = window->frameGeometry();
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    frame.moveCenter(available.center());
    setFrame(window, fitted(frame, available));
}

void centreOn(QWidget* window, const QWidget* owner)
{
    if (!owner) {
        centre(window);
        return;
    }
    // A window never shown nor sized has no size of its own yet: the one it would show in.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect ownerFrame = owner->frameGeometry();
    QRect frame = window->frameGeometry();
    frame.moveCenter(ownerFrame.center());
    const QRect kept = fitted(frame, availableGeometryAt(ownerFrame.center()));
    if (kept.size() != frame.size())
        setFrame(window, kept);
    else
        window->move(kept.topLeft());
}

void besideOf(QWidget* window, const QWidget* owner, Side preferred)
{
    if (!owner)
        return;
    const QRect ownerFrame = owner->frameGeometry();
    const QRect available = availableGeometryAt(ownerFrame.center());
    QRect right = window->frameGeometry();
    right.moveTopLeft(QPoint(ownerFrame.right() + 1, ownerFrame.top()));
    QRect left = right;
    left.moveRight(ownerFrame.left() - 1);
    const bool rightFits = available.contains(right);
    const bool leftFits = available.contains(left);
    const bool onRight = preferred == Side::Right ? rightFits || !leftFits : rightFits && !leftFits;
    setFrame(window, fitted(onRight ? right : left, available));
}

void cascade(QWidget* window)
{
    std::optional<QPoint>& last = lastCascadePoint();
    const QRect available = availableGeometryAt(last ? *last : QPoint());
    QRect frame = window->frameGeometry();
    frame.moveTopLeft(last ? *last + QPoint(cascadeStep, cascadeStep) : available.topLeft());
    if (!available.contains(frame))
        frame.moveTopLeft(available.topLeft());
    frame = fitted(frame, available);
    last = frame.topLeft();
    // Moved even where it is already: a window never moved is placed by the desktop.
    window->resize(frame.size() - (window->frameGeometry().size() - window->size()));
    window->move(frame.topLeft());
}

bool cascadeOffOthers(QWidget* window)
{
    QList<QPoint> taken;
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != window && other->isVisible() && !other->windowFlags().testFlag(Qt::Popup))
            taken.append(other->frameGeometry().topLeft());
    const QRect frame = window->frameGeometry();
    if (!taken.contains(frame.topLeft()))
        return false;
    const QRect available = availableGeometryAt(frame.center());
    // Down and right by steps; along the top edge, then leftwards, for a window too tall
    // to go down. Bounded: a screen holds only so many steps.
    for (int k = 1; k <= 64; ++k) {
        for (const QPoint direction : {QPoint(1, 1), QPoint(1, 0), QPoint(-1, 0)}) {
            QRect place = frame;
            place.translate(direction * (k * cascadeStep));
            if ((available.isEmpty() || available.contains(place)) &&
                !taken.contains(place.topLeft())) {
                window->move(place.topLeft());
                return true;
            }
        }
    }
    // Larger than the screen: a step off all the same.
    window->move(frame.topLeft() + QPoint(cascadeStep, cascadeStep));
    return true;
}

std::optional<QRect> clearedOf(const QRect& frame, const QList<QRect>& obstacles,
                               const QRect& available)
{
    QList<QRect> kept;
    for (const QRect& obstacle : obstacles)
        kept.append(obstacle.adjusted(-clearance, -clearance, clearance, clearance));
    const auto meetsNone = [&kept](const QRect& place) {
        return std::none_of(kept.cbegin(), kept.cend(),
                            [&place](const QRect& obstacle) { return place.intersects(obstacle); });
    };
    if (meetsNone(frame))
        return frame;
    std::optional<QRect> best;
    const auto consider = [&](QRect place) {
        if (!available.isEmpty())
            place = fitted(place, available);
        if (place.size() != frame.size() || !meetsNone(place))
            return;
        if (!best || (place.topLeft() - frame.topLeft()).manhattanLength() <
                         (best->topLeft() - frame.topLeft()).manhattanLength())
            best = place;
    };
    for (const QRect& obstacle : kept) {
        QRect place = frame;
        place.moveRight(obstacle.left() - 1);
        consider(place);
        place = frame;
        place.moveLeft(obstacle.right() + 1);
        consider(place);
        place = frame;
        place.moveBottom(obstacle.top() - 1);
        consider(place);
        place = frame;
        place.moveTop(obstacle.bottom() + 1);
        consider(place);
    }
    return best;
}

bool moveClearOf(QWidget* window, const QList<QRect>& obstacles,
                 const QMargins& expectedDecorations)
{
    QRect frame = window->frameGeometry();
    // The frame's top left stays where it is once the decorations come.
    const bool unframed = frame == window->geometry();
    if (unframed)
        frame.setSize(frame.size().grownBy(expectedDecorations));
    const std::optional<QRect> cleared =
        clearedOf(frame, obstacles, availableGeometryAt(frame.center()));
    if (!cleared)
        return false;
    if (cleared->topLeft() != frame.topLeft()) {
        QPoint place = cleared->topLeft();
        // Shown but not framed yet, a window is moved by what lies inside its frame: the
        // frame then comes around it, its title bar above the place asked for.
        if (unframed && window->isVisible())
            place += QPoint(expectedDecorations.left(), expectedDecorations.top());
        window->move(place);
    }
    return true;
}

} // namespace WindowPlacement
