#pragma once
// The MPEG-2 video decoder's procedural interface: one decoder per process serving up to
// sixteen channels. Callers serialise every call; the decoder takes no lock.
//
// Declarations only: the display code is written against these entry points.

// Status codes of every entry point except VideoDecoderSetDeinterlace.
constexpr int VDEC_OK = 10;           // done
constexpr int VDEC_ERR_STATE = 11;    // not allowed in the current state, or a fault while decoding
constexpr int VDEC_NO_PICTURE = 12;   // the buffer holds no picture
constexpr int VDEC_NO_SEQUENCE = 13;  // a picture before the first sequence header since the open

// Output formats (only the low byte counts).
constexpr int VDEC_FORMAT_RGB24 = 0;  // B, G, R; last picture row first
constexpr int VDEC_FORMAT_YUY2 = 1;   // Y0 Cb Y1 Cr per pixel pair; first picture row first

int VideoDecoderInit(int format, int channels);
int VideoDecoderExit();
// Fills out[0 .. channels - 1] with each channel's output picture, owned by the decoder and
// valid until VideoDecoderClose.
int VideoDecoderOpen(int width, int height, int progressive, unsigned char** out);
int VideoDecoderClose();
int VideoDecoderDecodeFrame(int channel, const unsigned char* data, int length);
void VideoDecoderSetDeinterlace(int on);
