/*
 * Implements the application's Presenter with Qt widgets and the desktop's services. Alerts are
 * built by makeMessageBox, each button carrying its return code, and read back by responseOf,
 * whether run modally or as a sheet answered on finished. The open and save panels share
 * m_lastDirectory, and print jobs run through a PrintSession once the print panel is accepted or
 * skipped.
 */
#pragma once

#include "Presenter.h"

#include <QPointer>

#include <map>
#include <memory>

class QAudioOutput;
class QFontDialog;
class QMediaPlayer;
class QMessageBox;
class QSoundEffect;

// The presenter the application installs: message boxes, file dialogs and the
// desktop's handlers.
class QtPresenter : public Presenter {
public:
    QtPresenter();
    ~QtPresenter() override;

    AlertResponse runModalAlert(const AlertRequest& alert) override;
    void beginAlertSheet(const AlertRequest& alert, QWidget* window,
                         std::function<void(const AlertResponse&)> didEnd) override;

    QList<QUrl> runOpenPanel(const OpenPanelRequest& request, QWidget* window) override;
    std::optional<QUrl> runSavePanel(const SavePanelRequest& request, QWidget* window) override;

    // Without the print panel, didRun is called before this returns; otherwise it is called when
    // the dialog finishes, with an empty result on cancel.
    void runPrintOperation(const PrintOperationRequest& request, QWidget* window,
                           std::function<void(const PrintOperationResult&)> didRun) override;
    void runPageLayout(const PrintInfo& printInfo, QWidget* window,
                       std::function<void(const std::optional<PrintInfo>&)> didEnd) override;
    QRectF imageablePageBounds(const PrintInfo& printInfo) override;

    std::optional<QColor> runColorPanel(const QColor& initial, QWidget* window) override;
    void beep() override;
    void playSound(const QString& name) override;
    bool canPlaySounds() override;
    bool openUrl(const QUrl& url) override;
    void openUrlThen(const QUrl& url, std::function<void(bool opened)> didOpen) override;
    void revealFile(const QString& path) override;
    void showFontPanel(const QFont& font, QWidget* window,
                       std::function<void(const QFont&)> fontChanged) override;
    void closeFontPanel() override;

private:
    // The caller owns the box; a request with no buttons gets a single OK.
    static QMessageBox* makeMessageBox(const AlertRequest& alert, QWidget* parent);
    static AlertResponse responseOf(const QMessageBox& box);

    // The folder a file panel last ended in, used when a request names none.
    QString m_lastDirectory;
    // Where the last job printed to a PDF file went; the next one proposes it again.
    QString m_lastPdfFolder;
    // Made at the first sound.
    std::unique_ptr<QMediaPlayer> m_player;
    std::unique_ptr<QAudioOutput> m_audioOutput;
    // The program's own sounds, loaded once each.
    std::map<QString, std::unique_ptr<QSoundEffect>> m_soundEffects;
    // Set to the single font panel; showing another closes this one first, and it deletes itself
    // on close.
    QPointer<QFontDialog> m_fontPanel;
};
