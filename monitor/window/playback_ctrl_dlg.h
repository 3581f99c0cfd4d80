#pragma once
// The remote playback panel: eight transport buttons and Close, inside the main window
// while a recording stored on the DVR plays. It shows which button was pressed last and
// tells its owner which one; the owner sends the command.
#include "media/skin/skin_dialog.h"
#include "dvr/request_body.h"

#include <optional>

namespace monitor {

constexpr int kPlaybackPanelTemplate = 300;
constexpr int kPlaybackButtons = 8;
constexpr int kPlaybackFirstButtonId = 749;  // 749-756: Rev.Play ... Fast
constexpr int kPlaybackCloseId = 759;
constexpr int kPlaybackPlayIndex = 1;
constexpr int kPlaybackPauseIndex = 2;
constexpr int kPlaybackStopIndex = 3;

// What a transport button asks of the DVR and whether the stream may then stay silent.
struct PlaybackCommand {
    dvr::PlaybackAction action;
    std::optional<bool> paused;  // the session's paused flag: set, cleared, or left
};
// Index 0-7; nothing for any other.
std::optional<PlaybackCommand> PlaybackCommandOf(int index);

class CPlaybackCtrlDlg : public media::skin::CSkinDialog {
    Q_OBJECT
public:
    explicit CPlaybackCtrlDlg(QWidget* parent = nullptr);
    ~CPlaybackCtrlDlg() override;

    void OnButton(int index);
    void OnCloseButton();
    int ActiveButton() const { return active_; }

signals:
    void PlaybackButton(int index);
    void LeavePlayback();

protected:
    void OnInitDialog() override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void DrawButton(int index, bool active);

    int active_ = kPlaybackPlayIndex;
};

}  // namespace monitor
