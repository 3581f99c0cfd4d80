#pragma once
// The DVR's replies on the serial line: the text from an "X" through the next "Y". What
// comes before the "X" (the DVR's line feed) or between replies is dropped; an "X" inside
// a started reply is part of it.
#include <cstddef>
#include <optional>
#include <string>

namespace setup {

class SerialReplyGatherer {
public:
    // The longest reply a DVR sends is a language list of 255 letters (518 characters);
    // a started reply that grows past this is line noise and is dropped.
    static constexpr std::size_t kMaxReplyLength = 1024;

    // Takes one received character; the reply it completes, if any.
    std::optional<std::string> Push(char c);
    // Forgets a started reply (every frame sent starts the gathering over).
    void Reset();
    bool Started() const { return started_; }

private:
    std::string text_;
    bool started_ = false;
};

}  // namespace setup
