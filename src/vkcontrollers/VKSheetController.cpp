/*
 * Sheet controllers are pooled by exact class in a process-wide Pool, made on first use and
 * deleted by a post routine. A request reuses the first hidden controller of that class that is
 * not in use, after calling recycle; failing that, a new one is made and its window built through
 * buildInterface and setup. Both begin methods run prepare and then maintainButtons before showing
 * the window. Buttons, controls and the dialog's own accept and reject all reach the virtual
 * actions by name. endWithReturnCode hides and detaches the window, calls the did-end callback,
 * then restores focus. A counter stamped on each activation lets a lookup pick the most recent
 * window.
 */
#include "VKSheetController.h"

#include "InternalInconsistency.h"
#include "Localization.h"
#include "NotificationCenter.h"
#include "UserGuide.h"
#include "VKImageCategories.h"
#include "VKWindowCategories.h"
#include "WindowFocus.h"
#include "WindowFrameAutosave.h"
#include "WindowPlacement.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaProperty>
#include <QPushButton>
#include <QVBoxLayout>

#include <vector>

namespace {

// Closing the window or pressing Escape is Cancel, as the sheet's own button is.
class SheetWindow : public QDialog {
public:
    explicit SheetWindow(VKSheetController* controller) : m_controller(controller) {}

    // Because these overrides do not call QDialog's, Return and Escape never hide the dialog
    // themselves: OK goes through validate, and hiding is left to endWithReturnCode.
    void accept() override { m_controller->performAction(QStringLiteral("okay:"), this); }
    void reject() override { m_controller->performAction(QStringLiteral("cancel:"), this); }

private:
    VKSheetController* m_controller;
};

struct Pool {
    // Every controller ever made, in the order made.
    std::vector<std::unique_ptr<VKSheetController>> controllers;
    // Rises by one each time any pooled window is brought forward, giving every window's stamp an
    // order.
    quint64 frontOrder = 0;
};

Pool* pool = nullptr;

Pool& sharedPool()
{
    if (!pool) {
        // The pointer is reset after deletion, so a lookup made afterwards finds no pool instead
        // of a freed one.
        pool = new Pool;
        // Widgets must go before the application object does.
        qAddPostRoutine([] {
            delete pool;
            pool = nullptr;
        });
    }
    return *pool;
}

bool isOnScreen(QDialog* window)
{
    // A window that was deleted (the guarded pointer is null) or is hidden counts as off screen.
    return window && window->isVisible();
}

} // namespace

VKSheetController::VKSheetController()
{
    // The lambdas call virtual methods, so a subclass's overrides answer the actions that
    // connectButton and SheetWindow send by name.
    registerAction(QStringLiteral("okay:"), [this](QObject* sender) { okay(sender); });
    registerAction(QStringLiteral("cancel:"), [this](QObject* sender) { cancel(sender); });
    registerAction(QStringLiteral("help:"), [this](QObject* sender) { help(sender); });
    registerAction(QStringLiteral("hit:"), [this](QObject* sender) { hit(sender); });
    registerAction(QStringLiteral("controlTextDidChange:"),
                   [this](QObject* sender) { controlTextDidChange(sender); });
}

VKSheetController::~VKSheetController()
{
    NotificationCenter::defaultCenter().removeObserver(this);
    // The callback and whatever it captured are released before the window is deleted.
    m_didEnd = nullptr;
    // A dying window still sends its children's removal through the filter.
    if (m_window)
        m_window->removeEventFilter(this);
    delete m_window.data();
}

VKSheetController* VKSheetController::pooledController(const std::type_info& type,
                                                       const Factory& factory)
{
    Pool& shared = sharedPool();
    for (const auto& pooled : shared.controllers) {
        // Only the exact class matches, so a subclass's controller is never handed out for its
        // base. With two of a class where the first is on screen, the second is recycled and
        // returned.
        if (typeid(*pooled) == type && !isOnScreen(pooled->m_window) && pooled->m_inUse == 0) {
            pooled->recycle();
            return pooled.get();
        }
    }
    // Only a new controller has its window built here, so setup runs once per window.
    std::unique_ptr<VKSheetController> made = factory();
    made->loadWindow();
    shared.controllers.push_back(std::move(made));
    return shared.controllers.back().get();
}

VKSheetController* VKSheetController::findPooledController(const std::type_info& type,
                                                           const QVariant& object)
{
    // No pool means no controller was ever made.
    if (!pool)
        return nullptr;
    VKSheetController* found = nullptr;
    for (const auto& pooled : pool->controllers) {
        if (typeid(*pooled) != type || !isOnScreen(pooled->m_window))
            continue;
        // An invalid object matches any controller's object.
        if (object.isValid() && pooled->m_object != object)
            continue;
        // The highest stamp wins: windows stamped 3 and 7 give the one stamped 7.
        if (!found || pooled->m_frontOrder > found->m_frontOrder)
            found = pooled.get();
    }
    return found;
}

QString VKSheetController::nibName() const
{
    throw InternalInconsistency(QStringLiteral("Must override +nibName"));
}

void VKSheetController::loadWindow()
{
    // nibName comes first, so a class without an override throws before any window is made.
    const QString name = nibName();
    auto* window = new SheetWindow(this);
    m_window = window;
    buildInterface(window);
    window->installEventFilter(this);
    WindowFrameAutosave::setFrameAutosaveName(window, name);
    // setup runs after the interface and the frame name are in place; recycle then sets the state
    // every fresh use starts from.
    setup();
    recycle();
}

QDialog* VKSheetController::window()
{
    // The window goes with a parent window deleted while the sheet was on it.
    if (!m_window)
        loadWindow();
    return m_window;
}

void VKSheetController::buildInterface(QDialog* window)
{
    auto* iconView = new QLabel;
    iconView->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* promptLabel = new QLabel;
    promptLabel->setWordWrap(true);
    auto* content = new QWidget;
    auto* contentBox = new QVBoxLayout(content);
    contentBox->setContentsMargins(0, 0, 0, 0);

    auto* cancel = new QPushButton(localized(QStringLiteral("Cancel")));
    auto* okay = new QPushButton(localized(QStringLiteral("OK")));
    okay->setDefault(true);

    auto* textColumn = new QVBoxLayout;
    textColumn->addWidget(promptLabel);
    textColumn->addWidget(content, 1);
    auto* body = new QHBoxLayout;
    body->addWidget(iconView);
    body->addLayout(textColumn, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(okay);
    // Kept so addHelpButton can add to this row.
    m_buttonRow = buttons;
    auto* windowBox = new QVBoxLayout(window);
    windowBox->addLayout(body, 1);
    windowBox->addLayout(buttons);

    setIconImageView(iconView);
    setPromptStat(promptLabel);
    setCancelButton(cancel);
    setOkayButton(okay);
    m_contentArea = content;
}

QVBoxLayout* VKSheetController::contentLayout() const
{
    // nullptr for a subclass that built its window without calling the base.
    return m_contentArea ? qobject_cast<QVBoxLayout*>(m_contentArea->layout()) : nullptr;
}

namespace {

QPushButton* makeHelpButton()
{
    auto* help = new QPushButton(QStringLiteral("?"));
    help->setToolTip(localized(QStringLiteral("Help")));
    // Square: the width equals the button's height hint. With auto-default off, focus on it does
    // not turn Return into help.
    help->setFixedWidth(help->sizeHint().height());
    help->setAutoDefault(false);
    return help;
}

} // namespace

QPushButton* VKSheetController::addHelpButton()
{
    if (!m_buttonRow)
        return nullptr;
    QPushButton* help = makeHelpButton();
    // Index 0 puts it ahead of the stretch, at the far left.
    m_buttonRow->insertWidget(0, help);
    connectButton(help, QStringLiteral("help:"));
    return help;
}

// The row is returned for the caller to place, and it is not stored as m_buttonRow.
QHBoxLayout* VKSheetController::makeButtonRow()
{
    QPushButton* help = makeHelpButton();
    auto* cancel = new QPushButton(localized(QStringLiteral("Cancel")));
    auto* okay = new QPushButton(localized(QStringLiteral("OK")));
    okay->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(help);
    buttons->addStretch(1);
    buttons->addWidget(cancel);
    buttons->addWidget(okay);
    setCancelButton(cancel);
    setOkayButton(okay);
    connectButton(help, QStringLiteral("help:"));
    return buttons;
}

void VKSheetController::setOkayButton(QPushButton* button)
{
    m_okayButton = button;
    connectButton(button, QStringLiteral("okay:"));
}

void VKSheetController::setCancelButton(QPushButton* button)
{
    m_cancelButton = button;
    // Return always means the default button: focus left on Cancel (as a reused sheet
    // can have it) must not turn Return into Cancel.
    if (button)
        button->setAutoDefault(false);
    connectButton(button, QStringLiteral("cancel:"));
}

void VKSheetController::connectButton(QPushButton* button, const QString& selector)
{
    if (!button)
        return;
    // With the controller as the connection's context, the connection ends when the controller
    // goes; the selector is captured by value.
    connect(button, &QPushButton::clicked, this,
            [this, button, selector] { performAction(selector, button); });
}

void VKSheetController::connectControl(QWidget* control)
{
    // The property a control edits (a field's text, a box's state, a list's choice)
    // announces each change.
    const QMetaProperty property = control->metaObject()->userProperty();
    // A control without a user property, or whose user property has no notify signal, is left
    // unconnected.
    if (!property.hasNotifySignal())
        return;
    // A slot taking no arguments can be connected to a notify signal with any arguments.
    const int slot = metaObject()->indexOfSlot("controlChanged()");
    connect(control, property.notifySignal(), this, metaObject()->method(slot));
}

void VKSheetController::controlChanged()
{
    // sender() is the control whose value changed.
    hit(sender());
}

void VKSheetController::showWindow()
{
    QDialog* shown = window();
    shown->show();
    orderFront();
}

void VKSheetController::orderFront()
{
    m_window->raise();
    m_window->activateWindow();
    // The stamp lets findPooledController prefer this window.
    m_frontOrder = ++sharedPool().frontOrder;
}

bool VKSheetController::eventFilter(QObject* watched, QEvent* event)
{
    // The type first: a window being destroyed (by its parent, say) is no longer a
    // QDialog, and comparing it with the guarded pointer would cast it to one.
    if (event->type() == QEvent::WindowActivate && watched == m_window)
        m_frontOrder = ++sharedPool().frontOrder;
    return QObject::eventFilter(watched, event);
}

void VKSheetController::recycle()
{
    // The controls keep what the user last left in them; only the controller's own state is reset.
    m_modal = true;
    m_identifier.clear();
    m_object = QVariant();
    m_userInfo.clear();
    m_didEnd = nullptr;
    m_altering = false;
}

VKSheetController* VKSheetController::beginSheetModalForWindow(QWidget* parentWindow,
                                                               DidEndCallback didEnd)
{
    m_modal = true;
    m_didEnd = std::move(didEnd);
    // prepare runs before maintainButtons so that the buttons reflect the values prepare set.
    prepare();
    maintainButtons();
    QDialog* sheet = window();
    if (parentWindow) {
        // Qt attaches a window-modal dialog to its parent's window.
        sheet->setParent(parentWindow->window(), sheet->windowFlags());
        // A sheet belongs to its window: over it, whatever frame it last had.
        WindowPlacement::centreOn(sheet, parentWindow->window());
        // open shows the dialog window-modal and returns at once; the result comes through the
        // callback.
        sheet->open();
    } else {
        sheet->setWindowModality(Qt::ApplicationModal);
        sheet->show();
    }
    orderFront();
    return this;
}

VKSheetController* VKSheetController::beginWindowForObject(const QVariant& object,
                                                           DidEndCallback didEnd)
{
    m_modal = false;
    // Altering only when an existing object is given; an invalid one means adding.
    m_altering = object.isValid();
    m_object = object;
    m_didEnd = std::move(didEnd);
    prepare();
    maintainButtons();
    QDialog* shown = window();
    // A reused window may still carry application modality from an earlier sheet.
    shown->setWindowModality(Qt::NonModal);
    showWindow();
    return this;
}

void VKSheetController::endWithReturnCode(int returnCode)
{
    QDialog* sheet = m_window;
    // A second OK or Cancel arrives with the window already hidden, and ends here.
    if (!isOnScreen(sheet))
        return;
    VKWindowCategories::forceEndEditingForView(sheet, nullptr);
    const QPointer<QWidget> parent = sheet->parentWidget();
    // Taken before anything is hidden, so focus can be handed back to what was in front at that
    // moment.
    const quint64 frontOrder = WindowFocus::frontOrder();
    // Asked while the sheet still has it, the window manager hands the keyboard on.
    if (parent && sheet->isActiveWindow())
        parent->activateWindow();
    sheet->hide();
    // Off its parent, the idle window cannot go with a parent window that closes.
    if (parent)
        sheet->setParent(nullptr, sheet->windowFlags());
    sheet->setWindowModality(Qt::NonModal);
    // A copy: the callback may begin this controller again, replacing the stored one.
    const DidEndCallback didEnd = m_didEnd;
    if (didEnd)
        didEnd(sheet, returnCode);
    // The window manager may leave the keyboard nowhere, or with another window, once the
    // sheet is gone; a window the callback brought forward keeps it.
    if (!isOnScreen(m_window))
        WindowFocus::giveFocusBack(parent, frontOrder);
}

void VKSheetController::okay(QObject*)
{
    // When validation refuses, the window stays open as it is.
    if (validate())
        endWithReturnCode(1);
}

void VKSheetController::cancel(QObject*)
{
    endWithReturnCode(0);
}

void VKSheetController::help(QObject*)
{
    UserGuide::openPage(QStringLiteral("index.html"));
}

QString VKSheetController::helpURL() const
{
    // The index page, whatever an override of help opens.
    return UserGuide::urlForPage(QStringLiteral("index.html")).toString();
}

void VKSheetController::hit(QObject*)
{
    maintainButtons();
}

void VKSheetController::controlTextDidChange(QObject*)
{
    maintainButtons();
}

QPixmap VKSheetController::icon() const
{
    // An empty pixmap when there is no icon view.
    return m_iconImageView ? m_iconImageView->pixmap() : QPixmap();
}

void VKSheetController::setIcon(const QPixmap& icon)
{
    // A null pixmap leaves the current icon; the same holds for the null strings below, while an
    // empty, non-null string does set empty text.
    if (m_iconImageView && !icon.isNull())
        m_iconImageView->setPixmap(icon);
}

QString VKSheetController::prompt() const
{
    return m_promptStat ? m_promptStat->text() : QString();
}

void VKSheetController::setPrompt(const QString& prompt)
{
    if (m_promptStat && !prompt.isNull())
        m_promptStat->setText(prompt);
}

QString VKSheetController::okayTitle() const
{
    return m_okayButton ? m_okayButton->text() : QString();
}

void VKSheetController::setOkayTitle(const QString& title)
{
    if (m_okayButton && !title.isNull())
        m_okayButton->setText(title);
}

QString VKSheetController::cancelTitle() const
{
    return m_cancelButton ? m_cancelButton->text() : QString();
}

void VKSheetController::setCancelTitle(const QString& title)
{
    if (m_cancelButton && !title.isNull())
        m_cancelButton->setText(title);
}

QString VKSheetController::windowTitle()
{
    return window()->windowTitle();
}

void VKSheetController::setWindowTitle(const QString& title)
{
    if (!title.isNull())
        window()->setWindowTitle(title);
}

void VKSheetController::setAddWindowTitle(const QString& addWindowTitle, const QString& addPrompt,
                                          const QString& addOkayTitle, const QString& addIconNamed,
                                          const QString& alterWindowTitle,
                                          const QString& alterPrompt, const QString& alterOkayTitle,
                                          const QString& alterIconNamed)
{
    // When altering, the four alter values are used; a null alter icon name then leaves the icon
    // as it is.
    const bool altering = isAltering();
    setWindowTitle(altering ? alterWindowTitle : addWindowTitle);
    setPrompt(altering ? alterPrompt : addPrompt);
    setOkayTitle(altering ? alterOkayTitle : addOkayTitle);
    const QString iconName = altering ? alterIconNamed : addIconNamed;
    if (!iconName.isNull())
        setIcon(VKImageCategories::imageNamed(iconName));
}
