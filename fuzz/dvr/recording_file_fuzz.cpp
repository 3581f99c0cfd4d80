// Walks any bytes as a recording, the way the player's reader will.
#include "dvr/recording_file.h"

#include <cstdint>
#include <cstdlib>

// Reads records until the reader gives another status, aborting unless they lie end to end inside
// the input and point into it rather than at a copy.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    dvr::RecordingReader reader({data, size});
    dvr::RecordingRecord record;
    std::size_t end = 0;
    while (reader.Next(record) == dvr::RecordingReadStatus::Record) {
        if (record.offset != end || record.bytes.data() != data + record.offset ||
            record.bytes.size() != dvr::RecordSize(record.header)) {
            std::abort();
        }
        end = record.offset + record.bytes.size();
        if (dvr::CheckRecordPayload(record.bytes) == dvr::RecordCheck::Ok) {
            (void)dvr::ParseMediaFrame(record.bytes);
        }
    }
    // The read that ends the loop must not move the offset past the last record; with no records
    // both are 0.
    if (reader.Offset() != end || end > size) {
        std::abort();
    }
    return 0;
}
