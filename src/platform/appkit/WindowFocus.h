#pragma once

#include <QtGlobal>

class QWidget;

// Which window the keyboard belongs to. Under a window manager the platform's active
// window can be none for a while, or another of ours, after a sheet, panel or cell editor
// of ours closes: the commands then follow the window last brought to the front, and what
// closed gives the keyboard back into that window.
class WindowFocus {
public:
    // The active window; without one, the window last activated or brought to the front
    // that is still shown.
    static QWidget* keyWindow();
    // Shows the window in front and asks for the keyboard for it.
    static void orderFront(QWidget* window);
    // Grows each time one of our windows is activated or brought to the front.
    static quint64 frontOrder();
    // Once the present turn of the event loop is over: the window brought to the front
    // since the count was taken, else the given one, else the last one in front, becomes
    // active with the keyboard in one of its views; asked again for a moment while none of
    // ours is active, never once another of our windows has been activated since.
    static void giveFocusBack(QWidget* window, quint64 since);
    // Puts the keyboard on a view of the window unless one of its views has it: the view
    // it had last, else its controller's initial view, else the first that takes focus.
    static void focusInto(QWidget* window);
};
