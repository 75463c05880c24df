#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// While it lives, the user's input does not reach the window's content: its menu bar, its
// close box and the windows over it (its sheets, their alerts) still take it, and so does
// every other window. A window busy with work it cannot take edits in stays quittable and
// closable, as a modal sheet would not leave it.
class WindowInputGate : public QObject {
public:
    explicit WindowInputGate(QWidget* window);
    ~WindowInputGate() override;

    // Whether input for the receiver is kept from the window.
    bool blocks(QObject* receiver, const QEvent* event) const;

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QWidget> m_window;
};
