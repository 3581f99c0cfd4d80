#include "media/display/video_manager.h"

namespace media {

// Single words read at drawing time: no lock.
void CVideoManager::SetChannelVisible(int channel, int flag) {
    if (ValidSlot(channel))
        visible_[Index(channel)] = flag;
}

void CVideoManager::SetRecordMark(int channel, int flag) {
    if (ValidSlot(channel))
        recordMark_[Index(channel)] = flag;
}

}  // namespace media
