// The display's work per picture, as ratios of processor time to two anchors measured in the
// same rounds, libswscale and libyuv:
//  - YUY2 to RGB of a 720 x 480 picture: our capture conversion (24-bit bottom-up) and our
//    32-bit row conversion, against both doing the same;
//  - the display path, a picture's part converted and scaled to a window of the programs'
//    sizes: the video surface's one pass, against libswscale converting and scaling
//    bilinearly in one call and libyuv converting, then scaling (its ARGB scaler's weights
//    add up to 127/128, which darkens every pixel: the surface does not use it), and beside
//    them how it was done before (our 32-bit conversion, then Qt's smooth scaling at paint
//    time).
// Rounds take turns, so that the load of a shared machine falls on all alike; each line gives
// the median and range of the rounds.
//   display_bench [seconds, default 4] [rounds, default 7]
extern "C" {
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include "bench/rounds.h"
#include "media/display/yuy2_to_rgb.h"
#include "media/display/yuy2_to_rgb_variants.h"
#include "platform/video_surface.h"

#include <QImage>
#include <QPainter>
#include <QRect>

#include <libyuv/convert_argb.h>
#include <libyuv/convert_from_argb.h>
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 720;
// The pictures carry 576 rows, enough for every group: the conversion groups read only the first
// 480, and the display path reads every second one of them, 288 rows.
constexpr int kHeight = 576;
// YUY2 packs two pixels into four bytes, so a row of 720 pixels takes 1440.
constexpr int kStep = kWidth * 2;
constexpr int kPictures = 8;

// Pictures with smooth gradients and some noise, like decoded camera pictures.
std::vector<Bytes> MakePictures() {
    // The fixed seed gives the same pictures on every run, so the figures of two runs come from
    // equal input.
    std::mt19937 random(7);
    std::vector<Bytes> pictures(kPictures, Bytes(static_cast<std::size_t>(kStep) * kHeight));
    for (int p = 0; p < kPictures; ++p)
        for (int r = 0; r < kHeight; ++r)
            for (int x = 0; x < kWidth; x += 2) {
                // Each step writes one pair of pixels as four bytes: first luma, U, second luma,
                // V. That is why x advances by 2 while the offset is 2 * x.
                std::uint8_t* q = pictures[p].data() + static_cast<std::size_t>(r) * kStep + 2 * x;
                // Noise runs from -4 to 4. The remainder becomes an int before the subtraction,
                // which would wrap around in unsigned arithmetic.
                const int noise = static_cast<int>(random() % 9) - 4;
                // The gradient gives 16 to 235 and the noise widens it to 12 to 239. The second
                // luma adds the same noise again: at x, r and p of 0 with noise -4, the pair is 12
                // and 8.
                q[0] = static_cast<std::uint8_t>(std::clamp(16 + (x + r + 40 * p) % 220 + noise, 0, 255));
                q[1] = static_cast<std::uint8_t>(16 + (x / 3 + p * 11) % 224);
                q[2] = static_cast<std::uint8_t>(std::clamp(q[0] + noise, 0, 255));
                q[3] = static_cast<std::uint8_t>(16 + (r / 2 + x / 5) % 224);
            }
    return pictures;
}

// The constructor lets emplace_back take a name and a callable and leaves the result lists empty
// for the rounds to fill. The callables refer to buffers in main, so a Variant must not be run
// after those are gone.
struct Variant {
    Variant(std::string n, std::function<void(int)> r) : name(std::move(n)), run(std::move(r)) {}
    std::string name;
    std::function<void(int picture)> run;
    std::vector<double> nanoseconds;  // per picture, one value a round
    // Filled for the anchors too, whose ratio to themselves is 1; the report leaves out the
    // columns that say nothing.
    std::vector<double> ratios[2];    // to each of the group's anchors, one a round
};

// Variants compared with the first two of them, the anchors (libswscale, then libyuv).
struct Group {
    std::string title;
    // The position carries meaning: entries 0 and 1 are the divisors of every ratio, so a group
    // needs both anchors, added before any other variant.
    std::vector<Variant> variants;
};

// Processor time per picture over at least `seconds` of it.
double NanosecondsPerPicture(double seconds, const std::function<void(int)>& run) {
    // The clock is checked only after a whole batch of pictures, so each picture counts equally
    // and at least one batch runs even for zero seconds. With 0.5 s asked and batches of 0.2 s, it
    // stops after three: 0.6 s over 24 pictures is 25,000,000 ns each.
    long count = 0;
    const double start = bench::ProcessCpuSeconds();
    double used = 0;
    do {
        for (int p = 0; p < kPictures; ++p)
            run(p);
        count += kPictures;
        used = bench::ProcessCpuSeconds() - start;
    } while (used < seconds);
    return used * 1e9 / static_cast<double>(count);
}

// Owns one libswscale context and frees it on destruction. The contexts are kept behind unique_ptr
// because a growing vector of plain Sws objects would copy the pointer and free it twice.
struct Sws {
    explicit Sws(SwsContext* c) : context(c) {}
    ~Sws() { sws_freeContext(context); }
    SwsContext* context;
};

// One window of a program, and the part of the picture it shows (rows of the half-height
// surface of a 720 x 480 or 720 x 576 picture).
struct View {
    const char* what;
    // Columns are pixels of the full width, rows are rows of the half-height surface. The left
    // edge must be even, since two neighbouring pixels share their chroma bytes, and the rectangle
    // must stay within 720 x 288.
    QRect source;
    QSize window;
};

}  // namespace

// First builds the groups as lists of callables over shared buffers, then times them all in
// rounds, and prints only when every round is done.
int main(int argc, char** argv) {
    // The seconds are the total for each variant, split evenly over the rounds: 4 s in 7 rounds is
    // about 0.57 s a turn. Text that is no number gives 0, which means one batch a turn.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
    // At least one round is needed, as the seconds are divided by this number and each ratio needs
    // a measured time.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::vector<Bytes> pictures = MakePictures();
    const int convertHeight = 480;
    Bytes rgb24(static_cast<std::size_t>(kWidth) * convertHeight * 3);
    // Serves as the target of the 32-bit conversions and as the intermediate picture of libyuv's
    // 24-bit one. Sharing is possible because variants run one after another and each writes the
    // rows it later reads.
    Bytes rgb32(static_cast<std::size_t>(kWidth) * kHeight * 4);

    std::vector<std::unique_ptr<Sws>> contexts;
    auto sws = [&](int sw, int sh, int dw, int dh, AVPixelFormat format, int flags) {
        // The list keeps ownership until main ends; callers get a bare pointer, which they may
        // store in a variant but must not free.
        contexts.push_back(std::make_unique<Sws>(
            sws_getContext(sw, sh, AV_PIX_FMT_YUYV422, dw, dh, format, flags, nullptr, nullptr, nullptr)));
        if (contexts.back()->context == nullptr) {
            std::fprintf(stderr, "display_bench: libswscale cannot convert YUYV422\n");
            std::exit(1);
        }
        return contexts.back()->context;
    };
    auto swscale = [&](SwsContext* context, const std::uint8_t* in, int inStride, int rows, std::uint8_t* out,
                       int outStride) {
        // libswscale takes up to four planes, and a packed format uses only the first. The whole
        // picture goes in as one slice, so rows must equal the source height the context was made
        // with.
        const std::uint8_t* src[4] = {in, nullptr, nullptr, nullptr};
        const int srcStride[4] = {inStride, 0, 0, 0};
        std::uint8_t* dst[4] = {out, nullptr, nullptr, nullptr};
        const int dstStride[4] = {outStride, 0, 0, 0};
        sws_scale(context, src, srcStride, 0, rows, dst, dstStride);
    };

    std::vector<Group> groups;
    {
        // The capture's 24-bit bitmap of a whole 720 x 480 picture.
        SwsContext* toBgr24 = sws(kWidth, convertHeight, kWidth, convertHeight, AV_PIX_FMT_BGR24, SWS_POINT);
        Group group{"YUY2 720x480 -> 24-bit bitmap (capture)", {}};
        // The context pointer is captured by value because the variable ends with this block, long
        // before the rounds call the lambda. The buffers captured by reference live in main.
        group.variants.emplace_back("libswscale", [&, toBgr24](int p) {
                                      swscale(toBgr24, pictures[p].data(), kStep, convertHeight, rgb24.data(),
                                              kWidth * 3);
                                  });
        group.variants.emplace_back("libyuv (to ARGB, then RGB24)", [&](int p) {
                                      libyuv::YUY2ToARGB(pictures[p].data(), kStep, rgb32.data(), kWidth * 4, kWidth,
                                                         convertHeight);
                                      // A negative height makes libyuv turn the picture upside
                                      // down, which gives the bottom-up row order of our own
                                      // conversion.
                                      libyuv::ARGBToRGB24(rgb32.data(), kWidth * 4, rgb24.data(), kWidth * 3, kWidth,
                                                          -convertHeight);
                                  });
        group.variants.emplace_back("ours (exact, bottom-up)", [&](int p) {
                                      // The third argument points just past row 480, 691,200 bytes
                                      // in, so the picture's last 96 rows are not part of the
                                      // work.
                                      media::ConvertYuy2ToRgb24(pictures[p].data(), rgb24.data(),
                                                                pictures[p].data() + kStep * convertHeight, kStep,
                                                                kWidth);
                                  });
        groups.push_back(std::move(group));
    }
    {
        // BGRA here, libyuv's ARGB and our Bgrx32 all put blue first in memory, so the variants
        // write the same pixel layout.
        SwsContext* toBgra = sws(kWidth, convertHeight, kWidth, convertHeight, AV_PIX_FMT_BGRA, SWS_POINT);
        Group group{"YUY2 720x480 -> 32-bit rows", {}};
        group.variants.emplace_back("libswscale", [&, toBgra](int p) {
                                      swscale(toBgra, pictures[p].data(), kStep, convertHeight, rgb32.data(),
                                              kWidth * 4);
                                  });
        group.variants.emplace_back("libyuv YUY2ToARGB", [&](int p) {
                                      libyuv::YUY2ToARGB(pictures[p].data(), kStep, rgb32.data(), kWidth * 4, kWidth,
                                                         convertHeight);
                                  });
        using media::Yuy2Variant;
        const std::pair<Yuy2Variant, const char*> ours[] = {
            {Yuy2Variant::Avx2, "ours, avx2"}, {Yuy2Variant::Sse2, "ours, sse2"}, {Yuy2Variant::Scalar, "ours, scalar"}};
        for (auto [variant, name] : ours) {
            // A variant this machine cannot run is left out of the group; the anchors are already
            // in place, so their positions do not shift.
            if (!media::Yuy2VariantAvailable(variant))
                continue;
            group.variants.emplace_back(name, [&, variant](int p) {
                                          for (int r = 0; r < convertHeight; ++r)
                                              media::ConvertYuy2RowWith(
                                                  variant, pictures[p].data() + static_cast<std::size_t>(r) * kStep,
                                                  kWidth, 0, kWidth, rgb32.data() + static_cast<std::size_t>(r) * kWidth * 4,
                                                  media::RgbLayout::Bgrx32);
                                      });
        }
        groups.push_back(std::move(group));
    }

    // The display path: every second line of the picture (the half-height surface), the part
    // a view shows, to the size of its window.
    const View views[] = {
        {"client quad view", QRect(370, 10, 340, 100), QSize(320, 240)},
        {"client single view", QRect(10, 10, 700, 220), QSize(640, 480)},
        {"viewer, 16 views", QRect(10, 10, 700, 268), QSize(256, 192)},
        {"viewer, one view full screen", QRect(10, 10, 700, 268), QSize(1280, 1024)},
    };
    // Doubling the step skips every second line without copying anything: 288 rows lie 2880 bytes
    // apart.
    auto surfaceRows = [&](int p) { return platform::Yuy2Picture{pictures[p].data(), 2 * kStep, kWidth, kHeight / 2}; };
    auto firstPixel = [&](int p, const QRect& source) {
        // For the quad view, row 10 and column 370 give 10 * 2880 + 740 = 29,540 bytes into the
        // picture.
        return pictures[p].data() + static_cast<std::size_t>(source.top()) * 2 * kStep + 2 * source.left();
    };
    struct Buffers {
        QImage window;
        Bytes converted;
        platform::ScaleScratch scratch;
    };
    std::vector<std::unique_ptr<Buffers>> buffers;
    for (const View& view : views) {
        // Each Buffers object has its own allocation, so its address holds while the vector grows.
        // The lambdas below capture b by reference and thereby refer to that object, while source,
        // anchor and outStride end with the iteration and are copied.
        auto& b = *buffers.emplace_back(std::make_unique<Buffers>());
        b.window = QImage(view.window, QImage::Format_RGB32);
        b.converted.resize(static_cast<std::size_t>(view.source.width()) * view.source.height() * 4);
        const QRect source = view.source;
        const int outStride = static_cast<int>(b.window.bytesPerLine());
        // Conversion and scaling share one context, made for the view's part alone. The quad
        // view's 340 x 100 becomes 320 x 240: slightly narrower, but 2.4 times as many rows.
        SwsContext* anchor = sws(source.width(), source.height(), view.window.width(), view.window.height(),
                                 AV_PIX_FMT_BGRA, SWS_BILINEAR);
        char title[128];
        std::snprintf(title, sizeof title, "display path: %s, %dx%d of the picture -> %dx%d window", view.what,
                      source.width(), source.height(), view.window.width(), view.window.height());
        Group group{title, {}};
        group.variants.emplace_back("libswscale, bilinear", [&, source, anchor, outStride](int p) {
                                      swscale(anchor, firstPixel(p, source), 2 * kStep, source.height(),
                                              b.window.bits(), outStride);
                                  });
        group.variants.emplace_back("libyuv: to ARGB, ARGBScale (darkens 1/128)", [&, source, outStride](int p) {
                                      // The converted part is stored without gaps, width * 4 bytes
                                      // a row. The Qt variant uses the same buffer, and both fill
                                      // it completely before scaling from it.
                                      libyuv::YUY2ToARGB(firstPixel(p, source), 2 * kStep, b.converted.data(),
                                                         source.width() * 4, source.width(), source.height());
                                      libyuv::ARGBScale(b.converted.data(), source.width() * 4, source.width(),
                                                        source.height(), b.window.bits(), outStride,
                                                        b.window.width(), b.window.height(), libyuv::kFilterBilinear);
                                  });
        group.variants.emplace_back("ours: the video surface's one pass", [&, source, outStride](int p) {
                                      // Takes the whole surface and the rectangle, where the
                                      // anchors get a pointer already moved to the part's first
                                      // pixel.
                                      platform::ScaleYuy2Picture(surfaceRows(p), source, b.window.bits(), outStride,
                                                                 b.window.size(), b.scratch);
                                  });
        group.variants.emplace_back("before: our 32-bit rows, Qt smooth scaling", [&, source](int p) {
                                      // The row conversion wants the start of the row and a range
                                      // of pixels, so the 2 * left that firstPixel added is taken
                                      // off again. In the quad view, 29,540 - 740 = 28,800 is the
                                      // start of row 10, of which pixels 370 up to 710 are
                                      // converted.
                                      for (int r = 0; r < source.height(); ++r)
                                          media::ConvertYuy2Row(
                                              firstPixel(p, source) + static_cast<std::size_t>(r) * 2 * kStep -
                                                  2 * source.left(),
                                              kWidth, source.left(), source.left() + source.width(),
                                              b.converted.data() + static_cast<std::size_t>(r) * source.width() * 4,
                                              media::RgbLayout::Bgrx32);
                                      // This QImage only wraps the converted bytes and copies
                                      // nothing, so the buffer must stay alive and unchanged until
                                      // the drawing is done.
                                      const QImage part(b.converted.data(), source.width(), source.height(),
                                                        source.width() * 4, QImage::Format_RGB32);
                                      QPainter painter(&b.window);
                                      // Without this hint Qt scales by picking the nearest pixel,
                                      // which is much less work than smooth scaling. Setting up
                                      // the painter is part of the measured time.
                                      painter.setRenderHint(QPainter::SmoothPixmapTransform);
                                      painter.drawImage(b.window.rect(), part);
                                  });
        groups.push_back(std::move(group));
    }

    std::printf("%s\n", bench::MachineLine().c_str());
    std::printf("processor time per picture; %d interleaved rounds of %.2f s per line; vector variant in use: %s\n",
                rounds, seconds / rounds, media::Yuy2ConversionVariant());
    for (int round = 0; round < rounds; ++round)
        for (Group& group : groups) {
            for (Variant& variant : group.variants)
                variant.nanoseconds.push_back(NanosecondsPerPicture(seconds / rounds, variant.run));
            // Ratios wait until the whole group has run, because they need both anchors' times
            // from this same round. A variant at 300 us beside an anchor at 600 us gets 0.50;
            // below 1 means faster than the anchor.
            for (Variant& variant : group.variants)
                for (int anchor = 0; anchor < 2; ++anchor)
                    variant.ratios[anchor].push_back(variant.nanoseconds.back() /
                                                     group.variants[static_cast<std::size_t>(anchor)].nanoseconds.back());
        }
    for (const Group& group : groups) {
        std::printf("\n%s\n", group.title.c_str());
        for (const Variant& variant : group.variants) {
            const bench::Spread time = bench::SpreadOf(variant.nanoseconds);
            std::printf("  %-44s %8.0f us/picture [%.0f-%.0f]", variant.name.c_str(), time.median / 1e3,
                        time.low / 1e3, time.high / 1e3);
            // The index comes from the element's address, so the loop must go over references into
            // the vector and not copies. It limits the ratios printed: none for libswscale, one
            // for libyuv, both for the rest.
            const auto index = static_cast<std::size_t>(&variant - group.variants.data());
            for (std::size_t anchor = 0; anchor < 2 && anchor < index; ++anchor)
                std::printf("   time / %s: %s", anchor == 0 ? "libswscale" : "libyuv",
                            bench::Format(bench::SpreadOf(variant.ratios[anchor])).c_str());
            std::printf("\n");
        }
    }
    std::printf("\nload after: %s\n", bench::LoadAverage().c_str());
    return 0;
}
