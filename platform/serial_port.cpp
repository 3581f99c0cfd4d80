/*
 * Wraps a QSerialPort behind numbered COM ports and a textual line setting. The settings live in
 * line_ apart from the device, so they can be chosen before an open and outlast a close. Open
 * resolves the number to a device path, opens it and applies line_; SetSettings parses into a copy
 * and replaces line_ only when everything has been accepted. Reads and writes do nothing on a
 * closed port.
 */
#include "platform/serial_port.h"

#include "platform/settings_store.h"

#include <QSerialPort>
#include <QStringList>

namespace platform {

namespace {

const QString kPortMapKey = QStringLiteral("Hardware\\SerialPorts");

}  // namespace

// The line settings in force for the next open; the defaults amount to "9600,n,8,1".
struct SerialPort::Line {
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

QString SerialDevicePath(int portNumber) {
    const QString name = QStringLiteral("COM%1").arg(portNumber);
    // An empty setting counts as none, so the search goes on to the environment and then to the
    // default. With neither present, port 3 becomes /dev/ttyS2.
    if (const auto mapped = SettingsStore::Read(SettingsRoot::LocalMachine, kPortMapKey, name);
        mapped && !mapped->isEmpty())
        return *mapped;
    const QByteArray variable = "KTR_" + name.toLatin1();
    const QByteArray fromEnvironment = qgetenv(variable.constData());
    if (!fromEnvironment.isEmpty())
        return QString::fromLocal8Bit(fromEnvironment);
    return QStringLiteral("/dev/ttyS%1").arg(portNumber - 1);
}

SerialPort::SerialPort(QObject* parent)
    : QObject(parent), line_(std::make_unique<Line>()), port_(new QSerialPort(this)) {
    // Passes the device's signal straight on; the bytes stay in the port until ReadAll takes them.
    connect(port_, &QSerialPort::readyRead, this, &SerialPort::dataReceived);
}

SerialPort::~SerialPort() { Close(); }

bool SerialPort::Open(int portNumber, QString* error) {
    portNumber_ = portNumber;
    if (port_->isOpen()) {
        if (error)
            *error = QStringLiteral("the port is already open");
        return false;
    }
    if (portNumber < 1) {
        if (error)
            *error = QStringLiteral("no such port");
        return false;
    }
    port_->setPortName(SerialDevicePath(portNumber));
    if (!port_->open(QIODevice::ReadWrite)) {
        // The reason is copied out before clearError, which resets the error.
        if (error)
            *error = port_->errorString();
        port_->clearError();
        return false;
    }
    // The settings are applied to the open device one after another, and the first refusal stops
    // the chain.
    const bool configured = port_->setBaudRate(line_->baudRate) && port_->setParity(line_->parity) &&
                            port_->setDataBits(line_->dataBits) && port_->setStopBits(line_->stopBits) &&
                            port_->setFlowControl(QSerialPort::NoFlowControl);
    if (!configured) {
        if (error)
            *error = port_->errorString();
        // The device did open, so it has to be closed again for a failed Open to leave the port
        // closed.
        port_->close();
        port_->clearError();
        return false;
    }
    // A pseudo-terminal has no modem lines and refuses this; the line works without it.
    port_->setDataTerminalReady(true);
    // Drops the error a refused DTR may have left, so that it is not taken for a failure of the
    // open port.
    port_->clearError();
    return true;
}

void SerialPort::Close() {
    if (port_->isOpen())
        port_->close();
    port_->clearError();
}

bool SerialPort::IsOpen() const { return port_->isOpen(); }

bool SerialPort::SetSettings(const QString& settings, QString* error) {
    const auto refuse = [error] {
        if (error)
            *error = QStringLiteral("Invalid property value");
        return false;
    };
    const QStringList parts = settings.split(QLatin1Char(','));
    if (parts.size() != 4)
        return refuse();
    bool ok = false;
    const int baud = parts[0].trimmed().toInt(&ok);
    if (!ok || baud <= 0)
        return refuse();
    // Filled in step by step and copied to line_ only at the end, so a refusal at any field leaves
    // the old settings whole.
    Line line;
    line.baudRate = baud;
    // Case and surrounding blanks do not matter: "9600, E, 7, 1" is taken as even parity with 7
    // data bits.
    const QString parity = parts[1].trimmed().toLower();
    if (parity == QLatin1String("n"))
        line.parity = QSerialPort::NoParity;
    else if (parity == QLatin1String("e"))
        line.parity = QSerialPort::EvenParity;
    else if (parity == QLatin1String("o"))
        line.parity = QSerialPort::OddParity;
    else if (parity == QLatin1String("m"))
        line.parity = QSerialPort::MarkParity;
    else if (parity == QLatin1String("s"))
        line.parity = QSerialPort::SpaceParity;
    else
        return refuse();
    const int dataBits = parts[2].trimmed().toInt(&ok);
    // The range check comes before the cast because the enumerators have the values 5 to 8.
    if (!ok || dataBits < 5 || dataBits > 8)
        return refuse();
    line.dataBits = static_cast<QSerialPort::DataBits>(dataBits);
    const QString stop = parts[3].trimmed();
    if (stop == QLatin1String("1"))
        line.stopBits = QSerialPort::OneStop;
    else if (stop == QLatin1String("2"))
        line.stopBits = QSerialPort::TwoStop;
    else
        return refuse();

    if (port_->isOpen()) {
        const bool applied = port_->setBaudRate(line.baudRate) && port_->setParity(line.parity) &&
                             port_->setDataBits(line.dataBits) && port_->setStopBits(line.stopBits);
        if (!applied) {
            if (error)
                *error = port_->errorString();
            port_->clearError();
            // Some of the new values may already be on the device. line_ still holds the previous
            // ones, so they are put back from there, after the error text has been saved.
            port_->setBaudRate(line_->baudRate);
            port_->setParity(line_->parity);
            port_->setDataBits(line_->dataBits);
            port_->setStopBits(line_->stopBits);
            return false;
        }
    }
    *line_ = line;
    return true;
}

void SerialPort::ClearInput() {
    if (!port_->isOpen())
        return;
    port_->clear(QSerialPort::Input);
    // Also empties what the port object itself may have buffered.
    port_->readAll();
}

void SerialPort::ClearOutput() {
    if (port_->isOpen())
        port_->clear(QSerialPort::Output);
}

qint64 SerialPort::BytesWaiting() const { return port_->isOpen() ? port_->bytesAvailable() : 0; }

QByteArray SerialPort::ReadAll() { return port_->isOpen() ? port_->readAll() : QByteArray(); }

bool SerialPort::Write(const QByteArray& bytes) {
    if (!port_->isOpen())
        return false;
    // The count returned is of bytes accepted for sending, not of bytes already on the wire.
    return port_->write(bytes) == bytes.size();
}

}  // namespace platform
