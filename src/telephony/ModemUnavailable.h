#pragma once

#include <QString>

class QWidget;

// Says that the modem's port could not be opened, and why (a test of the modem holds it,
// or the system refused it), as a sheet on the window (an alert of its own without one);
// its OK opens the Modem preferences, where the port is chosen and its test shown.
namespace ModemUnavailable {

void report(const QString& path, int error, QWidget* window);

} // namespace ModemUnavailable
