// The Modem pane: the port to dial through, picked from the system's list or typed, and
// tested only when the user presses Test; the strings and delay the dialer sends.
#include "PreferencesController.h"

#include "Localization.h"
#include "ModemPortClaims.h"
#include "PopUpButton.h"
#include "UserDefaults.h"
#include "VKPopUpButtonCategories.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Preference keys the pane reads and writes. modemEnableControls passes modemPreferenceKeys to the
// factory-settings button, so a key that is missing from that list is not considered when the
// button is enabled.
const QString delayKey = QStringLiteral("ModemDialingDelayTicks");
const QString startCallsKey = QStringLiteral("ModemStartCallsString");
const QString endCallsKey = QStringLiteral("ModemEndCallsString");
const QString preferredNameKey = QStringLiteral("ModemPreferredName");
const QString preferredPathKey = QStringLiteral("ModemPreferredPath");

// Replacements for the listing of serial ports and for the duration handed to each ModemProbe.
// Both are set through setModemProbeSeams. An empty finder means initModemPopup lists the system's
// ports.
struct ProbeSeams {
    ModemProbe::Finder finder;
    ModemSleeper::Duration duration;
};

ProbeSeams& probeSeams()
{
    // A function-local static: it is built on first use, and one set of seams is shared by every
    // PreferencesController for the rest of the run.
    static ProbeSeams seams;
    return seams;
}

// The key's value as text (the delay may be stored as a number); the fallback when it
// has none.
QString storedText(const QString& key, const QString& fallback)
{
    const PlistValue value = UserDefaults::standardUserDefaults().objectForKey(key);
    // A stored string or number is shown as text, so a delay stored as the number 125 shows as
    // "125". Any other type of value, or no value at all, gives the fallback.
    if (value.asString() || value.isNumber())
        return value.stringValue();
    return fallback;
}

// The status line for each probe step, with the port's path filled in. HangingUp, and any value
// outside the enum, reach the hang-up text after the switch.
QString stepText(ModemProbe::Step step, const QString& path)
{
    switch (step) {
    case ModemProbe::Step::Opening:
        return localized(QStringLiteral("Opening %1…")).arg(path);
    case ModemProbe::Step::AskingForOk:
        return localized(QStringLiteral("Asking the modem on %1 for OK…")).arg(path);
    case ModemProbe::Step::Identifying:
        return localized(QStringLiteral("Asking the modem on %1 for its identification…"))
            .arg(path);
    case ModemProbe::Step::HangingUp:
        break;
    }
    return localized(QStringLiteral("Hanging up the modem on %1…")).arg(path);
}

} // namespace

// All five keys, including the chosen modem's name and path. The factory-settings button is
// enabled according to these.
QStringList PreferencesController::modemPreferenceKeys()
{
    return {delayKey, endCallsKey, preferredNameKey, preferredPathKey, startCallsKey};
}

// Only the dial strings and the delay. Restoring factory settings therefore leaves the chosen
// modem's name and path in place.
QStringList PreferencesController::restorablePreferenceKeys()
{
    return {delayKey, endCallsKey, startCallsKey};
}

void PreferencesController::setModemProbeSeams(ModemProbe::Finder finder,
                                               ModemSleeper::Duration duration)
{
    // Both seams are replaced together. They take effect from the next initModemPopup and from the
    // next press of Test.
    probeSeams() = {std::move(finder), std::move(duration)};
}

bool PreferencesController::isProbingModems() const
{
    // A probe that has finished but is still held reports false here, so a new test may start.
    return m_modemProbe && m_modemProbe->isRunning();
}

// Only builds the widgets and wires their signals. loadModemPane fills in the values and must run
// after this, since it writes into the fields created here.
QWidget* PreferencesController::makeModemPane()
{
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    auto* form = new QFormLayout;
    m_modem.chooseModemPopup = new PopUpButton;
    connect(m_modem.chooseModemPopup, &PopUpButton::activated, this,
            &PreferencesController::modemPopupHit);
    form->addRow(localized(QStringLiteral("Modem:")), m_modem.chooseModemPopup);
    auto* pathRow = new QHBoxLayout;
    m_modem.devicePath = new QLineEdit;
    m_modem.devicePath->setPlaceholderText(QStringLiteral("/dev/ttyACM0"));
    connect(m_modem.devicePath, &QLineEdit::editingFinished, this,
            &PreferencesController::modemPathHit);
    m_modem.testButton = new QPushButton(localized(QStringLiteral("Test")));
    connect(m_modem.testButton, &QPushButton::clicked, this, &PreferencesController::testModem);
    m_modem.cancelTestButton = new QPushButton(localized(QStringLiteral("Cancel")));
    // Cancel is hidden until a test runs. showModemStatus shows it and hides it together with the
    // progress bar.
    m_modem.cancelTestButton->setVisible(false);
    connect(m_modem.cancelTestButton, &QPushButton::clicked, this,
            &PreferencesController::cancelModemTest);
    pathRow->addWidget(m_modem.devicePath, 1);
    pathRow->addWidget(m_modem.testButton);
    pathRow->addWidget(m_modem.cancelTestButton);
    form->addRow(localized(QStringLiteral("Device:")), pathRow);
    m_modem.testStatus = new QLabel;
    m_modem.testStatus->setWordWrap(true);
    m_modem.testProgress = new QProgressBar;
    // Its length is not known: the modem answers when it does.
    m_modem.testProgress->setRange(0, 0);
    m_modem.testProgress->setTextVisible(false);
    m_modem.testProgress->setVisible(false);
    form->addRow(QString(), m_modem.testStatus);
    form->addRow(QString(), m_modem.testProgress);
    // Each text field saves all three text preferences through modemPrefHit whenever its editing
    // ends.
    const auto addField = [&](QLineEdit*& field, const char* title) {
        field = new QLineEdit;
        connect(field, &QLineEdit::editingFinished, this, &PreferencesController::modemPrefHit);
        form->addRow(localized(QString::fromLatin1(title)), field);
    };
    addField(m_modem.startCallsWith, "Start calls with:");
    addField(m_modem.endCallsWith, "End calls with:");
    addField(m_modem.dialingDelay, "Seconds before hanging up:");
    column->addLayout(form);
    // The factory-settings button is kept so that modemEnableControls can enable or disable it
    // later.
    m_modem.factorySettingsButton =
        addPaneButtons(pane, ModemPane, &PreferencesController::modemFactorySettingsButtonHit);
    return pane;
}

void PreferencesController::loadModemPane()
{
    // Fallbacks shown when nothing is stored: 125 for the delay, ath to end calls and atdt to
    // start them.
    m_modem.dialingDelay->setText(storedText(delayKey, QStringLiteral("125")));
    m_modem.endCallsWith->setText(storedText(endCallsKey, QStringLiteral("ath")));
    m_modem.startCallsWith->setText(storedText(startCallsKey, QStringLiteral("atdt")));
    initModemPopup();
    modemEnableControls();
}

void PreferencesController::initModemPopup()
{
    const ProbeSeams& seams = probeSeams();
    // The finder seam replaces the system listing when it is set. The list is kept in m_ports,
    // which the item tags index into and which modemPathHit searches for a port's title.
    m_ports = seams.finder ? seams.finder() : listSerialPorts();
    PopUpButton* popup = m_modem.chooseModemPopup;
    popup->removeAllItems();
    const QString storedPath =
        UserDefaults::standardUserDefaults().stringForKey(preferredPathKey).value_or(QString());
    // Until the user chooses, no port is the modem: the first one listed may be a GPS.
    if (storedPath.isEmpty())
        VKPopUpButtonCategories::addItemWithTitle(popup, localized(QStringLiteral("<none>")), -1,
                                                  QString());
    // Each port's item carries its index in m_ports as its tag and its path as its represented
    // object. selectPreferredModem and modemPopupHit match items by that path.
    for (qsizetype index = 0; index < m_ports.size(); ++index)
        VKPopUpButtonCategories::addItemWithTitle(popup, serialPortTitle(m_ports.at(index)),
                                                  int(index), m_ports.at(index).path);
    selectPreferredModem();
    m_modemError = m_ports.isEmpty() && storedPath.isEmpty();
    popup->setEnabled(!m_modemError);
    // A running test's status line is left alone, so the list can be rebuilt mid-test
    // (modemPathHit does this) without wiping the probe's progress.
    if (!isProbingModems())
        showModemStatus(m_modemError ? localized(QStringLiteral(
                                           "No modem found. Type the device path of the modem."))
                                     : QString(),
                        false);
}

void PreferencesController::selectPreferredModem()
{
    // A path typed once stays a choice, whether or not the system lists it now.
    PopUpButton* popup = m_modem.chooseModemPopup;
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString storedPath = defaults.stringForKey(preferredPathKey).value_or(QString());
    const QString storedName = defaults.stringForKey(preferredNameKey).value_or(QString());
    QAction* chosen = nullptr;
    // The first item whose path equals the stored one wins, so a path listed twice is selected at
    // its first entry.
    for (QAction* item : popup->itemArray())
        if (!chosen && PopUpButton::representedObject(item).toString() == storedPath)
            chosen = item;
    if (!chosen) {
        VKPopUpButtonCategories::addItemWithTitle(popup,
                                                  storedName.isEmpty() ? storedPath : storedName,
                                                  int(popup->itemArray().size()), storedPath);
        chosen = popup->itemArray().constLast();
    }
    popup->selectItem(chosen);
    // The name is taken from the selected item's title, so for a listed port it is serialPortTitle
    // rather than the stored name.
    m_modemName = chosen->text();
    m_modemPath = storedPath;
    m_modem.devicePath->setText(m_modemPath);
}

void PreferencesController::showModemTab()
{
    // Also where dialing sends the user when the modem failed: the pane says what to do.
    showPane(ModemPane);
}

void PreferencesController::modemPrefHit()
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    // The delay is saved as the field's text, a string. storedText reads it back whether it was
    // stored as a string or as a number.
    defaults.setObject(m_modem.dialingDelay->text(), delayKey);
    defaults.setObject(m_modem.startCallsWith->text(), startCallsKey);
    defaults.setObject(m_modem.endCallsWith->text(), endCallsKey);
    modemEnableControls();
}

// Keeps the choice in memory, in the path field and in the defaults together. It neither rebuilds
// the popup nor tests the port.
void PreferencesController::chooseModem(const QString& name, const QString& path)
{
    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    m_modemName = name;
    m_modemPath = path;
    m_modem.devicePath->setText(path);
    defaults.setObject(name, preferredNameKey);
    defaults.setObject(path, preferredPathKey);
}

void PreferencesController::modemPopupHit()
{
    // Only a port the user picks becomes the modem; Test tests it.
    const QAction* selected = m_modem.chooseModemPopup->selectedItem();
    const QString path = selected ? PopUpButton::representedObject(selected).toString() : QString();
    modemPrefHit();
    if (path.isEmpty())
        return;
    chooseModem(selected->text(), path);
    modemEnableControls();
}

void PreferencesController::modemPathHit()
{
    const QString path = m_modem.devicePath->text().trimmed();
    // A blank field, or the path already chosen, changes nothing. Leaving the field without
    // editing it therefore does no work.
    if (path.isEmpty() || path == m_modemPath)
        return;
    QString name = path;
    // A typed path that matches a listed port takes that port's title as its name; otherwise the
    // path itself is the name. If a path is listed twice, the last match supplies the name.
    for (const SerialPortEntry& port : m_ports)
        if (port.path == path)
            name = serialPortTitle(port);
    // The field's editing also ends when the focus leaves it: a half-typed path is no
    // reason to open a port.
    chooseModem(name, path);
    // The popup is rebuilt after chooseModem so that selectPreferredModem reads the path just
    // stored, and the typed path appears selected whether or not it is listed.
    initModemPopup();
    modemEnableControls();
}

void PreferencesController::testModem()
{
    if (isProbingModems())
        return;
    // The path tested is m_modemPath, the committed choice, not whatever the field holds at this
    // moment.
    const QString path = m_modemPath;
    if (path.isEmpty()) {
        showModemStatus(
            localized(QStringLiteral("Choose a port or type the device path of the modem.")),
            false);
        return;
    }
    // The test's commands would end the call.
    const QString busy =
        localized(QStringLiteral("The modem on %1 is dialing. Test it once the call has ended."))
            .arg(path);
    // A port that a dial in progress has claimed is not opened.
    if (ModemPortClaims::isDialing(path)) {
        showModemStatus(busy, false);
        return;
    }
    // Assigning a new probe destroys any finished earlier one. The probe is built with the
    // duration seam as it stands now.
    m_modemProbe = std::make_unique<ModemProbe>(probeSeams().duration);
    // Both lambdas capture the path. Their messages therefore name the port under test even if the
    // choice changes meanwhile.
    connect(m_modemProbe.get(), &ModemProbe::progress, this,
            [this, path](ModemProbe::Step step) { showModemStatus(stepText(step, path), true); });
    connect(m_modemProbe.get(), &ModemProbe::finished, this, [this, path](bool answers) {
        showModemStatus(answers ? localized(QStringLiteral("The modem on %1 answers.")).arg(path)
                                : localized(QStringLiteral("No modem answers on %1. Make sure that "
                                                           "the modem is turned on and attached."))
                                      .arg(path),
                        false);
    });
    // A failed start is reported with the busy message, and the probe is dropped so that
    // isProbingModems reads false again.
    if (!m_modemProbe->start(path)) {
        m_modemProbe.reset();
        showModemStatus(busy, false);
        return;
    }
    // The Opening text shows at once, before the probe's first progress signal arrives.
    showModemStatus(stepText(ModemProbe::Step::Opening, path), true);
}

void PreferencesController::cancelModemTest()
{
    if (!isProbingModems())
        return;
    // The path is read before reset destroys the probe.
    const QString path = m_modemProbe->path();
    // Waits for the worker to close the port, which it does within moments.
    m_modemProbe.reset();
    showModemStatus(
        localized(QStringLiteral("The test of the modem on %1 was cancelled.")).arg(path), false);
}

void PreferencesController::showModemStatus(const QString& text, bool testing)
{
    // Passing true shows the progress bar and Cancel together; passing false hides both and leaves
    // only the text.
    m_modem.testStatus->setText(text);
    m_modem.testProgress->setVisible(testing);
    // Test stays enabled, a press of it while the test runs doing nothing: disabled, it
    // would pass the keyboard focus on to the dial command's field, whose text the next
    // key would replace.
    m_modem.cancelTestButton->setVisible(testing);
}

void PreferencesController::modemEnableControls()
{
    // All five keys are checked, though the factory-settings button restores only three of them.
    enableFactorySettingsButton(m_modem.factorySettingsButton, modemPreferenceKeys());
}

void PreferencesController::modemFactorySettingsButtonHit()
{
    // The chosen modem stays.
    restoreFactorySettings(restorablePreferenceKeys());
}
