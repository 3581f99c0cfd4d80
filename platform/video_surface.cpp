#include "platform/video_surface.h"

#include "platform/video_surface_rows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QThread>
#include <QWidget>

#include <libyuv/convert_argb.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <unordered_map>
#include <utility>

namespace platform {

struct SurfaceFrame {
    SurfaceFrame(int w, int h)
        : width(w), height(h), pixels(new std::uint32_t[static_cast<std::size_t>(w) * static_cast<std::size_t>(h)]) {
        std::fill_n(pixels.get(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h), 0xFF000000u);
    }
    int width;
    int height;
    std::unique_ptr<std::uint32_t[]> pixels;
    int Pitch() const { return width * 4; }
    std::uint8_t* Bits() { return reinterpret_cast<std::uint8_t*>(pixels.get()); }
};

// What one window shows. The drawing threads write it under the mutex; the GUI thread
// paints from it under the same mutex. Frames in it are never written again: a surface
// writes only its back frame, which is never the one presented.
struct WindowPresenter {
    enum class Content { None, Frame, Picture };

    std::mutex mutex;
    QWidget* window = nullptr;  // dereferenced on the GUI thread only
    bool gone = false;          // the window has been destroyed
    Content content = Content::None;
    std::shared_ptr<const SurfaceFrame> frame;
    QSize clientSize;
    std::optional<SurfaceMark> mark;
    QImage picture;
    std::atomic<bool> repaintPending{false};
};

namespace {

// Paints the window from its presenter. A child of the window on the GUI thread, so it ends
// with the window and marks the presenter gone.
class PresenterFilter : public QObject {
public:
    explicit PresenterFilter(std::shared_ptr<WindowPresenter> presenter) : presenter_(std::move(presenter)) {}
    ~PresenterFilter() override;

    void Install() {
        QWidget* window = presenter_->window;
        setParent(window);
        window->installEventFilter(this);
        window->update();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || watched != presenter_->window)
            return false;
        std::lock_guard lock(presenter_->mutex);
        if (presenter_->content == WindowPresenter::Content::None)
            return false;
        Paint(*presenter_);
        return true;
    }

private:
    static void Paint(const WindowPresenter& shown) {
        QWidget* window = shown.window;
        QPainter painter(window);
        const QRect target = window->rect();
        if (shown.content == WindowPresenter::Content::Picture) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            if (shown.picture.isNull())
                painter.fillRect(target, Qt::black);
            else
                painter.drawImage(target, shown.picture);
            return;
        }
        const SurfaceFrame& frame = *shown.frame;
        const QImage image(reinterpret_cast<const uchar*>(frame.pixels.get()), frame.width, frame.height,
                           frame.Pitch(), QImage::Format_RGB32);
        if (image.size() == target.size()) {
            painter.drawImage(QPoint(0, 0), image);  // drawn at the window's size: a plain copy
        } else {
            // The window was resized after the frame was drawn: stretched until the next one.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, image);
        }
        if (shown.mark) {
            const QRect box = shown.mark->box.translated(target.width() - shown.clientSize.width(), 0);
            painter.setPen(QPen(Qt::black, 0));
            painter.setBrush(shown.mark->fill);
            // A box of w x h pixels: the outline is drawn on its last row and column too.
            painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        }
    }

    std::shared_ptr<WindowPresenter> presenter_;
};

std::mutex g_registryMutex;
std::unordered_map<QWidget*, std::shared_ptr<WindowPresenter>> g_presenters;

PresenterFilter::~PresenterFilter() {
    {
        std::lock_guard lock(g_registryMutex);
        auto it = g_presenters.find(presenter_->window);
        if (it != g_presenters.end() && it->second == presenter_)
            g_presenters.erase(it);
    }
    std::lock_guard lock(presenter_->mutex);
    presenter_->gone = true;
}

bool HaveDisplay() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

// The window's presenter, made (and its painter installed on the GUI thread) on first use.
std::shared_ptr<WindowPresenter> PresenterFor(QWidget* window) {
    std::lock_guard lock(g_registryMutex);
    auto& slot = g_presenters[window];
    if (slot)
        return slot;
    slot = std::make_shared<WindowPresenter>();
    slot->window = window;
    auto* filter = new PresenterFilter(slot);
    if (QThread::currentThread() == window->thread()) {
        filter->Install();
    } else {
        // A worker may not touch the window: hand the painter to the GUI thread.
        filter->moveToThread(window->thread());
        QMetaObject::invokeMethod(filter, [filter] { filter->Install(); }, Qt::QueuedConnection);
    }
    return slot;
}

// At most one repaint request per window waits in the GUI thread's queue.
void RequestRepaint(const std::shared_ptr<WindowPresenter>& presenter) {
    if (presenter->repaintPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [presenter] {
            presenter->repaintPending = false;
            QWidget* window = nullptr;
            {
                std::lock_guard lock(presenter->mutex);
                if (presenter->gone)
                    return;
                window = presenter->window;
            }
            // The presenter paints every pixel of the window from now on: nothing behind it
            // (the dialog's skin) is painted again for a new picture.
            window->setAttribute(Qt::WA_OpaquePaintEvent);
            window->update();
        },
        Qt::QueuedConnection);
}

// The scaling: bilinear, centre-aligned (output i is sampled at input (i + 0.5) x in / out
// - 0.5). Rows are filtered across first, each source row once, then two filtered rows are
// mixed for each output row (platform/video_surface_rows.h has the arithmetic).

struct Tap {
    int index;   // the first of the two inputs
    int weight;  // of the second, in 1 / 2^bits
};

class Taps {
public:
    Taps(int from, int to, int bits)
        : from_(from),
          bits_(bits),
          step_((static_cast<std::int64_t>(from) << 16) / to),
          start_(step_ / 2 - 32768) {}
    Tap At(int i) const {
        const std::int64_t position = start_ + static_cast<std::int64_t>(i) * step_;
        if (position <= 0)
            return {0, 0};
        const int index = static_cast<int>(position >> 16);
        if (index >= from_ - 1)
            return {from_ - 1, 0};
        return {index, static_cast<int>((position & 0xFFFF) >> (16 - bits_))};
    }

private:
    int from_;
    int bits_;
    std::int64_t step_;  // 16.16 fixed point
    std::int64_t start_;
};

template <typename T>
void GrowTo(std::vector<T>& buffer, std::size_t size) {
    if (buffer.size() < size)
        buffer.resize(size);
}

}  // namespace

VideoSurface::VideoSurface() = default;

VideoSurface::~VideoSurface() { Release(); }

VideoSurface::Status VideoSurface::Create(QWidget* window, int width, int height) {
    Release();
    if (!HaveDisplay())
        return Status::NoDisplay;
    if (window == nullptr)
        return Status::NoWindow;
    if (width <= 0 || height <= 0)
        return Status::BadSize;
    if (width % 2 != 0)
        return Status::InvalidFormat;
    if (width > kMaxSide || height > kMaxSide)
        return Status::OutOfMemory;
    try {
        // Room for the widest source row, so that drawing allocates only when the window grows.
        scratch_.row.assign(static_cast<std::size_t>(width) + 1, 0);
    } catch (const std::bad_alloc&) {
        Release();
        return Status::OutOfMemory;
    }
    width_ = width;
    height_ = height;
    presenter_ = PresenterFor(window);
    return Status::Ok;
}

void VideoSurface::Release() {
    presenter_.reset();
    width_ = height_ = 0;
    scratch_ = {};
    front_.reset();
    back_.reset();
}

bool VideoSurface::IsCreated() const { return presenter_ != nullptr; }

bool VideoSurface::IsLost() const {
    if (!presenter_)
        return false;
    std::lock_guard lock(presenter_->mutex);
    return presenter_->gone;
}

bool VideoSurface::Restore() { return presenter_ && !IsLost(); }

bool VideoSurface::Draw(const Yuy2Picture& picture, const QRect& source, const QSize& clientSize,
                        const std::optional<SurfaceMark>& mark) {
    if (!presenter_ || IsLost())
        return false;
    if (picture.bits == nullptr || picture.width != width_ || picture.height != height_ || source.isEmpty() ||
        !QRect(0, 0, width_, height_).contains(source) || clientSize.isEmpty() ||
        clientSize.width() > kMaxWindowSide || clientSize.height() > kMaxWindowSide)
        return true;
    // The back frame follows the window's size; it is made anew only when that changes.
    if (!back_ || back_->width != clientSize.width() || back_->height != clientSize.height()) {
        try {
            back_ = std::make_shared<SurfaceFrame>(clientSize.width(), clientSize.height());
        } catch (const std::bad_alloc&) {
            back_.reset();
            return true;
        }
    }
    ScaleYuy2Picture(picture, source, back_->Bits(), back_->Pitch(), clientSize, scratch_);
    {
        std::lock_guard lock(presenter_->mutex);
        if (presenter_->gone)
            return false;
        presenter_->content = WindowPresenter::Content::Frame;
        presenter_->frame = back_;
        presenter_->clientSize = clientSize;
        presenter_->mark = mark;
    }
    // The presented frame is never written again: the next picture goes into the other one.
    std::swap(front_, back_);
    RequestRepaint(presenter_);
    return true;
}

void ScaleYuy2Picture(const Yuy2Picture& picture, const QRect& source, std::uint8_t* out, int outPitch,
                      QSize size, ScaleScratch& scratch) {
    if (picture.bits == nullptr || out == nullptr || source.isEmpty() || size.isEmpty() ||
        !QRect(0, 0, picture.width, picture.height).contains(source))
        return;
    const int outWidth = size.width();
    const std::size_t outPixels = static_cast<std::size_t>(outWidth);
    // A pixel pair shares its chroma: a row is converted from the pair that holds the first
    // column, and the filter starts one pixel on when that column is a pair's second.
    const int begin = source.left() & ~1;
    const int skip = source.left() - begin;
    const int converted = source.right() + 1 - begin;
    GrowTo(scratch.row, static_cast<std::size_t>(converted) + 1);
    GrowTo(scratch.filtered, 2 * outPixels);
    GrowTo(scratch.first, outPixels);
    GrowTo(scratch.weights, outPixels);
    const Taps columns(source.width(), outWidth, 7);
    for (int x = 0; x < outWidth; ++x) {
        const Tap tap = columns.At(x);
        scratch.first[static_cast<std::size_t>(x)] = tap.index;
        scratch.weights[static_cast<std::size_t>(x)] = video_rows::ColumnWeights(tap.weight);
    }
    const video_rows::Kernels kernels = video_rows::Best();

    // Two source rows filtered to the output width, by their row numbers in the source part.
    std::uint32_t* filtered[2] = {scratch.filtered.data(), scratch.filtered.data() + outPixels};
    int filteredRow[2] = {-1, -1};
    auto filteredFor = [&](int row, int keep) -> const std::uint32_t* {
        for (int slot = 0; slot < 2; ++slot)
            if (filteredRow[slot] == row)
                return filtered[slot];
        const int slot = filteredRow[0] == keep ? 1 : 0;
        const std::uint8_t* yuy2 =
            picture.bits + static_cast<std::ptrdiff_t>(source.top() + row) * picture.pitch + 2 * begin;
        // libyuv's ARGB is Qt's RGB32 in memory: blue, green, red, alpha bytes.
        libyuv::YUY2ToARGB(yuy2, 0, reinterpret_cast<std::uint8_t*>(scratch.row.data()), 0, converted, 1);
        scratch.row[static_cast<std::size_t>(converted)] = scratch.row[static_cast<std::size_t>(converted) - 1];
        video_rows::FilterRow(kernels, scratch.row.data() + skip, scratch.first.data(), scratch.weights.data(),
                              filtered[slot], outWidth);
        filteredRow[slot] = row;
        return filtered[slot];
    };

    const Taps rows(source.height(), size.height(), 8);
    for (int y = 0; y < size.height(); ++y) {
        const Tap tap = rows.At(y);
        auto* line = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * outPitch);
        const std::uint32_t* upper = filteredFor(tap.index, tap.index + 1);
        if (tap.weight == 0) {
            std::copy_n(upper, outPixels, line);
        } else {
            const std::uint32_t* lower = filteredFor(tap.index + 1, tap.index);
            video_rows::BlendRows(kernels, upper, lower, tap.weight, line, outWidth);
        }
    }
}

void ShowWindowPicture(QWidget* window, const QImage& picture) {
    if (window == nullptr || !HaveDisplay())
        return;
    const std::shared_ptr<WindowPresenter> presenter = PresenterFor(window);
    {
        std::lock_guard lock(presenter->mutex);
        if (presenter->gone)
            return;
        presenter->content = WindowPresenter::Content::Picture;
        presenter->picture = picture;
    }
    RequestRepaint(presenter);
}

}  // namespace platform
