// Capture, Print and WaterMark on what the window shows.
#include "media/still/capture_dlg.h"
#include "media/still/watermark_jpeg.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "player/window/player_dlg.h"
#include "player/window/player_print.h"

#include <QLabel>
#include <QTreeWidget>

namespace player {

namespace {

void Report(int id) { platform::ShowMessage(platform::LoadString(id)); }

constexpr int kRowWaterMark = 8;

std::array<std::uint8_t, dvr::kMediaFrameHeaderSize> HeaderBytes(const dvr::MediaFrameHeader& header) {
    return dvr::SerializeMediaFrameHeader(header);
}

}  // namespace

QString CPlayerDlg::MakeCaptureFileName(int channel) const {
    return media::MakeDefaultCapturePath(SelectedDvrName(), channel);
}

std::unique_ptr<CPlayerCaptureDlg> CPlayerDlg::NewCaptureDialog() {
    lastCapture_.reset();
    auto dialog = std::make_unique<CPlayerCaptureDlg>(this, services_.capture);
    dialog->SetDvrName(SelectedDvrName());
    dialog->SetFileName(currentFile_);
    return dialog;
}

void CPlayerDlg::RunCapture(CPlayerCaptureDlg& dialog) { RunModal(dialog); }

// ---- Capture ----------------------------------------------------------------------------

void CPlayerDlg::OnCapture() {
    if (panoramaMode_) {
        if (enlargedTile_ >= 0)
            CaptureEnlargedTile();
        else
            Report(kPanoramaCaptureMessage);
        return;
    }
    if (currentFile_.isEmpty()) {
        Report(kSelectFileMessage);
        return;
    }
    if (IsStillFile()) {
        Report(kAlreadySavedMessage);
        return;
    }
    if (selectedChannel_ != kQuadSelection) {
        OnCaptureChannel(selectedChannel_);
        return;
    }
    int present = 0, only = 0;
    for (int ch = 0; ch < 4; ++ch)
        if (recordingIndex_.ChannelPresent(ch)) {
            ++present;
            only = ch;
        }
    if (present == 1) {
        OnCaptureChannel(only);
        return;
    }
    std::array<QImage, media::kCaptureChannels> sources;
    unsigned mask = 0;
    int width = 0, height = 0;
    for (int n = 0; n < 4; ++n) {
        sources[static_cast<std::size_t>(n)] = DisplayPicture(n);
        width = std::max(width, sources[static_cast<std::size_t>(n)].width());
        height = std::max(height, sources[static_cast<std::size_t>(n)].height());
        if (!captions_[n]->text().isEmpty())
            mask |= 1u << n;
    }
    const int position = std::clamp(engine_->Position(), 0, std::max(0, recordingIndex_.FrameCount() - 1));
    const auto header = HeaderBytes(recordingIndex_.FrameHeader(position));
    std::array<std::span<const std::uint8_t>, media::kCaptureChannels> headers;
    for (auto& each : headers)
        each = header;
    auto dialog = NewCaptureDialog();
    dialog->SetFrameInfo(false, MakeCaptureFileName(kQuadSelection), headers);
    for (int n = 0; n < 4; ++n) {
        dialog->SetPrintPicture(n, sources[static_cast<std::size_t>(n)]);
        dialog->SetPrintCaption(n, captions_[n]->text());
    }
    // A quad capture whatever the captions say: an empty mask keeps all four quadrants.
    dialog->SetCaptureSource(mask == 1 || mask == 2 || mask == 4 || mask == 8 ? (mask | 0x10) : mask, sources, width,
                             height);
    lastCapture_ = std::move(dialog);
    RunCapture(*lastCapture_);
}

void CPlayerDlg::OnCaptureChannel(int channel) {
    if (panoramaMode_) {
        CaptureEnlargedTile();
        return;
    }
    if (currentFile_.isEmpty()) {
        Report(kSelectFileMessage);
        return;
    }
    if (IsStillFile()) {
        Report(kAlreadySavedMessage);
        return;
    }
    if (channel < 0 || channel >= 4 || !recordingIndex_.ChannelPresent(channel)) {
        Report(kChannelCaptureFailedMessage);
        return;
    }
    const int position = std::clamp(engine_->Position(), 0, std::max(0, recordingIndex_.FrameCount() - 1));
    lastCapture_ = NewCaptureDialog();
    SetUpChannelCapture(*lastCapture_, channel, DisplayPicture(channel), recordingIndex_.FrameHeader(position),
                        captions_[channel]->text());
    RunCapture(*lastCapture_);
}

void CPlayerDlg::SetUpChannelCapture(CPlayerCaptureDlg& dialog, int channel, const QImage& picture,
                                     const dvr::MediaFrameHeader& header, const QString& caption) {
    const auto bytes = HeaderBytes(header);
    dialog.SetFrameInfo(false, MakeCaptureFileName(channel), std::span<const std::uint8_t>(bytes));
    dialog.SetCaptureSource(1u << channel, picture, picture.width(), picture.height());
    dialog.SetCaption(channel, caption);
    dialog.SetPrintPicture(0, picture);
    dialog.SetPrintCaption(0, caption);
    dialog.SetPrintSource(channel, false);
}

void CPlayerDlg::CaptureEnlargedTile() {
    if (enlargedTile_ < 0 || enlargedTile_ >= kTiles)
        return;
    const int position = tilePositions_[static_cast<std::size_t>(enlargedTile_)];
    if (position < 0 || position >= recordingIndex_.FrameCount())
        return;
    const dvr::MediaFrameHeader& header = recordingIndex_.FrameHeader(position);
    // A quad frame's tile shows its quarter: the channel is the tile's place in its group.
    const int channel = header.IsQuad() ? enlargedTile_ % 4 : header.channel;
    if (channel < 0 || channel >= 4)
        return;
    lastCapture_ = NewCaptureDialog();
    SetUpChannelCapture(*lastCapture_, channel, TileDisplayPicture(enlargedTile_), header,
                        captions_[0]->text());
    RunCapture(*lastCapture_);
}

// ---- Print ------------------------------------------------------------------------------

bool CPlayerDlg::CanPrint() {
    if (currentFile_.isEmpty()) {
        Report(kSelectFileMessage);
        return false;
    }
    if (engine_->IsPlaying() && !engine_->IsPaused()) {
        Report(kPrintWhilePlayingMessage);
        return false;
    }
    return true;
}

void CPlayerDlg::PrintThrough(CPlayerCaptureDlg& dialog) {
    dialog.SetFileName(currentFile_);
    dialog.OnPlayerPrint();
}

void CPlayerDlg::OnPrintButton() {
    if (panoramaMode_) {
        if (enlargedTile_ >= 0)
            PrintEnlargedTile();
        else
            Report(kPanoramaPrintMessage);
        return;
    }
    if (!CanPrint())
        return;
    lastCapture_ = NewCaptureDialog();
    CPlayerCaptureDlg& dialog = *lastCapture_;
    if (IsStillFile()) {
        const std::uint8_t mask = stillIndex_.ChannelMask() & 0x0F;
        if (__builtin_popcount(mask) <= 1) {
            const int channel = selectedChannel_ == kQuadSelection ? (mask ? __builtin_ctz(mask) : 0) : selectedChannel_;
            dialog.SetPrintPicture(0, stillPictures_[static_cast<std::size_t>(channel)]);
            dialog.SetPrintCaption(channel, captions_[channel]->text());
            dialog.SetPrintSource(channel, false);
        } else {
            const bool capture = currentFile_.endsWith(QLatin1String("jpg"));
            for (int n = 0; n < 4; ++n) {
                // A quad capture's one picture stands in every slot; each prints its quarter.
                dialog.SetPrintPicture(n, stillPictures_[capture ? 0 : static_cast<std::size_t>(n)]);
                dialog.SetPrintCaption(n, captions_[n]->text());
            }
            dialog.SetPrintSource(kQuadSelection, false);
        }
    } else if (selectedChannel_ == kQuadSelection) {
        // The display hands each channel's picture (a quad frame's quarter) on its own.
        for (int n = 0; n < 4; ++n) {
            dialog.SetPrintPicture(n, DisplayPicture(n));
            dialog.SetPrintCaption(n, captions_[n]->text());
        }
        dialog.SetPrintSource(kQuadSelection, false);
    } else {
        dialog.SetPrintPicture(0, DisplayPicture(selectedChannel_));
        dialog.SetPrintCaption(0, captions_[selectedChannel_]->text());
        dialog.SetPrintSource(selectedChannel_, false);
    }
    PrintThrough(dialog);
}

void CPlayerDlg::OnPrintChannel(int channel) {
    if (panoramaMode_) {
        PrintEnlargedTile();
        return;
    }
    if (channel < 0 || channel >= 4 || !CanPrint())
        return;
    lastCapture_ = NewCaptureDialog();
    CPlayerCaptureDlg& dialog = *lastCapture_;
    if (IsStillFile()) {
        const bool quarters = quadByFile_ && currentFile_.endsWith(QLatin1String("jpg"));
        dialog.SetPrintPicture(0, stillPictures_[quarters ? 0 : static_cast<std::size_t>(channel)]);
        dialog.SetPrintCaption(channel, captions_[channel]->text());
        dialog.SetPrintSource(channel, quarters);
    } else {
        dialog.SetPrintPicture(0, DisplayPicture(channel));
        dialog.SetPrintCaption(0, captions_[channel]->text());
        dialog.SetPrintSource(channel, false);
    }
    PrintThrough(dialog);
}

void CPlayerDlg::PrintEnlargedTile() {
    if (enlargedTile_ < 0 || enlargedTile_ >= kTiles)
        return;
    const int position = tilePositions_[static_cast<std::size_t>(enlargedTile_)];
    if (position < 0 || position >= recordingIndex_.FrameCount())
        return;
    const dvr::MediaFrameHeader& header = recordingIndex_.FrameHeader(position);
    const int channel = header.IsQuad() ? enlargedTile_ % 4 : std::min<int>(header.channel, 3);
    lastCapture_ = NewCaptureDialog();
    lastCapture_->SetPrintPicture(0, TileDisplayPicture(enlargedTile_));
    lastCapture_->SetPrintCaption(0, captions_[0]->text());
    lastCapture_->SetPrintSource(channel, false);
    PrintThrough(*lastCapture_);
}

// ---- WaterMark ---------------------------------------------------------------------------

void CPlayerDlg::OnWaterMark() {
    if (currentFile_.isEmpty()) {
        Report(kSelectFileMessage);
        return;
    }
    if (IsRecordingFile()) {
        Report(kNoWatermarkInVideoMessage);
        return;
    }
    const std::uint8_t mask = stillIndex_.ChannelMask() & 0x0F;
    const bool capture = currentFile_.endsWith(QLatin1String("jpg"));
    if (capture && mask == 0)
        return;
    const bool quarters = capture && __builtin_popcount(mask) > 1;
    if (watermarkShown_) {
        for (int n = 0; n < 4; ++n) {
            paneShowsWatermark_[n] = false;
            if (mask >> n & 1)
                DrawStillPane(n, quarters);
        }
        watermarkShown_ = false;
        SetLook(kRowWaterMark, 341, 345, 354);
        return;
    }
    for (auto& view : watermarks_)
        view = std::make_unique<media::CWatermarkJpeg>();
    auto extract = [this](int view, int picture) {
        const std::vector<std::uint8_t> bytes = stillIndex_.CopyStillImage(picture);
        if (!bytes.empty() && watermarks_[static_cast<std::size_t>(view)]->LoadJpeg(bytes.data(), static_cast<int>(bytes.size())))
            watermarks_[static_cast<std::size_t>(view)]->RenderMarkView();
    };
    if (quarters) {
        extract(0, 0);
        for (int n = 0; n < 4; ++n)
            if (mask >> n & 1) {
                DrawWatermarkPane(n, true);
                paneShowsWatermark_[n] = true;
            }
    } else {
        int k = 0;
        for (int n = 0; n < 4; ++n) {
            if (!(mask >> n & 1) && !(mask == 0 && n == 0))
                continue;
            if (k < stillIndex_.StillCount())
                extract(n, k);
            DrawWatermarkPane(n, false);
            paneShowsWatermark_[n] = true;
            ++k;
        }
    }
    watermarkShown_ = true;
    SetLook(kRowWaterMark, 354, 345, 354);
}

}  // namespace player
