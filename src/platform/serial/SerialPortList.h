#pragma once

#include <QList>
#include <QString>

#include <optional>

// A serial port as the system describes it. Listing never opens a port: a board, a GPS or
// a UPS on the line would take any byte written to it.
struct SerialPortEntry {
    QString path;
    QString description;
    QString manufacturer;
    std::optional<quint16> vendorId;
    std::optional<quint16> productId;
    // udev's ID_MM_CANDIDATE: the system takes the port for a modem.
    bool modemCandidate = false;

    bool operator==(const SerialPortEntry&) const = default;
};

// The serial ports of the machine, less Bluetooth and RFCOMM links, in the system's order.
QList<SerialPortEntry> listSerialPorts();
// The title a list shows: the port's name and what the system says of it.
QString serialPortTitle(const SerialPortEntry& port);
// Whether udev's record of the device (a folder of "c<major>:<minor>" files) marks it as
// a modem candidate.
bool isModemCandidate(const QString& path,
                      const QString& udevDataFolder = QStringLiteral("/run/udev/data"));
