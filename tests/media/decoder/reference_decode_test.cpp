// Streams made by real encoders, decoded by m2v-decode (through the decoder's entry points)
// and compared picture by picture with ffmpeg's own decode.
#include "tests/media/decoder/decoder_test_support.h"

#include "media/decoder/elementary_stream.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>

namespace decoder_test {
namespace {

// One encoder run. The name also becomes the temporary directory, the stream's name and part of
// the test's name, so it has to be unique and use only letters, digits and underscores.
struct Fixture {
    const char* name;
    bool mpeg2enc;
    int width, height, frames;
    // Passed to the encoder that mpeg2enc selects. Null picks the option string built in the test
    // from kMatrices, which is in ffmpeg's syntax, so only ffmpeg rows may leave it null.
    const char* options;
};

// Options that leave the picture mostly unchanged between frames keep the fixtures short.
const std::string kCustomIntra =
    "-intra_matrix 8,9,10,11,12,13,14,15,9,10,11,12,13,14,15,16,10,11,12,13,14,15,16,17,11,12,13,14,15,16,17,18,"
    "12,13,14,15,16,17,18,19,13,14,15,16,17,18,19,20,14,15,16,17,18,19,20,21,15,16,17,18,19,20,21,22";
// The entry at row r, column c is 16 + r + c, and 8 + r + c in the intra matrix above, so taking
// one matrix for the other changes every coefficient scaled by it. Both are symmetric, so a
// transposed matrix would look the same.
const std::string kCustomInter =
    "-inter_matrix 16,17,18,19,20,21,22,23,17,18,19,20,21,22,23,24,18,19,20,21,22,23,24,25,19,20,21,22,23,24,25,26,"
    "20,21,22,23,24,25,26,27,21,22,23,24,25,26,27,28,22,23,24,25,26,27,28,29,23,24,25,26,27,28,29,30";
// Has to stay below the two strings it joins: globals of one source file are initialised in the
// order they are defined.
const std::string kMatrices = kCustomIntra + " " + kCustomInter;

// The 2880 line fixture is there for its height: above 2800 lines an MPEG-2 slice header carries
// extra bits for its vertical position.
const Fixture kFixtures[] = {
    {"ntsc_d1_interlaced_b", false, 720, 480, 8, "-g 6 -bf 2 -b:v 4M -flags +ildct+ilme -top 1"},
    {"ntsc_cif_p_only", false, 352, 240, 8, "-g 8 -bf 0 -b:v 1M"},
    {"pal_d1_interlaced_dc11", false, 720, 576, 6, "-g 6 -bf 1 -b:v 5M -flags +ildct+ilme -dc 11"},
    {"pal_cif_alternate_scan", false, 352, 288, 8,
     "-g 5 -bf 2 -b:v 2M -flags +ildct+ilme -alternate_scan 1 -intra_vlc 1 -non_linear_quant 1 -qmax 28 -dc 9"},
    {"pal_cif_dc10_matrices", false, 352, 288, 6, nullptr},
    {"tall_slice_extension", false, 32, 2880, 4, "-g 4 -bf 1 -b:v 2M"},
    {"dual_prime", true, 352, 288, 6, "-f 3 -I 1 -R 0 --dualprime-mpeg2 -b 3000"},
    {"mpeg2enc_interlaced_b", true, 352, 288, 7, "-f 3 -I 1 -b 3000"},
};

// GoogleTest finds this by argument lookup, so it must stay in Fixture's namespace; without it a
// failing parameter is printed as raw bytes.
void PrintTo(const Fixture& f, std::ostream* os) { *os << f.name; }

class ReferenceDecode : public ::testing::TestWithParam<Fixture> {};

// Compares by PSNR and not byte for byte, because MPEG-2 lets inverse transforms differ slightly
// in rounding.
TEST_P(ReferenceDecode, MatchesFfmpegPictureByPicture) {
    const Fixture& f = GetParam();
    const fs::path dir = testing_support::MakeTempDir(f.name);
    const std::string options = f.options ? f.options : "-g 6 -bf 2 -b:v 2M -dc 10 " + kMatrices;
    const fs::path stream = f.mpeg2enc ? MakeMpeg2encStream(dir, f.name, f.width, f.height, f.frames, options)
                                       : MakeFfmpegStream(dir, f.name, f.width, f.height, f.frames, options);
    const std::vector<uint8_t> reference = FfmpegDecode(stream);
    const std::vector<uint8_t> ours = ToolDecode(stream);
    ASSERT_FALSE(reference.empty());
    // Checked before the pictures are compared, so that a dropped or repeated picture is reported
    // as such and not as poor quality in the pictures after it.
    ASSERT_EQ(ours.size(), reference.size()) << "every picture once, in display order";

    const std::vector<PlanePsnr> psnr = ComparePictures(ours, reference, f.width, f.height);
    double mean[3] = {};
    for (size_t i = 0; i < psnr.size(); ++i)
        for (int p = 0; p < 3; ++p) {
            // With a peak of 255, 45 dB is a mean squared error of about 2.1, and the 50 dB asked
            // of the mean about 0.65. One picture may dip, but not the whole stream.
            EXPECT_GE(psnr[i].plane[p], 45.0) << "picture " << i << " plane " << p;
            mean[p] += psnr[i].plane[p] / double(psnr.size());
        }
    for (int p = 0; p < 3; ++p)
        EXPECT_GE(mean[p], 50.0) << "plane " << p;
}

// The generator turns the fixture name into the test name's suffix, so a single stream can be
// chosen with a test filter.
INSTANTIATE_TEST_SUITE_P(Streams, ReferenceDecode, ::testing::ValuesIn(kFixtures),
                         [](const ::testing::TestParamInfo<Fixture>& info) { return std::string(info.param.name); });

// Each SIMD kernel set and the scalar reference decode a whole stream to the same bytes.
TEST(ReferenceDecode, ScalarAndSimdKernelsDecodeIdentically) {
    const std::vector<const media::decoder::DspKernels*> sets = media::decoder::SimdKernelSets();
    if (sets.empty())
        GTEST_SKIP() << "no SIMD kernels on this processor";
    const fs::path dir = testing_support::MakeTempDir("kernels");
    const fs::path stream = MakeFfmpegStream(dir, "kernels", 352, 288, 8,
                                             "-g 8 -bf 2 -b:v 2M -flags +ildct+ilme -alternate_scan 1");
    const std::vector<uint8_t> data = ReadFile(stream);
    const auto units = media::decoder::SplitPictures(data.data(), data.size());
    for (const media::decoder::DspKernels* simd : sets) {
        SCOPED_TRACE(simd->name);
        // A new pair for each kernel set, so no reference pictures carry over from the set before.
        TestDecoder scalar(352, 288, 1, VDEC_FORMAT_YUY2, 0), fast(352, 288, 1, VDEC_FORMAT_YUY2, 0);
        scalar.decoder().UseKernels(media::decoder::ScalarKernels());
        fast.decoder().UseKernels(*simd);
        // The line filter is switched on in both decoders so that its output is compared as well.
        scalar.decoder().SetDeinterlace(1);
        fast.decoder().SetDeinterlace(1);
        const size_t bytes = size_t(2) * scalar.Width() * scalar.Height();
        for (const auto& unit : units) {
            const std::vector<uint8_t> buffer(data.begin() + long(unit.offset),
                                              data.begin() + long(unit.offset + unit.length));
            ASSERT_EQ(scalar.Decode(0, buffer), fast.Decode(0, buffer));
            // Compared after each call, so a difference is caught at the first output that shows
            // it, before prediction spreads it to later pictures.
            ASSERT_EQ(0, std::memcmp(scalar.Output(), fast.Output(), bytes));
        }
    }
}

}  // namespace
}  // namespace decoder_test
