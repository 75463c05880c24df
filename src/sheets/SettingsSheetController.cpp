// The sheet itself: its tabs, opening on a datafile's settings, and OK and Cancel.
#include "SettingsSheetController.h"

#include "DatafileSettingsData.h"
#include "Localization.h"
#include "Presenter.h"
#include "UserGuide.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

SettingsSheetController::~SettingsSheetController() = default;

// The title is localized here, so callers pass the untranslated text.
QCheckBox* SettingsSheetController::addCheck(QVBoxLayout* layout, const QString& title)
{
    auto* check = new QCheckBox(localized(title));
    layout->addWidget(check);
    return check;
}

QPushButton* SettingsSheetController::plainButton(const QString& title)
{
    auto* button = new QPushButton(localized(title));
    // Not auto-default, so Return keeps going to OK and never presses a tab's own button.
    button->setAutoDefault(false);
    return button;
}

void SettingsSheetController::checkCell(QButtonGroup* group, qint64 tag)
{
    // A tag with no button in the group leaves the group as it was.
    if (QAbstractButton* cell = group->button(int(tag)))
        cell->setChecked(true);
}

void SettingsSheetController::selectAllOf(QLineEdit* field)
{
    field->setFocus();
    field->selectAll();
}

void SettingsSheetController::focusFirstControlOf(QWidget* page)
{
    // Walks the focus chain from the page until it wraps back to it; the first enabled, visible
    // control inside the page that Tab reaches takes the focus, and with none the focus stays
    // where it is.
    for (QWidget* control = page->nextInFocusChain(); control && control != page;
         control = control->nextInFocusChain()) {
        if (page->isAncestorOf(control) && (control->focusPolicy() & Qt::TabFocus) &&
            control->isEnabled() && control->isVisibleTo(page)) {
            control->setFocus(Qt::TabFocusReason);
            return;
        }
    }
}

void SettingsSheetController::buildInterface(QDialog* window)
{
    window->setWindowTitle(localized(QStringLiteral("Datafile Settings")));
    // The tabs are added in order, so index 0, shown by prepare, is General.
    m_tabView = new QTabWidget;
    m_tabView->addTab(buildGeneralTab(), localized(QStringLiteral("General")));
    m_tabView->addTab(buildTextTab(), localized(QStringLiteral("Freeform Text Area")));
    m_tabView->addTab(buildRecordsTab(), localized(QStringLiteral("Records")));
    m_tabView->addTab(buildAddressTab(), localized(QStringLiteral("Address Block")));
    m_tabView->addTab(buildPasswordTab(), localized(QStringLiteral("Password")));
    auto* windowBox = new QVBoxLayout(window);
    windowBox->addWidget(m_tabView, 1);
    windowBox->addLayout(makeButtonRow());
}

void SettingsSheetController::beginSheetWithSettings(std::shared_ptr<DatafileSettingsData> settings,
                                                     const QString& path, QWidget* docWindow,
                                                     SettingsSheetEditor* editor,
                                                     DidEndCallback didEnd)
{
    window(); // the controls exist
    m_settings = std::move(settings);
    // A deep copy, so edits to the settings cannot reach what OK compares them against.
    m_openingSettings = m_settings->mutableDictionary().deepCopy();
    m_path = path;
    m_editor = editor;
    m_setPasswordButton->setEnabled(true);
    beginSheetModalForWindow(docWindow, std::move(didEnd));
    // The focus drawn, as after a Tab: a check box shows it only then. Showing the sheet
    // cleared what said so.
    window()->setAttribute(Qt::WA_KeyboardFocusChange);
    // The warning comes only when the editor opened the datafile read-only and the datafile is
    // network shared.
    if (m_editor && m_editor->openedReadOnly() && m_settings->networkShared())
        warnReadOnly(window());
}

void SettingsSheetController::warnReadOnly(QWidget* window)
{
    AlertRequest alert;
    alert.style = AlertRequest::Style::Informational;
    alert.messageText = localized(QStringLiteral("Changes to Datafile Settings will not be saved"));
    alert.informativeText =
        localized(QStringLiteral("This datafile has been opened as read-only, so no changes can be saved."));
    alert.buttons = {localized(QStringLiteral("OK"))};
    Presenter::shared().beginAlertSheet(alert, window, [](const AlertResponse&) {});
}

void SettingsSheetController::forgetEditor(const SettingsSheetEditor* editor)
{
    // Only the editor the sheet holds is forgotten; with it gone, maintainButtons disables OK.
    if (m_editor == editor)
        m_editor = nullptr;
}

bool SettingsSheetController::prepare()
{
    // Without settings there is nothing to load, and only the base preparation runs.
    if (!m_settings)
        return VKSheetController::prepare();
    // Each opening shows General first, whichever tab was up before.
    m_tabView->setCurrentIndex(0);
    loadGeneralTab();
    loadRecordsTab();
    loadPasswordTab();
    // Last the tabs whose fields take the focus: the text's name, then the address block's.
    loadTextTab();
    showAddressBlock();
    // Filling the tabs behind left the focus there, out of sight.
    focusFirstControlOf(m_tabView->currentWidget());
    return VKSheetController::prepare();
}

bool SettingsSheetController::maintainButtons()
{
    if (okayButton())
        okayButton()->setEnabled(m_editor && m_editor->canSaveChanges());
    return true;
}

void SettingsSheetController::okay(QObject*)
{
    // Either check may hold OK back; the password question's answer calls continueOkayFunction
    // itself.
    if (!webPageFieldsAccepted() || !passwordAccepted())
        return;
    continueOkayFunction();
}

void SettingsSheetController::continueOkayFunction()
{
    // A later call after the sheet has closed, or with no settings, does nothing.
    if (!m_settings || !window()->isVisible())
        return;
    storeGeneralTab();
    storeTextTab();
    storeRecordsTab();
    storeAddressBlock();
    storePasswordTab();
    // Marked changed on every OK, before the auto-open list is stored.
    m_settings->setDatafileSettingsDidChange(true);
    storeAutoOpen();
    if (m_editor) {
        m_editor->showStoredSettings();
        // The window is marked edited only when the stored dictionary differs from the copy taken
        // on opening.
        if (PlistValue(m_settings->mutableDictionary()) != PlistValue(m_openingSettings))
            m_editor->settingsEdited();
    }
    endWithReturnCode(1);
    Presenter::shared().closeFontPanel();
}

void SettingsSheetController::cancel(QObject*)
{
    // The password buttons write at once, so Cancel puts back the opening password.
    if (m_settings)
        m_settings->setPassword(m_openingPassword);
    Presenter::shared().closeFontPanel();
    endWithReturnCode(0);
}

void SettingsSheetController::help(QObject*)
{
    UserGuide::openPage(QStringLiteral("FileSettings.html"));
}
