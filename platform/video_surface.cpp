#include "platform/video_surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>
#include <QThread>
#include <QWidget>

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
    QRect source;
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
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        if (shown.content == WindowPresenter::Content::Picture) {
            if (shown.picture.isNull())
                painter.fillRect(target, Qt::black);
            else
                painter.drawImage(target, shown.picture);
            return;
        }
        const SurfaceFrame& frame = *shown.frame;
        const QRect source = shown.source.intersected(QRect(0, 0, frame.width, frame.height));
        if (source.isEmpty()) {
            painter.fillRect(target, Qt::black);
            return;
        }
        // The source part alone, in place: smooth stretching then never blends in pixels
        // from outside it.
        const QImage part(reinterpret_cast<const uchar*>(frame.pixels.get() +
                                                         static_cast<std::size_t>(source.top()) * frame.width +
                                                         source.left()),
                          source.width(), source.height(), frame.Pitch(), QImage::Format_RGB32);
        painter.drawImage(target, part);
        if (shown.mark) {
            const QRect box = shown.mark->box.translated(target.width() - shown.clientSize.width(), 0);
            painter.setRenderHint(QPainter::Antialiasing, false);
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
            window->update();
        },
        Qt::QueuedConnection);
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
        front_ = std::make_shared<SurfaceFrame>(width, height);
        back_ = std::make_shared<SurfaceFrame>(width, height);
    } catch (const std::bad_alloc&) {
        Release();
        return Status::OutOfMemory;
    }
    presenter_ = PresenterFor(window);
    return Status::Ok;
}

void VideoSurface::Release() {
    presenter_.reset();
    front_.reset();
    back_.reset();
}

bool VideoSurface::IsCreated() const { return presenter_ != nullptr; }

std::optional<VideoSurface::Frame> VideoSurface::Lock() {
    if (!Restore())
        return std::nullopt;
    return Frame{back_->Bits(), back_->Pitch(), back_->width, back_->height};
}

bool VideoSurface::Restore() {
    if (!presenter_)
        return false;
    std::lock_guard lock(presenter_->mutex);
    return !presenter_->gone;
}

void VideoSurface::Present(const QRect& source, const QSize& clientSize, const std::optional<SurfaceMark>& mark) {
    if (!presenter_)
        return;
    {
        std::lock_guard lock(presenter_->mutex);
        if (presenter_->gone)
            return;
        presenter_->content = WindowPresenter::Content::Frame;
        presenter_->frame = back_;
        presenter_->source = source;
        presenter_->clientSize = clientSize;
        presenter_->mark = mark;
    }
    std::swap(front_, back_);
    RequestRepaint(presenter_);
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
