/*
 * Builds a reply one character at a time, keeping its state between calls to Push.
 */
#include "setup/link/serial_reply_gatherer.h"

namespace setup {

std::optional<std::string> SerialReplyGatherer::Push(char c) {
    if (c == 'X')
        started_ = true;
    if (!started_)
        return std::nullopt;
    text_.push_back(c);
    if (c == 'Y') {
        std::string reply = std::move(text_);
        // A moved-from string has unspecified contents, so text_ is cleared before the next reply.
        Reset();
        return reply;
    }
    if (text_.size() >= kMaxReplyLength)
        Reset();
    return std::nullopt;
}

void SerialReplyGatherer::Reset() {
    text_.clear();
    started_ = false;
}

}  // namespace setup
