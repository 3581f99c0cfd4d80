#pragma once
// The picture watermark: a 40 x 15 two-level mark hidden in the quantised luminance
// coefficients of a captured JPEG, and the view that shows it again from a saved still.
//
// Blocks are paired with the block half a picture lower (block i with block i + N/2). In
// every significant AC coefficient (magnitude >= kThreshold) of a pair, the bit that
// kBitTable gives the coefficient is set to the partner's bit XOR the mark bit of the upper
// block's cell; the mark repeats every 40 block columns and 15 block rows. A changed
// coefficient moves by one quantisation step and stays significant, so the verifier finds
// the same positions. Only an untouched file shows the mark: an edited or re-encoded area
// shows noise.
//
// Both halves work through CJpegCoefCodec, so nothing is re-quantised. All state lives in
// the object; the mark file is read anew by each embedding.
#include "media/still/jpeg_coef_codec.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class QPainter;
class QRect;

namespace media {

namespace watermark {

constexpr int kMarkColumns = 40;
constexpr int kMarkRows = 15;
constexpr int kMarkFileSize = kMarkColumns * kMarkRows;  // one byte per cell, 0xFF = 1

// Bits are looked up by a coefficient's remainder modulo kModulus, which keeps the sign of
// the coefficient, at kBitTable[remainder + 128].
constexpr int kModulus = 16;
// AC coefficients of at least this magnitude carry the mark; smaller ones are never touched.
constexpr int kThreshold = 2;
// A mark view covers at most this many pixels a side.
constexpr int kMaxViewWidth = 1200;
constexpr int kMaxViewHeight = 2500;
// Score of a block pair without significant coefficients (drawn blue).
constexpr int kNoScore = 1;

extern const std::array<uint8_t, 256> kBitTable;

// Mark cells, row 0 the top row; each 0 or 1.
using Mark = std::array<std::array<uint8_t, kMarkColumns>, kMarkRows>;

// The table bit of a coefficient.
int CoefficientBit(int value);

// Reads a mark file: exactly 600 bytes, 15 rows of 40, 0xFF for a set cell. False (and the
// mark untouched) for a file that is missing, unreadable or of another length.
bool LoadWatermarkFile(const QString& path, Mark& mark);

// True when a picture of this size can carry the mark: both sides multiples of 16 and the
// coefficient planes exactly that size.
bool CanCarryMark(int width, int height, int planeWidth, int planeHeight);

int CountSignificant(const int16_t* block, int threshold);

// Gives `value` the table bit `wantedBit`. A significant value stays significant, and no
// value leaves the baseline range (+-1023).
int16_t AdjustCoefficientBit(int16_t value, int wantedBit, int threshold);

// Marks the first `count` significant positions of `own` (within first..last) against the
// same positions of `partner`.
void EmbedBlockBits(const int16_t* partner, int16_t* own, int count, int threshold, int markBit, int first, int last);

// Embeds the mark in a luminance plane of width x height; does nothing unless both are
// multiples of 16 and the plane holds width x height values.
void EmbedWatermark(std::span<int16_t> plane, int width, int height, const Mark& mark);

// Share (0..255) of the first `count` significant positions of `scanned` whose table bit
// differs from `other`'s at the same position.
int CompareBlockBits(int count, const int16_t* scanned, const int16_t* other);

// One score per block (raster order): 0 where the pair carries bit 0, 255 where it carries
// bit 1, kNoScore where neither block has a significant coefficient, between for noise.
// Empty unless the sizes qualify as for EmbedWatermark.
std::vector<uint8_t> ScoreBlockPairs(std::span<const int16_t> plane, int width, int height);

}  // namespace watermark

enum class WatermarkStatus {
    kOk,
    kMarkRefused,        // mark file missing, unreadable or not 600 bytes
    kPictureUnreadable,  // the JPEG could not be decoded
    kPictureUnwritable,  // the coefficients could not be written again
};

class CWatermarkJpeg {
public:
    CWatermarkJpeg();
    virtual ~CWatermarkJpeg();
    CWatermarkJpeg(const CWatermarkJpeg&) = delete;
    CWatermarkJpeg& operator=(const CWatermarkJpeg&) = delete;

    // Capture side: reads the mark file, decodes the JPEG, embeds the mark and returns the
    // re-encoded JPEG (owned here, valid until the next call), or null with GetStatus()
    // saying why. A picture whose size cannot carry the mark is re-encoded unmarked.
    const uint8_t* EmbedFromFile(const QString& markPath, const uint8_t* jpeg, int length);
    int GetOutputLength() const;
    WatermarkStatus GetStatus() const { return status_; }
    // Whether the last embedding could place the mark (the size qualified).
    bool MarkEmbedded() const { return markEmbedded_; }

    // Embeds `mark` into the picture decoded last and re-encodes it; null on failure.
    const uint8_t* Apply(const watermark::Mark& mark);

    // Player side: decodes a saved still and builds the view of its mark.
    bool LoadJpeg(const uint8_t* jpeg, int length);
    // False (and no view) when nothing is decoded or the size cannot carry a mark or is
    // larger than kMaxViewWidth x kMaxViewHeight.
    bool RenderMarkView();
    bool HasMarkView() const { return !markView_.empty(); }
    // The view: width x height pixels of blue, green, red; rows bottom-up, width x 3 bytes
    // each (a multiple of 4, as the width is a multiple of 16).
    const uint8_t* GetMarkView() const { return markView_.empty() ? nullptr : markView_.data(); }
    int GetMarkViewWidth() const { return viewWidth_; }
    int GetMarkViewHeight() const { return viewHeight_; }
    // Draws the view stretched into `target`: mode 2 the whole view; otherwise quarter
    // 0..3 (top left, top right, bottom left, bottom right) of a quad picture, or the whole
    // view. Returns the number of view rows drawn, 0 when there is no view.
    int DrawMarkView(QPainter& painter, const QRect& target, int quarter, bool quad, int mode) const;

    CJpegCoefCodec& Codec() { return *codec_; }

private:
    const uint8_t* EncodeJpeg(std::span<const int16_t> plane, int width, int height);

    std::vector<int16_t> markedPlane_;
    std::vector<uint8_t> markView_;
    int viewWidth_ = 0;
    int viewHeight_ = 0;
    bool markEmbedded_ = false;
    WatermarkStatus status_ = WatermarkStatus::kOk;
    std::unique_ptr<CJpegCoefCodec> codec_;
};

}  // namespace media
