/*
 * Decodes JPEG pictures in memory to packed RGB and encodes DIBs to JPEG in a caller's buffer of
 * fixed size, using libjpeg. The library is given its own source, destination and error managers:
 * data moves through 4096-byte windows, and a fatal error is recorded, reported and then turned
 * into a longjmp back to the setjmp of the decode or encode call. A DIB passes one layout check
 * before its rows are read, and is converted row by row into top-down RGB. Decoded and aligned
 * pictures belong to the codec object and are replaced by the next call of the same kind.
 */
#include "media/still/jpeg_codec.h"

#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include <jerror.h>

namespace media {

namespace {

constexpr std::size_t kStagingBytes = 4096;
constexpr std::size_t kWindowBytes = 4096;
// A baseline picture has one scan per component; progressive ones a dozen or so. A file
// with hundreds is made to keep the decoder busy.
constexpr int kMaxScans = 256;

// --- Errors -------------------------------------------------------------------------------------

struct ErrorManager {
    // Must stay the first member: the library knows only this part, and the handlers cast its
    // address back to the whole ErrorManager. The same holds for `pub` in the source and
    // destination below.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    const JpegErrorReporter* reporter;
    std::string* lastError;
    char ownMessage[JMSG_LENGTH_MAX];  // our own refusals, in place of a library message
};

// Fails the call in progress with a message of our own.
[[noreturn]] void Refuse(j_common_ptr cinfo, const char* text) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    // A non-empty ownMessage tells JpegErrorExit to use this text instead of formatting a library
    // message.
    std::snprintf(errors->ownMessage, sizeof errors->ownMessage, "%s", text);
    (*cinfo->err->error_exit)(cinfo);
    std::abort();  // the error exit never returns
}

// Tells the reporter and jumps back into the call in progress. The C++ objects made here
// are gone before the jump.
[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    {
        char text[JMSG_LENGTH_MAX] = {};
        if (errors->ownMessage[0] != '\0')
            std::snprintf(text, sizeof text, "%s", errors->ownMessage);
        else
            (*cinfo->err->format_message)(cinfo, text);
        *errors->lastError = text;
        // Both the pointer and the function it points to may be empty. The reporter runs while the
        // library is still in the middle of its call.
        if (errors->reporter && *errors->reporter)
            (*errors->reporter)(*errors->lastError);
    }
    std::longjmp(errors->jump, 1);
}

// Warnings (a picture cut short) are counted by the library, never printed.
void SilentOutput(j_common_ptr) {}

// Has to run before the library object is created, since creation can already fail. The standard
// handlers are filled in first and two of them then replaced. ownMessage must be cleared because
// the struct starts uninitialised and leftover bytes would pass for a refusal text.
void InstallErrors(ErrorManager& errors, const JpegErrorReporter* reporter, std::string* lastError) {
    jpeg_std_error(&errors.pub);
    errors.pub.error_exit = JpegErrorExit;
    errors.pub.output_message = SilentOutput;
    errors.reporter = reporter;
    errors.lastError = lastError;
    errors.ownMessage[0] = '\0';
}

// The library calls this as its progress monitor while it works, so scan 257 stops the decode
// part-way instead of after the whole file has been read.
void LimitScans(j_common_ptr cinfo) {
    if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans)
        Refuse(cinfo, "Too many scans in the JPEG picture");
}

// --- Memory source ------------------------------------------------------------------------------

struct MemorySource {
    jpeg_source_mgr pub;
    bool startOfFile;
    const std::uint8_t* data;
    std::size_t remaining;
    JOCTET* staging;
};

// Set again for each picture, so that an input with no bytes can be told from one that ends too
// early.
void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<MemorySource*>(cinfo->src)->startOfFile = true; }

// Copies the next piece of input into the staging buffer: 10000 bytes arrive as 4096, 4096 and
// 1808. When nothing is left it supplies an EOI marker, so a picture cut short still finishes with
// what was decoded. It always returns TRUE, so the decoder never suspends.
boolean FillInputBuffer(j_decompress_ptr cinfo) {
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    std::size_t n = std::min(src->remaining, kStagingBytes);
    if (n > 0) {
        std::memcpy(src->staging, src->data, n);
        src->data += n;
        src->remaining -= n;
    } else {
        // Nothing has been delivered yet, so there is no picture to finish and this is an error,
        // not a warning.
        if (src->startOfFile)
            ERREXIT(cinfo, JERR_INPUT_EMPTY);
        WARNMS(cinfo, JWRN_JPEG_EOF);
        src->staging[0] = 0xFF;  // a made-up end of image
        src->staging[1] = JPEG_EOI;
        n = 2;
    }
    src->pub.next_input_byte = src->staging;
    src->pub.bytes_in_buffer = n;
    src->startOfFile = false;
    return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
    if (count <= 0)
        return;
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    auto n = static_cast<std::size_t>(count);
    // A skip may reach past the staged bytes. With 1000 staged and 5000 to skip, 4000 remain after
    // the first window; a refill of 4096 then leaves 96. Past the end of the input, each refill
    // still brings two bytes, so the loop ends.
    while (n > src->pub.bytes_in_buffer) {
        n -= src->pub.bytes_in_buffer;
        FillInputBuffer(cinfo);
    }
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
}

// Nothing to release: the source lives in the library's permanent pool and goes with the
// decompressor.
void TermSource(j_decompress_ptr) {}

// --- Memory destination -------------------------------------------------------------------------

struct MemoryDestination {
    jpeg_destination_mgr pub;
    std::uint8_t* buffer;
    std::size_t capacity;
    std::size_t written;  // bytes of the windows before the current one
    std::size_t window;   // size of the current window
    int* outLength;
    // The library stores a byte before it asks for room, so when the caller's buffer is
    // full its next bytes go here; any byte that lands here fails the encode. A picture
    // that fits the buffer exactly still succeeds.
    bool spilling;
    JOCTET spill[16];
};

// Hands the library the next part of the caller's buffer. A capacity of 10000 gives windows of
// 4096, 4096 and 1808 bytes, then the spill area; a capacity of 0 starts there at once. `written`
// must already include the finished windows.
void OpenWindow(MemoryDestination* dest) {
    if (dest->written >= dest->capacity) {
        dest->spilling = true;
        dest->pub.next_output_byte = dest->spill;
        dest->pub.free_in_buffer = sizeof dest->spill;
        return;
    }
    dest->window = std::min(kWindowBytes, dest->capacity - dest->written);
    dest->pub.next_output_byte = dest->buffer + dest->written;
    dest->pub.free_in_buffer = dest->window;
}

void InitDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->written = 0;
    dest->window = 0;
    dest->spilling = false;
    *dest->outLength = 0;
    OpenWindow(dest);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (dest->spilling)
        ERREXIT(cinfo, JERR_BUFFER_SIZE);  // the caller's buffer is full: the encode fails
    // The library calls this only when the window is full, so the whole window counts; its pointer
    // and free count need not be looked at.
    dest->written += dest->window;
    *dest->outLength = static_cast<int>(dest->written);
    OpenWindow(dest);
    return TRUE;
}

// Adds the used part of the last window: with 4096 bytes written before and 3192 free in a
// 4096-byte window, the length is 4096 + 904 = 5000. An untouched spill area means the picture
// ended exactly at the buffer's end.
void TermDestination(j_compress_ptr cinfo) {
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    if (dest->spilling) {
        if (dest->pub.free_in_buffer < sizeof dest->spill)
            ERREXIT(cinfo, JERR_BUFFER_SIZE);
    } else {
        dest->written += dest->window - dest->pub.free_in_buffer;
    }
    *dest->outLength = static_cast<int>(dest->written);
}

// --- DIB layout ---------------------------------------------------------------------------------

struct DibLayout {
    // The header is a copy, but the two pointers below lead into the caller's DIB, so a layout is
    // usable only as long as that memory.
    platform::BitmapInfoHeader header;
    const std::uint8_t* palette;  // blue, green, red, 0 per entry
    const std::uint8_t* rows;     // last row first
    std::size_t stride;
};

// The table is sized by the bit depth alone: 2, 16 or 256 entries, and none above 8 bits. An index
// read from a pixel of that depth therefore can't leave the table.
int PaletteEntries(int bitCount) { return bitCount <= 8 ? 1 << bitCount : 0; }

bool IsSupportedBitCount(int bitCount) {
    return bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 || bitCount == 24 || bitCount == 32;
}

// Checks that the DIB's header, colour table and rows lie inside its `size` bytes.
bool ReadLayout(const std::uint8_t* dib, std::size_t size, DibLayout& layout, std::string* errorText) {
    auto fail = [&](const char* text) {
        if (errorText)
            *errorText = text;
        return false;
    };
    if (dib == nullptr || size < sizeof(platform::BitmapInfoHeader))
        return fail("Invalid input data");
    // Copied rather than cast, because the bytes may not be aligned for the struct.
    std::memcpy(&layout.header, dib, sizeof layout.header);
    const platform::BitmapInfoHeader& h = layout.header;
    // Height must be positive, which means the last row is stored first; DibToRgbRows counts on
    // that order. The product is formed in 64 bits so it can't wrap before the comparison.
    if (h.biSize < sizeof(platform::BitmapInfoHeader) || h.biWidth <= 0 || h.biHeight <= 0 || h.biWidth > JPEG_MAX_DIMENSION ||
        h.biHeight > JPEG_MAX_DIMENSION ||
        static_cast<std::uint64_t>(h.biWidth) * static_cast<std::uint64_t>(h.biHeight) > kMaxJpegPixels)
        return fail("Invalid input data");
    if (!IsSupportedBitCount(h.biBitCount))
        return fail("Invalid bitmap bit count");
    layout.stride = DibRowStride(h.biWidth, h.biBitCount);
    const std::uint64_t paletteBytes = 4ull * PaletteEntries(h.biBitCount);
    // Also summed in 64 bits. For 352 x 240 at 24 bits with a 40-byte header the stride is 1056,
    // so 40 + 0 + 253440 = 253480 bytes are needed. A larger `size` is accepted.
    const std::uint64_t needed =
        static_cast<std::uint64_t>(h.biSize) + paletteBytes + static_cast<std::uint64_t>(layout.stride) * h.biHeight;
    if (layout.stride == 0 || needed > size)
        return fail("Invalid input data");
    // The table begins after biSize bytes, not after the struct's size, since longer header forms
    // exist.
    layout.palette = dib + h.biSize;
    layout.rows = layout.palette + paletteBytes;
    return true;
}

// Table entries are blue, green, red; the output is red, green, blue.
void PutPaletteColour(const std::uint8_t* palette, unsigned index, std::uint8_t* out) {
    const std::uint8_t* entry = palette + 4 * index;
    out[0] = entry[2];
    out[1] = entry[1];
    out[2] = entry[0];
}

// Turns one stored row into `width` RGB triples. `out` needs 3 * width bytes, and the row's
// padding is not read.
void ConvertRow(const DibLayout& layout, const std::uint8_t* in, std::uint8_t* out) {
    const int width = layout.header.biWidth;
    switch (layout.header.biBitCount) {
    case 1:
        // The leftmost pixel is the top bit: x = 10 is in byte 1, shifted right by 7 - 2 = 5.
        for (int x = 0; x < width; ++x)
            PutPaletteColour(layout.palette, (in[x >> 3] >> (7 - (x & 7))) & 1u, out + 3 * x);
        break;
    case 4:
        // Two pixels share a byte, the even one in the high half.
        for (int x = 0; x < width; ++x)
            PutPaletteColour(layout.palette, (x & 1) ? in[x >> 1] & 0x0Fu : in[x >> 1] >> 4, out + 3 * x);
        break;
    case 8:
        for (int x = 0; x < width; ++x)
            PutPaletteColour(layout.palette, in[x], out + 3 * x);
        break;
    case 16:
        for (int x = 0; x < width; ++x) {
            // Low byte first, five bits each for red, green and blue from bit 14 down. 0x7C00 is
            // red 31 and comes out as 255, 0, 0.
            const unsigned pixel = in[2 * x] | (in[2 * x + 1] << 8);
            out[3 * x] = CJpegCodec::Rgb555ToRgb((pixel >> 10) & 0x1F);
            out[3 * x + 1] = CJpegCodec::Rgb555ToRgb((pixel >> 5) & 0x1F);
            out[3 * x + 2] = CJpegCodec::Rgb555ToRgb(pixel & 0x1F);
        }
        break;
    case 24:
    case 32: {
        // Both depths store blue, green, red; at 32 bits the fourth byte is stepped over.
        const int step = layout.header.biBitCount / 8;
        for (int x = 0; x < width; ++x) {
            out[3 * x] = in[step * x + 2];
            out[3 * x + 1] = in[step * x + 1];
            out[3 * x + 2] = in[step * x];
        }
        break;
    }
    }
}

}  // namespace

// Rounds a row up to whole 32-bit words: 353 pixels of 24 bits are 8472 bits, (8472 + 31) / 32 =
// 265 words, 1060 bytes. The result 0 stands for sizes that can't be used, and ReadLayout refuses
// it.
std::size_t DibRowStride(std::int64_t width, int bitCount) {
    if (width <= 0 || bitCount <= 0)
        return 0;
    const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
    return stride > INT_MAX ? 0 : static_cast<std::size_t>(stride);
}

// Keeps a pointer to `data`, which must stay valid until decoding ends. The source and its staging
// buffer are allocated once per decompressor and reused afterwards, so a source already present
// must be one made here. Null data is treated as empty input.
void JpegMemorySource(j_decompress_ptr cinfo, const std::uint8_t* data, std::size_t length) {
    if (cinfo->src == nullptr) {
        auto* src = static_cast<MemorySource*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemorySource)));
        src->staging = static_cast<JOCTET*>(
            (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, kStagingBytes));
        cinfo->src = &src->pub;
    }
    auto* src = reinterpret_cast<MemorySource*>(cinfo->src);
    src->pub.init_source = InitSource;
    src->pub.fill_input_buffer = FillInputBuffer;
    src->pub.skip_input_data = SkipInputData;
    src->pub.resync_to_restart = jpeg_resync_to_restart;
    src->pub.term_source = TermSource;
    src->data = data;
    src->remaining = data ? length : 0;
    src->startOfFile = true;
    src->pub.next_input_byte = nullptr;
    // An empty buffer makes the library call FillInputBuffer for its very first byte.
    src->pub.bytes_in_buffer = 0;
}

// Attaches the caller's buffer. Buffer and `outLength` must outlive the compression, since the
// callbacks write through both. As with the source, an existing destination must have come from
// this function.
void JpegMemoryDestination(j_compress_ptr cinfo, std::uint8_t* buffer, std::size_t capacity, int* outLength) {
    if (cinfo->dest == nullptr) {
        cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
            reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(MemoryDestination)));
    }
    auto* dest = reinterpret_cast<MemoryDestination*>(cinfo->dest);
    dest->pub.init_destination = InitDestination;
    dest->pub.empty_output_buffer = EmptyOutputBuffer;
    dest->pub.term_destination = TermDestination;
    dest->buffer = buffer;
    // The length is reported as an int, hence the cap. A null buffer gets capacity 0, so the
    // output goes to the spill area and the encode fails without touching it.
    dest->capacity = buffer ? std::min<std::size_t>(capacity, INT_MAX) : 0;
    dest->written = 0;
    dest->window = 0;
    dest->spilling = false;
    dest->outLength = outLength;
}

// --- CJpegCodec ---------------------------------------------------------------------------------

CJpegCodec::CJpegCodec(JpegErrorReporter reporter, std::uint64_t maxPixels)
    : reporter_(std::move(reporter)), maxPixels_(std::min(maxPixels, kMaxJpegPixels)) {}

CJpegCodec::~CJpegCodec() {
    FreeRgb();
    FreeAligned();
}

// Clearing the pointer lets this run again without a second delete, as happens when a failed
// decode is followed by the destructor.
void CJpegCodec::FreeRgb() {
    delete[] rgbPicture_;
    rgbPicture_ = nullptr;
}

void CJpegCodec::FreeAligned() {
    delete[] alignedRows_;
    alignedRows_ = nullptr;
}

// Maps 1 to 16, 16 to 136 and 30 to 248. The ends are handled apart: the formula would give 8 for
// 0, so black would turn grey, and 256 for 31, which wraps to 0 in a byte.
std::uint8_t CJpegCodec::Rgb555ToRgb(unsigned v) {
    v &= 0x1F;
    if (v == 0)
        return 0;
    if (v == 31)
        return 255;
    return static_cast<std::uint8_t>(8 * v + 8);
}

// Everything that lives across the jump is plain data in the codec or in this frame's
// objects that the jump does not need to destroy.
std::uint8_t* CJpegCodec::DecodeToRgb(const std::uint8_t* data, std::size_t length, int& width, int& height) {
    // The returned picture belongs to the codec and lasts until the next decode or its
    // destruction. Width and height are meaningful only when the result is not null.
    lastError_.clear();
    jpeg_decompress_struct cinfo;
    ErrorManager errors;
    jpeg_progress_mgr progress;
    InstallErrors(errors, &reporter_, &lastError_);
    cinfo.err = &errors.pub;
    // A fatal library error or a refusal below lands here. Destroying the object frees all pool
    // memory, and a partly decoded picture is dropped instead of returned.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        FreeRgb();
        return nullptr;
    }
    jpeg_create_decompress(&cinfo);
    // Set after creation, because creating the object clears its fields apart from the error
    // manager.
    progress.progress_monitor = LimitScans;
    cinfo.progress = &progress;
    JpegMemorySource(&cinfo, data, length);
    // TRUE makes a file that holds only tables, without a picture, an error.
    jpeg_read_header(&cinfo, TRUE);
    // The size is checked before anything is allocated for it.
    if (static_cast<std::uint64_t>(cinfo.image_width) * cinfo.image_height > maxPixels_)
        Refuse(reinterpret_cast<j_common_ptr>(&cinfo), "The JPEG picture is too large");
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);

    const int components = cinfo.output_components;
    JSAMPARRAY row = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                cinfo.output_width * components, 1);
    FreeRgb();
    const std::size_t rowBytes = static_cast<std::size_t>(cinfo.output_width) * 3;
    // Allocated without exceptions, so a shortage doesn't unwind past the library object. The
    // trailing () zeroes the picture, so pixels not written below are black.
    rgbPicture_ = new (std::nothrow) std::uint8_t[rowBytes * cinfo.output_height]();
    // This failure doesn't pass through the error exit, so the object is destroyed by hand, and
    // lastError_ stays empty.
    if (rgbPicture_ == nullptr) {
        jpeg_destroy_decompress(&cinfo);
        return nullptr;
    }
    while (cinfo.output_scanline < cinfo.output_height) {
        if (jpeg_read_scanlines(&cinfo, row, 1) != 1)
            continue;
        // The library has already advanced output_scanline past the row just read, hence the 1
        // taken off.
        std::uint8_t* out = rgbPicture_ + rowBytes * (cinfo.output_scanline - 1);
        if (components == 3) {
            std::memcpy(out, row[0], rowBytes);
        } else if (components == 1) {
            // A grey picture has one byte per pixel, repeated into all three colours so callers
            // always receive RGB.
            for (JDIMENSION x = 0; x < cinfo.output_width; ++x)
                out[3 * x] = out[3 * x + 1] = out[3 * x + 2] = row[0][x];
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return rgbPicture_;
}

// Returns the number of JPEG bytes in `out`, or 0 on failure. Refusals of the DIB are explained in
// `errorText`, library errors in lastError_. After a failure `out` may hold part of a picture.
int CJpegCodec::EncodeToMemory(const std::uint8_t* dib, std::size_t dibSize, std::uint8_t* out, std::size_t capacity,
                               int quality, std::string* errorText) {
    lastError_.clear();
    if (quality < 0 || quality > 100 || dib == nullptr)
        return 0;
    DibLayout layout;
    // Checked before the library object exists, so a plain return is enough here.
    if (!ReadLayout(dib, dibSize, layout, errorText))
        return 0;

    jpeg_compress_struct cinfo;
    ErrorManager errors;
    int length = 0;
    InstallErrors(errors, &reporter_, &lastError_);
    cinfo.err = &errors.pub;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        // Returns a constant, not `length`: a local changed after setjmp has no dependable value
        // after the jump.
        return 0;
    }
    jpeg_create_compress(&cinfo);
    JpegMemoryDestination(&cinfo, out, capacity, &length);
    cinfo.image_width = static_cast<JDIMENSION>(layout.header.biWidth);
    cinfo.image_height = static_cast<JDIMENSION>(layout.header.biHeight);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that must be set before this call and the
    // quality after it.
    jpeg_set_defaults(&cinfo);
    // TRUE limits the quantisation values to 8 bits, which keeps the file baseline even at low
    // quality.
    jpeg_set_quality(&cinfo, quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);

    // Holds the whole picture in RGB, one pointer per row, because the conversion fills all rows
    // before the first is compressed.
    JSAMPARRAY rows = (*cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_IMAGE,
                                                 cinfo.image_width * 3, cinfo.image_height);
    if (DibToRgbRows(dib, dibSize, static_cast<int>(cinfo.image_width * 3), rows, errorText)) {
        // A call may accept fewer rows than it is offered, so it continues from next_scanline.
        while (cinfo.next_scanline < cinfo.image_height)
            jpeg_write_scanlines(&cinfo, rows + cinfo.next_scanline, cinfo.image_height - cinfo.next_scanline);
    }
    jpeg_finish_compress(&cinfo);  // fails through the error exit when no rows were written
    jpeg_destroy_compress(&cinfo);
    return length;
}

// Writes the picture top row first. `rows` must hold one pointer for each row of the DIB, each
// with `rowLength` bytes. The layout is checked here as well, since the function can be called on
// its own. Returns 1 on success, 0 on refusal.
int CJpegCodec::DibToRgbRows(const std::uint8_t* dib, std::size_t dibSize, int rowLength, std::uint8_t** rows,
                             std::string* errorText) {
    DibLayout layout;
    if (rows == nullptr || rowLength <= 0) {
        if (errorText)
            *errorText = "Invalid input data";
        return 0;
    }
    if (!ReadLayout(dib, dibSize, layout, errorText))
        return 0;
    if (rowLength < layout.header.biWidth * 3) {
        if (errorText)
            *errorText = "Invalid input data";
        return 0;
    }
    const int height = layout.header.biHeight;
    // Reverses the stored order: in a picture 240 rows high, output row 0 is read from stored row
    // 239.
    for (int i = 0; i < height; ++i)
        ConvertRow(layout, layout.rows + layout.stride * static_cast<std::size_t>(height - 1 - i), rows[i]);
    return 1;
}

// Copies packed RGB into rows padded to 4 bytes: 5 pixels take 15 bytes and get a stride of 16,
// the extra byte being 0. Row and colour order stay as they are. The earlier aligned buffer is
// freed first, so `rgb` must not point into it.
std::uint8_t* CJpegCodec::MakeDwordAlignedBuffer(const std::uint8_t* rgb, int width, int height) {
    FreeAligned();
    if (rgb == nullptr || width <= 0 || height <= 0 ||
        static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxJpegPixels)
        return nullptr;
    const std::size_t stride = DibRowStride(width, 24);
    const std::size_t packed = static_cast<std::size_t>(width) * 3;
    alignedRows_ = new (std::nothrow) std::uint8_t[stride * static_cast<std::size_t>(height)]();
    if (alignedRows_ == nullptr)
        return nullptr;
    for (int y = 0; y < height; ++y)
        std::memcpy(alignedRows_ + stride * y, rgb + packed * y, packed);
    return alignedRows_;
}

// Swaps rows in place from the outside in: with 5 rows, 0 with 4 and 1 with 3, while the middle
// one stays. `rowLength` is the full distance between rows in bytes, padding included.
int FlipRowsVertically(std::uint8_t* rows, std::size_t rowLength, int rowCount) {
    if (rows == nullptr)
        return 0;
    for (int i = 0; i < rowCount / 2; ++i) {
        std::uint8_t* top = rows + rowLength * i;
        std::uint8_t* bottom = rows + rowLength * (rowCount - 1 - i);
        std::swap_ranges(top, top + rowLength, bottom);
    }
    return 1;
}

int SwapRedBlue(std::uint8_t* rows, int pixelsPerRow, int rowCount) {
    if (rows == nullptr)
        return 0;
    // Treats the picture as one run of 3-byte pixels, so rows must be packed; padding would shift
    // the colours after the first row. A negative count becomes 0 and changes nothing.
    const std::size_t pixels = static_cast<std::size_t>(std::max(pixelsPerRow, 0)) * std::max(rowCount, 0);
    for (std::size_t i = 0; i < pixels; ++i)
        std::swap(rows[3 * i], rows[3 * i + 2]);
    return 1;
}

}  // namespace media
