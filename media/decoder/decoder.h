#pragma once
// The decoder object behind the procedural interface of video_decoder.h. The interface
// uses one process-wide instance; tests and tools may make their own.
#include "media/decoder/bit_reader.h"
#include "media/decoder/dsp.h"
#include "media/decoder/headers.h"
#include "media/decoder/video_decoder.h"

#include <cstdint>
#include <memory>

namespace media::decoder {

// One picture's three planes (Y, Cb, Cr), rows packed without padding.
struct FrameSet {
    uint8_t* plane[3] = {};
    uint32_t serial = 0;  // number of the channel's picture it holds; 0: the black start picture
};

struct ChannelState {
    FrameSet backwardReference;  // the newest reference (I and P pictures rotate through both)
    FrameSet forwardReference;   // the reference before it
    FrameSet bPictureFrame;
    uint8_t* output = nullptr;
    int pictureCounter = 0;    // pictures completed since open; a field pair counts one
    bool secondField = false;  // the next field picture completes a frame
    uint32_t lastSerial = 0;
    // What the output stage last wrote for this channel (tools and tests): the planes as they
    // were handed over (the frame sets rotate afterwards).
    FrameSet shown;
    uint32_t outputCount = 0;
    // Planar output: the planes of the picture shown, in a frame set or in `output`.
    const uint8_t* planes[3] = {};
};

class Decoder {
public:
    Decoder();
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    int Init(int format, int channels);
    int Exit();
    int Open(int width, int height, int progressive, unsigned char** out);
    int Close();
    int DecodeFrame(int channel, const unsigned char* data, int length);
    void SetDeinterlace(int on) { deinterlace_ = on != 0; }
    void ReportFaultsAs(int status) { faultStatus_ = status; }
    void SetPlanarOutput(bool on) { planarOutput_ = on; }
    int GetPicture(int channel, VideoDecoderPicture* picture) const;

    // Replaces the kernels chosen at init (tests compare the scalar and SIMD sets).
    void UseKernels(const DspKernels& kernels) { dsp_ = &kernels; }

    int State() const { return state_; }
    int CodedWidth() const { return codedWidth_; }
    int CodedHeight() const { return codedHeight_; }
    int ChannelCount() const { return channelCount_; }
    bool YuyvOutput() const { return yuy2_; }
    const HeaderState& Headers() const { return headers_; }
    const ChannelState* Channel(int channel) const;
    const DspKernels& Kernels() const { return *dsp_; }

private:
    friend class PictureDecoder;
    friend class OutputStage;

    bool Refuses(const HeaderState& h) const;
    void DecodePicture(ChannelState& channel);
    void OutputPicture(ChannelState& channel, const FrameSet& picture);
    void KeepPlanesBeforeOverwrite(ChannelState& channel, const FrameSet& target);
    void SetPlanes(const uint8_t* planes[3], const uint8_t* base) const;  // planes packed from base
    void FreeBuffers();

    int state_ = VDEC_STATE_UNINITIALISED;
    int channelCount_ = 0;
    bool yuy2_ = true;
    bool deinterlace_ = false;
    bool planarOutput_ = false;
    int faultStatus_ = VDEC_ERR_STATE;
    const DspKernels* dsp_ = nullptr;

    int mbWidth_ = 0, mbHeight_ = 0;
    int codedWidth_ = 0, codedHeight_ = 0, chromaWidth_ = 0, chromaHeight_ = 0;

    struct AlignedFree {
        void operator()(uint8_t* p) const;
    };
    std::unique_ptr<uint8_t, AlignedFree> blockMemory_;  // from Init
    std::unique_ptr<uint8_t, AlignedFree> pictureMemory_;  // from Open
    int16_t* blocks_ = nullptr;  // 8 blocks of 64 coefficients, 64-byte aligned, kept zero

    ChannelState channels_[VDEC_MAX_CHANNELS];
    FrameSet filterCopy_;  // the line filter's chroma rows
    // Row work space of the output stage: 4:2:2 and 4:4:4 chroma rows, a filtered luma row.
    uint8_t* workRows_[5] = {};

    HeaderState headers_;
    BitReader reader_;
};

// The instance behind the procedural interface.
Decoder& ProcessDecoder();

}  // namespace media::decoder
