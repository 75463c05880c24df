#include "ProgressPanel.h"

#include "Localization.h"
#include "WindowFocus.h"
#include "WindowPlacement.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

ProgressPanel::ProgressPanel()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint), m_message(new QLabel(this)),
      m_bar(new QProgressBar(this)), m_cancel(nullptr)
{
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addWidget(m_bar);
    auto* buttons = new QDialogButtonBox(this);
    m_cancel =
        buttons->addButton(localized(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    // Only a click or Escape cancels: a Space or Return typed while the panel has the
    // keyboard must not press the button.
    m_cancel->setFocusPolicy(Qt::NoFocus);
    m_cancel->setAutoDefault(false);
    m_cancel->setDefault(false);
    m_cancel->hide();
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { runCancel(); });
    m_bar->setRange(0, 0); // no end known: the bar moves on its own
    m_bar->setTextVisible(false);
    setMinimumWidth(360);
}

void ProgressPanel::start(const QString& message)
{
    m_message->setText(message);
    if (isHidden()) {
        m_keyWindow = WindowFocus::keyWindow();
        m_frontOrder = WindowFocus::frontOrder();
        // Over the window the work is for, as its sheets stand; with none in front, in the
        // middle of the screen rather than wherever the window manager finds room.
        adjustSize();
        WindowPlacement::centreOn(this, m_keyWindow ? m_keyWindow->window() : nullptr);
    }
    show();
    raise();
    if (m_takesKeyboard)
        activateWindow();
}

void ProgressPanel::increment(const QString& message)
{
    m_message->setText(message);
    // The work runs on this thread: paint now, not when it is done.
    repaint();
}

void ProgressPanel::end()
{
    if (isHidden())
        return;
    hide();
    if (m_takesKeyboard)
        WindowFocus::giveFocusBack(m_keyWindow, m_frontOrder);
}

void ProgressPanel::setTakesKeyboard(bool takes)
{
    m_takesKeyboard = takes;
    setAttribute(Qt::WA_ShowWithoutActivating, !takes);
}

QString ProgressPanel::message() const
{
    return m_message->text();
}

void ProgressPanel::setCancelAction(std::function<void()> action)
{
    m_cancelAction = std::move(action);
    m_cancel->setVisible(bool(m_cancelAction));
    m_cancel->setEnabled(true);
}

void ProgressPanel::closeEvent(QCloseEvent* event)
{
    // The window manager's close (Alt+F4, the title bar's button) does nothing: the panel
    // stays while the work runs, holding the windows back, and only Cancel stops the work.
    // The work's end hides it.
    event->ignore();
}

void ProgressPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_cancelAction) {
        runCancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProgressPanel::runCancel()
{
    if (!m_cancelAction || !m_cancel->isEnabled())
        return;
    // Taken at once, though the work may need a moment to stop.
    m_cancel->setEnabled(false);
    m_message->setText(localized(StoppingMessage));
    repaint();
    m_cancelAction();
}
