#pragma once
// The simulated KTR-204 DVR: serves the DVR's HTTP interface on 127.0.0.1 (POST
// "/cgi-bin/webapp.cgi?" with the MODE 0-5 form bodies) from threads of its own. Tests run it
// in-process through this class, or as the ktr-dvr-sim program (see process.h).
#include "tools/dvr-sim/config.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace dvrsim {

struct RecordedRequest {
    int mode = -1;  // the body's MODE, -1 when it had none or an unreadable one
    std::string body;

    friend bool operator==(const RecordedRequest&, const RecordedRequest&) = default;
};

class Simulator {
public:
    explicit Simulator(Config config);
    ~Simulator();  // stops serving
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Loads the pictures and sound and starts serving; false with the reason in `error`.
    bool Start(std::string& error);
    // Ends every connection and waits for their threads. Called again, it does nothing.
    void Stop();
    // The port served on, once started.
    std::uint16_t Port() const;

    // Every form body received, in order of arrival. Passwords are kept as they came: this
    // is the test's own memory; the command log on disk holds MODE 5 bodies only.
    std::vector<RecordedRequest> Requests() const;
    // The MODE 5 bodies, in order of arrival; each is there once it has taken effect.
    std::vector<std::string> CommandBodies() const;
    // Waits until at least `count` MODE 5 bodies have arrived and taken effect; false when
    // `timeout` passed first.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;
    // The number of stream logins (MODE 0 and 2) so far, refused ones included.
    std::size_t StreamLogins() const;
    // The number of sound logins (MODE 1 and 3) so far, refused ones included.
    std::size_t AudioLogins() const;

    // The faults for the stream logins from now on; the count of faulty logins starts anew.
    void SetFaults(const Faults& faults);
    // The DVR's own recording, toggled by OP 11.
    bool Recording() const;
    // The configuration side (MODE 5 OP 16): image, layout, faults.
    SetupDvr& Setup();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace dvrsim
