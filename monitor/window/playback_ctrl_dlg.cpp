/*
 * Runs the remote playback panel as a child of the main window. The buttons of the skin are wired
 * by index to OnButton, which moves the highlight from the previous button to the new one and
 * emits the index. No command is sent from here: PlaybackCommandOf turns an index into an action
 * and a paused flag for whoever handles the signal. Left presses on the panel are handed to the
 * top-level window.
 */
#include "monitor/window/playback_ctrl_dlg.h"

#include "media/skin/skin_resources.h"

#include <QCoreApplication>
#include <QMouseEvent>

namespace monitor {

namespace {

constexpr int kFirstRow = 51;  // rows 51-58 the transport buttons, 59 Close

}  // namespace

// Pause and single-frame steps set the paused flag, running modes clear it, and Stop leaves it as
// it was.
std::optional<PlaybackCommand> PlaybackCommandOf(int index) {
    using A = dvr::PlaybackAction;
    switch (index) {
        case 0: return PlaybackCommand{A::Reverse, false};
        case 1: return PlaybackCommand{A::Play, false};
        case 2: return PlaybackCommand{A::Pause, true};
        case 3: return PlaybackCommand{A::Stop, std::nullopt};
        case 4: return PlaybackCommand{A::PreviousFrame, true};
        case 5: return PlaybackCommand{A::NextFrame, true};
        case 6: return PlaybackCommand{A::Slow, false};
        case 7: return PlaybackCommand{A::Fast, false};
        default: return std::nullopt;
    }
}

CPlaybackCtrlDlg::CPlaybackCtrlDlg(QWidget* parent) : CSkinDialog(media::skin::MonitorSkinLayout(), parent) {
    // A panel inside its owner, not a window of its own.
    setWindowFlags(Qt::Widget);
}

CPlaybackCtrlDlg::~CPlaybackCtrlDlg() = default;

void CPlaybackCtrlDlg::OnInitDialog() {
    // The lookup result is dereferenced directly, so the skin layout must contain this window
    // name.
    Skin()->ApplySkin(*media::skin::MonitorSkinLayout().FindWindow("playback-control"));
    clearMask();  // a child panel keeps its square shape
    setWindowTitle(media::skin::LoadDialogTexts(kPlaybackPanelTemplate).value(0));
    for (int index = 0; index < kPlaybackButtons; ++index) {
        if (auto* button = Skin()->Button(kFirstRow + index))
            connect(button, &QAbstractButton::clicked, this, [this, index] { OnButton(index); });
    }
    if (auto* close = Skin()->ButtonById(kPlaybackCloseId))
        connect(close, &QAbstractButton::clicked, this, [this] { OnCloseButton(); });
    // Play is drawn as active from the start, before any button has been pressed.
    active_ = kPlaybackPlayIndex;
    DrawButton(active_, true);
}

void CPlaybackCtrlDlg::DrawButton(int index, bool active) {
    // Button index and skin row differ by kFirstRow: index 1, Play, is row 52.
    const auto& look = media::skin::MonitorSkinLayout().rows[static_cast<std::size_t>(kFirstRow + index)].look;
    if (active)
        Skin()->SetButtonBitmaps(kFirstRow + index, look.hover, look.pressed, look.hover);
    else
        Skin()->SetButtonBitmaps(kFirstRow + index, look);
}

void CPlaybackCtrlDlg::OnButton(int index) {
    if (index < 0 || index >= kPlaybackButtons)
        return;
    // The old button is reset before the new one is lit, so pressing the active button again
    // leaves it highlighted. The signal is still emitted.
    DrawButton(active_, false);
    active_ = index;
    DrawButton(active_, true);
    emit PlaybackButton(index);
}

void CPlaybackCtrlDlg::OnCloseButton() { emit LeavePlayback(); }

void CPlaybackCtrlDlg::mousePressEvent(QMouseEvent* event) {
    // Dragging the panel drags the main window.
    if (QWidget* owner = window(); owner != this && event->button() == Qt::LeftButton) {
        // The press is rebuilt because its local position refers to the panel; the owner needs it
        // in its own coordinates.
        QMouseEvent relayed(event->type(), owner->mapFromGlobal(event->globalPosition()), event->globalPosition(),
                            event->button(), event->buttons(), event->modifiers());
        QCoreApplication::sendEvent(owner, &relayed);
        return;
    }
    CSkinDialog::mousePressEvent(event);
}

}  // namespace monitor
