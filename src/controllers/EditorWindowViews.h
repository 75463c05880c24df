/*
 * Declares the adapter through which the current-record engine sees the editor window, as six
 * narrow interfaces: text area, tables, document, status bar, deletion notifier and find box.
 * views() hands the engine this one object in all six roles. Besides the editor, which is held by
 * reference and not owned, it keeps the freeform link scanner. It also keeps a flag telling
 * whether the text shown last already had its links made, which lets activateLinks skip a second
 * pass.
 */
#pragma once

#include "CurrentRecordEngine.h"
#include "FreeformLinkScanner.h"

class EditorWindowController;

// The editor window's views as its current-record engine sees them.
class EditorWindowViews : public CurrentRecordTextArea,
                          public CurrentRecordTables,
                          public CurrentRecordDocument,
                          public CurrentRecordStatusBar,
                          public RecordDeletionNotifier,
                          public CurrentRecordFindBox {
public:
    explicit EditorWindowViews(EditorWindowController& editor) : m_editor(editor) {}

    CurrentRecordEngine::Views views()
    {
        // Each pointer is this same object seen through a different base, so the engine must not
        // use them after this object is destroyed.
        return CurrentRecordEngine::Views{this, this, this, this, this, this};
    }

    // CurrentRecordTextArea
    QString plainText() const override;
    QByteArray rtfd() const override;
    bool isChangedSinceShown() const override;
    bool showRtfd(const QByteArray& rtfd, const QString& plainText) override;
    void showPlainText(const QString& text) override;
    void removeLinks() override;
    void activateLinks() override;
    void setEditable(bool editable) override;
    void resetSelection() override;

    // CurrentRecordTables
    bool tableViewActive() const override;
    void endEditing() override;
    quint64 currentField() const override;
    void reloadTables() override;
    void scrollRowToVisible(qint64 row) override;
    void makeCurrentTableFirstResponder() override;
    void tableViewHit() override;
    void editListCell(quint64 column, qint64 row) override;

    // CurrentRecordDocument
    bool isMobile() const override;
    std::shared_ptr<DatafileSettingsData> settings() const override;
    bool isDocumentEdited() const override;
    void markDocumentEdited() override;
    DatafileChanges& changes() override;
    void saveDocument() override;
    void removeAllUndoActions() override;

    // CurrentRecordStatusBar
    void showRecordLocked(bool locked) override;
    void reloadStatusBar() override;
    void showRecordInfo() override;

    // RecordDeletionNotifier
    void didDeleteRecord(const QString& identifier) override;

    // CurrentRecordFindBox
    void activateFindBox() override;

private:
    EditorWindowController& m_editor;
    // The text shown last went in with its links made.
    bool m_linksShown = false;
    // Owned here; showRtfd and removeLinks stop any scan under way before they touch the text.
    FreeformLinkScanner m_linkScanner;
};
