#pragma once

#include <QString>

// Who is using a modem's port in this program: the Modem preferences' test or a dial. A
// modem takes one conversation at a time; the test's hang-up string sent into a call
// would end it, and a dial into a test would be answered as if it were the test's.
// Paths are compared as the files they name.
namespace ModemPortClaims {

// False, and nothing claimed, when a dial holds the port.
bool claimForTest(const QString& path);
void releaseTest(const QString& path);
bool isUnderTest(const QString& path);

// False, and nothing claimed, when a test holds the port.
bool claimForDial(const QString& path);
void releaseDial(const QString& path);
bool isDialing(const QString& path);

} // namespace ModemPortClaims
