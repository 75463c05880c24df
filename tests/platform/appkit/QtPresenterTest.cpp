/*
 * Drives the Qt presenter's alert sheets, modal alerts, print, font and page setup panels on real
 * widgets. Each panel is found as a child of the window it was begun on, then answered by a click,
 * a key event, accept or reject. Sheet callbacks are collected in lists, so each test can check
 * that exactly one answer arrives and when it arrives. Tests that open a panel again first deliver
 * the posted deferred deletions; otherwise findChild could return the panel that was already
 * closed.
 */
#include "QtPresenter.h"

#include "PageSetupDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds the usual save-changes alert with the given button titles; an empty list leaves the
// buttons to the presenter.
AlertRequest alert(const QStringList& buttons)
{
    AlertRequest request;
    request.messageText = "Do you want to save the changes?";
    request.informativeText = "Your changes will be lost if you don't save them.";
    request.buttons = buttons;
    return request;
}

// Finds a button by its exact text, or gives null if no button matches.
QAbstractButton* buttonTitled(QMessageBox* box, const QString& title)
{
    const QList<QAbstractButton*> buttons = box->buttons();
    for (QAbstractButton* button : buttons) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

// A window with an alert sheet begun on it; the callback's answers are collected.
struct SheetOnWindow {
    QWidget window;
    QtPresenter presenter;
    QList<AlertResponse> answers;
    // Starts true, so a test that requires false learns that the callback ran and saw the box
    // hidden.
    bool boxVisibleAtCallback = true;
    // Guarded pointer: it becomes null if the box is deleted, and the callback checks that before
    // asking whether the box is visible.
    QPointer<QMessageBox> box;

    explicit SheetOnWindow(const AlertRequest& request)
    {
        window.show();
        // The callback records whether the box was still visible when it ran, so a test can
        // require the box to be hidden before the answer is given.
        presenter.beginAlertSheet(request, &window, [this](const AlertResponse& response) {
            boxVisibleAtCallback = box && box->isVisible();
            answers.append(response);
        });
        // The box can only be looked up after beginAlertSheet returns, as a QMessageBox child of
        // the window.
        box = window.findChild<QMessageBox*>();
    }
};

// Not in the order of their roles, as the box would list them.
const QStringList kSaveButtons = {"Save", "Don't Save", "Cancel"};

} // namespace

// Each position gets its own window and sheet. Clicking the button at index i must answer
// AlertFirstButtonReturn + i; for example, "Cancel" at index 2 gives AlertFirstButtonReturn + 2,
// whatever place the box gives that button on screen. The first listed button is the default.
TEST(QtPresenterTest, AlertSheet_AnswersThePositionOfTheClickedButton_AfterTheBoxIsHidden)
{
    for (qsizetype position = 0; position < kSaveButtons.size(); ++position) {
        SheetOnWindow sheet(alert(kSaveButtons));
        ASSERT_NE(sheet.box, nullptr);
        EXPECT_TRUE(sheet.box->isVisible());
        EXPECT_EQ(sheet.box->windowModality(), Qt::WindowModal);
        EXPECT_EQ(static_cast<QAbstractButton*>(sheet.box->defaultButton()),
                  buttonTitled(sheet.box, "Save"));
        EXPECT_TRUE(sheet.answers.isEmpty());

        buttonTitled(sheet.box, kSaveButtons[position])->click();
        ASSERT_EQ(sheet.answers.size(), 1);
        EXPECT_EQ(sheet.answers[0].returnCode, AlertFirstButtonReturn + position);
        EXPECT_FALSE(sheet.answers[0].suppressed);
        EXPECT_FALSE(sheet.boxVisibleAtCallback);
    }
}

// Escape answers with the Cancel button, the third one here. With no such button the key is
// ignored, and the sheet stays open with no answer.
TEST(QtPresenterTest, AlertSheet_EscapeChoosesCancel_AndDoesNothingWithoutOne)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);

    SheetOnWindow withCancel(alert(kSaveButtons));
    QApplication::sendEvent(withCancel.box, &escape);
    ASSERT_EQ(withCancel.answers.size(), 1);
    EXPECT_EQ(withCancel.answers[0].returnCode, AlertThirdButtonReturn);

    SheetOnWindow withoutCancel(alert({"Save", "Don't Save"}));
    QApplication::sendEvent(withoutCancel.box, &escape);
    EXPECT_TRUE(withoutCancel.answers.isEmpty());
    EXPECT_TRUE(withoutCancel.box->isVisible());
}

// With no buttons given, the box shows a single button that answers as the first. The state of the
// check box comes back in suppressed.
TEST(QtPresenterTest, AlertSheet_ReportsTheSuppressionBoxAndGivesOneOkWithoutButtons)
{
    AlertRequest request = alert({});
    request.showsSuppressionButton = true;
    request.suppressionButtonTitle = "Don't ask again";
    SheetOnWindow sheet(request);
    ASSERT_NE(sheet.box, nullptr);
    ASSERT_NE(sheet.box->checkBox(), nullptr);
    EXPECT_EQ(sheet.box->checkBox()->text(), "Don't ask again");
    ASSERT_EQ(sheet.box->buttons().size(), 1);

    sheet.box->checkBox()->setChecked(true);
    sheet.box->buttons().constFirst()->click();
    ASSERT_EQ(sheet.answers.size(), 1);
    EXPECT_EQ(sheet.answers[0].returnCode, AlertFirstButtonReturn);
    EXPECT_TRUE(sheet.answers[0].suppressed);
}

TEST(QtPresenterTest, ModalAlert_ReturnsOnceAButtonIsChosen)
{
    QtPresenter presenter;
    // runModalAlert blocks in its own loop, so the click is queued to run once that loop is up and
    // the box is the active modal widget.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        buttonTitled(box, "Don't Save")->click();
    });
    EXPECT_EQ(presenter.runModalAlert(alert(kSaveButtons)).returnCode, AlertSecondButtonReturn);
}

// Destroying the active window while the modal loop runs must end the alert with the Escape
// answer, here the third button.
TEST(QtPresenterTest, ModalAlert_WhoseWindowIsDestroyedAnswersAsEscape)
{
    QtPresenter presenter;
    auto* window = new QWidget;
    window->show();
    QApplication::setActiveWindow(window);
    ASSERT_EQ(QApplication::activeWindow(), window);
    QTimer::singleShot(0, [window] { delete window; });
    EXPECT_EQ(presenter.runModalAlert(alert(kSaveButtons)).returnCode, AlertThirdButtonReturn);
}

namespace {

// A one-page view that draws nothing, which is enough for the print panel to be shown.
class OnePage : public PrintableView {
public:
    QString printJobTitle() const override { return QStringLiteral("One page"); }
    int pageCount() override { return 1; }
    void drawPage(QPainter&, int) override {}
};

} // namespace

TEST(QtPresenterTest, PrintPanel_IsASheetWithAPreviewButton_CancelPrintsNothing)
{
    QWidget window;
    window.show();
    QtPresenter presenter;
    PrintOperationRequest request;
    request.view = std::make_shared<OnePage>();
    QList<PrintOperationResult> results;
    // The panel is a window-modal sheet, and the callback runs only when the panel closes;
    // rejecting it answers once, with no success and no file name.
    presenter.runPrintOperation(request, &window,
                                [&](const PrintOperationResult& result) { results.append(result); });
    auto* panel = window.findChild<QPrintDialog*>();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(panel->testOption(QAbstractPrintDialog::PrintToFile));
    bool preview = false;
    for (QPushButton* button : panel->findChildren<QPushButton*>())
        preview = preview || button->text() == QStringLiteral("Preview…");
    EXPECT_TRUE(preview);
    EXPECT_TRUE(results.isEmpty());
    panel->reject();
    ASSERT_EQ(results.size(), 1);
    EXPECT_FALSE(results[0].success);
    EXPECT_TRUE(results[0].unwritableFile.isEmpty());
}

// After printing to a named PDF, the next panel proposes a file in that same folder, named from
// the print job title: "One page.pdf".
TEST(QtPresenterTest, PrintPanel_AfterAPdfProposesItsFolderForTheNextOne)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    window.show();
    QtPresenter presenter;
    PrintOperationRequest request;
    request.view = std::make_shared<OnePage>();
    const auto openPanel = [&] {
        presenter.runPrintOperation(request, &window, [](const PrintOperationResult&) {});
        return window.findChild<QPrintDialog*>();
    };

    // The user names a PDF file in the panel.
    QPrintDialog* first = openPanel();
    ASSERT_TRUE(first);
    // Found by the object name the dialog gives its file field.
    auto* fileName = first->findChild<QLineEdit*>(QStringLiteral("filename"));
    ASSERT_TRUE(fileName);
    fileName->setText(folder.filePath("labels.pdf"));
    first->accept();
    ASSERT_EQ(first->printer()->outputFileName(), folder.filePath("labels.pdf"));
    // Lets the first panel be deleted, so the findChild in the next openPanel finds the new panel.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QPrintDialog* second = openPanel();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->printer()->outputFileName(), folder.filePath("One page.pdf"));
    second->reject();
}

// The window sits 200 pixels in from the screen's right edge, so the panel fits only at its left;
// the width check first makes sure the panel is narrower than the room there.
TEST(QtPresenterTest, FontPanel_ShowsBesideTheWindowWithoutTakingTheKeyboard)
{
    // At the right of the screen: the panel has room at the window's left.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget window;
    window.setGeometry(screen.right() - 200, screen.top() + 100, 150, 100);
    window.show();
    QtPresenter presenter;
    presenter.showFontPanel(QFont(), &window, {});
    auto* panel = window.findChild<QFontDialog*>();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    // The panel shows without taking focus, so typing still goes to the window.
    EXPECT_TRUE(panel->testAttribute(Qt::WA_ShowWithoutActivating));
    ASSERT_LT(panel->frameGeometry().width(), screen.width() - 220);
    // Beside it (decorations, known only once shown, may touch its edge), not over it.
    EXPECT_LE(panel->frameGeometry().right(), window.frameGeometry().left() + 10);
    EXPECT_TRUE(screen.contains(panel->frameGeometry()));
    presenter.closeFontPanel();
}

// Page setup must open with no printer installed. Accepting without changes gives back a PrintInfo
// equal to the one passed in, and each choice made in the panel comes back in the answer.
TEST(QtPresenterTest, PageSetup_WorksWithoutAPrinter_AndGivesThePaperChosenBack)
{
    QWidget window;
    window.show();
    QtPresenter presenter;
    QList<std::optional<PrintInfo>> answers;
    // A default PrintInfo, expected to show as Letter paper in the menu.
    const PrintInfo letter;
    const auto run = [&] {
        presenter.runPageLayout(letter, &window, [&](const std::optional<PrintInfo>& accepted) {
            answers.append(accepted);
        });
        auto* panel = window.findChild<PageSetupDialog*>();
        EXPECT_TRUE(panel && panel->windowModality() == Qt::WindowModal);
        return panel;
    };
    PageSetupDialog* panel = run();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->paperMenu()->currentText(), QPageSize::name(QPageSize::Letter));
    panel->accept();
    ASSERT_EQ(answers.size(), 1);
    ASSERT_TRUE(answers[0]);
    // Nothing changed: the stored bytes stay as they were read.
    EXPECT_EQ(*answers[0], letter);
    EXPECT_EQ(answers[0]->toArchive(), letter.toArchive());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Sizes are expected in points with the orientation applied: Envelope #10 in landscape gives
    // 684 by 297, and A4 in portrait gives 595 by 842. In the last case, the custom entry at the
    // end of the menu is given width 300 and height 200.5, yet the expected size puts 200.5 first.
    const struct {
        const char* name;
        std::function<void(PageSetupDialog&)> choose;
        QSizeF paper;
        PrintInfo::Orientation orientation;
        // The scale comes back as a factor: the field's 90 reads back as 0.9.
        double scale;
    } cases[] = {
        {"envelope #10 landscape",
         [](PageSetupDialog& dialog) {
             dialog.choosePaper(QPageSize::Envelope10);
             dialog.chooseOrientation(PrintInfo::Orientation::Landscape);
         },
         {684, 297},
         PrintInfo::Orientation::Landscape,
         1},
        {"A4 at 90 percent",
         [](PageSetupDialog& dialog) {
             dialog.choosePaper(QPageSize::A4);
             dialog.scaleField()->setValue(90);
         },
         {595, 842},
         PrintInfo::Orientation::Portrait,
         0.9},
        {"a size of its own",
         [](PageSetupDialog& dialog) {
             dialog.paperMenu()->setCurrentIndex(dialog.paperMenu()->count() - 1);
             dialog.widthField()->setValue(300);
             dialog.heightField()->setValue(200.5);
         },
         {200.5, 300},
         PrintInfo::Orientation::Portrait,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        panel = run();
        ASSERT_TRUE(panel);
        c.choose(*panel);
        panel->accept();
        ASSERT_EQ(answers.size(), 1);
        ASSERT_TRUE(answers[0]);
        EXPECT_EQ(answers[0]->paperSize(), c.paper);
        EXPECT_EQ(answers[0]->orientation(), c.orientation);
        EXPECT_DOUBLE_EQ(answers[0]->scalingFactor(), c.scale);
        // Removes the closed panel, so the next run's findChild gets the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Cancelled: nothing.
    answers.clear();
    panel = run();
    ASSERT_TRUE(panel);
    // Rejecting still calls back once, with an empty optional.
    panel->reject();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_FALSE(answers[0]);
}

// The printer's document name keeps the job title with its extension. Once a folder is known, the
// proposed PDF is named from fileNameProposal, so the file is "Labels.pdf" rather than one built
// from "Labels.zlabel".
TEST(QtPresenterTest, PrintPanel_ProposesTheDocumentsNameWithoutItsExtension)
{
    struct Titled : OnePage {
        QString printJobTitle() const override { return QStringLiteral("Labels.zlabel"); }
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    QWidget window;
    window.show();
    QtPresenter presenter;
    PrintOperationRequest request;
    request.view = std::make_shared<Titled>();
    request.fileNameProposal = QStringLiteral("Labels");
    const auto openPanel = [&] {
        presenter.runPrintOperation(request, &window, [](const PrintOperationResult&) {});
        return window.findChild<QPrintDialog*>();
    };
    QPrintDialog* first = openPanel();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->printer()->docName(), "Labels.zlabel");
    first->findChild<QLineEdit*>(QStringLiteral("filename"))->setText(folder.filePath("a.pdf"));
    first->accept();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QPrintDialog* second = openPanel();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->printer()->outputFileName(), folder.filePath("Labels.pdf"));
    second->reject();
}
