#pragma once
// The multi-viewer's display: sixteen channel views, one per view of the main window, over
// one decoder opened once with sixteen channels at the largest picture size (decoder
// channel v belongs to view v). Every view has its own picture format and its own layout
// (one channel, or a quarter of a quad picture).
//
// The manager has no lock of its own: every call that decodes, draws, copies a picture or
// makes, sizes or releases a view's surfaces is made with g_decodeMutex held, from whatever
// thread (the sixteen view sessions' workers and the main window's thread).
#include "media/display/channel_view.h"
#include "media/display/video_manager_core.h"
#include "platform/dib.h"

#include <QImage>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QWidget;

namespace viewer {

// Serialises every decode and draw of the multi-viewer: one decoder serves all views.
extern std::mutex g_decodeMutex;

class CMultiVideoManager {
public:
    static constexpr int kViews = 16;
    // The decoder is opened at this size; every output picture is laid out this wide.
    static constexpr int kOutputWidth = 720;
    static constexpr int kOutputHeight = 576;
    static constexpr int kOutputLineBytes = kOutputWidth * 2;
    static constexpr int kLayoutNone = 0, kLayoutSingle = 1, kLayoutQuad = 2;

    CMultiVideoManager();
    virtual ~CMultiVideoManager();
    CMultiVideoManager(const CMultiVideoManager&) = delete;
    CMultiVideoManager& operator=(const CMultiVideoManager&) = delete;

    // Binds the view's video window and makes its surfaces; the ready flag. A failure
    // leaves its text for TakeFailureText: the caller shows it once g_decodeMutex is
    // released, so no message box is ever up while the workers wait for the mutex.
    int SetViewWindow(int view, QWidget* window);
    QString TakeFailureText();
    void ReleaseView(int view);
    // Initialises the decoder for YUY2 output with sixteen channels and opens it.
    void InitDecoder();
    bool DecoderOpen() const { return decoderOpen_; }
    // The view's picture size from the frame's format index; an unknown index keeps it.
    void SetPictureFormat(int view, int index);
    void SetViewSize(int view, int cx, int cy);
    // Decodes one frame into decoder channel `view` and draws it: quad layout (2) the
    // quarter `channel` (0-3), else the whole picture. 0 when the decoder refused the frame.
    int DecodeAndShow(int layout, int channel, int view, const std::uint8_t* data, int length,
                      const media::ZoomParams& zoom);
    // Draws the view's last picture again; nothing before its first decode.
    void Redraw(int channel, int view, const media::ZoomParams& zoom);
    // The view's picture (its quarter `channel` in quad layout) less the 10-pixel border,
    // stretched to the view's picture size; the header is always the 720 x 576 output's.
    // The 24-bit copy of the whole output stays available through RgbPicture.
    platform::BitmapInfoHeader GetViewBitmap(int channel, int view, QImage& target);
    // The copy made by the last GetViewBitmap of the view (720 x 576, bottom-up); empty before.
    const std::vector<std::uint8_t>& RgbPicture(int view) const;
    int Width(int view) const;
    int Height(int view) const;
    int Layout(int view) const;
    bool Ready(int view) const;
    // Closes and ends the decoder and releases every view's surfaces.
    void Shutdown();

    media::CChannelView& View(int view) { return *views_[static_cast<std::size_t>(view)]; }

private:
    static bool ValidView(int view) { return view >= 0 && view < kViews; }
    // Draws the view's output picture with its stored layout; kDrawLost retried once.
    void DrawView(int layout, int channel, int view, const media::ZoomParams& zoom);

    std::array<media::RgbCopy, kViews> copies_;
    std::array<int, kViews> height_{};
    std::array<int, kViews> width_{};
    std::array<int, kViews> ready_{};
    std::array<int, kViews> layout_{};
    std::array<QWidget*, kViews> window_{};
    std::array<unsigned char*, kViews> outputs_{};
    std::array<std::unique_ptr<media::CChannelView>, kViews> views_;
    QString failureText_;
    bool decoderInitialised_ = false;
    bool decoderOpen_ = false;
};

}  // namespace viewer
