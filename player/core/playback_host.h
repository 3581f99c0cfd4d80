#pragma once
// What the playback engine and the player's sound need of the player's window: the status
// line, the time slider, captions, event indicators, the Sound button and volume slider, and
// the video panes.
//
// The engine calls these on its playback thread, the sound on the audio device's notice
// thread, and both on the window thread for commands. An implementation hands widget work
// to the window thread (queued calls) and never waits for the window thread: the window
// thread may itself be waiting for the playback thread to pause or stop.
#include <cstdint>
#include <span>
#include <string_view>

namespace player {

// Pane and channel number of "every pane" / a quad picture.
inline constexpr int kAllChannels = 255;

class PlaybackHost {
public:
    virtual ~PlaybackHost() = default;

    // Status line: "Loading.....", "Play", "Pause", "Stop", the speed labels, or "".
    virtual void ShowStatusText(std::string_view text) = 0;
    virtual void SetSliderRange(int maximum) = 0;
    virtual void SetSliderPosition(int position) = 0;
    // Caption of pane 0-3: the time of the channel's key frame, "" to clear.
    virtual void ShowCaption(int pane, std::string_view text) = 0;
    // The motion or sensor flag of channel 0-3 changed; both current values are given.
    virtual void ShowEventFlags(int channel, bool motion, bool sensor) = 0;

    // The Sound button's "on" or "off" look.
    virtual void ShowSoundLook(bool on) = 0;
    // The volume slider: enabled or not; its position 0-16 when `level` >= 0.
    virtual void ShowVolumeSlider(bool enabled, int level) = 0;

    // The video display. A new picture format (index 0-3): the display takes it and makes
    // its four panes' surfaces again; false when one could not be made (playback stops).
    virtual bool SetPictureFormat(int formatIndex) = 0;
    // Each pane's output size from its client area: pane `channel` (0-3) or all four
    // (kAllChannels).
    virtual void RefreshOutputSize(int channel) = 0;
    // Decodes and draws one frame: layout 2 (quad picture, channel 0) or 1 (the picture of
    // `channel`), with the window's selected channel and digital zoom.
    virtual void ShowFrame(int layoutMode, int channel, std::span<const std::uint8_t> frame) = 0;

    // The playback thread has ended (end of the recording, Stop, a stalled timer).
    virtual void PlaybackEnded() {}
};

}  // namespace player
