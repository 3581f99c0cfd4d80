// Lines of DVR replies as a read receives them: each is parsed; data packets are stored
// by number and the read's unpacking runs over whatever arrived.
#include "setup/link/command_frames.h"
#include "setup/link/transfer_block.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first byte picks the layout the DVR announced.
    const SettingsLayout layout = size > 0 && (data[0] & 1) ? SettingsLayout::New : SettingsLayout::Old;
    // Kept between runs like the program's own, and reset as every read request does.
    static StoredPackets packets;
    packets.Reset();
    std::size_t start = size > 0 ? 1 : 0;
    while (start <= input.size()) {
        std::size_t end = input.find('\n', start);
        if (end == std::string_view::npos)
            end = input.size();
        const std::string_view line = input.substr(start, end - start);
        const Reply reply = ParseReply(line);
        if (const auto* packet = std::get_if<DataPacketReply>(&reply.fields)) {
            const std::string_view entry = line.substr(1, line.size() - 2);
            // A reply the parser calls intact must pass the unpacking's own check too.
            if (reply.intact() != CheckStoredPacket(entry).has_value())
                std::abort();
            packets.Store(layout, packet->number, entry);
        }
        start = end + 1;
    }
    SettingsRecord record;
    record.layout = layout;
    TransferBlock block;
    UnpackSettingsBlock(block, packets, record);
    return 0;
}
