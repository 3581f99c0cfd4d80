// The audio session fed arbitrary streams as its connection reads them: reassembly, mutes,
// the recording of each frame into a file of a temporary folder, the A-law expansion and the
// playback ring on a capture device. The first byte chooses the mutes and the recorded
// channel, the second the size of the reads; the rest is the stream.
#include "dvr/recording_file.h"
#include "media/audio/audio_session.h"
#include "platform/audio_out.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "ktr-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::uint8_t choice = data[0];
    const std::size_t step = 1 + data[1] * 16u;
    data += 2;
    size -= 2;

    auto capture = std::make_shared<platform::AudioCapture>(platform::AudioCapture::Options{false, true});
    media::AudioSessionOptions options;
    options.deviceFactory = [capture] { return capture->MakeDevice(); };
    media::CAudioSession session(nullptr, "127.0.0.1", 0, "admin", "1234", 1, 7, options);
    for (int ch = 0; ch < 4; ++ch)
        session.SetChannelMute(ch, (choice >> ch) & 1);
    const std::filesystem::path path = Folder() / "audio.xvr";
    dvr::RecordingFile file;
    const int recorded = (choice >> 4) & 7;  // 0-3 a channel, 4 all of them, above none
    if (recorded <= 4 && file.Create(path))
        session.SetRecordFile(recorded == 4 ? 255 : recorded, &file, true);
    for (std::size_t at = 0; at < size; at += step) {
        if (session.ParseStream(data + at, std::min(step, size - at)) == 0)
            break;
        capture->CompleteOne();
    }
    session.SetRecordFile(255, nullptr, false);
    session.Stop();
    file.Close();
    std::error_code error;
    std::filesystem::remove(path, error);
    return 0;
}
