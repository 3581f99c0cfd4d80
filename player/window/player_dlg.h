#pragma once
// Zelpo_4CH's main window: four video panes with their captions and event indicators, the
// transport and command buttons, the time and volume sliders, the file lists, the status
// line, and the 16 Panorama tiles. Recordings play through the playback engine; still sets
// and captures are shown here; Capture, Print and WaterMark work on what is shown.
#include "media/display/channel_view.h"
#include "media/display/zoom_band.h"
#include "media/skin/skin_dialog.h"
#include "media/still/capture_dlg.h"
#include "player/core/playback_engine.h"
#include "player/core/playback_host.h"
#include "player/core/xvr_index.h"
#include "player/video/video_manager.h"
#include "player/window/file_lists.h"

#include <QImage>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

namespace media {
class CWatermarkJpeg;
namespace skin {
class CSkinSlider;
}
}  // namespace media

namespace player {

class CFileSearchDlg;
class CPlayerCaptureDlg;

// The window's messages (string ids of the player's language library).
enum PlayerMessage {
    kVanishedFileMessage = 2010, kSelectFileMessage = 2011, kNothingFoundMessage = 2012, kImproperFileMessage = 2014,
    kPrintWhilePlayingMessage = 2015, kAlreadySavedMessage = 2016, kNoWatermarkInVideoMessage = 2018,
    kPanoramaCaptureMessage = 2019, kPanoramaPrintMessage = 2020, kCantOpenMessage = 2021, kAudioFailedMessage = 2022,
    kChannelCaptureFailedMessage = 2023, kChooseDirectoryMessage = 2027,
};

// What the window asks of the system; tests replace them.
struct PlayerServices {
    // A folder browser: the chosen folder, or nothing when cancelled.
    std::function<std::optional<QString>(QWidget* parent, const QString& title, const QString& start)> chooseFolder;
    // Runs a modal dialog (search, capture, about) and returns its result.
    std::function<int(QDialog& dialog)> runDialog;
    media::CaptureDialogServices capture;
    PlaybackOptions playback;
};

class CPlayerDlg : public media::skin::CSkinDialog, public PlaybackHost {
    Q_OBJECT
public:
    enum ControlId {
        kRevPlay = 102, kPlay = 103, kPause = 104, kStop = 105, kPrevFrame = 106, kNextFrame = 107,
        kSlow = 108, kFast = 109, kWaterMark = 110, kPrint = 111, kCapture = 112, kChannel1 = 113,
        kQuad = 117, kPanorama = 118, kSound = 119, kSearch = 120, kDirectory = 121, kCaptureChannel1 = 122,
        kPrintChannel1 = 126, kDigitalZoom = 130, kClose = 131,
        kMotion1 = 138, kSensor1 = 142,
        kList1 = 1000, kList2 = 1001, kStatus = 1002, kTimeSlider = 1012, kPane1 = 1013, kCaption1 = 1017,
        kPathEdit = 1034, kLogo = 1035, kVolume = 1054, kTile1 = 1055,
    };
    static constexpr int kQuadSelection = 255;
    static constexpr int kTiles = 16;

    explicit CPlayerDlg(QWidget* parent = nullptr, PlayerServices services = {});
    ~CPlayerDlg() override;

    // --- Arrangements (window thread) ---------------------------------------------------
    void OnChannel(int channel);  // CH1-CH4
    void OnQuad();
    void ShowChannelLayout(int channel);
    void ShowQuadLayout();
    void UpdateEventIndicators();
    void ShowNoVideoPicture(int pane);
    void DrawStillPane(int pane, bool quarter);
    void DrawWatermarkPane(int pane, bool quarter);
    void OnPaneDoubleClick(int pane);
    void OnCloseButton();
    void OnAbout();
    // Command 16 of the system menu: the about box.
    void OnSysCommand(int id) override;

    // --- File lists and files -----------------------------------------------------------
    void OnDirectory();
    void OnSearch();
    void FillFileLists(const QString& folder);
    void OnClickFileList(int row);
    void OnDblClkFileList(int row);
    void OnColumnClickFileList(int column);
    void OnListingStop() { listingStopped_ = true; }
    void OpenRecordedFile(const QString& path);
    void OpenStillImageFile(const QString& path);
    void CloseStillFile();
    void CloseVideoFile();

    // --- Transport ----------------------------------------------------------------------
    void OnPlay();
    void OnRevPlay();
    void OnPauseButton();
    void OnStopButton();
    void RunTransport(void (CPlaybackEngine::*command)());
    void OnSound();

    // --- Panorama and zoom --------------------------------------------------------------
    void OnPanorama();
    void ShowPanoramaPage(bool forward);
    void ShowPanoramaTile(int tile);
    void ReturnToPanoramaPage();
    void OnDigitalZoom();
    // A drag over the selected pane, in window coordinates.
    void ZoomPress(const QPoint& at);
    void ZoomMove(const QPoint& at);
    void ZoomRelease(const QPoint& at);

    // --- Commands -----------------------------------------------------------------------
    void OnCapture();
    void OnCaptureChannel(int channel);
    void OnPrintButton();
    void OnPrintChannel(int channel);
    void OnWaterMark();
    QString MakeCaptureFileName(int channel) const;

    // --- State, for tests ---------------------------------------------------------------
    QTreeWidget* List1() const { return list1_; }
    QTreeWidget* List2() const { return list2_; }
    QWidget* Pane(int pane) const { return panes_[static_cast<std::size_t>(pane)]; }
    QWidget* Tile(int tile) const { return tiles_[static_cast<std::size_t>(tile)]; }
    QLabel* CaptionLabel(int pane) const { return captions_[static_cast<std::size_t>(pane)]; }
    QWidget* Control(int id) const;
    QString StatusText() const;
    const QString& CurrentFile() const { return currentFile_; }
    int SelectedItem() const { return selectedItem_; }
    int SelectedChannel() const { return selectedChannel_; }
    bool QuadByFile() const { return quadByFile_; }
    bool PanoramaMode() const { return panoramaMode_; }
    int EnlargedTile() const { return enlargedTile_; }
    int TilePosition(int tile) const { return tilePositions_[static_cast<std::size_t>(tile)]; }
    bool WatermarkShown() const { return watermarkShown_; }
    bool PaneShowsWatermark(int pane) const { return paneShowsWatermark_[static_cast<std::size_t>(pane)]; }
    bool ZoomOn() const { return zoomOn_; }
    media::PixelRect ZoomRect() const;
    // The rubber band drawn over the selected pane while a zoom rectangle is dragged.
    const media::CZoomBand* ZoomBand() const { return zoomBand_; }
    const QImage& StillPicture(int pane) const { return stillPictures_[static_cast<std::size_t>(pane)]; }
    // The picture a pane or tile shows now (still, watermark, no-video or video).
    QImage PanePicture(int pane) const;
    QImage TilePicture(int tile) const;
    CPlaybackEngine& Engine() { return *engine_; }
    CXvrIndex& StillIndex() { return stillIndex_; }
    // The capture dialog of the last Capture or Print, kept until the next one.
    CPlayerCaptureDlg* LastCaptureDialog() const { return lastCapture_.get(); }

    // --- PlaybackHost: called on the playback thread too ---------------------------------
    void ShowStatusText(std::string_view text) override;
    void SetSliderRange(int maximum) override;
    void SetSliderPosition(int position) override;
    void ShowCaption(int pane, std::string_view text) override;
    void ShowEventFlags(int channel, bool motion, bool sensor) override;
    void ShowSoundLook(bool on) override;
    void ShowVolumeSlider(bool enabled, int level) override;
    bool SetPictureFormat(int formatIndex) override;
    void RefreshOutputSize(int channel) override;
    void ShowFrame(int layoutMode, int channel, std::span<const std::uint8_t> frame) override;
    void PlaybackEnded() override;

protected:
    void OnInitDialog() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class VideoPane;
    void CreateControls();
    void BindCommands();
    void SetLook(int row, int normal, int pressed, int hover);
    void SetLook(int row, const std::array<int, 3>& look) { SetLook(row, look[0], look[1], look[2]); }
    void ReleaseChannelButton(int channel);
    void ReturnButtonsToQuadPlaces(int channel);
    void ShowPanePicture(int pane, const QImage& picture);
    void ClearCaptions();
    void SwitchZoomOff();
    void SetStatus(const QString& text);
    bool IsStillFile() const;
    bool IsRecordingFile() const;
    QString SelectedPath() const;
    QString SelectedDvrName() const;
    void MakeDisplay();
    void DestroyDisplay();
    media::ZoomParams CurrentZoom() const;
    QImage DisplayPicture(int channel);
    // The picture of a Panorama tile from the display (its quarter of a quad key frame).
    QImage TileDisplayPicture(int tile);
    bool CanPrint();
    void RunCapture(CPlayerCaptureDlg& dialog);
    void PrintThrough(CPlayerCaptureDlg& dialog);
    std::unique_ptr<CPlayerCaptureDlg> NewCaptureDialog();
    void SetUpChannelCapture(CPlayerCaptureDlg& dialog, int channel, const QImage& picture,
                             const dvr::MediaFrameHeader& header, const QString& caption);
    void CaptureEnlargedTile();
    void PrintEnlargedTile();
    // Binds the tiles to display slots 0-15, or the panes to slots 0-3, with the current
    // picture format and sets each slot's output size; false at the first slot that cannot
    // be set up (the slots after it stay as they were).
    bool BindTiles();
    bool BindPanes();
    void RedrawTiles();
    void LeavePanorama();
    void ShowRecordingPicturesAgain();
    // While a recording is indexed, an open of another file waits for the scan to end;
    // true when `path` was put off (or is the file being loaded).
    bool DeferWhileLoading(const QString& path, bool recording);
    void OpenPendingFile();
    void QueueOnWindow(std::function<void()> work);
    int RunModal(QDialog& dialog);

    PlayerServices services_;
    FileListIcons icons_;
    CXvrIndex recordingIndex_;
    CXvrIndex stillIndex_;
    std::unique_ptr<CPlaybackEngine> engine_;
    std::unique_ptr<CVideoManager> display_;
    std::mutex displayLock_;  // guards display_ between the window and the playback thread
    std::unique_ptr<CPlayerCaptureDlg> lastCapture_;

    QTreeWidget* list1_ = nullptr;
    QTreeWidget* list2_ = nullptr;
    QLabel* status_ = nullptr;
    QSlider* timeSlider_ = nullptr;
    QPlainTextEdit* pathEdit_ = nullptr;
    QLabel* logo_ = nullptr;
    media::skin::CSkinSlider* volume_ = nullptr;
    std::array<QWidget*, 4> panes_{};
    std::array<QLabel*, 4> captions_{};
    std::array<QLabel*, 4> motionIndicators_{};
    std::array<QLabel*, 4> sensorIndicators_{};
    std::array<QWidget*, kTiles> tiles_{};
    media::CZoomBand* zoomBand_ = nullptr;

    QString currentFile_;
    int selectedItem_ = -1;
    int selectedChannel_ = 0;
    bool quadByFile_ = false;
    bool listingStopped_ = false;
    std::array<bool, 5> sortDirection_{};
    std::array<QImage, 4> stillPictures_;
    std::array<std::unique_ptr<media::CWatermarkJpeg>, 4> watermarks_;
    bool watermarkShown_ = false;
    std::array<bool, 4> paneShowsWatermark_{};
    std::array<std::atomic<int>, 4> motionFlags_{};
    std::array<std::atomic<int>, 4> sensorFlags_{};
    std::array<std::atomic<int>, 4> paneWidth_{};
    std::array<std::atomic<int>, 4> paneHeight_{};

    bool panoramaMode_ = false;
    std::array<int, kTiles> tilePositions_{};
    int enlargedTile_ = -1;

    mutable std::mutex zoomLock_;
    bool zoomOn_ = false;
    bool zoomRectSet_ = false;
    bool zoomDragging_ = false;
    media::PixelRect zoomRect_;
    media::PixelRect dragRect_;

    bool isClosing_ = false;
    bool stopPainting_ = false;
    // The recording being indexed, and the file asked for meanwhile.
    struct PendingOpen {
        QString path;
        bool recording = true;
    };
    QString loadingPath_;
    std::optional<PendingOpen> pendingOpen_;
};

}  // namespace player
