/*
 * A single tool palette window floats beside the active design sheet and edits what is selected on
 * that sheet's canvas. It follows the active window: followActiveWindow hands a visible design
 * sheet to mainWindowChanged and any other window to mainWindowResigned, and both lead to
 * setMainWindow, which takes the sheet's canvas and field names, shows the palette and subscribes
 * to change notifications. Each control sends a named action through performAction to a handler
 * registered in the constructor, and most handlers apply a change to every selected graphic
 * through changeSelection. Canvas notifications only mark the palette as needing an update, and
 * refreshControls then runs once on a later turn of the event loop. The field and address tools
 * open font sheets that lock the canvas and the tool buttons until the sheet's completion callback
 * releases them.
 */
#include "DesignToolPaletteController.h"

#include "AddressGraphic.h"
#include "AddressToolFontController.h"
#include "ColorWell.h"
#include "FieldGraphic.h"
#include "FieldToolFontController.h"
#include "Graphic.h"
#include "Localization.h"
#include "MutableDesignView.h"
#include "NotificationCenter.h"
#include "Presenter.h"
#include "RectangleGraphic.h"
#include "ShownColor.h"
#include "ShownFont.h"
#include "TemplateDesignSheetController.h"
#include "UndoManager.h"
#include "UserDefaults.h"
#include "WindowFrameAutosave.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace {

// The sliders step in tenths of a point.
constexpr int sliderSteps = 10;
// The upper end of the line width slider in points; with ten steps to the point the slider runs
// from 0 to 200.
constexpr float widestLine = 20;

const QString kGraphicClassNames = QStringLiteral("GraphicClassNames");

// The palette's own pictures of its tools.
QIcon toolIcon(int row)
{
    // Each tool is drawn on a transparent 24 by 24 picture, the icon size windowDidLoad gives the
    // buttons; a row outside the tools falls to the default case and yields an empty transparent
    // icon.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1.5));
    switch (row) {
    case DesignToolPaletteController::ArrowTool: {
        // The pointer is a closed outline filled in black, not stroked, so the pen width plays no
        // part in it.
        QPainterPath arrow;
        arrow.moveTo(7, 3);
        arrow.lineTo(7, 19);
        arrow.lineTo(11, 15);
        arrow.lineTo(14, 21);
        arrow.lineTo(16, 20);
        arrow.lineTo(13, 14);
        arrow.lineTo(18, 14);
        arrow.closeSubpath();
        painter.fillPath(arrow, Qt::black);
        break;
    }
    case DesignToolPaletteController::RectangleTool:
        painter.drawRect(QRectF(4, 6, 16, 12));
        break;
    case DesignToolPaletteController::CircleTool:
        painter.drawEllipse(QRectF(4, 4, 16, 16));
        break;
    case DesignToolPaletteController::LineTool:
        painter.drawLine(QPointF(4, 20), QPointF(20, 4));
        break;
    case DesignToolPaletteController::TextTool: {
        QFont font = painter.font();
        font.setPixelSize(18);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("T"));
        break;
    }
    case DesignToolPaletteController::FieldTool:
        painter.setPen(QPen(Qt::blue, 1.2));
        painter.drawRect(QRectF(2.5, 7.5, 19, 9));
        painter.drawLine(QPointF(5, 12), QPointF(15, 12));
        break;
    case DesignToolPaletteController::AddressTool:
        painter.setPen(QPen(QColor::fromRgbF(0, 0.5, 0), 1.2));
        painter.drawRect(QRectF(2.5, 4.5, 19, 15));
        // Three strokes inside the frame picture the lines of an address block.
        for (const double y : {9.0, 12.5, 16.0})
            painter.drawLine(QPointF(6, y), QPointF(18, y));
        break;
    default:
        break;
    }
    return QIcon(picture);
}

// An empty value means a mixed state: the box turns tristate and shows partly checked; a value
// turns tristate off, so a click then only toggles between checked and unchecked. Signals are
// blocked while the box is set.
void setCheck(QCheckBox* box, std::optional<bool> checked, bool enabled)
{
    const QSignalBlocker quiet(box);
    box->setTristate(!checked);
    box->setCheckState(!checked ? Qt::PartiallyChecked : *checked ? Qt::Checked : Qt::Unchecked);
    box->setEnabled(enabled);
}

void setWell(ColorWell* well, const QColor& color, bool enabled)
{
    well->setColor(color);
    well->setEnabled(enabled);
}

// Points become slider steps by rounding: a width of 2.35 gives lround(23.5) = 24, shown back as
// 2.4. The maximum is set before the value so the value is not clamped to an old range. For
// example, a radius of 12 under a range of 0..0 would fall to 0 unless the maximum of 150 came
// first. Signals are blocked because valueChanged would otherwise send the refreshed value back to
// the selection as an edit.
void setSlider(QSlider* slider, float value, bool enabled, std::optional<float> maximum = {})
{
    const QSignalBlocker quiet(slider);
    if (maximum)
        slider->setMaximum(int(std::lround(*maximum * sliderSteps)));
    slider->setValue(int(std::lround(value * sliderSteps)));
    slider->setEnabled(enabled);
}

// The colour is converted to RGB first so the red, green and blue components are meaningful for
// colours given in another spec; alpha is kept.
ArchivedColor archivedColor(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return ArchivedColor::calibratedRgb(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

// A graphic with no colour shows a transparent well.
QColor wellColor(const std::optional<ArchivedColor>& color)
{
    return color ? shownColor(*color) : QColor(Qt::transparent);
}

// Only these three types get live fill, line and width controls in refreshControls; every other
// single graphic gets them disabled.
bool isShape(const QString& type)
{
    return type == QLatin1String("RectangleGraphic") || type == QLatin1String("CircleGraphic") ||
           type == QLatin1String("LineGraphic");
}

// Activating these leaves the palette with its canvas: itself, the panels, alerts.
bool keepsPalette(const QWidget* window, const QWidget* palette)
{
    // followActiveWindow returns early for these, so opening a colour or font panel or an alert
    // does not take the palette from its sheet.
    return window == palette || qobject_cast<const QColorDialog*>(window) ||
           qobject_cast<const QFontDialog*>(window) || qobject_cast<const QMessageBox*>(window);
}

} // namespace

DesignToolPaletteController& DesignToolPaletteController::sharedDesignToolPaletteController()
{
    // Made on the first call and never again. The post routine deletes it when the application
    // object is destroyed. By then shared is set, so the inner call just returns the same object.
    static DesignToolPaletteController* shared = [] {
        auto* made = new DesignToolPaletteController;
        // Widgets must go before the application object does.
        qAddPostRoutine([] { delete &sharedDesignToolPaletteController(); });
        return made;
    }();
    return *shared;
}

// Fields get their defaults here, with a 12-point user font for both field and address text. The
// window and its controls are not built yet; window() builds them on first use. The selectTool:
// action reads the tool from the button group's checked id, not from the sender.
DesignToolPaletteController::DesignToolPaletteController()
{
    m_currentFieldFont = userFontOfSize(12);
    m_addressFont = m_currentFieldFont;
    registerAction(QStringLiteral("selectTool:"),
                   [this](QObject*) { selectTool(m_toolButtons->checkedId()); });
    registerAction(QStringLiteral("toggleFillCheck:"), [this](QObject*) { toggleFillCheck(); });
    registerAction(QStringLiteral("fillColorWellHit:"), [this](QObject*) { fillColorWellHit(); });
    registerAction(QStringLiteral("toggleLineCheck:"), [this](QObject*) { toggleLineCheck(); });
    registerAction(QStringLiteral("lineColorWellHit:"), [this](QObject*) { lineColorWellHit(); });
    registerAction(QStringLiteral("lineWidthSliderHit:"),
                   [this](QObject*) { lineWidthSliderHit(); });
    registerAction(QStringLiteral("radiusSliderHit:"), [this](QObject*) { radiusSliderHit(); });
    registerAction(QStringLiteral("openFontPanel:"), [this](QObject*) { openFontPanel(); });
    registerAction(QStringLiteral("addressSettingsHit:"),
                   [this](QObject*) { addressSettingsHit(); });
    registerAction(QStringLiteral("changeAddressFont:"), [this](QObject*) { changeAddressFont(); });
    registerAction(QStringLiteral("fieldSettingsHit:"), [this](QObject*) { fieldSettingsHit(); });
    registerAction(QStringLiteral("changeFieldFont:"), [this](QObject*) { changeFieldFont(); });
}

// Observers and the active-window connection go first, so no notification reaches the controller
// while its window is being deleted; deleting the palette window also deletes every control
// parented to it.
DesignToolPaletteController::~DesignToolPaletteController()
{
    disable();
    delete m_window.data();
}

// Builds the palette on first use. The methods that touch controls call this first so the widgets
// exist.
QWidget* DesignToolPaletteController::window()
{
    if (!m_window)
        windowDidLoad();
    return m_window.data();
}

void DesignToolPaletteController::windowDidLoad()
{
    // Above the sheet it serves, even as the sheet comes forward: it is shown only while
    // that sheet is the active window, and the sheets and panels opened over that sheet
    // are placed clear of it.
    m_window =
        new QWidget(nullptr, Qt::Tool | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    QWidget* palette = m_window.data();
    // Showing the palette leaves the sheet as the active window, so the canvas keeps the keyboard.
    palette->setAttribute(Qt::WA_ShowWithoutActivating);
    palette->setWindowTitle(localized(QStringLiteral("Tools")));
    palette->setObjectName(QStringLiteral("DesignToolPalette"));
    auto* layout = new QVBoxLayout(palette);

    auto* tools = new QGridLayout;
    m_toolButtons = new QButtonGroup(palette);
    m_toolButtons->setExclusive(true);
    // Indexed by tool row, so the seven entries must follow the tool numbering from ArrowTool to
    // AddressTool.
    static const char* const toolTips[] = {"Select", "Rectangle", "Circle", "Line",
                                           "Text",   "Field",     "Address Block"};
    for (int row = ArrowTool; row <= AddressTool; ++row) {
        auto* button = new QToolButton(palette);
        button->setCheckable(true);
        button->setIcon(toolIcon(row));
        button->setIconSize(QSize(24, 24));
        button->setToolTip(localized(QLatin1String(toolTips[row])));
        // Tools never take the keyboard from the canvas.
        button->setFocusPolicy(Qt::NoFocus);
        m_toolButtons->addButton(button, row);
        // Four tools to a grid row: rows 0 to 3 fill the first line, and FieldTool (5) lands at
        // row 1, column 1.
        tools->addWidget(button, row / 4, row % 4);
    }
    // The group is exclusive, so the clicked button is already the checked one when this runs.
    connect(m_toolButtons, &QButtonGroup::idClicked, this, [this](int row) {
        // The field and address tools first ask for the settings of what they draw.
        const QString action = row == FieldTool     ? QStringLiteral("fieldSettingsHit:")
                               : row == AddressTool ? QStringLiteral("addressSettingsHit:")
                                                    : QStringLiteral("selectTool:");
        performAction(action, m_toolButtons);
    });
    layout->addLayout(tools);

    const auto noFocus = [](QWidget* control) {
        control->setFocusPolicy(Qt::NoFocus);
        return control;
    };
    auto* settings = new QGridLayout;
    m_fillCheck = new QCheckBox(localized(QStringLiteral("Fill")), palette);
    m_fillColorWell = new ColorWell(palette);
    m_lineCheck = new QCheckBox(localized(QStringLiteral("Line")), palette);
    m_lineColorWell = new ColorWell(palette);
    m_lineWidthSlider = new QSlider(Qt::Horizontal, palette);
    // 0 to 200 steps stand for 0 to 20 points in tenths.
    m_lineWidthSlider->setRange(0, int(widestLine * sliderSteps));
    m_radiusSlider = new QSlider(Qt::Horizontal, palette);
    // The corner slider has no range until a single rectangle is selected and setSlider gives it
    // that rectangle's maximum radius.
    m_radiusSlider->setRange(0, 0);
    for (QWidget* control : std::initializer_list<QWidget*>{
             m_fillCheck, m_fillColorWell, m_lineCheck, m_lineColorWell, m_lineWidthSlider,
             m_radiusSlider})
        noFocus(control);
    settings->addWidget(m_fillCheck, 0, 0);
    settings->addWidget(m_fillColorWell, 0, 1);
    settings->addWidget(m_lineCheck, 1, 0);
    settings->addWidget(m_lineColorWell, 1, 1);
    settings->addWidget(new QLabel(localized(QStringLiteral("Width")), palette), 2, 0);
    settings->addWidget(m_lineWidthSlider, 2, 1);
    settings->addWidget(new QLabel(localized(QStringLiteral("Corners")), palette), 3, 0);
    settings->addWidget(m_radiusSlider, 3, 1);
    layout->addLayout(settings);
    // Wired to clicked, which only a user's click emits, so refreshControls setting the box's
    // state does not trigger an edit.
    connect(m_fillCheck, &QCheckBox::clicked, this,
            [this] { performAction(QStringLiteral("toggleFillCheck:"), m_fillCheck); });
    connect(m_lineCheck, &QCheckBox::clicked, this,
            [this] { performAction(QStringLiteral("toggleLineCheck:"), m_lineCheck); });
    connect(m_fillColorWell, &ColorWell::colorChosen, this,
            [this] { performAction(QStringLiteral("fillColorWellHit:"), m_fillColorWell); });
    connect(m_lineColorWell, &ColorWell::colorChosen, this,
            [this] { performAction(QStringLiteral("lineColorWellHit:"), m_lineColorWell); });
    // valueChanged fires on each step of a drag and on any setValue call, which is why setSlider
    // blocks it while refreshing.
    connect(m_lineWidthSlider, &QSlider::valueChanged, this,
            [this] { performAction(QStringLiteral("lineWidthSliderHit:"), m_lineWidthSlider); });
    connect(m_radiusSlider, &QSlider::valueChanged, this,
            [this] { performAction(QStringLiteral("radiusSliderHit:"), m_radiusSlider); });

    m_changeAddressFontButton =
        new QPushButton(localized(QStringLiteral("Address Font…")), palette);
    m_changeFieldFontButton = new QPushButton(localized(QStringLiteral("Field Font…")), palette);
    m_fontSettingsButton = new QPushButton(localized(QStringLiteral("Text Font…")), palette);
    for (QPushButton* button :
         {m_changeAddressFontButton, m_changeFieldFontButton, m_fontSettingsButton}) {
        noFocus(button);
        // All three font buttons start disabled. The selection handlers enable the field and
        // address ones, and enableFontSettingsButton enables the text one.
        button->setEnabled(false);
        layout->addWidget(button);
    }
    connect(m_fontSettingsButton, &QPushButton::clicked, this,
            [this] { performAction(QStringLiteral("openFontPanel:"), m_fontSettingsButton); });
    connect(m_changeAddressFontButton, &QPushButton::clicked, this, [this] {
        performAction(QStringLiteral("changeAddressFont:"), m_changeAddressFontButton);
    });
    connect(m_changeFieldFontButton, &QPushButton::clicked, this, [this] {
        performAction(QStringLiteral("changeFieldFont:"), m_changeFieldFontButton);
    });

    // showPalette checks for a saved frame under this same name to decide whether to place the
    // palette beside the sheet.
    WindowFrameAutosave::setFrameAutosaveName(palette, QStringLiteral("DesignToolPalette"));
    m_defaultFieldName.clear();
    m_defaultFieldFont = ArchivedFont();
    m_defaultFieldMinimumPointSize = 8;
    // window() has already stored m_window by the time this runs, so its call to window() does not
    // build a second palette.
    selectArrowTool();
}

MutableDesignView* DesignToolPaletteController::inspectingDesignView() const
{
    return m_inspectingDesignView;
}

// Only hides the window; the controls, the canvas held and the settings all stay.
void DesignToolPaletteController::close()
{
    if (m_window)
        m_window->hide();
}

// ---- attachment ----

QWidget* DesignToolPaletteController::sheetWindowFor(QWidget* shown)
{
    // Without a window there is nothing to attach to. A visible window-modal direct child window
    // is returned in place of its parent, the first such child found.
    if (!shown)
        return nullptr;
    // A sheet hanging on the window stands for it.
    for (QWidget* child : shown->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->isWindow() && child->isVisible() && child->windowModality() == Qt::WindowModal)
            return child;
    return shown;
}

void DesignToolPaletteController::setMainWindow(QWidget* shown)
{
    // Ensures the controls exist before they are enabled or disabled below.
    window();
    QWidget* sheetWindow = sheetWindowFor(shown);
    m_mainWindow = sheetWindow;
    // A window with no design sheet controller leaves the canvas, field names and datafile flag as
    // they were; mainWindowResigned clears the canvas before coming here.
    if (TemplateDesignSheetController* sheet =
            TemplateDesignSheetController::sheetForWindow(sheetWindow)) {
        m_inspectingDesignView = sheet->designView();
        m_fieldNames = sheet->fieldNames().value_or(QStringList());
        m_hasAssociatedDatafile = sheet->hasAssociatedDatafile();
        // The field sheet's proposal starts from the default, which stays as confirmed.
        if (m_currentFieldName.isEmpty() && !m_fieldNames.isEmpty())
            m_currentFieldName = m_fieldNames.front();
        // Both font buttons stay off until a selection notification finds a fitting graphic.
        m_changeFieldFontButton->setEnabled(false);
        m_changeAddressFontButton->setEnabled(false);
        enableToolButtons();
    }
    // The palette shows, and notifications start, only while a canvas is held; otherwise it is
    // hidden.
    if (m_inspectingDesignView) {
        showPalette();
        setNotifications();
    } else {
        m_window->hide();
    }
    // Off the sheet: an idle palette must not go with a window that closes.
    if (!m_mainWindow && m_window->parentWidget()) {
        m_window->hide();
        // A child widget is destroyed with its parent, so the palette is made top level again. The
        // flags are passed because setParent would otherwise reset them and lose the tool window
        // behaviour.
        m_window->setParent(nullptr, m_window->windowFlags());
    }
    // The controls are refreshed on a later turn of the event loop for the new canvas and its
    // selection.
    setNeedsUpdate(true);
}

void DesignToolPaletteController::showPalette()
{
    window();
    QWidget* owner = m_mainWindow;
    // It shows with the sheet, once the sheet is placed.
    if (!m_inspectingDesignView || !owner || !owner->isVisible())
        return;
    // A tool window of the sheet: the window manager keeps it above the sheet.
    if (m_window->parentWidget() != owner)
        m_window->setParent(owner, m_window->windowFlags());
    // Placed beside the sheet only once, and only when no frame was saved; after that it opens
    // where the user left it.
    if (!m_placed && !UserDefaults::standardUserDefaults().stringForKey(
                         WindowFrameAutosave::defaultsKey(QStringLiteral("DesignToolPalette")))) {
        // Never placed: beside the sheet, clear of the canvas.
        m_window->adjustSize();
        WindowPlacement::besideOf(m_window, owner);
    }
    m_placed = true;
    // Shown before it is kept on screen and clear of the sheet, because those steps work from its
    // frame.
    m_window->show();
    WindowPlacement::keepOnScreen(m_window);
    // installEventFilter is called again on each showing; Qt activates a filter installed more
    // than once only once.
    keepClearOfSheet();
    // The sheet grows as its canvas takes the focus and shows the rulers.
    owner->installEventFilter(this);
}

void DesignToolPaletteController::keepClearOfSheet()
{
    QWidget* owner = m_mainWindow;
    // A hidden or absent palette needs no placing.
    if (!owner || !m_window || !m_window->isVisible())
        return;
    // Wherever it was left, it never lies over the sheet's controls: beside it where the
    // screen has room, else the sheet steps aside.
    if (!WindowPlacement::moveClearOf(m_window, {owner->frameGeometry()}))
        WindowPlacement::moveClearOf(owner, {m_window->frameGeometry()});
}

bool DesignToolPaletteController::eventFilter(QObject* watched, QEvent* event)
{
    // Only a resize of the sheet now served moves the palette; the event itself passes on
    // unfiltered.
    if (event->type() == QEvent::Resize && watched == m_mainWindow)
        keepClearOfSheet();
    return QObject::eventFilter(watched, event);
}

QMargins DesignToolPaletteController::dialogDecorations() const
{
    // A window just shown is framed a moment later: as the sheet served is.
    return m_mainWindow ? WindowPlacement::decorationsOf(m_mainWindow) : QMargins();
}

void DesignToolPaletteController::keepClearOfPalette(QWidget* window)
{
    // Applies to dialogs opened over the sheet: the dialog moves off the palette first, and only
    // when it cannot does the palette move off the dialog.
    if (!window || !m_window || !m_window->isVisible() || window == m_window)
        return;
    if (!WindowPlacement::moveClearOf(window, {m_window->frameGeometry()}, dialogDecorations()))
        WindowPlacement::moveClearOf(m_window, {window->frameGeometry()});
}

void DesignToolPaletteController::keepFontPanelClear(QWidget* window)
{
    if (!window || !m_window || !m_window->isVisible())
        return;
    // The panels are sought among the children of the top-level window holding the given widget.
    QWidget* sheet = window->window();
    // A font sheet stands over the Edit Design sheet: the panel keeps clear of both.
    QList<QWidget*> served{sheet};
    if (m_mainWindow && m_mainWindow != sheet && m_mainWindow->isVisible())
        served.append(m_mainWindow);
    // Frames are read afresh on each call because each attempt below may have moved a sheet or the
    // panel.
    const auto framesOf = [&served] {
        QList<QRect> frames;
        for (const QWidget* shown : std::as_const(served))
            frames.append(shown->frameGeometry());
        return frames;
    };
    for (QFontDialog* panel : sheet->findChildren<QFontDialog*>()) {
        if (!panel->isVisible())
            continue;
        // Clear of the sheets too where the screen has room for all; else clear of the
        // sheets, where the user types, and the palette off them; else the panel as small
        // as it goes, and the sheets step aside for it as they do for the palette.
        const auto clearOfAll = [&] {
            return WindowPlacement::moveClearOf(panel, framesOf() << m_window->frameGeometry(),
                                                dialogDecorations());
        };
        const auto clearOfSheets = [&] {
            // When the panel cannot move off the sheets, each sheet in turn tries to move off the
            // panel, and any sheet that cannot makes the step fail. The palette's own move
            // afterward may fail without failing the step.
            if (!WindowPlacement::moveClearOf(panel, framesOf(), dialogDecorations()))
                for (QWidget* shown : std::as_const(served))
                    if (!WindowPlacement::moveClearOf(shown, {panel->frameGeometry()}))
                        return false;
            WindowPlacement::moveClearOf(m_window, framesOf() << panel->frameGeometry());
            return true;
        };
        if (clearOfAll() || clearOfSheets())
            continue;
        // The smallest size the panel allows: the larger of its minimum size hint and its set
        // minimum, in each dimension.
        panel->resize(panel->minimumSizeHint().expandedTo(panel->minimumSize()));
        if (!clearOfAll() && !clearOfSheets())
            keepClearOfPalette(panel);
    }
}

void DesignToolPaletteController::setNotifications()
{
    // setMainWindow runs on every change of window, so this guard keeps each observer and the
    // connection from being registered twice.
    if (m_observing)
        return;
    m_observing = true;
    NotificationCenter& center = NotificationCenter::defaultCenter();
    // Observes these notifications from any sender; the handlers themselves check that the object
    // belongs to the canvas now served.
    center.addObserver(Graphic::graphicDidChangeNotification, nullptr, this,
                       [this](const Notification& note) { graphicChanged(note); });
    center.addObserver(MutableDesignView::GraphicViewSelectionDidChange, nullptr, this,
                       [this](const Notification& note) { selectionChanged(note); });
    // Linux has no main window: the active window stands for it.
    m_activeWindowConnection = connect(qApp, &QGuiApplication::focusWindowChanged, this,
                                       [this] { followActiveWindow(); });
}

void DesignToolPaletteController::disable()
{
    // The sheet has ended: its canvas is served no more.
    m_inspectingDesignView = nullptr;
    // Cleared so the next setNotifications registers again.
    m_observing = false;
    NotificationCenter::defaultCenter().removeObserver(this);
    disconnect(m_activeWindowConnection);
}

void DesignToolPaletteController::followActiveWindow()
{
    QWidget* active = QApplication::activeWindow();
    // With no active window, as when the application is in the background, the palette keeps its
    // sheet.
    if (!active || keepsPalette(active, m_window.data()))
        return;
    // The palette's own font sheets stand in front of the design sheet they serve.
    if ((m_addressController && active == m_addressController->window()) ||
        (m_fieldController && active == m_fieldController->window()))
        return;
    // Back on a design sheet the palette serves it again; any other window takes it away.
    QWidget* sheetWindow = sheetWindowFor(active);
    // The sheet must also be visible, so a design sheet being closed does not take the palette
    // back.
    if (TemplateDesignSheetController::sheetForWindow(sheetWindow) && sheetWindow->isVisible())
        mainWindowChanged(sheetWindow);
    else
        mainWindowResigned();
}

void DesignToolPaletteController::mainWindowChanged(QWidget* shown)
{
    // A palette closed by the user comes back with its sheet.
    if (m_mainWindow != shown || !m_inspectingDesignView || !m_window->isVisible())
        setMainWindow(shown);
}

void DesignToolPaletteController::mainWindowResigned()
{
    // Clearing the canvas first makes setMainWindow hide the palette and take it off the sheet.
    m_inspectingDesignView = nullptr;
    setMainWindow(nullptr);
}

// ---- tools ----

int DesignToolPaletteController::selectedToolRow() const
{
    // Before the window is built this reports the arrow. With no button checked, checkedId gives
    // -1, which currentGraphicClass maps to no class.
    return m_toolButtons ? m_toolButtons->checkedId() : ArrowTool;
}

std::optional<GraphicClass> DesignToolPaletteController::currentGraphicClass() const
{
    // The arrow, or any row outside the drawing tools, gives no class: the canvas selects instead
    // of drawing.
    switch (selectedToolRow()) {
    case RectangleTool:
        return GraphicClass::rectangle();
    case CircleTool:
        return GraphicClass::circle();
    case LineTool:
        return GraphicClass::line();
    case TextTool:
        return GraphicClass::text();
    case FieldTool:
        return GraphicClass::field();
    case AddressTool:
        return GraphicClass::address();
    default:
        return std::nullopt;
    }
}

void DesignToolPaletteController::selectTool(int row)
{
    window();
    // The button is checked even when the canvas refuses it below; observers are told only when
    // the canvas takes clicks.
    if (QAbstractButton* button = toolButton(row); button && !button->isChecked())
        button->setChecked(true);
    if (!m_inspectingDesignView || !m_inspectingDesignView->clickable()) {
        Presenter::shared().beep();
        return;
    }
    NotificationCenter::defaultCenter().postNotification(DesignSelectedToolDidChange, this);
}

void DesignToolPaletteController::selectArrowTool()
{
    window();
    toolButton(ArrowTool)->setChecked(true);
    // Unlike selectTool, this posts the change without asking whether the canvas takes clicks.
    NotificationCenter::defaultCenter().postNotification(DesignSelectedToolDidChange, this);
}

void DesignToolPaletteController::enableToolButtons()
{
    window();
    for (QAbstractButton* button : m_toolButtons->buttons())
        button->setEnabled(true);
    // The field tool needs at least one field name, and the address tool is off once the canvas
    // has an address block.
    if (m_fieldNames.isEmpty())
        toolButton(FieldTool)->setEnabled(false);
    if (m_inspectingDesignView && m_inspectingDesignView->hasAddressGraphic())
        toolButton(AddressTool)->setEnabled(false);
}

QAbstractButton* DesignToolPaletteController::toolButton(int row) const
{
    return m_toolButtons ? m_toolButtons->button(row) : nullptr;
}

// ---- following the canvas ----

void DesignToolPaletteController::enableAddressControls()
{
    MutableDesignView* canvas = m_inspectingDesignView;
    // The field font button is on only while exactly one field graphic is selected.
    m_changeFieldFontButton->setEnabled(canvas && canvas->singleFieldGraphicSelected());
}

void DesignToolPaletteController::selectionChanged(const Notification& notification)
{
    window();
    MutableDesignView* canvas = m_inspectingDesignView;
    // Only the served canvas's own selection changes refresh the controls, but the button states
    // below are recomputed for any sender.
    if (canvas && notification.object == canvas)
        setNeedsUpdate(true);
    if (canvas && canvas->hasAddressGraphic()) {
        toolButton(AddressTool)->setEnabled(false);
        m_changeAddressFontButton->setEnabled(canvas->addressGraphicSelected());
    } else {
        toolButton(AddressTool)->setEnabled(true);
        m_changeAddressFontButton->setEnabled(false);
    }
    enableAddressControls();
}

void DesignToolPaletteController::graphicChanged(const Notification& notification)
{
    MutableDesignView* canvas = m_inspectingDesignView;
    if (!canvas)
        return;
    window();
    // A change to a graphic that is not selected does not alter what the controls show, so it
    // schedules no refresh.
    if (canvas->graphicIsSelected(static_cast<const Graphic*>(notification.object)))
        setNeedsUpdate(true);
    if (canvas->hasAddressGraphic()) {
        toolButton(AddressTool)->setEnabled(false);
        m_changeAddressFontButton->setEnabled(canvas->addressGraphicSelected());
    } else if (m_hasAssociatedDatafile) {
        toolButton(AddressTool)->setEnabled(true);
    }
    enableAddressControls();
}

void DesignToolPaletteController::setNeedsUpdate(bool needsUpdate)
{
    m_needsUpdate = needsUpdate;
    // Linux has no window update: the next turn of the event loop stands for it.
    if (needsUpdate && !m_updateScheduled) {
        m_updateScheduled = true;
        QTimer::singleShot(0, this, [this] {
            m_updateScheduled = false;
            windowDidUpdate();
        });
    }
}

void DesignToolPaletteController::windowDidUpdate()
{
    if (!m_needsUpdate)
        return;
    m_needsUpdate = false;
    window();
    refreshControls();
}

void DesignToolPaletteController::refreshControls()
{
    const GraphicList selection =
        m_inspectingDesignView ? m_inspectingDesignView->selectedGraphics() : GraphicList();
    const QColor white(Qt::white);
    // One selected shape gets live controls. For a single graphic of any other type, fill and line
    // are shown off and disabled, and the width is shown but cannot be changed.
    if (selection.size() == 1) {
        const Graphic& graphic = *selection.front();
        const QString type = graphic.graphicType();
        if (isShape(type)) {
            const bool roundable = type != QLatin1String("LineGraphic");
            setCheck(m_fillCheck, graphic.drawsFill(), graphic.canDrawFill());
            // The fill well stays usable for rectangles and circles even while they draw no fill;
            // a line's fill well follows its fill setting.
            setWell(m_fillColorWell, wellColor(graphic.fillColor()),
                    graphic.drawsFill() || roundable);
            setCheck(m_lineCheck, graphic.drawsStroke(), graphic.canDrawStroke());
            setWell(m_lineColorWell, wellColor(graphic.strokeColor()), graphic.drawsStroke());
            setSlider(m_lineWidthSlider, graphic.strokeLineWidth(), graphic.drawsStroke());
            // Only a rectangle has a corner radius, and its maximum becomes the slider's range.
            if (const auto* rectangle = dynamic_cast<const RectangleGraphic*>(&graphic))
                setSlider(m_radiusSlider, rectangle->radius(), true, rectangle->maxRadius());
            else
                m_radiusSlider->setEnabled(false);
            return;
        }
        setCheck(m_fillCheck, false, false);
        setWell(m_fillColorWell, white, false);
        setCheck(m_lineCheck, false, false);
        setWell(m_lineColorWell, white, false);
        setSlider(m_lineWidthSlider, graphic.strokeLineWidth(), false);
        m_radiusSlider->setEnabled(false);
        return;
    }
    // With nothing selected the boxes show unchecked; with two or more they show the mixed state,
    // all disabled. For example, two selected graphics give no value, so both boxes are drawn
    // partly checked.
    const std::optional<bool> state =
        selection.isEmpty() ? std::optional<bool>(false) : std::nullopt;
    setCheck(m_fillCheck, state, false);
    setWell(m_fillColorWell, white, false);
    setCheck(m_lineCheck, state, false);
    setWell(m_lineColorWell, white, false);
    setSlider(m_lineWidthSlider, 0, false);
    m_radiusSlider->setEnabled(false);
}

// ---- the controls' actions ----

template <typename Change>
void DesignToolPaletteController::changeSelection(const QString& undoName, Change change)
{
    MutableDesignView* canvas = m_inspectingDesignView;
    // Nothing changes, and no undo name is set, without a canvas or a selection.
    if (!canvas || canvas->selectedGraphics().isEmpty())
        return;
    // The list is taken once, so the loop walks the graphics that were selected when it began.
    const GraphicList selection = canvas->selectedGraphics();
    for (const std::shared_ptr<Graphic>& graphic : selection)
        change(*graphic);
    // The undo step is named only when the canvas has an undo manager.
    if (UndoManager* undo = canvas->undoManager())
        undo->setActionName(undoName);
}

void DesignToolPaletteController::toggleFillCheck()
{
    // A click may leave a tristate box partly checked; anything but fully checked turns fill off.
    const bool on = m_fillCheck->checkState() == Qt::Checked;
    changeSelection(QStringLiteral("Set Fill Color"), [on](Graphic& graphic) {
        // A graphic without a fill colour is given white before its fill is turned on.
        if (on && !graphic.fillColor())
            graphic.setFillColor(ArchivedColor::calibratedWhite(1));
        graphic.setDrawsFill(on);
    });
}

void DesignToolPaletteController::fillColorWellHit()
{
    // The colour is read once, before the loop, so every selected graphic gets the same value.
    const ArchivedColor color = archivedColor(m_fillColorWell->color());
    changeSelection(QStringLiteral("Set Fill Color"),
                    [&color](Graphic& graphic) { graphic.setFillColor(color); });
}

void DesignToolPaletteController::toggleLineCheck()
{
    const bool on = m_lineCheck->checkState() == Qt::Checked;
    changeSelection(QStringLiteral("Set Line Color"), [on](Graphic& graphic) {
        // A graphic without a line colour is given black before its line is turned on.
        if (on && !graphic.strokeColor())
            graphic.setStrokeColor(ArchivedColor::calibratedWhite(0));
        graphic.setDrawsStroke(on);
    });
}

void DesignToolPaletteController::lineColorWellHit()
{
    const ArchivedColor color = archivedColor(m_lineColorWell->color());
    changeSelection(QStringLiteral("Set Line Color"),
                    [&color](Graphic& graphic) { graphic.setStrokeColor(color); });
}

float DesignToolPaletteController::lineWidthSliderValue() const
{
    // Slider steps back to points: a value of 25 gives 2.5.
    return float(m_lineWidthSlider->value()) / sliderSteps;
}

float DesignToolPaletteController::radiusSliderValue() const
{
    return float(m_radiusSlider->value()) / sliderSteps;
}

float DesignToolPaletteController::radiusSliderMaximum() const
{
    return float(m_radiusSlider->maximum()) / sliderSteps;
}

void DesignToolPaletteController::lineWidthSliderHit()
{
    const float width = lineWidthSliderValue();
    changeSelection(QStringLiteral("Set Line Width"),
                    [width](Graphic& graphic) { graphic.setStrokeLineWidth(width); });
}

void DesignToolPaletteController::radiusSliderHit()
{
    const float radius = radiusSliderValue();
    // Only rectangles take a radius; other graphics in the selection are left as they are, though
    // the undo step is still named.
    changeSelection(QStringLiteral("Set Rectangle Corner Radius"), [radius](Graphic& graphic) {
        if (auto* rectangle = dynamic_cast<RectangleGraphic*>(&graphic))
            rectangle->setRadius(radius);
    });
}

void DesignToolPaletteController::openFontPanel()
{
    // Without a canvas there is no font panel to bring forward.
    if (!m_inspectingDesignView)
        return;
    m_inspectingDesignView->orderFrontFontPanel();
    // The panel is placed after it is brought forward, so its frame can be read.
    keepFontPanelClear(m_mainWindow);
}

void DesignToolPaletteController::enableFontSettingsButton(bool enabled)
{
    window();
    m_fontSettingsButton->setEnabled(enabled);
}

// ---- settings ----

void DesignToolPaletteController::setCurrentFieldName(const QString& name)
{
    // Each setter also updates the matching default, so the next field drawn starts from the last
    // settings confirmed.
    m_currentFieldName = name;
    m_defaultFieldName = name;
}

void DesignToolPaletteController::setCurrentFieldFont(const ArchivedFont& font)
{
    m_currentFieldFont = font;
    m_defaultFieldFont = font;
}

void DesignToolPaletteController::setFieldMinimumPointSize(float size)
{
    m_fieldMinimumPointSize = size;
    m_defaultFieldMinimumPointSize = size;
}

// ---- the font sheets ----

bool DesignToolPaletteController::mayOpenFontSheet()
{
    window();
    // A canvas that does not take clicks is refused with a beep. holdCanvasForSheet makes the
    // canvas refuse clicks, so a second sheet cannot open while one is up.
    if (m_inspectingDesignView && m_inspectingDesignView->clickable())
        return true;
    Presenter::shared().beep();
    return false;
}

void DesignToolPaletteController::holdCanvasForSheet()
{
    // Assumes a canvas is present; each caller checks mayOpenFontSheet first. Every tool button
    // goes off until the sheet ends.
    m_inspectingDesignView->setClickable(false);
    for (QAbstractButton* button : m_toolButtons->buttons())
        button->setEnabled(false);
}

void DesignToolPaletteController::releaseCanvasAfterSheet()
{
    if (m_inspectingDesignView)
        m_inspectingDesignView->setClickable(true);
    // Tool buttons come back under the usual rules, so the field and address tools may stay
    // disabled.
    enableToolButtons();
}

void DesignToolPaletteController::addressSettingsHit()
{
    if (!mayOpenFontSheet())
        return;
    // The address tool is checked and announced before the sheet opens; the sheet starts with no
    // existing address graphic.
    m_addressController = VKSheetController::controller<AddressToolFontController>();
    toolButton(AddressTool)->setChecked(true);
    NotificationCenter::defaultCenter().postNotification(DesignSelectedToolDidChange, this);
    holdCanvasForSheet();
    m_addressController->beginAddressSheetWithFieldNames(
        std::nullopt, this,
        [this](QWidget*, int returnCode) { beginSheetForAddressDidEnd(returnCode); }, nullptr);
}

void DesignToolPaletteController::changeAddressFont()
{
    if (!mayOpenFontSheet())
        return;
    m_addressController = VKSheetController::controller<AddressToolFontController>();
    holdCanvasForSheet();
    m_addressController->beginAddressSheetWithFieldNames(
        std::nullopt, this,
        [this](QWidget*, int returnCode) { changeAddressFontDidEnd(returnCode); },
        std::dynamic_pointer_cast<AddressGraphic>(m_inspectingDesignView->addressGraphic()));
}

void DesignToolPaletteController::takeAddressSettingsAndRestyle()
{
    // The settings are stored in the palette, where they outlast the sheet, and then applied to
    // the canvas if one is still served.
    const AddressToolFontController& sheet = *m_addressController;
    m_minimumPointSize = sheet.minimumPointSize();
    m_addressFont = sheet.font();
    m_horizontalPlacement = sheet.horizontalAddressBlockPlacement();
    m_verticalPlacement = sheet.verticalAddressBlockPlacement();
    m_addressBlockAlignment = sheet.addressBlockAlignment();
    if (m_inspectingDesignView)
        m_inspectingDesignView->changeAddressBlockFont(m_addressFont, m_minimumPointSize,
                                                       m_horizontalPlacement, m_verticalPlacement,
                                                       m_addressBlockAlignment);
}

void DesignToolPaletteController::beginSheetForAddressDidEnd(int returnCode)
{
    // The canvas is released whatever the outcome, so a cancelled sheet never leaves it locked;
    // only a return code of 1 applies the settings.
    releaseCanvasAfterSheet();
    if (returnCode == 1)
        takeAddressSettingsAndRestyle();
}

void DesignToolPaletteController::changeAddressFontDidEnd(int returnCode)
{
    // Same as a new address block: release first, then apply only on a return code of 1.
    releaseCanvasAfterSheet();
    if (returnCode == 1)
        takeAddressSettingsAndRestyle();
}

void DesignToolPaletteController::fieldSettingsHit()
{
    if (!mayOpenFontSheet())
        return;
    // The field tool is checked and announced, and the sheet is offered the sheet's field names
    // with no existing field graphic.
    m_fieldController = VKSheetController::controller<FieldToolFontController>();
    toolButton(FieldTool)->setChecked(true);
    NotificationCenter::defaultCenter().postNotification(DesignSelectedToolDidChange, this);
    holdCanvasForSheet();
    m_fieldController->beginSheetWithFieldNames(
        m_fieldNames, this,
        [this](QWidget*, int returnCode) { beginSheetWithFieldNamesDidEnd(returnCode); },
        nullptr);
}

void DesignToolPaletteController::changeFieldFont()
{
    if (!mayOpenFontSheet())
        return;
    m_fieldController = VKSheetController::controller<FieldToolFontController>();
    holdCanvasForSheet();
    m_fieldController->beginSheetWithFieldNames(
        m_fieldNames, this, [this](QWidget*, int returnCode) { changeFieldFontDidEnd(returnCode); },
        std::dynamic_pointer_cast<FieldGraphic>(m_inspectingDesignView->selectedFieldGraphic()));
}

void DesignToolPaletteController::beginSheetWithFieldNamesDidEnd(int returnCode)
{
    releaseCanvasAfterSheet();
    // The sheet has given the palette the field, font and alignment already.
    if (returnCode == 1)
        setFieldMinimumPointSize(m_fieldController->minimumPointSize());
}

void DesignToolPaletteController::changeFieldFontDidEnd(int returnCode)
{
    releaseCanvasAfterSheet();
    // Any code other than 1 leaves the field settings and the canvas untouched.
    if (returnCode != 1)
        return;
    const FieldToolFontController& sheet = *m_fieldController;
    // The name and font become both current and default; the canvas is then restyled with the
    // sheet's own values, including its minimum point size.
    setCurrentFieldName(sheet.fieldName());
    setCurrentFieldFont(sheet.font());
    m_fieldAlignment = sheet.fieldAlignment();
    if (m_inspectingDesignView)
        m_inspectingDesignView->changeFieldFont(sheet.font(), sheet.fieldName(),
                                                sheet.fieldAlignment(), sheet.minimumPointSize());
}
