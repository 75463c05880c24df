#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// A progress panel in front of every window, for long work without a window of its own;
// it keeps the application from quitting no more than a tool window does.
class ProgressPanel : public QWidget {
    Q_OBJECT

public:
    ProgressPanel();

    // Shows the panel in front with the message and a moving bar; a second start
    // only changes the message.
    void start(const QString& message);
    // Shows the message at once, while the work goes on.
    void increment(const QString& message);
    void end();
    QString message() const;
    // While it holds an action, the panel offers Cancel, and Cancel or Escape runs it once,
    // the panel then saying it is stopping; an empty action takes the button away. Keys
    // typed into the panel otherwise cancel nothing, and the window manager's close does
    // nothing: the work goes on until it ends or is cancelled.
    void setCancelAction(std::function<void()> action);
    // Shown from Cancel until the work stops.
    static inline const QString StoppingMessage = QStringLiteral("Stopping\u2026");
    // A panel beside work the user may go on with leaves the keyboard where it is.
    void setTakesKeyboard(bool takes);
    QLabel* progressMessage() const { return m_message; }
    QProgressBar* progressBar() const { return m_bar; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void runCancel();

    QLabel* m_message;
    QProgressBar* m_bar;
    QPushButton* m_cancel;
    std::function<void()> m_cancelAction;
    // The window in front when the panel came, which gets the keyboard back when it goes.
    QPointer<QWidget> m_keyWindow;
    quint64 m_frontOrder = 0;
    bool m_takesKeyboard = true;
};
