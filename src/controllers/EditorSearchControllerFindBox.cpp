// The find box: its row of buttons, the find commands in Find and Select mode, the
// mode button with its modifier clicks, and the keys the find box handles itself.
#include "EditorSearchController.h"

#include "FeatureContext.h"
#include "FindBoxView.h"
#include "KeyEquivalents.h"
#include "Localization.h"
#include "Presenter.h"
#include "SubsetSortedData.h"
#include "UserDefaults.h"
#include "VKImageCategories.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QToolButton>

namespace {

// User-defaults key that locks the find button: while it is set, clicks only beep and the tooltip
// says the button is disabled.
const QString MagnifyingGlassDisabledKey = QStringLiteral("MagnifyingGlassDisabled");
// Upper bound in points; adjustFindBox clamps the stored size to between 1 and this value.
constexpr int MaximumFindBoxFontSize = 36;

// The platform's Option and Control keys: Ctrl is Command, never Control.
bool optionHeld(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::AltModifier);
}

bool controlHeld(Qt::KeyboardModifiers modifiers)
{
    return modifiers.testFlag(Qt::MetaModifier);
}

// One button's appearance in one mode: its resting image, the image shown while pressed, and an
// untranslated tooltip that setLook localizes.
struct ButtonLook {
    const char* image;
    const char* pressedImage;
    const char* toolTip;
};

// Reverse and forward buttons in Find mode, then in Select mode.
constexpr ButtonLook reverseLooks[] = {
    {"TB_C_findBwd", "TB_C_findBwdDark", "Perform reverse search for text in Find Box.\nCommand-Shift-G"},
    {"TB_C_selectAllButton", "TB_C_selectAllButtonDark", "Select ALL records.\nCommand-Shift-G"},
};
// Indexed like reverseLooks, 0 for Find mode and 1 for Select mode, as restyleSearchButtons picks
// them.
constexpr ButtonLook forwardLooks[] = {
    {"TB_C_findFwd", "TB_C_findFwdDark", "Perform forward search for text in Find Box.\nCommand-G"},
    {"TB_C_selectButton", "TB_C_selectButtonDark",
     "Select records that contain text in Find Box.\nCommand-G"},
};

const char* const findButtonToolTip =
    "Click to toggle between Find and Select.\nOption-click to toggle between Classic "
    "Norva-style and Internet-style searching.\nControl-click to toggle Case-sensitive "
    "searching.";

// The name is kept as a property so the released handler in makeButton can restore the resting
// icon after the pressed one.
void setImage(QToolButton* button, const QString& name)
{
    button->setProperty("imageName", name);
    button->setIcon(VKImageCategories::iconNamed(name));
}

// The image, and the other one shown while the button is held down.
void setLook(QToolButton* button, const ButtonLook& look)
{
    // The tooltip is localized first, then its shortcut names are rewritten for the platform.
    setImage(button, QString::fromLatin1(look.image));
    button->setProperty("pressedImageName", QString::fromLatin1(look.pressedImage));
    button->setToolTip(
        KeyEquivalents::nativeKeyNames(localized(QString::fromLatin1(look.toolTip))));
}

// The buttons never take focus, so clicking them leaves keyboard focus where it was, such as in
// the find box.
QToolButton* makeButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setIconSize(QSize(24, 24));
    // A button with no pressed image, like the find toggle, keeps its icon while held.
    QObject::connect(button, &QToolButton::pressed, button, [button] {
        const QString pressed = button->property("pressedImageName").toString();
        if (!pressed.isEmpty())
            button->setIcon(VKImageCategories::iconNamed(pressed));
    });
    // Restores whatever image setImage last named, so a look changed in the meantime still shows
    // after release.
    QObject::connect(button, &QToolButton::released, button, [button] {
        button->setIcon(VKImageCategories::iconNamed(button->property("imageName").toString()));
    });
    return button;
}

} // namespace

// With no parent widget the controller owns the bar and deletes it itself; otherwise the parent's
// widget tree deletes it.
EditorSearchController::EditorSearchController(FeatureContext& context, EditorSearchWindow& window,
                                               QWidget* barParent)
    : m_context(context), m_window(window), m_findBar(new QWidget(barParent)),
      m_ownsFindBar(!barParent)
{
    auto* row = new QHBoxLayout(m_findBar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(2);
    m_findToggleButton = makeButton(m_findBar);
    m_searchField = new FindBoxView(m_findBar);
    m_reverseSearchButton = makeButton(m_findBar);
    m_forwardSearchButton = makeButton(m_findBar);
    row->addWidget(m_findToggleButton);
    row->addWidget(m_searchField, 1);
    row->addWidget(m_reverseSearchButton);
    row->addWidget(m_forwardSearchButton);

    // The field asks before every text change, which lets textShouldChange turn Return and Tab
    // into commands instead of text.
    m_searchField->setShouldChangeText(
        [this](const QString& replacement, Qt::KeyboardModifiers modifiers) {
            return textShouldChange(replacement, modifiers);
        });
    // A click's modifiers are those of the click.
    connect(m_findToggleButton, &QToolButton::clicked, this,
            [this] { toggleFindButton(QGuiApplication::keyboardModifiers()); });
    connect(m_forwardSearchButton, &QToolButton::clicked, this,
            [this] { forwardSearch(QGuiApplication::keyboardModifiers()); });
    connect(m_reverseSearchButton, &QToolButton::clicked, this,
            [this] { reverseSearch(QGuiApplication::keyboardModifiers()); });
}

EditorSearchController::~EditorSearchController()
{
    // Deleting the bar also deletes the buttons and the field it parents; if the bar is already
    // gone, only the callback's target is checked.
    if (m_ownsFindBar)
        delete m_findBar.data();
    else if (m_findBar)
        m_searchField->setShouldChangeText({}); // the window may outlive its search
}

// Any style other than the phrase style gets the ampersand images; each style has a case-sensitive
// variant.
QString EditorSearchController::findButtonImageName(qint64 entryStyle, bool caseSensitive)
{
    if (entryStyle == PhraseEntryStyle)
        return caseSensitive ? QStringLiteral("TB_C_findButtonQuotesCase")
                             : QStringLiteral("TB_C_findButtonQuotes");
    return caseSensitive ? QStringLiteral("TB_C_findButtonAmperCase")
                         : QStringLiteral("TB_C_findButtonAmper");
}

// Must run once settings are available: the toggle becomes checkable, its check shows Select mode,
// and the buttons, image and field size are all set from the stored settings.
void EditorSearchController::prepare()
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    setSearchOptionLock();
    m_findToggleButton->setCheckable(true);
    m_findToggleButton->setChecked(settings->findDisplayState() == SelectDisplayMode);
    restyleSearchButtons(settings->findDisplayState());
    setFindButtonImage(settings->findEntryMode(), settings->caseSensitiveSearches());
    adjustFindBox();
}

void EditorSearchController::setSearchOptionLock()
{
    const bool locked = UserDefaults::standardUserDefaults().boolForKey(MagnifyingGlassDisabledKey);
    m_findToggleButton->setToolTip(
        locked ? localized(QStringLiteral("This button is disabled. See the last item in the Find "
                                          "sub-menu under the Edit menu."))
               : KeyEquivalents::nativeKeyNames(localized(QString::fromLatin1(findButtonToolTip))));
}

void EditorSearchController::adjustFindBox()
{
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    QFont font = settings->findBoxFont();
    // For example, a stored size of 0 becomes 1 and 100 becomes 36.
    const qint64 size = std::clamp<qint64>(settings->findBoxFontSize(), 1, MaximumFindBoxFontSize);
    font.setPointSizeF(double(size));
    // Measuring "Tg" covers both ascender and descender. The fixed height adds the frame on both
    // sides plus 4, matching the document margin of 2 at the top and the bottom.
    const int lineHeight = int(std::ceil(QFontMetricsF(font).boundingRect(QStringLiteral("Tg")).height()));
    m_searchField->setFont(font);
    m_searchField->document()->setDocumentMargin(2);
    m_searchField->setFixedHeight(lineHeight + 2 * m_searchField->frameWidth() + 4);
}

void EditorSearchController::activateFindBox()
{
    m_searchField->setFocus(Qt::OtherFocusReason);
    selectSearchField();
}

void EditorSearchController::selectSearchField()
{
    m_searchField->selectAllText();
}

QString EditorSearchController::findBoxText() const
{
    return m_searchField->string();
}

void EditorSearchController::restyleSearchButtons(qint64 displayMode)
{
    // Any display mode other than Select falls back to the Find looks.
    const int mode = displayMode == SelectDisplayMode ? 1 : 0;
    setLook(m_reverseSearchButton, reverseLooks[mode]);
    setLook(m_forwardSearchButton, forwardLooks[mode]);
}

void EditorSearchController::setFindButtonImage(qint64 entryStyle, bool caseSensitive)
{
    setImage(m_findToggleButton, findButtonImageName(entryStyle, caseSensitive));
}

// The find commands

bool EditorSearchController::activateSearchFieldAfter(Qt::KeyboardModifiers modifiers)
{
    // Control held, or a simulated Control press flagged earlier, means the search does not return
    // focus to the find box. The simulated flag is cleared on every call, so it affects only the
    // next search. For example, if the flag is set and no keys are held, the result is false and
    // the flag resets.
    bool activate = !controlHeld(modifiers);
    if (m_simulatedControlKeyDown)
        activate = false;
    m_simulatedControlKeyDown = false;
    return activate;
}

void EditorSearchController::search(Direction direction, Qt::KeyboardModifiers modifiers,
                                    bool optionRule)
{
    // The found flag is cleared before any early return, so after a forward search it reads false
    // even when syncing or in Select mode.
    const bool forward = direction == Direction::Forward;
    if (forward)
        m_foundInForwardSearch = false;
    if (m_context.nowSyncing())
        return;
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    // In Select mode the buttons select records instead of searching: forward selects the records
    // that match, reverse selects all of them.
    if (settings->findDisplayState() == SelectDisplayMode) {
        if (forward)
            quickSelect();
        else
            quickSelectAll();
        return;
    }
    // Read before the empty-text check, so a simulated Control press is consumed even when the
    // search only steps one record.
    const bool activate = activateSearchFieldAfter(modifiers);
    const QString text = findBoxText();
    if (text.isEmpty()) {
        if (forward)
            m_window.goToNextRecord();
        else
            m_window.goToPreviousRecord();
        return;
    }
    const qint64 style = settings->findEntryMode();
    const QStringList keys = targetStringList(text, style);
    // Only the plain commands honour Option; the skip variants pass optionRule false. Highlighting
    // the end or beginning of the current record's freeform text makes the search start beyond
    // this record.
    if (optionRule && optionHeld(modifiers)) {
        // Whatever else the record holds is passed over.
        m_window.setLastHitField(forward ? FreeformHit : 0);
        m_window.activateFreeformText();
        if (forward)
            m_window.highlightEndOfCurrentRecord();
        else
            m_window.highlightBeginningOfCurrentRecord();
    }
    const bool caseSensitive = settings->caseSensitiveSearches();
    // A single key is searched as one string; several keys go to the array searches.
    if (keys.size() == 1) {
        const QString key = singleKeyString(text, keys, style);
        if (forward)
            forwardSearchForString(key, caseSensitive, false, activate, AllFieldsScope, true, false,
                                   false);
        else
            reverseSearchForString(key, caseSensitive, false, activate, AllFieldsScope);
    } else if (forward) {
        forwardSearchForArrayOfStrings(keys, caseSensitive, false, false, AllFieldsScope, true, false);
    } else {
        reverseSearchForArrayOfStrings(keys, caseSensitive, false, activate, AllFieldsScope);
    }
    // Only the "and Edit" forms leave the hit's field open for typing; otherwise the next
    // keystrokes belong to the find box, never to a record.
    if (activate)
        activateFindBox();
    else
        selectSearchField();
}

void EditorSearchController::forwardSearch(Qt::KeyboardModifiers modifiers)
{
    search(Direction::Forward, modifiers, true);
}

void EditorSearchController::reverseSearch(Qt::KeyboardModifiers modifiers)
{
    search(Direction::Reverse, modifiers, true);
}

void EditorSearchController::forwardSearchSkip(Qt::KeyboardModifiers modifiers)
{
    search(Direction::Forward, modifiers, false);
}

void EditorSearchController::reverseSearchSkip(Qt::KeyboardModifiers modifiers)
{
    search(Direction::Reverse, modifiers, false);
}

// Same empty-box rule as Find mode: step to the next record. A missing catalog or a failed
// selection beeps and changes nothing.
void EditorSearchController::quickSelect()
{
    const QString text = findBoxText();
    if (text.isEmpty()) {
        m_window.goToNextRecord();
        return;
    }
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const QStringList keys = targetStringList(text, settings->findEntryMode());
    const std::shared_ptr<SubsetSortedData> catalog = m_context.catalog();
    if (!catalog || !catalog->selectForFind(keys, settings->caseSensitiveSearches())) {
        beepWhenFindFails();
        return;
    }
    // After a selection succeeds, the first record of the new selection is loaded and the window's
    // settings are refreshed.
    m_window.updateCurrentRecord();
    m_window.autoSaveChanges(false);
    m_window.loadRecordAtIndex(0);
    m_window.freshenWindowContentSettings();
}

void EditorSearchController::quickSelectAll()
{
    const std::shared_ptr<SubsetSortedData> catalog = m_context.catalog();
    // If every record is already selected and the box is empty, reverse just steps back one
    // record; otherwise all records are selected.
    if (catalog && catalog->count() == catalog->countSelected() && findBoxText().isEmpty())
        m_window.goToPreviousRecord();
    else
        m_context.host().selectAllRecords();
}

void EditorSearchController::toggleFindButton(Qt::KeyboardModifiers modifiers)
{
    if (UserDefaults::standardUserDefaults().boolForKey(MagnifyingGlassDisabledKey)) {
        Presenter::shared().beep();
        // The button shows the mode, which did not change.
        m_findToggleButton->setChecked(m_context.settings()->findDisplayState() ==
                                       SelectDisplayMode);
        return;
    }
    const std::shared_ptr<DatafileSettingsData> settings = m_context.settings();
    const qint64 style = settings->findEntryMode();
    const qint64 mode = settings->findDisplayState();
    const bool caseSensitive = settings->caseSensitiveSearches();
    // Option is checked before Control, so with both held only the entry style changes, between
    // phrase and ampersand.
    if (optionHeld(modifiers)) {
        const qint64 newStyle = style == PhraseEntryStyle ? AmpersandEntryStyle : PhraseEntryStyle;
        settings->setFindEntryMode(newStyle);
        setFindButtonImage(newStyle, caseSensitive);
    } else if (controlHeld(modifiers)) {
        settings->setCaseSensitiveSearches(!caseSensitive);
        setFindButtonImage(style, !caseSensitive);
    } else {
        const qint64 newMode = mode == SelectDisplayMode ? FindDisplayMode : SelectDisplayMode;
        settings->setFindDisplayState(newMode);
        restyleSearchButtons(newMode);
    }
    // A click has already flipped the checkable button; setting the check from the settings undoes
    // that flip when only the style or case changed.
    m_findToggleButton->setChecked(settings->findDisplayState() == SelectDisplayMode);
    settings->setDatafileSettingsDidChange(true);
}

bool EditorSearchController::textShouldChange(const QString& replacement,
                                              Qt::KeyboardModifiers modifiers)
{
    // Either character runs a search instead of being typed: Shift searches in reverse, otherwise
    // forward. The modifiers are passed on so Option and Control still apply.
    if (replacement == QLatin1String("\n") || replacement == QLatin1String("\x03")) {
        if (modifiers.testFlag(Qt::ShiftModifier))
            reverseSearch(modifiers);
        else
            forwardSearch(modifiers);
        return false;
    }
    // Tab moves to the table view instead of inserting a tab.
    if (replacement == QLatin1String("\t")) {
        m_window.tableViewHit();
        return false;
    }
    return true;
}
