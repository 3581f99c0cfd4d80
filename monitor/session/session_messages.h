#pragma once
// The messages a DVR session shows itself. Texts come from the client's string table (the
// language library in use); the two texts the DVR protocol fixes are literal.
#include <cstdint>

class QString;

namespace monitor {

enum SessionMessageId : int {
    kMsgCheckConnection = 2000,   // "Check Connection!!"
    kMsgSettingChanged = 2022,    // the stream switched between quad and single pictures
    kMsgBeginThreadFailed = 2045,  // "Begin Thread failed..!!"
    kMsgRecordFailed = 2061,      // a recording file could not be created or written
    kMsgUnsafeValue = 2062,       // a user id, password or file name that would change a request
};

// Shows message `id` of the string table. From the receive thread the message is posted to
// the GUI thread and the caller goes on at once.
void ShowSessionMessage(int id);
// Shows a literal text ("The end!!", "The DVR is not KTR-204!!").
void ShowSessionText(const char* text);
// The message of a stream status code: codes 1-8 show 2036-2043, 10 "The end!!"; every
// other code shows nothing. True when something was shown.
bool ShowStatusMessage(std::uint8_t code);

}  // namespace monitor
