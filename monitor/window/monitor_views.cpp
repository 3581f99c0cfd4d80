// The main window's views: quad or one channel, full screen without the skin, the digital
// zoom band, captures of one or all channels, and the motion and sensor indicators with
// their alarm sound.
#include "monitor/window/monitor_dlg.h"

#include "media/skin/skin_slider.h"
#include "dvr/media_frame.h"
#include "monitor/window/monitor_layout.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include <bit>

namespace monitor {

namespace L = layout;

namespace {

constexpr int kCheckConnection = 2000;
constexpr int kFullScreenNotice = 2060;

QRect ButtonRect(const QPoint& at) { return QRect(at, L::kSmallButton); }

}  // namespace

// --- Layouts -------------------------------------------------------------------------------

void CMonitorDlg::PlaceChannelButtons(int channel, bool single) {
    // Each of the three button groups has one row per channel, so id + channel is that channel's
    // row: channel 2's capture button is kCaptureChannel + 2. A row without a button is skipped.
    auto place = [&](int id, const QPoint& quad, const QPoint& one) {
        if (auto* button = Button(id + channel))
            button->setGeometry(ButtonRect(single ? one : quad));
    };
    place(L::kOnOff, L::kQuadOnOff[channel], L::kSingleOnOff);
    place(L::kCaptureChannel, L::kQuadCapture[channel], L::kSingleCapture);
    place(L::kRecordChannel, L::kQuadRecord[channel], L::kSingleRecord);
}

// Puts back the geometry of all channels, because the single and full-screen layouts resize video
// windows. Visibility is left to the caller.
void CMonitorDlg::PlaceQuadVideo() {
    for (int ch = 0; ch < kChannels; ++ch) {
        videoWindows_[ch]->setGeometry(QRect(L::kQuadVideo[ch], L::kQuadVideoSize));
        captions_[ch]->setGeometry(QRect(L::kQuadCaption[ch], L::kQuadCaptionSize));
    }
}

void CMonitorDlg::ShowCameraButtons() {
    // The answer depends on the session's selected channel, fullScreen_ and playbackDlg_, so
    // callers update these first. LeaveFullScreen, for instance, clears its flag before calling
    // here.
    const bool show = admin_ && session_->SelectedChannel() != kQuad && session_->Mode() == CDvrSession::kLiveMode &&
                      !fullScreen_ && !playbackDlg_;
    ShowRows(L::kFirstCamera, L::kCameraButtons, show);
}

void CMonitorDlg::SetZoomLook(bool on) { Skin()->SetZoomButton(on ? 1 : 2); }

// Drops the zoom state and tells the session, naming the channel selected at this moment. Layout
// changes therefore call it before SetSelectedChannel; afterwards the message would name the new
// channel instead of the one being left. The zoom button's look and the redraw are left to the
// caller.
void CMonitorDlg::ClearZoom() {
    zoomOn_ = false;
    zoomChosen_ = false;
    zoomDragging_ = false;
    zoomBand_->hide();
    zoomRect_ = {};
    session_->SetZoom(media::ZoomParams{session_->SelectedChannel(), 0, {}});
}

void CMonitorDlg::OnChannelButton(int channel) {
    // Choosing the channel already shown does nothing, so the layout work below can rely on a real
    // change of selection.
    if (channel < 0 || channel >= kChannels || session_->SelectedChannel() == channel)
        return;
    // Full screen has no skin, captions or buttons to rearrange. Only the video windows change:
    // the chosen one fills the dialog and the others are hidden.
    if (fullScreen_) {
        session_->SetSelectedChannel(channel);
        for (int ch = 0; ch < kChannels; ++ch) {
            videoWindows_[ch]->setVisible(ch == channel);
            if (ch == channel)
                videoWindows_[ch]->setGeometry(rect());
        }
        session_->RedrawChannel(channel);
        return;
    }
    ClearZoom();
    SetZoomLook(false);
    // Read before SetSelectedChannel overwrites it, since the cleanup depends on the layout being
    // left.
    const int previous = session_->SelectedChannel();
    if (previous == kQuad) {
        Skin()->ChangeBackground(L::kSingleBackground);
        update(L::kVideoArea);
        SetRowLook(L::kQuadButton);
    } else {
        SetRowLook(L::kChannelButton + previous);
        // All channels share the same single-layout button positions. The channel being left gets
        // its quad positions back here, because OnQuad later restores only the channel selected
        // last.
        PlaceChannelButtons(previous, false);
    }
    // From here on the session reports the new channel. ShowCameraButtons and
    // RepositionEventIndicators below both read it, so they must run after this line.
    session_->SetSelectedChannel(channel);
    captions_[channel]->setGeometry(L::kSingleCaption);
    videoWindows_[channel]->setGeometry(L::kSingleVideo);
    PlaceChannelButtons(channel, true);
    // The windows, captions and buttons of the other channels are hidden rather than moved; OnQuad
    // shows them again.
    for (int ch = 0; ch < kChannels; ++ch) {
        captions_[ch]->setVisible(ch == channel);
        videoWindows_[ch]->setVisible(ch == channel);
        for (int id : {L::kOnOff, L::kCaptureChannel, L::kRecordChannel})
            ShowRow(id + ch, ch == channel);
    }
    if (auto* zoom = Skin()->ZoomButton())
        zoom->show();
    ShowCameraButtons();
    RepositionEventIndicators();
    SetLitLook(L::kChannelButton + channel);
    session_->RedrawChannel(channel);
}

void CMonitorDlg::OnQuad() {
    if (session_->SelectedChannel() == kQuad)
        return;
    if (fullScreen_) {
        // Two by two grid: ch % 2 is the column and ch / 2 the row. In a 1920x1080 dialog each
        // cell is 960x540, and channel 3 lands at 960,540. Halves round down, so an odd width
        // leaves one pixel column uncovered at the right.
        const int w = width() / 2;
        const int h = height() / 2;
        for (int ch = 0; ch < kChannels; ++ch) {
            videoWindows_[ch]->setGeometry((ch % 2) * w, (ch / 2) * h, w, h);
            videoWindows_[ch]->show();
        }
        session_->SetSelectedChannel(kQuad);
        for (int ch = 0; ch < kChannels; ++ch)
            session_->RedrawChannel(ch);
        return;
    }
    // Runs while the session still reports the single channel, so the zoom is switched off for
    // that channel and not for the quad.
    ClearZoom();
    SetZoomLook(false);
    Skin()->ChangeBackground(L::kQuadBackground);
    update(L::kVideoArea);
    const int previous = session_->SelectedChannel();
    SetRowLook(L::kChannelButton + previous);
    PlaceChannelButtons(previous, false);

    SetLitLook(L::kQuadButton);
    session_->SetSelectedChannel(kQuad);
    // Needed for all channels, not just the previous one, because several may have been enlarged
    // in turn since the last quad layout.
    PlaceQuadVideo();
    if (auto* zoom = Skin()->ZoomButton())
        zoom->hide();
    for (int ch = 0; ch < kChannels; ++ch) {
        captions_[ch]->show();
        videoWindows_[ch]->show();
    }
    ShowRows(L::kOnOff, 12, true);
    RepositionEventIndicators();
    ShowRows(L::kFirstCamera, L::kCameraButtons, false);
    // With every window visible again each channel needs its own redraw; the single layout asks
    // for one only.
    for (int ch = 0; ch < kChannels; ++ch)
        session_->RedrawChannel(ch);
}

// --- Full screen ---------------------------------------------------------------------------

void CMonitorDlg::OnFullScreen() {
    // A second call would save the full-screen geometry over savedGeometry_, and LeaveFullScreen
    // could no longer restore the window.
    if (fullScreen_)
        return;
    platform::ShowMessage(platform::LoadString(kFullScreenNotice));
    // The skin's window mask would go on clipping the dialog to its old outline after it grows to
    // the screen.
    clearMask();
    // Taken before any resizing; LeaveFullScreen uses both its size and its position.
    savedGeometry_ = geometry();

    ShowRows(L::kFirstCommand, media::skin::monitor_rows::kMainCount, false);
    for (QWidget* widget : {static_cast<QWidget*>(clock_), static_cast<QWidget*>(diskUsed_),
                            static_cast<QWidget*>(diskFree_), static_cast<QWidget*>(modeText_),
                            static_cast<QWidget*>(infoBox_), static_cast<QWidget*>(volume_)})
        widget->hide();
    if (auto* zoom = Skin()->ZoomButton())
        zoom->hide();
    // Only the indicator labels are hidden. motionState_ and sensorState_ stay as they are, so the
    // labels can be rebuilt on leaving.
    for (int ch = 0; ch < kChannels; ++ch) {
        captions_[ch]->hide();
        motionIndicators_[ch]->hide();
        sensorIndicators_[ch]->hide();
    }

    // Set before the resize and redraw, so that events from now on see the full-screen state.
    // Motion and sensor reports then update only their stored state.
    fullScreen_ = true;
    SetStaysOnTop(true);
    // Falls back to a 1024x768 area at the origin when Qt reports no screen for the window.
    const QRect screenRect = screen() ? screen()->geometry() : QRect(0, 0, 1024, 768);
    // Both limits must go before setGeometry, which would otherwise be clamped to the fixed size.
    setMinimumSize(0, 0);  // the skin fixed the window's size
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setGeometry(screenRect);
    const int selected = session_->SelectedChannel();
    // In the single layout the other video windows are already hidden, so only the selected one is
    // enlarged. The quad splits the screen into the same grid as OnQuad.
    if (selected != kQuad) {
        videoWindows_[selected]->setGeometry(0, 0, screenRect.width(), screenRect.height());
    } else {
        const int w = screenRect.width() / 2;
        const int h = screenRect.height() / 2;
        for (int ch = 0; ch < kChannels; ++ch)
            videoWindows_[ch]->setGeometry((ch % 2) * w, (ch / 2) * h, w, h);
    }
    update();
    for (int ch = 0; ch < kChannels; ++ch)
        session_->RedrawChannel(ch);
}

void CMonitorDlg::LeaveFullScreen() {
    if (!fullScreen_)
        return;
    // An administrator gets 25 consecutive rows from kFirstCommand back. Other users get the first
    // eight, four from kConnect on, and Close, so their remaining command rows stay hidden.
    if (admin_) {
        ShowRows(L::kFirstCommand, 25, true);
    } else {
        ShowRows(L::kFirstCommand, 8, true);
        ShowRows(L::kConnect, 4, true);
        ShowRow(L::kClose, true);
    }
    for (QWidget* widget : {static_cast<QWidget*>(clock_), static_cast<QWidget*>(diskUsed_),
                            static_cast<QWidget*>(diskFree_), static_cast<QWidget*>(modeText_),
                            static_cast<QWidget*>(infoBox_), static_cast<QWidget*>(volume_)})
        widget->show();

    // Cleared before the layout below, because ShowCameraButtons and RepositionEventIndicators
    // show nothing while it is set.
    fullScreen_ = false;
    SetStaysOnTop(false);
    // Fixes the window's size again, undoing the limits that OnFullScreen lifted, before the saved
    // position is restored.
    setFixedSize(savedGeometry_.size());
    setGeometry(savedGeometry_);

    // The selection may have changed during full screen, by OnChannelButton or OnQuad, so the
    // layout follows the current channel and not the one shown on entry.
    const int selected = session_->SelectedChannel();
    if (selected != kQuad) {
        captions_[selected]->setGeometry(L::kSingleCaptionAfterFullScreen);
        captions_[selected]->show();
        videoWindows_[selected]->setGeometry(L::kSingleVideo);
        for (int id : {L::kOnOff, L::kCaptureChannel, L::kRecordChannel})
            ShowRow(id + selected, true);
        // The other channels' buttons stay hidden in the single layout.
        for (int ch = 0; ch < kChannels; ++ch)
            if (ch != selected)
                for (int id : {L::kOnOff, L::kCaptureChannel, L::kRecordChannel})
                    ShowRow(id + ch, false);
        if (auto* zoom = Skin()->ZoomButton())
            zoom->show();
        ShowCameraButtons();
    } else {
        PlaceQuadVideo();
        for (int ch = 0; ch < kChannels; ++ch) {
            captions_[ch]->show();
            videoWindows_[ch]->show();
        }
        ShowRows(L::kOnOff, 12, true);
        ShowRows(L::kFirstCamera, L::kCameraButtons, false);
    }
    // Comes after both branches so that nothing they show can bring these sixteen rows back while
    // the playback panel is open.
    if (playbackDlg_)
        ShowRows(L::kFirstCamera, 16, false);
    // Rebuilds the labels from the stored states, including reports that arrived during full
    // screen.
    RepositionEventIndicators();
    update();
    for (int ch = 0; ch < kChannels; ++ch)
        session_->RedrawChannel(ch);
}

// --- Digital zoom --------------------------------------------------------------------------

void CMonitorDlg::OnDigitalZoom() {
    const int selected = session_->SelectedChannel();
    if (selected == kQuad)
        return;  // the button is only shown for one channel
    // The button alternates between two states. The first press turns zoom on with an empty
    // rectangle and waits for a band to be dragged; the next press clears everything, whether or
    // not a band was chosen. A different band therefore needs the button pressed twice: off, then
    // on.
    if (!zoomOn_) {
        zoomChosen_ = false;
        zoomOn_ = true;
        session_->SetZoom(media::ZoomParams{selected, 1, {}});
        SetZoomLook(true);
    } else {
        ClearZoom();
        SetZoomLook(false);
        session_->RedrawChannel(selected);
    }
}

void CMonitorDlg::ShowZoomBand() {
    // The drag may run in any direction, so the corners are put in order first. A band one pixel
    // wide or high stays hidden, which keeps a plain press from flashing a dot.
    const QRect band = QRect(bandStart_, bandEnd_).normalized();
    zoomBand_->setGeometry(band);
    zoomBand_->setVisible(band.width() > 1 && band.height() > 1);
    zoomBand_->raise();
}

// Sees the mouse events of one channel's video window. True means the event is used up here; false
// lets it go on to normal handling. The zoom drag runs press, move, release and is tracked by
// zoomDragging_.
bool CMonitorDlg::VideoWindowEvent(int channel, QEvent* event) {
    const int selected = session_->SelectedChannel();
    switch (event->type()) {
        case QEvent::MouseButtonDblClick: {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
                return false;
            // A double click toggles between the quad and the clicked channel, in full screen as
            // well, since both methods have a full-screen branch.
            if (selected == kQuad)
                OnChannelButton(channel);
            else
                OnQuad();
            return true;  // not passed on
        }
        case QEvent::MouseButtonPress: {
            auto* press = static_cast<QMouseEvent*>(event);
            // In full screen every press is used up, whichever button it is. Otherwise presses
            // other than the left one are passed on.
            if (fullScreen_ || press->button() != Qt::LeftButton)
                return fullScreen_;
            // A band may start only while zoom is on, none has been chosen yet and the press is on
            // the selected channel.
            if (zoomOn_ && !zoomChosen_ && channel == selected) {
                bandStart_ = bandEnd_ = press->position().toPoint();
                // As a child of this video window the band uses the same coordinates as the mouse
                // positions. Qt hides a widget when its parent is set, so ShowZoomBand must follow
                // to decide its visibility again.
                zoomBand_->setParent(videoWindows_[channel]);
                zoomDragging_ = true;
                videoWindows_[channel]->setCursor(Qt::CrossCursor);
                ShowZoomBand();
                return true;
            }
            return false;  // the window is dragged
        }
        case QEvent::MouseMove: {
            auto* move = static_cast<QMouseEvent*>(event);
            // Shows the cross already on hover, before any button is pressed, as long as a band
            // can still be drawn.
            if (zoomOn_ && !zoomChosen_ && channel == selected)
                videoWindows_[channel]->setCursor(Qt::CrossCursor);
            if (!zoomDragging_ || !(move->buttons() & Qt::LeftButton))
                return false;
            // Qt keeps sending moves to the pressed window when the pointer leaves it, so
            // positions can lie outside. In a window 352 pixels wide, x = 400 becomes 351 and x =
            // -5 becomes 0.
            const QRect area = videoWindows_[channel]->rect();
            // The band stays inside the picture.
            bandEnd_ = QPoint(std::clamp(move->position().toPoint().x(), 0, area.width() - 1),
                              std::clamp(move->position().toPoint().y(), 0, area.height() - 1));
            ShowZoomBand();
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (!zoomDragging_)
                return false;
            // Ends the drag first, so later moves no longer alter the band.
            zoomDragging_ = false;
            const QRect band = QRect(bandStart_, bandEnd_).normalized();
            zoomRect_ = band;
            // The rectangle is in video window pixels with inclusive edges. A drag from 40,30 to
            // 199,149 sends exactly those four numbers, although the band's width is 160 and its
            // height 120.
            session_->SetZoom(media::ZoomParams{selected, 1, {band.left(), band.top(), band.right(), band.bottom()}});
            zoomBand_->hide();
            videoWindows_[channel]->setCursor(Qt::ArrowCursor);
            // Blocks further bands and the cross cursor until ClearZoom resets it; presses on the
            // picture are passed on again.
            zoomChosen_ = true;
            session_->RedrawChannel(channel);
            return true;
        }
        default:
            return false;
    }
}

void CMonitorDlg::mousePressEvent(QMouseEvent* event) {
    if (fullScreen_)
        return;  // left presses do nothing in full screen
    CSkinDialog::mousePressEvent(event);
}

void CMonitorDlg::mouseMoveEvent(QMouseEvent* event) { CSkinDialog::mouseMoveEvent(event); }

void CMonitorDlg::mouseReleaseEvent(QMouseEvent* event) { CSkinDialog::mouseReleaseEvent(event); }

// --- Capture -------------------------------------------------------------------------------

QImage CMonitorDlg::GrabChannel(int channel, platform::BitmapInfoHeader& header) {
    // The size belongs to the session, not to the channel. Without a valid one the result is a
    // null image and header is left untouched.
    const int width = session_->GetPictureWidth();
    const int height = session_->GetPictureHeight();
    if (width <= 0 || height <= 0)
        return {};
    QImage picture(width, height, QImage::Format_RGB32);
    // A new QImage holds uninitialised pixels, so whatever the session does not paint comes out
    // black.
    picture.fill(Qt::black);
    QPainter painter(&picture);
    header = session_->GrabPicture(channel, painter);
    return picture;
}

// Bit n of mask stands for channel n, so 0b0101 captures channels 0 and 2. The mask must have at
// least one bit set. fileChannel only affects the suggested file name, and quadCapture decides
// whether the dialog gets the whole array of pictures or a single one.
void CMonitorDlg::RunCapture(unsigned mask, bool quadCapture, int fileChannel) {
    media::CCaptureDlg capture(media::CaptureDialogVariant::Monitor(), this, options_.captureServices);
    const auto path = session_->MakeFileName(fileChannel, dvr::MediaFileKind::Capture, {});
    const QString defaultPath = QString::fromStdString(path.string());
    // Owns the serialized headers that the spans below point into, so it has to live until
    // RunModal returns. Channels outside the mask keep an empty span.
    std::array<std::array<std::uint8_t, dvr::kMediaFrameHeaderSize>, kChannels> headers{};
    std::array<std::span<const std::uint8_t>, kChannels> headerSpans{};
    std::array<QImage, kChannels> pictures;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (!(mask & (1u << ch)))
            continue;
        platform::BitmapInfoHeader header;
        // Must come before the bits are passed on, because it fills in header and biSizeImage
        // gives the length of their span.
        pictures[ch] = GrabChannel(ch, header);
        headers[ch] = dvr::SerializeMediaFrameHeader(session_->GetLastKeyFrameHeader(ch));
        headerSpans[ch] = headers[ch];
        capture.SetChannelBitmapInfo(ch, header);
        if (const std::uint8_t* bits = session_->GetChannelPicture(ch))
            capture.SetChannelBits(ch, std::span<const std::uint8_t>(bits, header.biSizeImage));
        capture.SetCaption(ch, captions_[ch]->text());
    }
    const int width = session_->GetPictureWidth();
    const int height = session_->GetPictureHeight();
    if (quadCapture) {
        capture.SetFrameInfo(session_->IsQuadStream(), defaultPath, headerSpans);
        capture.SetCaptureSource(mask, pictures, width, height);
    } else {
        // The index of the lowest set bit is the channel: 0b0100 gives 2.
        const int channel = std::countr_zero(mask);
        capture.SetFrameInfo(session_->IsQuadStream(), defaultPath, std::span<const std::uint8_t>(headers[channel]));
        capture.SetCaptureSource(mask, pictures[channel], width, height);
    }
    capture.SetDvrName(dvrName_);
    capture.SetDvrAddress(address_);
    RunModal(capture);
    // The dialog was given spans over the session's picture memory, so the buffers are released
    // only after it has closed.
    session_->FreeChannelBuffers();
    emit CaptureRun(CaptureRequest{mask, quadCapture});
}

void CMonitorDlg::OnCaptureChannel(int channel) {
    if (channel < 0 || channel >= kChannels)
        return;
    // A missing connection or a switched-off channel is reported to the user, while a channel that
    // is on but has no picture is passed over silently below.
    if (!session_->IsConnected() || !session_->ChannelOn(channel)) {
        platform::ShowMessage(platform::LoadString(kCheckConnection));
        return;
    }
    if (session_->VideoLost(channel) || !session_->HasVideo(channel))
        return;
    RunCapture(1u << channel, false, channel);
}

void CMonitorDlg::OnCapture() {
    if (!session_->IsConnected()) {
        platform::ShowMessage(platform::LoadString(kCheckConnection));
        return;
    }
    // Two masks are kept apart: on counts channels switched on, withVideo only those that also
    // deliver a picture. It is always a subset of on.
    unsigned withVideo = 0;
    unsigned on = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        if (session_->ChannelOn(ch))
            on |= 1u << ch;
        if (session_->ChannelOn(ch) && session_->HasVideo(ch) && !session_->VideoLost(ch))
            withVideo |= 1u << ch;
    }
    if (withVideo == 0)
        return;
    const int selected = session_->SelectedChannel();
    // With a single channel on, say on = 0b0010, channel 1 is selected so that the capture takes
    // the one-channel path even from the quad. This changes the session only, not the layout on
    // screen.
    if (std::popcount(on) == 1)
        session_->SetSelectedChannel(std::countr_zero(on));  // for the capture only
    const int target = session_->SelectedChannel();
    if (target != kQuad) {
        // With one channel selected only that channel counts. If it has no video nothing is
        // captured, even when others have some.
        OnCaptureChannel(target);
    } else if (std::popcount(withVideo) == 1) {
        // One channel with video among several: a capture of that channel.
        RunCapture(withVideo, false, std::countr_zero(withVideo));
    } else {
        const bool playback = session_->Mode() == CDvrSession::kPlaybackMode;
        // During playback the file is named after the channel ChannelOfRemotePath returns; a live
        // quad capture passes kQuad.
        RunCapture(withVideo, true, playback ? ChannelOfRemotePath() : kQuad);
    }
    // Undoes the temporary selection above, so the session matches the layout again.
    session_->SetSelectedChannel(selected);
}

// --- Event indicators and the alarm ----------------------------------------------------------

void CMonitorDlg::ClearIndicators() {
    // Resets only the stored states. Labels already on screen stay until RepositionEventIndicators
    // runs or an event hides them.
    motionState_.fill(false);
    sensorState_.fill(false);
}

void CMonitorDlg::StopAlarm() { alarm_->Stop(); }

bool CMonitorDlg::AnyIndicatorVisible(media::EventKind kind) const {
    const auto& indicators = kind == media::EventKind::Motion ? motionIndicators_ : sensorIndicators_;
    // isHidden reports only an explicit hide, so an indicator still counts while the main window
    // itself is not visible. In full screen the labels are hidden explicitly and the result is
    // false.
    return std::any_of(indicators.begin(), indicators.end(), [](QLabel* label) { return !label->isHidden(); });
}

void CMonitorDlg::RepositionEventIndicators() {
    for (int ch = 0; ch < kChannels; ++ch) {
        // Starts from nothing shown, so labels of channels that are no longer displayed disappear.
        // The stored states then decide which come back, and where.
        motionIndicators_[ch]->hide();
        sensorIndicators_[ch]->hide();
    }
    if (fullScreen_)
        return;
    const int selected = session_->SelectedChannel();
    for (int ch = 0; ch < kChannels; ++ch) {
        const bool quad = selected == kQuad;
        if (!quad && ch != selected)
            continue;
        if (sensorState_[ch]) {
            sensorIndicators_[ch]->move(quad ? L::kQuadSensor[ch] : L::kSingleSensor);
            sensorIndicators_[ch]->show();
        }
        if (motionState_[ch]) {
            motionIndicators_[ch]->move(quad ? L::kQuadMotion[ch] : L::kSingleMotion);
            motionIndicators_[ch]->show();
        }
    }
}

void CMonitorDlg::OnMotionEvent(int channel, bool on) {
    if (channel < 0 || channel >= kChannels || !session_->ChannelOn(channel))
        return;
    // Stored before the full-screen test, so that LeaveFullScreen can show the right label later.
    // In full screen neither the label nor the alarm is touched.
    motionState_[channel] = on;
    if (fullScreen_)
        return;
    QLabel* indicator = motionIndicators_[channel];
    if (on) {
        indicator->move(session_->SelectedChannel() == kQuad ? L::kQuadMotion[channel] : L::kSingleMotion);
        indicator->show();
        indicator->raise();
    } else {
        indicator->hide();
    }
    UpdateAlarm(media::EventKind::Motion, on);
}

void CMonitorDlg::OnSensorEvent(int channel, bool on) {
    if (channel < 0 || channel >= kChannels || !session_->ChannelOn(channel))
        return;
    // Same order as for motion: the state is kept even when full screen stops the label and the
    // alarm from being updated.
    sensorState_[channel] = on;
    if (fullScreen_)
        return;
    QLabel* indicator = sensorIndicators_[channel];
    if (on) {
        indicator->move(session_->SelectedChannel() == kQuad ? L::kQuadSensor[channel] : L::kSingleSensor);
        indicator->show();
        indicator->raise();
    } else {
        indicator->hide();
    }
    UpdateAlarm(media::EventKind::Sensor, on);
}

void CMonitorDlg::UpdateAlarm(media::EventKind kind, bool on) {
    // The sound setting and playback mode hold back the alarm only; the callers have already
    // updated the indicators.
    if (eventSound_ && session_->Mode() != CDvrSession::kPlaybackMode)
        alarm_->OnReport(kind, on);
}

void CMonitorDlg::OnMotionAlarmTimer() { alarm_->OnMotionHoldEnded(); }

}  // namespace monitor
