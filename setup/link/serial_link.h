#pragma once
// The configuration transfer's serial carrier: frames out as LF, the frame and one zero
// byte; replies in, gathered from their "X" through their "Y".
#include "setup/link/serial_reply_gatherer.h"

#include "platform/serial_port.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <string>

namespace setup {

class SerialLink : public QObject {
    Q_OBJECT
public:
    explicit SerialLink(QObject* parent = nullptr);

    platform::SerialPort& Port() { return port_; }
    const platform::SerialPort& Port() const { return port_; }

    // Sends one frame: the unread input and a half-gathered reply are dropped first (they
    // belong to an earlier exchange), then LF, the frame and one zero byte are written when
    // the port is open. `startsTransfer` also drops what an earlier transfer left unsent;
    // within a transfer nothing is dropped from the output, so a frame still going out at
    // 9600 baud is sent whole.
    void SendFrame(const std::string& frame, bool startsTransfer = false);
    // Received characters not yet gathered.
    bool InputWaiting() const { return port_.BytesWaiting() > 0; }

    // Called with every complete reply, in order of arrival.
    std::function<void(const std::string&)> onReply;

private:
    void OnDataReceived();

    platform::SerialPort port_;
    SerialReplyGatherer gatherer_;
    std::uint64_t framesSent_ = 0;
    bool delivering_ = false;
};

}  // namespace setup
