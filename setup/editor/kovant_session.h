#pragma once
// What the windows of one run of Kovant share: the DVR's configuration record and the
// state the program keeps beside it.
#include "setup/link/settings_record.h"

#include <string>

namespace setup {

struct KovantSession {
    SettingsRecord record;
    ProgramState program;
    FactoryDefaults factory;
    // The DVR login password sent in the start frames: six characters, NUL-padded.
    std::string loginPassword = std::string(6, '\0');
    // The link to the DVR: 1 serial, 0 network.
    int communicationMode = 1;
};

}  // namespace setup
