#pragma once
// The simulated DVR's serial line: a pseudo-terminal whose other end (its device path) the
// setup program opens as its serial port. Frames that come in (LF, "X" through "Y", a zero
// byte) are answered as SetupDvr answers them, each reply as LF, the reply and CR LF.
#include "tools/dvr-sim/setup_dvr.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

namespace dvrsim {

class SetupSerialLine {
public:
    // Longest frame taken from the line; a longer run without "Y" is noise.
    static constexpr std::size_t kMaxFrameLength = 1024;

    explicit SetupSerialLine(SetupDvr& dvr);
    ~SetupSerialLine();  // stops
    SetupSerialLine(const SetupSerialLine&) = delete;
    SetupSerialLine& operator=(const SetupSerialLine&) = delete;

    // Opens the pseudo-terminal and starts answering; false with the reason in `error`.
    bool Start(std::string& error);
    void Stop();
    // The device the setup program opens, e.g. "/dev/pts/7".
    const std::string& DevicePath() const { return devicePath_; }

    // Writes raw bytes to the line, as line noise (tests).
    void Inject(std::string_view bytes);

private:
    void Run();
    void WriteAll(std::string_view bytes);

    SetupDvr& dvr_;
    int master_ = -1;
    int slaveHold_ = -1;  // keeps the line up while the program has its end closed
    int wake_ = -1;
    std::string devicePath_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
};

}  // namespace dvrsim
