#pragma once
// The serial port of the setup program: COM1, COM2, ... mapped to a device of this machine,
// opened at 9600 baud, 8 data bits, no parity, 1 stop bit, no handshake, DTR on.
//
// COM<n> is the device named by the setting "COM<n>" under "Hardware\SerialPorts" of the
// local-machine settings, else by the environment variable KTR_COM<n>, else /dev/ttyS<n-1>.
// A pseudo-terminal serves as well as a real port (it refuses DTR; that is passed over).
#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

class QSerialPort;

namespace platform {

// The device path of COM<portNumber> (portNumber 1 or more).
QString SerialDevicePath(int portNumber);

class SerialPort : public QObject {
    Q_OBJECT
public:
    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    // Opens COM<portNumber> with the line settings; false with a reason when it cannot be
    // opened (the port stays closed). An open port must be closed first.
    bool Open(int portNumber, QString* error = nullptr);
    void Close();
    bool IsOpen() const;
    // The port opened last (0 before any).
    int PortNumber() const { return portNumber_; }

    // Line settings as "baud,parity,data bits,stop bits", e.g. "9600,n,8,1" (parity n, e, o,
    // m or s; 5-8 data bits; 1 or 2 stop bits). Used for the following opens (and at once
    // on an open port). False with the error text when the string is not such settings;
    // nothing changes then.
    bool SetSettings(const QString& settings, QString* error = nullptr);

    // Drop received characters not yet read / written characters not yet sent.
    void ClearInput();
    void ClearOutput();
    // Characters received and not yet read.
    qint64 BytesWaiting() const;
    QByteArray ReadAll();
    // Queues the bytes for sending; nothing is written (and false returned) while closed.
    bool Write(const QByteArray& bytes);

signals:
    // Characters have arrived.
    void dataReceived();

private:
    struct Line;
    std::unique_ptr<Line> line_;
    QSerialPort* port_;
    int portNumber_ = 0;
};

}  // namespace platform
