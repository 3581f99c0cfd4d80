#pragma once
// The display of one DVR connection of the client: four channel views over the video manager
// core, with the session's switches for which views take part in quad drawing and which
// paint the red record mark.
#include "media/display/video_manager_core.h"

namespace media {

class CVideoManager : public CVideoManagerCore {
public:
    static constexpr int kChannels = 4;

    CVideoManager() : CVideoManagerCore(kChannels) {}

    // Whether the channel's view takes part in quad drawing (initially all do).
    void SetChannelVisible(int channel, int flag);
    // Whether the channel's view paints the record mark (initially none does).
    void SetRecordMark(int channel, int flag);
};

}  // namespace media
