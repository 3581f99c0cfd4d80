/*
 * Runs the decoder's life cycle and feeds it pictures. The calls must come in the order Init,
 * Open, DecodeFrame, Close, Exit, and state_ turns away calls made out of turn. Init sets up the
 * coefficient blocks and kernels, while Open carves the planes, output pictures and work rows out
 * of one allocation. DecodeFrame then reads headers from the caller's buffer, screens them with
 * Refuses and hands accepted pictures to DecodePicture. The free functions at the end forward to
 * one process-wide Decoder.
 */
#include "media/decoder/decoder.h"

#include <cstring>
#include <new>

namespace media::decoder {
namespace {

constexpr size_t kAlignment = 64;
constexpr int kMaxDimension = 4096;
constexpr int kBlockCount = 8;

// Works only because kAlignment is a power of two: 100 becomes 128, and 128 stays 128.
size_t RoundUp(size_t n) { return (n + kAlignment - 1) & ~(kAlignment - 1); }

// Returns null when memory runs out instead of throwing, so callers can answer with an error code.
uint8_t* AllocateAligned(size_t bytes) {
    return static_cast<uint8_t*>(::operator new[](bytes, std::align_val_t{kAlignment}, std::nothrow));
}

bool ValidFCode(int f) { return f >= 1 && f <= 9; }

}  // namespace

// Memory from the aligned operator new[] must go back through the matching aligned delete; a plain
// delete[] would be undefined behaviour.
void Decoder::AlignedFree::operator()(uint8_t* p) const { ::operator delete[](p, std::align_val_t{kAlignment}); }

Decoder::Decoder() = default;
Decoder::~Decoder() = default;

int Decoder::Init(int format, int channels) {
    if (state_ != VDEC_STATE_UNINITIALISED)
        return VDEC_ERR_STATE;
    // Only the low byte counts: 257 is taken as 1, and 256 as 0, which is refused.
    channels &= 0xFF;
    if (channels < 1 || channels > VDEC_MAX_CHANNELS)
        return VDEC_ERR_STATE;
    std::unique_ptr<uint8_t, AlignedFree> memory(AllocateAligned(kBlockCount * 64 * sizeof(int16_t)));
    if (!memory)
        return VDEC_ERR_STATE;
    // Decoding relies on the blocks being zero at the start; the transform-and-store kernels zero
    // a block again after using it.
    std::memset(memory.get(), 0, kBlockCount * 64 * sizeof(int16_t));
    blockMemory_ = std::move(memory);
    blocks_ = reinterpret_cast<int16_t*>(blockMemory_.get());
    dsp_ = &BestKernels();
    yuy2_ = (format & 0xFF) != VDEC_FORMAT_RGB24;
    channelCount_ = channels;
    state_ = VDEC_STATE_INITIALISED;
    return VDEC_OK;
}

int Decoder::Exit() {
    // An open decoder is refused too: Close has to come first, since it alone returns the state to
    // initialised.
    if (state_ != VDEC_STATE_INITIALISED)
        return VDEC_ERR_STATE;
    blockMemory_.reset();
    blocks_ = nullptr;
    state_ = VDEC_STATE_UNINITIALISED;
    return VDEC_OK;
}

int Decoder::Open(int width, int height, int progressive, unsigned char** out) {
    if (state_ != VDEC_STATE_INITIALISED || !out)
        return VDEC_ERR_STATE;
    if (width < 1 || height < 1 || width > kMaxDimension || height > kMaxDimension)
        return VDEC_ERR_STATE;
    // Sizes round up to whole macroblocks. A height of 720 gives 45 rows when progressive, but 2 *
    // (751 / 32) = 46 rows, or 736 lines, when interlaced.
    const int mbWidth = (width + 15) / 16;
    // An interlaced picture gets an even number of macroblock rows.
    const int mbHeight = progressive ? (height + 15) / 16 : 2 * ((height + 31) / 32);
    const int codedWidth = 16 * mbWidth, codedHeight = 16 * mbHeight;
    const size_t lumaBytes = RoundUp(size_t(codedWidth) * size_t(codedHeight));
    const size_t chromaBytes = RoundUp(size_t(codedWidth / 2) * size_t(codedHeight / 2));
    const size_t frameBytes = lumaBytes + 2 * chromaBytes;
    const size_t outputBytes = RoundUp(size_t(yuy2_ ? 2 : 3) * size_t(codedWidth) * size_t(codedHeight));
    const size_t rowBytes = RoundUp(size_t(codedWidth) + 32);
    // Each channel has three frames and one output picture; the filter copy and the five work rows
    // are shared by the channels. This sum must match what the code below takes from `next`, or
    // the last pieces run past the end.
    const size_t total = size_t(channelCount_) * (3 * frameBytes + outputBytes) + frameBytes + 5 * rowBytes;

    // One allocation: it succeeds whole or not at all.
    std::unique_ptr<uint8_t, AlignedFree> memory(AllocateAligned(total));
    if (!memory)
        return VDEC_ERR_STATE;
    uint8_t* next = memory.get();
    // Hands out the next frame and paints it black, which is luma 16 and chroma 128. One memset
    // covers both chroma planes because they lie next to each other.
    auto takeFrame = [&](FrameSet& f) {
        f.plane[0] = next;
        f.plane[1] = next + lumaBytes;
        f.plane[2] = next + lumaBytes + chromaBytes;
        f.serial = 0;
        std::memset(f.plane[0], 16, lumaBytes);
        std::memset(f.plane[1], 128, 2 * chromaBytes);
        next += frameBytes;
    };
    for (int c = 0; c < channelCount_; ++c) {
        ChannelState& ch = channels_[c];
        ch = ChannelState{};
        takeFrame(ch.backwardReference);
        takeFrame(ch.forwardReference);
        takeFrame(ch.bPictureFrame);
        ch.output = next;
        next += outputBytes;
        if (yuy2_) {
            // In YUY2 luma and chroma bytes alternate, so black is the repeated pair 16, 128.
            for (size_t i = 0; i + 1 < outputBytes; i += 2) {
                ch.output[i] = 16;
                ch.output[i + 1] = 128;
            }
        } else {
            std::memset(ch.output, 0, outputBytes);
        }
        // The caller's array needs room for one pointer per channel given to Init. The pointers
        // stay valid until Close.
        out[c] = ch.output;
        for (int p = 0; p < 3; ++p)
            ch.planes[p] = ch.backwardReference.plane[p];
    }
    takeFrame(filterCopy_);
    for (uint8_t*& row : workRows_) {
        row = next;
        std::memset(row, 128, rowBytes);
        next += rowBytes;
    }
    // Moving the owner does not move the block, so the plane and row pointers taken above remain
    // valid.
    pictureMemory_ = std::move(memory);
    mbWidth_ = mbWidth;
    mbHeight_ = mbHeight;
    codedWidth_ = codedWidth;
    codedHeight_ = codedHeight;
    chromaWidth_ = codedWidth / 2;
    chromaHeight_ = codedHeight / 2;
    headers_.chromaFormat = 1;
    state_ = VDEC_STATE_OPENED;
    return VDEC_OK;
}

void Decoder::FreeBuffers() {
    pictureMemory_.reset();
    // These pointers lead into the block just freed, so they are cleared along with the channels'
    // counters.
    for (ChannelState& ch : channels_)
        ch = ChannelState{};
    filterCopy_ = FrameSet{};
    for (uint8_t*& row : workRows_)
        row = nullptr;
}

int Decoder::Close() {
    if (state_ != VDEC_STATE_OPENED && state_ != VDEC_STATE_DECODING)
        return VDEC_ERR_STATE;
    FreeBuffers();
    state_ = VDEC_STATE_INITIALISED;
    return VDEC_OK;
}

const ChannelState* Decoder::Channel(int channel) const {
    // The comparison depends on the numeric order of the state constants: opened and decoding must
    // be the highest.
    if (state_ < VDEC_STATE_OPENED || channel < 0 || channel >= channelCount_)
        return nullptr;
    return &channels_[channel];
}

// Streams the decoder does not provide for are refused before anything is written.
bool Decoder::Refuses(const HeaderState& h) const {
    if (!h.codingExtensionSeen || h.chromaFormat != 1)
        return true;  // MPEG-1 video, 4:2:2 and 4:4:4
    if (h.pictureCodingType < kPictureI || h.pictureCodingType > kPictureB)
        return true;
    if (h.pictureStructure < kTopField || h.pictureStructure > kFramePicture)
        return true;
    // The planes were laid out for the size given to Open. A smaller picture passes, a larger one
    // would be written outside them.
    if (h.horizontalSize > codedWidth_ || h.verticalSize > codedHeight_)
        return true;
    const bool forwardUsed = h.pictureCodingType != kPictureI || h.concealmentMotionVectors;
    const bool backwardUsed = h.pictureCodingType == kPictureB;
    if (forwardUsed && !(ValidFCode(h.fCode[0][0]) && ValidFCode(h.fCode[0][1])))
        return true;
    if (backwardUsed && !(ValidFCode(h.fCode[1][0]) && ValidFCode(h.fCode[1][1])))
        return true;
    return false;
}

int Decoder::DecodeFrame(int channel, const unsigned char* data, int length) {
    if (!data)
        length = 0;
    reader_.Attach(data, length);
    // Headers are read before the state and channel checks, so headers_ may change even when the
    // call then fails.
    HeaderResult result = ReadPictureHeaders(reader_, headers_);
    if (state_ < VDEC_STATE_OPENED)
        return VDEC_ERR_STATE;
    // A negative channel wraps to a large number: -1 becomes 255, which is refused because
    // channelCount_ is at most 255.
    channel &= 0xFF;
    if (channel >= channelCount_)
        return VDEC_ERR_STATE;
    if (result == HeaderResult::kNoPicture)
        return VDEC_NO_PICTURE;

    // Every picture in the buffer is decoded, in order.
    bool decoded = false, refused = false;
    for (; result != HeaderResult::kNoPicture; result = ReadPictureHeaders(reader_, headers_)) {
        // After Open, pictures are skipped until one follows a sequence header. The state then
        // stays at decoding, so later buffers may start without one.
        if (state_ == VDEC_STATE_OPENED) {
            if (result != HeaderResult::kPictureAfterSequence)
                continue;
            state_ = VDEC_STATE_DECODING;
        }
        if (Refuses(headers_)) {
            refused = true;
            continue;
        }
        DecodePicture(channels_[channel]);
        decoded = true;
    }
    // One decoded picture is enough for success, even if others were refused. VDEC_NO_SEQUENCE
    // means that the pictures found were all skipped while waiting for a sequence header.
    if (decoded)
        return VDEC_OK;
    return refused ? faultStatus_ : VDEC_NO_SEQUENCE;
}

int Decoder::GetPicture(int channel, VideoDecoderPicture* picture) const {
    const ChannelState* ch = Channel(channel);
    if (!ch || !planarOutput_ || !picture)
        return VDEC_ERR_STATE;
    // The pointers handed out lead into the decoder's own memory: Close frees it, and later
    // decoding may overwrite it.
    const int strides[3] = {codedWidth_, chromaWidth_, chromaWidth_};
    for (int p = 0; p < 3; ++p) {
        picture->plane[p] = ch->planes[p];
        picture->stride[p] = strides[p];
    }
    picture->width = codedWidth_;
    picture->height = codedHeight_;
    return VDEC_OK;
}

Decoder& ProcessDecoder() {
    // Built on first use. Calls on it take no lock, so callers have to keep them from overlapping.
    static Decoder decoder;
    return decoder;
}

}  // namespace media::decoder

using media::decoder::ProcessDecoder;

int VideoDecoderInit(int format, int channels) { return ProcessDecoder().Init(format, channels); }
int VideoDecoderExit() { return ProcessDecoder().Exit(); }
int VideoDecoderOpen(int width, int height, int progressive, unsigned char** out) {
    return ProcessDecoder().Open(width, height, progressive, out);
}
int VideoDecoderClose() { return ProcessDecoder().Close(); }
int VideoDecoderDecodeFrame(int channel, const unsigned char* data, int length) {
    return ProcessDecoder().DecodeFrame(channel, data, length);
}
void VideoDecoderSetDeinterlace(int on) { ProcessDecoder().SetDeinterlace(on); }
void VideoDecoderReportFaultsAs(int status) { ProcessDecoder().ReportFaultsAs(status); }
void VideoDecoderSetPlanarOutput(int on) { ProcessDecoder().SetPlanarOutput(on != 0); }
int VideoDecoderGetPicture(int channel, VideoDecoderPicture* picture) {
    return ProcessDecoder().GetPicture(channel, picture);
}
