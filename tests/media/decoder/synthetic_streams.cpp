/*
 * Builds whole flat test pictures as byte vectors. Each public builder makes its own StreamWriter,
 * puts a sequence header first if asked, then the picture header and one slice per macroblock row,
 * and takes the padded bytes. The intra pictures share WriteIntraSlices, which turns wanted DC
 * targets into the differentials a stream carries.
 */
#include "tests/media/decoder/synthetic_streams.h"

namespace decoder_test {

void WriteIntraSlices(StreamWriter& w, const PictureParams& p, int mbWidth, int mbRows, const FlatAt& at) {
    for (int row = 0; row < mbRows; ++row) {
        w.Slice(row);
        // A slice resets the DC predictors, so each row starts from zero again: luma targets 5, 5,
        // 9 go out as 5, 0, 4.
        Flat pred;
        for (int col = 0; col < mbWidth; ++col) {
            w.Increment(1);
            const Flat t = at(col, row);
            w.IntraMacroblock(p, t.y - pred.y, t.cb - pred.cb, t.cr - pred.cr);
            pred = t;
        }
    }
}

std::vector<uint8_t> FlatIntraPicture(int width, int height, const FlatAt& at, bool sequence) {
    StreamWriter w;
    if (sequence)
        w.Sequence(width, height);
    PictureParams p;
    w.Picture(p);
    WriteIntraSlices(w, p, (width + 15) / 16, (height + 15) / 16, at);
    return w.Take();
}

std::vector<uint8_t> FlatIntraPicture(int width, int height, Flat value, bool sequence) {
    return FlatIntraPicture(width, height, [value](int, int) { return value; }, sequence);
}

std::vector<uint8_t> FlatIntraField(int width, int height, int structure, int luma, bool sequence) {
    StreamWriter w;
    if (sequence)
        w.Sequence(width, height, 0);
    PictureParams p;
    p.structure = structure;
    p.framePredFrameDct = 0;
    p.progressiveFrame = 0;
    w.Picture(p);
    // A field holds every second line, so one macroblock row spans 32 frame lines: height 576
    // gives 18 rows.
    WriteIntraSlices(w, p, (width + 15) / 16, height / 32, [luma](int, int) { return Flat{luma, 0, 0}; });
    return w.Take();
}

std::vector<uint8_t> CopyingPPicture(int width, int height, bool sequence) {
    StreamWriter w;
    if (sequence)
        w.Sequence(width, height);
    PictureParams p;
    p.type = 2;
    w.Picture(p);
    const int mbWidth = (width + 15) / 16;
    for (int row = 0; row < (height + 15) / 16; ++row) {
        w.Slice(row);
        w.Increment(1);
        w.ForwardNotCoded(p, 2, {}, {0, 0});
        if (mbWidth > 1) {
            // Steps from column 0 to the last one and leaves those between skipped: with 22
            // macroblocks the increment is 21. A single column has no second macroblock, and an
            // increment of 0 cannot be coded.
            w.Increment(mbWidth - 1);
            w.ForwardNotCoded(p, 2, {}, {0, 0});
        }
    }
    return w.Take();
}

}  // namespace decoder_test
