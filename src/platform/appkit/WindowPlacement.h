#pragma once

#include <QList>
#include <QMargins>
#include <QRect>

#include <optional>

class QWidget;

// Where windows go on the screen: wholly inside its free area (clear of the desktop's
// panels), the title bar never above it. Frames include the window manager's
// decorations, as far as they are known.
namespace WindowPlacement {

// The frame moved, and made smaller where it is larger than the area, to lie inside it.
QRect fitted(QRect frame, const QRect& available);
// The free area of the screen the point is on; the primary screen's when it is on none.
QRect availableGeometryAt(const QPoint& point);
// What the window manager added around the window: the frame's edges beyond the inside.
QMargins decorationsOf(const QWidget* window);
// The window's frame, decorations included, at that place and size.
void setFrame(QWidget* window, const QRect& frame);
// Moves the window, and makes it smaller where it must, so that its frame is inside the
// free area of its screen.
void keepOnScreen(QWidget* window);
// The window's frame in the middle of the free area of the screen it is on.
void centre(QWidget* window);
// The window's frame centred on the owner's, inside the free area of the owner's screen.
void centreOn(QWidget* window, const QWidget* owner);
// The window's frame beside the owner's, its top edge level with the owner's: on the
// preferred side where the screen has room, else on the other, and inside the free area.
enum class Side { Right, Left };
void besideOf(QWidget* window, const QWidget* owner, Side preferred = Side::Right);
// The window's frame a step below and right of the last window placed so, or at the
// top left of the free area when it would not fit there.
void cascade(QWidget* window);
// A step below and right while the window's frame begins where another open window's
// does, so that no window opens exactly over another and hides it. True when moved.
bool cascadeOffOthers(QWidget* window);
// The frame moved the shortest way, at its size and inside the area, so that it meets none
// of the obstacles (each kept a small gap away, for decorations not known yet); nothing
// when no such place is on a side of one of them.
std::optional<QRect> clearedOf(const QRect& frame, const QList<QRect>& obstacles,
                               const QRect& available);
// Moves the window clear of the obstacles, where its screen has room; whether it is clear.
// A window not framed yet is taken with the decorations it is expected to get.
bool moveClearOf(QWidget* window, const QList<QRect>& obstacles,
                 const QMargins& expectedDecorations = {});

} // namespace WindowPlacement
