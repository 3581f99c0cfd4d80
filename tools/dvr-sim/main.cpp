// ktr-dvr-sim: the simulated DVR as a program, for scripts and for tests that want it in a
// process of its own. The first line on stdout says where it listens.
#include "tools/dvr-sim/setup_serial.h"
#include "tools/dvr-sim/simulator.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <pthread.h>

int main(int argc, char** argv) {
    const dvrsim::CommandLine commandLine = dvrsim::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (commandLine.help) {
        std::cout << dvrsim::UsageText();
        return 0;
    }
    if (!commandLine.error.empty()) {
        std::cerr << "ktr-dvr-sim: " << commandLine.error << " (see --help)\n";
        return 2;
    }

    // The signals that end the program are taken by sigwait below; every thread started
    // from here on inherits the mask, so none of them is interrupted by one.
    sigset_t endSignals;
    sigemptyset(&endSignals);
    sigaddset(&endSignals, SIGINT);
    sigaddset(&endSignals, SIGTERM);
    sigaddset(&endSignals, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    dvrsim::Simulator simulator(commandLine.config);
    std::string error;
    if (!simulator.Start(error)) {
        std::cerr << "ktr-dvr-sim: " << error << "\n";
        return 1;
    }
    std::printf("listening 127.0.0.1:%u\n", static_cast<unsigned>(simulator.Port()));
    // The configuration side on a pseudo-terminal, sharing the image with HTTP.
    dvrsim::SetupSerialLine serial(simulator.Setup());
    if (commandLine.config.serial) {
        if (!serial.Start(error)) {
            std::cerr << "ktr-dvr-sim: " << error << "\n";
            return 1;
        }
        std::printf("serial %s\n", serial.DevicePath().c_str());
    }
    std::fflush(stdout);

    int signal = 0;
    sigwait(&endSignals, &signal);
    serial.Stop();
    simulator.Stop();
    return 0;
}
