// Reads a request the way the simulator does as its bytes arrive (every prefix, then the
// whole), then the form body and the fields the searches, commands and playbacks use.
#include "tools/dvr-sim/http_request.h"
#include "tools/dvr-sim/recordings.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    using State = dvrsim::HttpParse::State;

    // A request is read again each time more of it arrives: a prefix that is complete or bad
    // stays so (the reader stops there), and what is taken never exceeds what arrived.
    std::size_t step = size / 16 + 1;
    for (std::size_t end = 0; end < size; end += step) {
        const auto partial = dvrsim::ParseHttpRequest(bytes.substr(0, end));
        if (partial.state != State::NeedMore) {
            Check(partial.consumed <= end);
            break;
        }
    }
    const auto parse = dvrsim::ParseHttpRequest(bytes);
    Check(parse.consumed <= size);
    if (parse.state == State::Bad) {
        Check(parse.status >= 400 && !parse.reason.empty());
        return 0;
    }
    if (parse.state != State::Done) {
        return 0;
    }
    Check(parse.request.body.size() <= dvrsim::kMaxBodyBytes);

    const dvrsim::FormFields fields(parse.request.body);
    (void)fields.Number("MODE", 0, 5);
    (void)fields.Number("CID", 0, 65535);
    std::string error;
    if (const auto query = dvrsim::ParseSearchQuery(fields, error)) {
        // A wide span still gives a bounded reply.
        const std::string reply = dvrsim::SearchReplyText(*query);
        Check(reply.size() <= dvrsim::kMaxSearchLines * 64);
    }
    if (const auto name = fields.Get("FILENAME")) {
        if (const auto recording = dvrsim::ParseRecordingPath(*name)) {
            Check(dvrsim::RecordingPath(*recording).size() == 40);
        }
    }
    return 0;
}
