#pragma once
// Moving the user's settings between the DVR's two configuration layouts.
#include "setup/link/settings_record.h"

namespace setup {

// Switches the record to `target`: copies every field of the event and network parts
// from the copy in use into the target's copy (reserved bytes excepted), resets the
// fields only the new layout has when converting to it, re-encodes the OSD language byte
// and sets `record.layout`. The source copies stay as they were.
//
// Returns false and changes nothing when `target` is already in use: copying the other
// layout's (possibly never filled) copies over the user's settings would lose them.
bool ConvertLayout(SettingsRecord& record, SettingsLayout target, const FactoryDefaults& factory);

// The OSD language byte in the other layout's encoding (new: a letter; old: 17 x index).
std::uint8_t OsdLanguageToNew(std::uint8_t oldValue);
std::uint8_t OsdLanguageToOld(std::uint8_t newValue);

}  // namespace setup
