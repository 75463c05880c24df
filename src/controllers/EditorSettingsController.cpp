/*
 * Links an editor window to the datafile settings sheet, the text font sheet and the password
 * sheet. The constructor registers two window actions that call editDatafileSettings and
 * setCurrentTextFont. As a SettingsSheetEditor, it answers the settings sheet's questions about
 * saving and read-only state, and it acts on the sheet's calls to refresh the window or mark the
 * datafile changed. askForPassword keeps the open password sheet in m_passwordSheet until
 * enterPasswordSheetDidEnd clears it. The destructor detaches this object from both sheets.
 */
#include "EditorSettingsController.h"

#include "CurrentTextFontSheetController.h"
#include "DatafileDocument.h"
#include "DatafileSettingsData.h"
#include "EditorSearchController.h"
#include "EditorWindowController.h"
#include "EnterPasswordSheetController.h"
#include "FreeformTextView.h"

#include <QPointer>
#include <QWidget>

EditorSettingsController::EditorSettingsController(EditorWindowController& editor)
    : m_editor(editor)
{
    m_editor.registerAction(QStringLiteral("editDatafileSettings:"),
                            [this](QObject*) { editDatafileSettings(); });
    m_editor.registerAction(QStringLiteral("setCurrentTextFont:"),
                            [this](QObject*) { setCurrentTextFont(); });
}

EditorSettingsController::~EditorSettingsController()
{
    // The settings sheet that is open is told to forget this editor, so it does not call back into
    // a destroyed object.
    if (auto* sheet = VKSheetController::topmostController<SettingsSheetController>())
        sheet->forgetEditor(this);
    // The password sheet of a closing window ends with it, calling back no one.
    if (m_passwordSheet) {
        // The did-end handler is cleared before cancel, so cancelling cannot reach
        // enterPasswordSheetDidEnd.
        m_passwordSheet->setDidEnd(nullptr);
        m_passwordSheet->cancel();
    }
}

void EditorSettingsController::editDatafileSettings()
{
    // Pending changes to the shown record are saved before the sheet reads the settings.
    m_editor.engine().saveIfDifferentRecord(nullptr);
    auto* sheet = VKSheetController::controller<SettingsSheetController>();
    // The sheet brings the window up to date itself; its end needs nothing more.
    sheet->beginSheetWithSettings(m_editor.settings(),
                                  m_editor.document()->fileURL().toLocalFile(), m_editor.window(),
                                  this, [](QWidget*, int) {});
}

bool EditorSettingsController::canSaveChanges() const
{
    return m_editor.canSaveChanges();
}

bool EditorSettingsController::openedReadOnly() const
{
    return m_editor.datafileDocument()->openedReadOnly();
}

void EditorSettingsController::showStoredSettings()
{
    // Rebuilds the tables, find box and Freeform Text Area background from the stored settings,
    // then repaints the window.
    m_editor.setupTables();
    EditorSearchController& search = m_editor.editorSearchController();
    search.adjustFindBox();
    search.activateFindBox();
    m_editor.freeformTextView()->setBackgroundColor(m_editor.settings()->backgroundFTAcolor());
    m_editor.window()->update();
}

void EditorSettingsController::settingsEdited()
{
    m_editor.engine().setDatafileChanged();
}

void EditorSettingsController::askForPassword()
{
    // m_passwordInUse stays false until the sheet ends with return code 1.
    m_passwordInUse = false;
    auto* sheet = VKSheetController::controller<EnterPasswordSheetController>();
    m_passwordSheet = sheet;
    // Both callbacks check this QPointer, so a controller destroyed while the sheet is open is
    // never called.
    const QPointer<EditorSettingsController> self(this);
    sheet->beginEnterPasswordSheet(
        m_editor.userPassword(), m_editor.window(),
        [self](bool canSave) {
            if (self)
                self->m_editor.engine().setCanSaveChanges(canSave);
        },
        [self, sheet](QWidget*, int returnCode) {
            if (self)
                self->enterPasswordSheetDidEnd(sheet->goodPasswordEntered(), returnCode);
        });
}

void EditorSettingsController::enterPasswordSheetDidEnd(bool goodPasswordEntered, int returnCode)
{
    m_passwordSheet = nullptr;
    DatafileDocument* document = m_editor.datafileDocument();
    // Any return code other than 1 blocks saving and marks the document read-only for want of a
    // password.
    if (returnCode != 1) {
        m_editor.engine().setCanSaveChanges(false);
        document->setReadOnlyReason(DatafileDocument::ReadOnlyReason::NoPassword);
        m_passwordInUse = false;
        return;
    }
    // With return code 1, m_passwordInUse becomes true even when the password was wrong; in that
    // case saving stays blocked.
    m_editor.engine().setCanSaveChanges(goodPasswordEntered);
    m_passwordInUse = true;
    // Only the password's own read-only state goes: a file locked elsewhere or one the
    // user may not write stays read-only whatever password was given.
    if (document->readOnlyReason() == DatafileDocument::ReadOnlyReason::NoPassword)
        document->setReadOnlyReason(DatafileDocument::ReadOnlyReason::None);
    document->setGlobalLockFileName();
}

void EditorSettingsController::setCurrentTextFont()
{
    auto* sheet = VKSheetController::controller<CurrentTextFontSheetController>();
    sheet->beginSheetWithSettings(m_editor.settings(), m_editor.window(), openedReadOnly(), {});
}
