// Reads any bytes as a captured picture with its trailer.
#include "media/still/capture_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const media::CaptureFile capture = media::ParseCaptureFile({data, size});
    // With these three results the picture itself was found, so it must be a view of the input's
    // beginning, with room at least for JPEG's two-byte start and end markers.
    const bool pictureFound = capture.error == media::CaptureError::None ||
                              capture.error == media::CaptureError::NoTrailer ||
                              capture.error == media::CaptureError::TruncatedTrailer;
    if (pictureFound && (capture.jpeg.data() != data || capture.jpeg.size() > size || capture.jpeg.size() < 4)) {
        std::abort();
    }
    if (capture.error == media::CaptureError::None) {
        const auto& trailer = capture.trailer;
        // The mask decides how many records follow, so the two must agree.
        if (trailer.records.size() != static_cast<std::size_t>(media::CaptureRecordCount(trailer.channelMask))) {
            std::abort();
        }
        for (int ch = 0; ch < 4; ++ch) {
            if (const auto* record = trailer.RecordOfChannel(ch)) {
                (void)record->FormatDateTime();
            }
        }
        // A trailer that was read writes back to the same bytes.
        std::vector<std::uint8_t> out;
        if ((trailer.channelMask & 0xF0) == 0) {
            // The size is compared before the bytes, which keeps std::equal inside the input.
            // Input left over after the trailer is accepted, since only out.size() bytes are
            // compared.
            if (media::SerializeCaptureTrailer(trailer, out) != media::CaptureError::None ||
                size - capture.jpeg.size() < out.size() ||
                !std::equal(out.begin(), out.end(), data + capture.jpeg.size())) {
                std::abort();
            }
        }
    }
    return 0;
}
