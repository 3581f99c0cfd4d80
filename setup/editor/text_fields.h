#pragma once
// The 25 text boxes of the setup tabs: which field of the record each one edits, how its
// text is checked and stored, and what it shows. Pure rules over the record; the windows
// call them when a box loses the focus and when a tab is checked before a command.
#include "setup/link/settings_record.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace setup {

enum class CommitRule {
    None,            // the box edits nothing in this layout
    Text,            // fixed-width text, NUL-padded
    Ip,              // dotted IPv4 into four bytes
    Port,            // 0 to 9999 into four big-endian bytes
    PtzAddress,      // 0 to 255 into one byte
    SystemPassword,  // six keys 1 to 4, then a NUL
};

// What an emptied text box does: show the stored text again (Keep), or empty the field.
enum class EmptyText { Keep, Clear };

enum class KeyFilterKind { Name, Digit, Ip, PasswordDigit };

struct BoxField {
    CommitRule rule = CommitRule::None;
    PartId part = PartId::Camera;
    std::size_t offset = 0;   // of channel 0 for the camera boxes
    std::size_t width = 0;    // text fields
    EmptyText empty = EmptyText::Keep;
    KeyFilterKind filter = KeyFilterKind::Name;
    int limit = 0;            // most characters the user can put in
};

struct TextBoxSpec {
    const char* name;
    BoxField oldLayout;
    BoxField newLayout;
    std::size_t channelStride = 0;  // camera boxes edit the selected channel's entry
    bool masked = false;            // passwords show "*"

    const BoxField& In(SettingsLayout layout) const {
        return layout == SettingsLayout::New ? newLayout : oldLayout;
    }
};

// All 25, in the order of the tabs.
const std::array<TextBoxSpec, 25>& TextBoxes();
const TextBoxSpec& TextBox(std::string_view name);  // throws std::out_of_range for an unknown name

bool (*KeyFilterFunction(KeyFilterKind kind))(int);

struct CommitOutcome {
    bool accepted = true;
    int message = 0;               // the refusal's message id (270, 271, 286)
    std::optional<QString> refill; // an emptied box shows the stored value again
};

// Checks `text` by the box's rule in the record's layout and stores it into the field of
// that layout (and of `channel` for the camera boxes). A refused text changes nothing.
// `empty` overrides the box's own empty-text rule where it has one.
CommitOutcome CommitTextBox(SettingsRecord& record, const TextBoxSpec& box, int channel, const QString& text,
                            std::optional<EmptyText> empty = std::nullopt);

// What the box shows for its field in the record's layout; nothing for a box that edits
// nothing in that layout.
std::optional<QString> FieldText(const SettingsRecord& record, const TextBoxSpec& box, int channel);

}  // namespace setup
