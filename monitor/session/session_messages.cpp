/*
 * Hands a message id, literal text or stream status code to the platform's message box; for status
 * codes, end of file is tested first, and a code without a message id shows nothing and returns
 * false.
 */
#include "monitor/session/session_messages.h"

#include "dvr/stream_format.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

namespace monitor {

void ShowSessionMessage(int id) { platform::ShowMessage(platform::LoadString(id)); }

void ShowSessionText(const char* text) { platform::ShowMessage(QString::fromLatin1(text)); }

bool ShowStatusMessage(std::uint8_t code) {
    if (dvr::IsEndOfFile(code)) {
        ShowSessionText(dvr::kEndOfFileText);
        return true;
    }
    if (const auto id = dvr::StatusMessageId(code)) {
        ShowSessionMessage(*id);
        return true;
    }
    return false;
}

}  // namespace monitor
