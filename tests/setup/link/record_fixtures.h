#pragma once
// Records for the tests: every byte of every part (both layouts' copies) set to a value
// that depends on where it lies, so that a byte moved, dropped or swapped shows.
#include "setup/link/settings_record.h"

#include <cstdint>

namespace setup_test {

inline void FillPattern(setup::SettingsRecord& record, std::uint8_t seed) {
    for (int k = 0; k < setup::kPartCount; ++k) {
        for (setup::SettingsLayout layout : {setup::SettingsLayout::Old, setup::SettingsLayout::New}) {
            setup::PartBytes part = record.Part(static_cast<setup::PartId>(k), layout);
            for (std::size_t i = 0; i < part.size(); ++i)
                part[i] = static_cast<std::uint8_t>(seed + 7 * i + 31 * k + (layout == setup::SettingsLayout::New ? 101 : 0));
        }
    }
}

inline setup::SettingsRecord PatternedRecord(setup::SettingsLayout layout, std::uint8_t seed = 1) {
    setup::SettingsRecord record;
    record.layout = layout;
    FillPattern(record, seed);
    return record;
}

// The factory values the tests use where the settings store is not the point.
inline setup::FactoryDefaults TestFactory() { return {"324132", {192, 0, 2, 1}, {192, 0, 2, 2}}; }

}  // namespace setup_test
