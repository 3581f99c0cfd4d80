/*
 * Scans bytes for MPEG-2 start codes, 00 00 01 and a code byte. SplitPictures cuts the stream into
 * units of at most one picture, given as offsets into the caller's buffer. ReadStreamSize finds
 * the first sequence header and leaves its parsing to ReadPictureHeaders.
 */
#include "media/decoder/elementary_stream.h"

#include "media/decoder/bit_reader.h"
#include "media/decoder/headers.h"

#include <climits>

namespace media::decoder {

std::vector<PictureUnit> SplitPictures(const uint8_t* data, size_t length) {
    std::vector<PictureUnit> units;
    size_t unitStart = 0;
    bool hasPicture = false;
    // Written as a sum because length - 3 would wrap for shorter input.
    for (size_t i = 0; i + 3 < length; ++i) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1)
            continue;
        const uint8_t code = data[i + 3];
        if (code == 0x00 || code == 0xB3 || code == 0xB8) {
            // A header or a picture after a picture starts the next unit.
            if (hasPicture) {
                units.push_back({unitStart, i - unitStart});
                unitStart = i;
                hasPicture = false;
            }
            if (code == 0x00)
                hasPicture = true;
        }
        // With the loop's ++i this steps over 00 00 01 but not the code byte, which may itself
        // begin the next prefix.
        i += 2;
    }
    // The rest becomes a unit even if it holds no picture.
    if (unitStart < length)
        units.push_back({unitStart, length - unitStart});
    return units;
}

bool ReadStreamSize(const uint8_t* data, size_t length, int& width, int& height) {
    for (size_t i = 0; i + 3 < length; ++i) {
        if (data[i] == 0 && data[i + 1] == 0 && data[i + 2] == 1 && data[i + 3] == 0xB3) {
            // The sequence header and its extension, through the header reader.
            BitReader reader;
            const size_t rest = length - i;
            reader.Attach(data + i, rest > INT_MAX ? INT_MAX : static_cast<int>(rest));
            HeaderState headers;
            ReadPictureHeaders(reader, headers);
            width = headers.horizontalSize;
            height = headers.verticalSize;
            return width > 0 && height > 0;
        }
    }
    return false;
}

}  // namespace media::decoder
