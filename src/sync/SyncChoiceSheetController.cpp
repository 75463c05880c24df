/*
 * Builds and runs the sheet that asks which sync method to use: three choice buttons under a
 * prompt, plus an "always use" checkbox. buildInterface makes the widgets and wires each button to
 * its handler. beginSyncChoiceForWindow then sets the wording for the purpose, shows the sheet and
 * sets which buttons are usable this time. Each handler passes its method to chose, which stores
 * it, saves it as the preference when the box is checked, and ends the sheet with okay().
 */
#include "SyncChoiceSheetController.h"

#include "Localization.h"
#include "SyncController.h"
#include "UserDefaults.h"
#include "UserGuide.h"

#include <QCheckBox>
#include <QHBoxLayout>

void SyncChoiceSheetController::buildInterface(QDialog* window)
{
    // The base sheet is built first, because the widgets below go into its contentArea() and
    // contentLayout().
    VKSheetController::buildInterface(window);
    addHelpButton();
    // Default wording only; beginSyncChoiceForWindow sets it again for the purpose actually asked.
    showPurpose(Purpose::Synchronize);
    auto* row = new QHBoxLayout;
    m_wifiButton = new QPushButton(localized(QStringLiteral("Mobile App (WiFi)")), contentArea());
    m_dropboxButton = new QPushButton(localized(QStringLiteral("Dropbox")), contentArea());
    m_localButton = new QPushButton(localized(QStringLiteral("File on This Computer")), contentArea());
    for (QPushButton* button : {m_wifiButton, m_dropboxButton, m_localButton}) {
        // With autoDefault off, Return presses none of the choices and goes to Cancel, made
        // default below.
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    contentLayout()->addLayout(row);
    m_alwaysUseCheckbox =
        new QCheckBox(localized(QStringLiteral("Always use this method")), contentArea());
    contentLayout()->addWidget(m_alwaysUseCheckbox);
    connect(m_wifiButton, &QPushButton::clicked, this, [this] { wifiHit(); });
    connect(m_dropboxButton, &QPushButton::clicked, this, [this] { dropboxHit(); });
    connect(m_localButton, &QPushButton::clicked, this, [this] { localHit(); });
    // The choice buttons end the sheet; only Cancel stays of the standard pair.
    if (okayButton())
        okayButton()->hide();
    if (cancelButton())
        cancelButton()->setDefault(true);
}

void SyncChoiceSheetController::showPurpose(Purpose purpose)
{
    const bool mobile = forMobileDatafiles();
    // Creating a sync file returns early with its own title; any other purpose gets the
    // Synchronize wording.
    if (purpose == Purpose::CreateSyncFile) {
        setWindowTitle(localized(QStringLiteral("Save As New Sync File")));
        setPrompt(mobile ? localized(QStringLiteral(
                               "Where should the new sync file of this mobile datafile be kept?"))
                         : localized(QStringLiteral(
                               "Where should the new sync file of this datafile be kept?")));
        return;
    }
    setWindowTitle(localized(QStringLiteral("Synchronize")));
    setPrompt(mobile ? localized(QStringLiteral("Synchronize this mobile datafile with:"))
                     : localized(QStringLiteral("Synchronize this datafile with:")));
}

void SyncChoiceSheetController::beginSyncChoiceForWindow(QWidget* window, bool isMobile,
                                                         DidEndCallback didEnd, Purpose purpose)
{
    showPurpose(purpose);
    beginSheetModalForWindow(window, std::move(didEnd));
    // The enabled states are set again on every run, since the pooled sheet is reused.
    m_dropboxButton->setEnabled(SyncController::canUseDropbox());
    m_dropboxButton->setToolTip(SyncController::dropboxUnavailableToolTip());
    // WiFi is offered only when the datafile's kind matches this layout: a mobile datafile shown
    // on the desktop layout has it disabled.
    m_wifiButton->setEnabled(isMobile == forMobileDatafiles());
    // Cleared each time so a check from an earlier run does not carry over.
    m_alwaysUseCheckbox->setChecked(false);
}

void SyncChoiceSheetController::chose(int method)
{
    m_creationMethod = method;
    if (m_alwaysUseCheckbox && m_alwaysUseCheckbox->isChecked())
        UserDefaults::standardUserDefaults().setInteger(method, SyncController::DefaultSynchMethodKey);
    // The method is stored before okay() ends the sheet, so creationMethod() already holds it.
    okay();
}

void SyncChoiceSheetController::wifiHit()
{
    chose(SyncController::WiFiMethod);
}

void SyncChoiceSheetController::dropboxHit()
{
    chose(SyncController::DropboxMethod);
}

void SyncChoiceSheetController::localHit()
{
    chose(SyncController::LocalMethod);
}

void SyncChoiceSheetController::help(QObject*)
{
    UserGuide::openPage(HelpPage);
}
