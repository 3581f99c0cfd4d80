#pragma once
// Kovant as its main runs it: the model form, then the editor window with its link to the
// DVR, in the application's event loop until the window closes or File > Exit.
#include "setup/link/transfer_driver.h"

namespace setup {

// Needs the QApplication; returns the program's exit status. `intervals`: the transfer's
// timers (tests run the serial pacing faster).
int RunKovant(const TransferIntervals& intervals = {});

}  // namespace setup
