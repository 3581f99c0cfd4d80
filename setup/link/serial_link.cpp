#include "setup/link/serial_link.h"

#include "setup/link/command_frames.h"

namespace setup {

SerialLink::SerialLink(QObject* parent) : QObject(parent), port_(this) {
    connect(&port_, &platform::SerialPort::dataReceived, this, &SerialLink::OnDataReceived);
}

void SerialLink::SendFrame(const std::string& frame, bool startsTransfer) {
    ++framesSent_;
    if (startsTransfer)
        port_.ClearOutput();
    gatherer_.Reset();
    port_.ClearInput();
    const std::vector<std::uint8_t> bytes = SerialFrameBytes(frame);
    port_.Write(QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
}

void SerialLink::OnDataReceived() {
    // A reply's handler may open a message box whose event loop delivers more data: the
    // outer call reads it once the handler has returned, so replies keep their order.
    if (delivering_)
        return;
    delivering_ = true;
    while (port_.BytesWaiting() > 0) {
        const QByteArray bytes = port_.ReadAll();
        const std::uint64_t sentBefore = framesSent_;
        for (const char c : bytes) {
            std::optional<std::string> reply = gatherer_.Push(c);
            if (!reply || !onReply)
                continue;
            onReply(*reply);
            // A frame sent in answer dropped the input: the rest of this read goes with it.
            if (framesSent_ != sentBefore)
                break;
        }
    }
    delivering_ = false;
}

}  // namespace setup
