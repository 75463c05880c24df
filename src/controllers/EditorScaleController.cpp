/*
 * Keeps the editor window's text area at one of the fixed scale steps, with the Scale menu's check
 * mark and the status bar label matching it. Every change ends in applyScaleFactor. It asks the
 * freeform text view to take the new factor first and records the step only if the view accepts
 * it, so the stored factor, index, checked item and label always change together. Menu choices,
 * the step-down and step-up commands, resets and lowering all go through it.
 */
#include "EditorScaleController.h"

#include "EditorWindowController.h"
#include "FreeformTextView.h"
#include "Presenter.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

EditorScaleController::EditorScaleController(EditorWindowController& editor, QMenu* scaleMenu)
    : m_editor(editor), m_scaleMenu(scaleMenu)
{
    // Each action name is routed to the matching method; scaleFTA gets the sender so it can read
    // the chosen item's step from its data.
    m_editor.registerAction(QStringLiteral("scaleFTA:"), [this](QObject* sender) { scaleFTA(sender); });
    m_editor.registerAction(QStringLiteral("decreaseScale:"), [this](QObject*) { decreaseScale(); });
    m_editor.registerAction(QStringLiteral("increaseScale:"), [this](QObject*) { increaseScale(); });
}

void EditorScaleController::installScaleInfo(QStatusBar* statusBar)
{
    // The label starts with the step in force, which is 100% until another step is applied.
    m_scaleInfo = new QLabel(QString::fromLatin1(Steps[m_currentScaleIndex].label), statusBar);
    statusBar->addPermanentWidget(m_scaleInfo);
}

QLabel* EditorScaleController::scaleInfo() const
{
    return m_scaleInfo;
}

QAction* EditorScaleController::currentScaleMenuItem() const
{
    return m_currentScaleMenuItem;
}

QAction* EditorScaleController::itemForStep(int index) const
{
    if (!m_scaleMenu)
        return nullptr;
    // Only a checkable item whose data equals the step counts, so other entries in the menu are
    // passed over even if their data holds the same number.
    for (QAction* item : m_scaleMenu->actions())
        if (item->data().toInt() == index && item->isCheckable())
            return item;
    return nullptr;
}

void EditorScaleController::applyScaleFactor(int index)
{
    if (index < 0 || index >= int(Steps.size()))
        return;
    const Step& step = Steps[std::size_t(index)];
    // When the factor is unchanged the view is not asked again, but the check mark and label are
    // still refreshed; resetScaleMenu relies on this.
    if (step.factor != m_currentScale) {
        // A text too tall at that scale would never be laid out: the step is refused.
        if (FreeformTextView* text = m_editor.freeformTextView();
            text && !text->setScale(step.factor)) {
            Presenter::shared().beep();
            return;
        }
        m_currentScale = step.factor;
    }
    m_currentScaleIndex = index;
    if (m_scaleMenu)
        for (QAction* item : m_scaleMenu->actions())
            item->setChecked(false);
    // The step in force keeps its check mark, as when the window comes to the front again.
    m_currentScaleMenuItem = itemForStep(index);
    if (m_currentScaleMenuItem)
        m_currentScaleMenuItem->setChecked(true);
    if (m_scaleInfo)
        m_scaleInfo->setText(QString::fromLatin1(step.label));
}

void EditorScaleController::textScaleLowered(double factor)
{
    int index = 0;
    // Finds the largest step not above the factor. For example, 3.0 stops at 200% (index 7)
    // because 400% is larger. Any factor below 0.25 stays at index 0.
    while (index + 1 < int(Steps.size()) && Steps[std::size_t(index + 1)].factor <= factor)
        ++index;
    applyScaleFactor(index);
}

void EditorScaleController::scaleFTA(QObject* sender)
{
    // Senders other than an action are ignored; data that is out of range is refused by
    // applyScaleFactor.
    if (const auto* item = qobject_cast<const QAction*>(sender))
        applyScaleFactor(item->data().toInt());
}

void EditorScaleController::decreaseScale()
{
    if (m_currentScaleIndex == 0) {
        Presenter::shared().beep();
        return;
    }
    applyScaleFactor(m_currentScaleIndex - 1);
}

void EditorScaleController::increaseScale()
{
    if (m_currentScaleIndex == int(Steps.size()) - 1) {
        Presenter::shared().beep();
        return;
    }
    applyScaleFactor(m_currentScaleIndex + 1);
}

void EditorScaleController::resetScaleMenu()
{
    applyScaleFactor(m_currentScaleIndex);
}

void EditorScaleController::setScaleToOneHundred()
{
    applyScaleFactor(ActualSizeStep);
}

void EditorScaleController::windowWillClose()
{
    // Only the check mark is cleared; the remembered item and step stay, so resetScaleMenu can
    // restore them.
    if (m_currentScaleMenuItem)
        m_currentScaleMenuItem->setChecked(false);
}
