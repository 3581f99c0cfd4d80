// A whole transfer driven by whatever a DVR (or the line) may send: serial bytes gathered
// into replies, HTTP answer bodies, missing answers, timer ticks, retry answers and the
// progress window closing, in any order. Checks that an ended transfer leaves no timer
// running and that only a successful read changes the record.
//
// Input: one byte choosing read or write, serial or network, and the record's layout; then
// events of one op byte, a two-byte length (low byte first) and that many bytes.
#include "setup/link/serial_reply_gatherer.h"
#include "setup/link/transfer_engine.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace setup;

namespace {

struct Run {
    SettingsRecord record;
    TransferBlock block;
    TransferEngine engine{record, block};
    std::uint64_t awaited = 0;
    bool recordMayChange = false;

    void Take(const TransferActions& actions) {
        for (const TransferAction& action : actions) {
            if (const auto* post = std::get_if<transfer::PostFrames>(&action); post && post->awaited)
                awaited = post->request;
            if (std::holds_alternative<transfer::ShowRecord>(action))
                recordMayChange = true;
        }
        if (!engine.Busy()) {
            for (int t = 0; t < kTransferTimerCount; ++t) {
                if (engine.TimerRunning(static_cast<TransferTimer>(t)))
                    std::abort();
            }
        }
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    Run run;
    run.record.layout = (data[0] & 4) ? SettingsLayout::New : SettingsLayout::Old;
    run.record.system[systemset::kOsdLanguage] = 'E';
    const SettingsRecord before = run.record;
    const bool read = (data[0] & 1) == 0;
    const TransferLink link = (data[0] & 2) ? TransferLink::Network : TransferLink::Serial;
    const auto start = [&] {
        run.Take(read ? run.engine.StartRead(link, "4CH DVR", "1234") : run.engine.StartWrite(link, "4CH DVR", "1234"));
    };
    start();

    SerialReplyGatherer gatherer;
    std::size_t pos = 1;
    while (pos + 3 <= size) {
        const std::uint8_t op = data[pos];
        const std::size_t wanted = data[pos + 1] | (static_cast<std::size_t>(data[pos + 2]) << 8);
        const std::size_t length = std::min(wanted, size - pos - 3);
        const std::string_view bytes(reinterpret_cast<const char*>(data + pos + 3), length);
        pos += 3 + length;
        switch (op % 10) {
        case 0:
            for (char c : bytes) {
                if (auto reply = gatherer.Push(c))
                    run.Take(run.engine.OnSerialReply(*reply));
            }
            break;
        case 1: run.Take(run.engine.OnHttpAnswer(run.awaited, std::string(bytes))); break;
        case 2: run.Take(run.engine.OnHttpAnswer(run.awaited, std::nullopt)); break;
        case 3: run.Take(run.engine.OnTimer(TransferTimer::Send)); break;
        case 4: run.Take(run.engine.OnTimer(TransferTimer::Receive, length > 0)); break;
        case 5:
            for (int i = 0; i < 61; ++i)
                run.Take(run.engine.OnTimer(TransferTimer::Network));
            break;
        case 6: run.Take(run.engine.OnRetryAnswer(true)); break;
        case 7: run.Take(run.engine.OnRetryAnswer(false)); break;
        case 8: run.Take(run.engine.OnProgressClosed()); break;
        case 9: start(); break;
        }
    }
    if (!run.recordMayChange && !(run.record == before))
        std::abort();
    return 0;
}
