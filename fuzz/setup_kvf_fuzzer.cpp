// ".kvf" settings files as a user might open them: checked, loaded, and saved again.
#include "setup/link/settings_file.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

using namespace setup;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    LoadedSettings loaded;
    if (ParseSettingsFile(std::span<const std::uint8_t>(data, size), loaded) != SettingsFileError::None)
        return 0;
    SettingsRecord record;
    ApplyLoadedSettings(loaded, record);
    // A file that opens saves again byte for byte: nothing in it is lost or changed.
    const auto again = SerializeSettingsFile(record, loaded.videoType);
    if (again.size() != size || !std::equal(again.begin(), again.end(), data))
        std::abort();
    return 0;
}
