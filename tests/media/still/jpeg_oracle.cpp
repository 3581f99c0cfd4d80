/*
 * Builds repeatable test pictures, has libjpeg encode and decode them, and checks a codec's
 * coefficient planes against those libjpeg reads from a JPEG. Compression and decompression run
 * under an error manager that jumps back to a setjmp in the function owning the libjpeg object, so
 * a failure comes out as an empty vector, false or a result whose ok is false. The reading
 * functions share WithDecompressor, which sets up and tears down the object around a callback. No
 * state outlives a call, as each one makes its own libjpeg object.
 */
#include "tests/media/still/jpeg_oracle.h"

#include "media/still/jpeg_coef_codec.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace still_test {

// Position 2 gives 8, which is row 1, column 0. CompareWithOracle walks zigzag positions and uses
// this table to find libjpeg's natural-order value for each.
const int kZigzag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                         12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                         35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                         58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const char* SamplingName(Sampling sampling) {
    switch (sampling) {
    case Sampling::k420: return "420";
    case Sampling::k422: return "422";
    case Sampling::k440: return "440";
    case Sampling::k444: return "444";
    case Sampling::k411: return "411";
    case Sampling::kGrey: return "grey";
    }
    return "?";
}

namespace {

// libjpeg reports errors by calling error_exit, which must not return: jump back instead.
struct ErrorManager {
    // Must stay the first member: libjpeg only holds a pointer to this part, and JumpOnError casts
    // that pointer back to the whole ErrorManager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// The value 1 makes setjmp return non-zero, which selects the cleanup branch of the function that
// called it. That function must still be running.
void JumpOnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
void Quiet(j_common_ptr) {}

void InstallErrors(ErrorManager& errors) {
    // Fills in every default handler, so the two overrides have to come after it.
    jpeg_std_error(&errors.base);
    errors.base.error_exit = JumpOnError;
    errors.base.output_message = Quiet;
}

// Limits before converting, because casting an out-of-range double to uint8_t is undefined. The
// fraction is cut off, so 254.9 becomes 254.
uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(value, 0.0, 255.0)); }

}  // namespace

std::vector<uint8_t> MakeTestPicture(int width, int height, unsigned seed) {
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Unsigned arithmetic wraps, so the hash is well defined for any coordinates, and each
            // pixel's noise depends on nothing but its position and the seed.
            unsigned hash = (static_cast<unsigned>(x) * 73856093u) ^ (static_cast<unsigned>(y) * 19349663u) ^
                            (seed * 83492791u);
            hash ^= hash >> 13;
            hash *= 0x5bd1e995u;
            hash ^= hash >> 15;
            // The remainder is 0 to 40, so the noise runs from -20 to 20.
            const double noise = static_cast<double>(hash % 41) - 20;
            // Cells are 13 by 11 pixels and every third diagonal is raised. With seed 1, the cell
            // at x = 26, y = 0 gives 2 + 0 + 1 = 3 and is one of them.
            const bool square = ((x / 13) + (y / 11) + static_cast<int>(seed)) % 3 == 0;
            const double wave = 60 * std::sin(x * 0.07 + seed) * std::cos(y * 0.05);
            // Lies between 40 and 250: 100, plus or minus 60, plus a ramp below 40, plus 50 in a
            // square. Noise can then push red past 255, hence the clamping.
            const double base = 100 + wave + x * 40.0 / width + (square ? 50 : 0);
            uint8_t* pixel = rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
            pixel[0] = Clamp(base + noise);
            pixel[1] = Clamp(base * 0.8 + 30 * std::sin(y * 0.1) + noise / 2);
            pixel[2] = Clamp(220 - base * 0.6 + (square ? -40 : 20) + noise);
        }
    }
    return rgb;
}

std::vector<uint8_t> EncodeWithLibjpeg(const std::vector<uint8_t>& rgb, int width, int height,
                                       const EncodeOptions& options) {
    jpeg_compress_struct info;
    ErrorManager errors;
    InstallErrors(errors);
    info.err = &errors.base;
    // A null pointer and zero size make jpeg_mem_dest allocate the output itself; the caller then
    // owns it and releases it with free.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Reads in_color_space, so that must be set first. It also resets the sampling factors and
    // coding options, so those are changed afterwards.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (options.sampling == Sampling::kGrey) {
        // Leaves a single component, so there are no chroma factors to set.
        jpeg_set_colorspace(&info, JCS_GRAYSCALE);
    } else {
        // 2x2 is the 420 case, which reaches the default branch. Chroma stays at 1x1, so luma
        // factors of 4x1 mean one chroma sample for four luma samples across.
        int h = 2, v = 2;
        switch (options.sampling) {
        case Sampling::k422: h = 2, v = 1; break;
        case Sampling::k440: h = 1, v = 2; break;
        case Sampling::k444: h = 1, v = 1; break;
        case Sampling::k411: h = 4, v = 1; break;
        default: break;
        }
        info.comp_info[0].h_samp_factor = h;
        info.comp_info[0].v_samp_factor = v;
        for (int c = 1; c < 3; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    }
    info.restart_interval = static_cast<unsigned>(options.restartInterval);
    info.optimize_coding = options.optimizeHuffman ? TRUE : FALSE;
    // Builds its scan script from the components and colour space, so it has to follow the choice
    // of colour space.
    if (options.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // libjpeg's row type is not const, but compression only reads the samples. next_scanline
        // advances with each write, which ends the loop.
        JSAMPROW row = const_cast<JSAMPROW>(rgb.data() + static_cast<std::size_t>(info.next_scanline) * width * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    // Writes out the remaining data and sets buffer and size, so the copy below must wait for it.
    // Destroying the object does not free the buffer.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    return jpeg;
}

namespace {

// Runs `work` on a decompression object that has read the header of `data`; false when
// libjpeg fails on the way.
template <typename Work>
bool WithDecompressor(const uint8_t* data, std::size_t length, Work&& work) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    InstallErrors(errors);
    info.err = &errors.base;
    // Errors raised inside `work` land here too, so callbacks need no handling of their own, but
    // whatever they stored before the error remains.
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(length));
    jpeg_read_header(&info, TRUE);
    // `work` must read all coefficients or all scanlines; otherwise jpeg_finish_decompress raises
    // an error and the result is false.
    work(info);
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

LibjpegCoefficients ReadCoefficientsWithLibjpeg(const uint8_t* data, std::size_t length) {
    LibjpegCoefficients result;
    result.ok = WithDecompressor(data, length, [&](jpeg_decompress_struct& info) {
        // The arrays belong to the decompression object and go away with it, so the blocks are
        // copied out below.
        jvirt_barray_ptr* arrays = jpeg_read_coefficients(&info);
        result.width = static_cast<int>(info.image_width);
        result.height = static_cast<int>(info.image_height);
        result.maxH = info.max_h_samp_factor;
        result.maxV = info.max_v_samp_factor;
        for (int c = 0; c < info.num_components; ++c) {
            const jpeg_component_info& component = info.comp_info[c];
            ComponentCoefficients out;
            out.id = component.component_id;
            out.h = component.h_samp_factor;
            out.v = component.v_samp_factor;
            // The arrays are padded to whole MCUs (dummy blocks included).
            const int h = info.num_components == 1 ? 1 : out.h;
            const int v = info.num_components == 1 ? 1 : out.v;
            // Rounds up to a multiple of the sampling factor: 5 blocks with h = 2 give (5 + 1) / 2
            // * 2 = 6. A lone component has one block per MCU, so nothing is added.
            out.blocksWide = static_cast<int>((component.width_in_blocks + h - 1) / h * h);
            out.blocksHigh = static_cast<int>((component.height_in_blocks + v - 1) / v * v);
            out.natural.resize(static_cast<std::size_t>(out.blocksWide) * out.blocksHigh * 64);
            for (int y = 0; y < out.blocksHigh; ++y) {
                // Asks for one block row, read-only. The pointer is good only until the next
                // access, as libjpeg may swap the array's contents.
                JBLOCKARRAY rows = (*info.mem->access_virt_barray)(reinterpret_cast<j_common_ptr>(&info), arrays[c],
                                                                   static_cast<JDIMENSION>(y), 1, FALSE);
                for (int x = 0; x < out.blocksWide; ++x)
                    std::copy_n(rows[0][x], 64,
                                out.natural.data() + (static_cast<std::size_t>(y) * out.blocksWide + x) * 64);
            }
            for (int i = 0; i < 64; ++i) out.quant[i] = component.quant_table->quantval[i];
            result.components.push_back(std::move(out));
        }
    });
    // Drops components gathered before an error, so a failed result never looks partly valid.
    if (!result.ok) return LibjpegCoefficients{};
    return result;
}

bool ReadCoefficientsOnlyWithLibjpeg(const std::vector<uint8_t>& jpeg) {
    return WithDecompressor(jpeg.data(), jpeg.size(),
                            [](jpeg_decompress_struct& info) { jpeg_read_coefficients(&info); });
}

DecodedPicture DecodeWithLibjpeg(const std::vector<uint8_t>& jpeg) {
    DecodedPicture result;
    result.ok = WithDecompressor(jpeg.data(), jpeg.size(), [&](jpeg_decompress_struct& info) {
        // Output settings go between the header read, which sets defaults, and
        // jpeg_start_decompress, which acts on them. RGB output also gives grey pictures three
        // bytes per pixel, as the buffer size assumes.
        info.out_color_space = JCS_RGB;
        info.do_fancy_upsampling = FALSE;
        info.dct_method = JDCT_FLOAT;
        jpeg_start_decompress(&info);
        result.width = static_cast<int>(info.output_width);
        result.height = static_cast<int>(info.output_height);
        result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = result.rgb.data() + static_cast<std::size_t>(info.output_scanline) * result.width * 3;
            jpeg_read_scanlines(&info, &row, 1);
        }
    });
    if (!result.ok) return DecodedPicture{};
    return result;
}

std::string CompareWithOracle(const media::CJpegCoefCodec& codec, const LibjpegCoefficients& oracle) {
    if (!oracle.ok) return "libjpeg could not read the picture";
    if (codec.GetWidth() != oracle.width || codec.GetHeight() != oracle.height)
        return "size " + std::to_string(codec.GetWidth()) + "x" + std::to_string(codec.GetHeight()) + ", libjpeg " +
               std::to_string(oracle.width) + "x" + std::to_string(oracle.height);
    // Equal counts keep the indexing of oracle.components in the loop below within range.
    if (codec.GetComponentCount() != static_cast<int>(oracle.components.size())) return "component count differs";
    const int planeBlocksWide = codec.GetPlaneWidth() / 8;
    for (int c = 0; c < codec.GetComponentCount(); ++c) {
        const ComponentCoefficients& expected = oracle.components[c];
        const int h = codec.GetComponent(c).h;
        const int v = codec.GetComponent(c).v;
        const int16_t* plane = codec.GetPlane(c);
        if (plane == nullptr) return "no plane for component " + std::to_string(c);
        const auto* quant = codec.GetQuantTable(codec.GetComponent(c).quantTable);
        if (quant == nullptr) return "no quantisation table for component " + std::to_string(c);
        for (int z = 0; z < 64; ++z)
            if ((*quant)[z] != expected.quant[kZigzag[z]])
                return "quantisation table of component " + std::to_string(c) + " differs at " + std::to_string(z);
        for (int y = 0; y < expected.blocksHigh; ++y) {
            for (int x = 0; x < expected.blocksWide; ++x) {
                // The plane places blocks on the grid of the largest sampling factors. With a
                // maximum of 2, block x = 3 of a component with h = 2 is at 2 * 1 + 1 = 3, while
                // with h = 1 it is at 2 * 3 + 0 = 6.
                const int bx = codec.GetMaxH() * (x / h) + x % h;
                const int by = codec.GetMaxV() * (y / v) + y % v;
                const int16_t* block = plane + (static_cast<std::size_t>(by) * planeBlocksWide + bx) * 64;
                const int16_t* natural = expected.Block(x, y);
                for (int z = 0; z < 64; ++z) {
                    if (block[z] != natural[kZigzag[z]])
                        return "component " + std::to_string(c) + " block (" + std::to_string(x) + "," +
                               std::to_string(y) + ") position " + std::to_string(z) + ": " +
                               std::to_string(block[z]) + ", libjpeg " + std::to_string(natural[kZigzag[z]]);
                }
            }
        }
    }
    return {};
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    // Pictures that cannot be compared score 0, the same as a very poor match.
    if (a.size() != b.size() || a.empty()) return 0;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const double d = double(a[i]) - double(b[i]);
        sum += d * d;
    }
    // Identical pictures would divide by zero below, so they get a fixed high score.
    if (sum == 0) return 99;
    // A mean squared error of 65.025 gives a ratio of 1000, which is 30 dB.
    return 10 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

}  // namespace still_test
