#pragma once
// The MPEG-2 video decoder's procedural interface: one process-wide decoder serving up to
// 16 channels, each with its own reference pictures and output picture. Callers serialise
// every call; the decoder takes no lock.

// Status codes returned by every entry point except VideoDecoderSetDeinterlace.
inline constexpr int VDEC_OK = 10;
inline constexpr int VDEC_ERR_STATE = 11;    // not allowed now, or the picture was refused
inline constexpr int VDEC_NO_PICTURE = 12;   // the buffer holds no picture
inline constexpr int VDEC_NO_SEQUENCE = 13;  // a picture before the first sequence header
inline constexpr int VDEC_ERR_FAULT = 14;    // the player's code for a refused picture

// Output formats (only the low byte of the argument counts; anything but 0 is YUY2).
inline constexpr int VDEC_FORMAT_RGB24 = 0;  // B, G, R; last picture row first
inline constexpr int VDEC_FORMAT_YUY2 = 1;   // Y0 Cb Y1 Cr; first picture row first

inline constexpr int VDEC_STATE_UNINITIALISED = 0;
inline constexpr int VDEC_STATE_INITIALISED = 1;
inline constexpr int VDEC_STATE_OPENED = 2;
inline constexpr int VDEC_STATE_DECODING = 3;

inline constexpr int VDEC_MAX_CHANNELS = 16;

int VideoDecoderInit(int format, int channels);
int VideoDecoderExit();
// Fills out[0 .. channels-1] with the borrowed output picture of each channel.
int VideoDecoderOpen(int width, int height, int progressive, unsigned char** out);
int VideoDecoderClose();
int VideoDecoderDecodeFrame(int channel, const unsigned char* data, int length);
void VideoDecoderSetDeinterlace(int on);

// Planar output, for a display that converts the decoder's own 4:2:0 pictures once: while on,
// nothing is packed; the picture due for display is read with VideoDecoderGetPicture. With the
// deinterlace filter on, the filtered planes are kept in the channel's output buffer. Off at
// start; takes effect at the next picture shown.
void VideoDecoderSetPlanarOutput(int on);

struct VideoDecoderPicture {
    const unsigned char* plane[3];  // Y, Cb, Cr
    int stride[3];                  // bytes from one row to the next
    int width, height;              // the coded size of Y; Cb and Cr have half of each
};
// The picture last shown on a channel in planar output (black before the first): valid until
// that channel's next decode call or VideoDecoderClose. VDEC_ERR_STATE when not opened, for a
// channel outside the count, or with planar output off.
int VideoDecoderGetPicture(int channel, VideoDecoderPicture* picture);

// The player reports a refused picture as VDEC_ERR_FAULT instead of VDEC_ERR_STATE; every
// caller tests only for VDEC_OK. Set once at start-up, before decoding.
void VideoDecoderReportFaultsAs(int status);
