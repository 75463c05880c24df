/*
 * Lists the machine's serial ports from Qt's port information without ever opening one. Wireless
 * links are dropped, and each port is marked as a modem candidate from udev's record for its
 * device numbers. serialPortTitle builds the text a list shows from the same entry fields.
 */
#include "SerialPortList.h"

#include "Localization.h"
#include "ModemSerial.h"

#include <QFile>
#include <QFileInfo>
#include <QSerialPortInfo>
#include <QStringList>

#include <sys/stat.h>
#include <sys/sysmacros.h>

QList<SerialPortEntry> listSerialPorts()
{
    QList<SerialPortEntry> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortEntry port;
        port.path = info.systemLocation();
        // A wireless link is dropped before any other field is read.
        if (isWirelessPort(port.path))
            continue;
        port.description = info.description();
        port.manufacturer = info.manufacturer();
        if (info.hasVendorIdentifier())
            port.vendorId = info.vendorIdentifier();
        if (info.hasProductIdentifier())
            port.productId = info.productIdentifier();
        port.modemCandidate = isModemCandidate(port.path);
        ports.append(port);
    }
    return ports;
}

QString serialPortTitle(const SerialPortEntry& port)
{
    QStringList said;
    if (!port.description.isEmpty())
        said.append(port.description);
    // The manufacturer is left out when it only repeats the description.
    if (!port.manufacturer.isEmpty() && port.manufacturer != port.description)
        said.append(port.manufacturer);
    // Both identifiers are needed. Each is printed as four lowercase hex digits with leading
    // zeros: vendor 0x1A and product 0x2B give "001a:002b".
    if (port.vendorId && port.productId)
        said.append(QStringLiteral("%1:%2")
                        .arg(*port.vendorId, 4, 16, QLatin1Char('0'))
                        .arg(*port.productId, 4, 16, QLatin1Char('0')));
    if (port.modemCandidate)
        said.append(localized(QStringLiteral("modem")));
    const QString name = QFileInfo(port.path).fileName();
    // With nothing known the title is just the file name, such as "ttyS0". Otherwise it reads like
    // "ttyS0 (description, modem)".
    return said.isEmpty() ? name
                          : QStringLiteral("%1 (%2)").arg(name, said.join(QStringLiteral(", ")));
}

bool isModemCandidate(const QString& path, const QString& udevDataFolder)
{
    struct stat status {};
    // Only a character device has a record named this way. Any other file, or a path that cannot
    // be stat'ed, is no candidate.
    if (::stat(path.toLocal8Bit().constData(), &status) != 0 || !S_ISCHR(status.st_mode))
        return false;
    QFile record(QStringLiteral("%1/c%2:%3")
                     .arg(udevDataFolder)
                     .arg(major(status.st_rdev))
                     .arg(minor(status.st_rdev)));
    if (!record.open(QIODevice::ReadOnly))
        return false;
    // A record is a few hundred bytes; more is not udev's.
    for (const QByteArray& line : record.read(64 * 1024).split('\n'))
        if (line.trimmed() == "E:ID_MM_CANDIDATE=1")
            return true;
    return false;
}
