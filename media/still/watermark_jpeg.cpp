/*
 * Hides a two-level mark in the parity of quantised luminance coefficients and turns a marked
 * picture back into a visible map of it. On capture, EmbedFromFile loads the mark, decodes the
 * JPEG and hands over to Apply, which marks a copy of the plane and re-encodes it. For viewing,
 * LoadJpeg must come first, then RenderMarkView, which scores the block pairs into markView_, then
 * DrawMarkView, which paints that buffer. Embedding and scoring share the pair layout, the
 * threshold and the bit table, so a change to one of these must suit both sides.
 */
#include "media/still/watermark_jpeg.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <algorithm>
#include <cstdlib>

namespace media {

namespace watermark {

namespace {

// The bit of a coefficient is the parity of its remainder. With an even modulus that is the
// parity of the coefficient itself, so the neighbours of every remainder (also across the
// wrap at +-(kModulus - 1)) hold the other bit and a change of one step always sets the
// wanted bit.
constexpr std::array<uint8_t, 256> MakeBitTable() {
    std::array<uint8_t, 256> table{};
    // In two's complement k & 1 is also right for negative k: -3 gives 1 and -4 gives 0.
    for (int k = -128; k < 128; ++k) table[k + 128] = static_cast<uint8_t>(k & 1);
    return table;
}

static_assert(kModulus % 2 == 0 && kModulus <= 128, "the table's parity rule needs an even modulus");
// A coefficient of magnitude kThreshold must reach the "away from zero" steps, not the
// "remainder kModulus - 1" step, which would drop it below the threshold.
static_assert(kThreshold >= 2 && kThreshold <= kModulus - 2, "threshold out of range for the modulus");

// The table entry at a signed 8-bit index, wrapping from -128 to 127.
int Entry(int index) { return kBitTable[static_cast<uint8_t>(index + 128)]; }

bool WithinBaseline(int value) {
    return value >= -CJpegCoefCodec::kMaxAcMagnitude && value <= CJpegCoefCodec::kMaxAcMagnitude;
}

}  // namespace

// The header's extern declaration gives this const array external linkage. Its initialiser is a
// constant expression, so the table is filled before any dynamic initialisation runs.
const std::array<uint8_t, 256> kBitTable = MakeBitTable();

// C++ remainders keep the sign of the value, so the index stays within -15..15: -18 gives -2,
// entry 126 of the table, bit 0.
int CoefficientBit(int value) { return Entry(value % kModulus); }

bool LoadWatermarkFile(const QString& path, Mark& mark) {
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // One byte more than a mark, so that a longer file is seen even if its size changes.
    const QByteArray bytes = file.read(kMarkFileSize + 1);
    if (bytes.size() != kMarkFileSize) return false;
    // Cells are stored row by row. Any byte other than 0xFF, even 0xFE, counts as 0.
    for (int row = 0; row < kMarkRows; ++row)
        for (int column = 0; column < kMarkColumns; ++column)
            mark[row][column] = static_cast<uint8_t>(bytes[row * kMarkColumns + column]) == 0xFF ? 1 : 0;
    return true;
}

// A height divisible by 16 gives an even number of block rows, so half the blocks is a whole
// number of rows and both partners lie in the same column. In 320 x 240 there are 40 x 30 blocks,
// and block 0 pairs with block 600, the first of row 15. Equal plane and picture sizes let a block
// index be split into row and column with width / 8 alone.
bool CanCarryMark(int width, int height, int planeWidth, int planeHeight) {
    return width > 0 && height > 0 && width % 16 == 0 && height % 16 == 0 && planeWidth == width &&
           planeHeight == height;
}

// Starts at 1 because position 0 is the DC coefficient, which carries no mark. The result is at
// most 63.
int CountSignificant(const int16_t* block, int threshold) {
    int count = 0;
    for (int p = 1; p < 64; ++p) count += std::abs(block[p]) >= threshold;
    return count;
}

// Moves to a neighbouring value when the parity is wrong. At the threshold the step leads away
// from zero, so 2 becomes 3 and -2 becomes -3; stepping inward would make the position
// insignificant and shift the verifier's count. Elsewhere v - 1 is tried first: 5 becomes 4, 3
// becomes 2 and -5 becomes -6.
int16_t AdjustCoefficientBit(int16_t value, int wantedBit, int threshold) {
    const int v = value;
    const int remainder = v % kModulus;
    if (Entry(remainder) == wantedBit) return value;

    int result = v;  // kept when no neighbour has the bit, which the table rules out
    // Each search ends within 256 steps: both bits occur in the table.
    if (remainder == kModulus - 1) {
        result = v - 1;
    } else if (remainder == -threshold) {
        int i = 1;
        while (i < 256 && Entry(-threshold - i) != wantedBit) ++i;
        result = v - i;
    } else if (remainder == threshold) {
        int i = 1;
        while (i < 256 && Entry(threshold + i) != wantedBit) ++i;
        result = v + i;
    } else if (Entry((v - 1) % kModulus) == wantedBit) {
        result = v - 1;
    } else if (Entry((v + 1) % kModulus) == wantedBit) {
        result = v + 1;
    }

    // Never out of the baseline range: go toward zero instead, staying significant.
    if (!WithinBaseline(result)) {
        // Reached at the negative end of the range: -1023 with wanted bit 0 first gives -1024,
        // which is outside, and the search then settles on -1022.
        result = v;
        const int towardZero = v > 0 ? -1 : 1;
        for (int candidate = v + towardZero; std::abs(candidate) >= threshold; candidate += towardZero) {
            if (WithinBaseline(candidate) && CoefficientBit(candidate) == wantedBit) {
                result = candidate;
                break;
            }
        }
    }
    return static_cast<int16_t>(result);
}

// Significance is tested on the current value, and count comes from values before marking. Both
// agree because an adjusted coefficient stays at or above the threshold.
void EmbedBlockBits(const int16_t* partner, int16_t* own, int count, int threshold, int markBit, int first, int last) {
    int done = 0;
    for (int p = first; p <= last && done < count; ++p) {
        if (std::abs(own[p]) < threshold) continue;
        // XOR stores the mark as a relation: with mark bit 0 the two parities become equal, with 1
        // they differ. The partner's value counts even where it is below the threshold.
        const int wanted = CoefficientBit(partner[p]) ^ markBit;
        own[p] = AdjustCoefficientBit(own[p], wanted, threshold);
        ++done;
    }
}

namespace {

// The block geometry both halves share; false when the plane cannot carry a mark.
struct PairLayout {
    std::size_t blockCount = 0;
    int blocksPerRow = 0;
};

// A plane longer than width x height is accepted and its surplus ignored; a shorter one is refused
// before any block is read.
bool GetPairLayout(std::size_t planeSize, int width, int height, PairLayout& layout) {
    if (!CanCarryMark(width, height, width, height)) return false;
    const std::size_t values = std::size_t(width) * std::size_t(height);
    if (planeSize < values) return false;
    layout.blockCount = values / 64;
    layout.blocksPerRow = width / 8;
    return true;
}

std::vector<uint8_t> CountAll(const int16_t* plane, std::size_t blocks) {
    std::vector<uint8_t> counts(blocks);
    for (std::size_t i = 0; i < blocks; ++i)
        counts[i] = static_cast<uint8_t>(CountSignificant(plane + i * 64, kThreshold));
    return counts;
}

}  // namespace

void EmbedWatermark(std::span<int16_t> plane, int width, int height, const Mark& mark) {
    PairLayout layout;
    if (!GetPairLayout(plane.size(), width, height, layout)) return;
    int16_t* blocks = plane.data();
    const std::vector<uint8_t> counts = CountAll(blocks, layout.blockCount);
    const std::size_t half = layout.blockCount / 2;
    for (std::size_t i = 0; i < half; ++i) {
        int16_t* upper = blocks + i * 64;
        int16_t* lower = blocks + (i + half) * 64;
        // The mark cell follows from the upper block's position. With 80 blocks per row, block
        // 1283 is in block row 16, column 3, and takes mark row 1, column 3.
        const int row = static_cast<int>(i / layout.blocksPerRow) % kMarkRows;
        const int column = static_cast<int>(i % layout.blocksPerRow) % kMarkColumns;
        const int bit = mark[row][column];
        const int upperCount = counts[i];
        const int lowerCount = counts[i + half];
        // The lower block is marked against the upper first; the upper then against the
        // lower's new values, which leaves positions significant in both unchanged.
        if (lowerCount > 0) EmbedBlockBits(upper, lower, lowerCount, kThreshold, bit, 1, 63);
        if (upperCount > 0) EmbedBlockBits(lower, upper, upperCount, kThreshold, bit, 1, 63);
    }
}

// Expects count to be the number of significant AC positions in scanned, since the division uses
// count and not the number seen. With 10 of 63 differing the result is 2550 / 63 = 40.
int CompareBlockBits(int count, const int16_t* scanned, const int16_t* other) {
    if (count <= 0) return 0;
    int seen = 0;
    int differing = 0;
    for (int p = 1; p < 64 && seen < count; ++p) {
        if (std::abs(scanned[p]) < kThreshold) continue;
        differing += CoefficientBit(other[p]) != CoefficientBit(scanned[p]);
        ++seen;
    }
    return 255 * differing / count;
}

std::vector<uint8_t> ScoreBlockPairs(std::span<const int16_t> plane, int width, int height) {
    PairLayout layout;
    if (!GetPairLayout(plane.size(), width, height, layout)) return {};
    const int16_t* blocks = plane.data();
    const std::vector<uint8_t> counts = CountAll(blocks, layout.blockCount);
    // Both blocks of a pair receive the same score, so the mark shows in the upper and the lower
    // half of the view.
    std::vector<uint8_t> scores(layout.blockCount, kNoScore);
    const std::size_t half = layout.blockCount / 2;
    for (std::size_t i = 0; i < half; ++i) {
        const int16_t* upper = blocks + i * 64;
        const int16_t* lower = blocks + (i + half) * 64;
        int score = kNoScore;
        if (counts[i] > 0 && counts[i + half] > 0) {
            const int upperScore = CompareBlockBits(counts[i], upper, lower);
            const int lowerScore = CompareBlockBits(counts[i + half], lower, upper);
            // Rounds up. One difference in 63 scores 4, and averaged with 0 that gives 2, so a
            // judged pair cannot end up as kNoScore, which is 1.
            score = (upperScore + lowerScore + 1) / 2;
        } else if (counts[i] > 0) {
            score = CompareBlockBits(counts[i], upper, lower);
        } else if (counts[i + half] > 0) {
            score = CompareBlockBits(counts[i + half], lower, upper);
        }
        scores[i] = scores[i + half] = static_cast<uint8_t>(score);
    }
    return scores;
}

}  // namespace watermark

CWatermarkJpeg::CWatermarkJpeg() : codec_(std::make_unique<CJpegCoefCodec>()) {}

CWatermarkJpeg::~CWatermarkJpeg() = default;

// After a failed embedding this is 0, matching the null pointer returned.
int CWatermarkJpeg::GetOutputLength() const { return status_ == WatermarkStatus::kOk ? codec_->GetEncodedLength() : 0; }

// The mark is read before the picture, so a refused mark leaves the picture decoded earlier and
// its view in place.
const uint8_t* CWatermarkJpeg::EmbedFromFile(const QString& markPath, const uint8_t* jpeg, int length) {
    markEmbedded_ = false;
    watermark::Mark mark{};
    if (!watermark::LoadWatermarkFile(markPath, mark)) {
        status_ = WatermarkStatus::kMarkRefused;
        return nullptr;
    }
    if (!LoadJpeg(jpeg, length)) {
        status_ = WatermarkStatus::kPictureUnreadable;
        return nullptr;
    }
    return Apply(mark);
}

const uint8_t* CWatermarkJpeg::Apply(const watermark::Mark& mark) {
    markEmbedded_ = false;
    if (!codec_->HasPlanes()) {
        status_ = WatermarkStatus::kPictureUnreadable;
        return nullptr;
    }
    const int width = codec_->GetWidth();
    const int height = codec_->GetHeight();
    // The decoded plane stays as it was read; the mark goes into a copy.
    const int16_t* source = codec_->GetLuminancePlane();
    markedPlane_.assign(source, source + codec_->GetPlaneSize());
    if (watermark::CanCarryMark(width, height, codec_->GetPlaneWidth(), codec_->GetPlaneHeight())) {
        watermark::EmbedWatermark(markedPlane_, width, height, mark);
        // Set before encoding; EncodeJpeg clears it again if no output results.
        markEmbedded_ = true;
    }
    return EncodeJpeg(markedPlane_, width, height);
}

const uint8_t* CWatermarkJpeg::EncodeJpeg(std::span<const int16_t> plane, int width, int height) {
    const uint8_t* encoded = codec_->EncodeCoefficients(width, height, plane);
    status_ = encoded ? WatermarkStatus::kOk : WatermarkStatus::kPictureUnwritable;
    if (!encoded) markEmbedded_ = false;
    return encoded;
}

// The old view is dropped before decoding, so a failed load cannot leave the previous picture's
// mark on show.
bool CWatermarkJpeg::LoadJpeg(const uint8_t* jpeg, int length) {
    markView_.clear();
    viewWidth_ = viewHeight_ = 0;
    if (jpeg == nullptr || length <= 0) {
        codec_->Decode(nullptr, 0);  // drops the previous picture
        return false;
    }
    return codec_->Decode(jpeg, static_cast<std::size_t>(length));
}

bool CWatermarkJpeg::RenderMarkView() {
    markView_.clear();
    viewWidth_ = viewHeight_ = 0;
    const int width = codec_->GetWidth();
    const int height = codec_->GetHeight();
    if (!codec_->HasPlanes() || width > watermark::kMaxViewWidth || height > watermark::kMaxViewHeight) return false;
    if (!watermark::CanCarryMark(width, height, codec_->GetPlaneWidth(), codec_->GetPlaneHeight())) return false;
    const std::vector<uint8_t> scores = watermark::ScoreBlockPairs(
        std::span<const int16_t>(codec_->GetLuminancePlane(), codec_->GetPlaneSize()), width, height);
    if (scores.empty()) return false;

    const int blocksPerRow = width / 8;
    const std::size_t rowBytes = std::size_t(width) * 3;
    markView_.resize(rowBytes * height);
    for (int y = 0; y < height; ++y) {
        // Picture row 0 goes to the last row of the buffer: with height 480 it is written at row
        // 479.
        uint8_t* out = markView_.data() + std::size_t(height - 1 - y) * rowBytes;  // bottom-up
        // Eight pixel rows share one row of scores, just as eight pixels across share one score.
        const uint8_t* rowScores = scores.data() + std::size_t(y / 8) * blocksPerRow;
        for (int x = 0; x < width; ++x, out += 3) {
            const uint8_t score = rowScores[x / 8];
            if (score == watermark::kNoScore) {
                out[0] = 255;  // blue: nothing to judge
                out[1] = out[2] = 0;
            } else {
                out[0] = out[1] = out[2] = score;
            }
        }
    }
    viewWidth_ = width;
    viewHeight_ = height;
    return true;
}

int CWatermarkJpeg::DrawMarkView(QPainter& painter, const QRect& target, int quarter, bool quad, int mode) const {
    if (markView_.empty()) return 0;
    const int rowBytes = viewWidth_ * 3;
    QImage image(viewWidth_, viewHeight_, QImage::Format_BGR888);
    for (int y = 0; y < viewHeight_; ++y)
        std::copy_n(markView_.data() + std::size_t(viewHeight_ - 1 - y) * rowBytes, rowBytes, image.scanLine(y));

    QRect source(0, 0, viewWidth_, viewHeight_);
    if (mode != 2 && quad && quarter >= 0 && quarter <= 3) {
        const int halfWidth = viewWidth_ / 2;
        const int halfHeight = viewHeight_ / 2;
        // Bit 0 of quarter selects the right half and quarter / 2 the lower one: in a 640 x 480
        // view, quarter 3 starts at (320, 240).
        source = QRect((quarter & 1) * halfWidth, (quarter / 2) * halfHeight, halfWidth, halfHeight);
    }
    painter.save();
    // Smoothing would blend neighbouring scores and blur the block edges when the view is
    // stretched.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(target, image, source);
    painter.restore();
    return source.height();
}

}  // namespace media
