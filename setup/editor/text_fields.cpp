/*
 * A constant table drives the setup text boxes: each row holds one BoxField for the old layout and
 * one for the new, and the record's current layout picks the one that applies. FieldText turns the
 * stored bytes into display text. CommitTextBox goes the other way and checks the typed text
 * before it writes. Both compute the offset in the same way, so they work on the same bytes.
 * Nothing is remembered between calls; the results go into the SettingsRecord passed in and the
 * returned outcome.
 */
#include "setup/editor/text_fields.h"

#include "setup/link/message_ids.h"
#include "setup/link/value_helpers.h"

#include <algorithm>
#include <stdexcept>

namespace setup {

namespace {

// The typing limit is one less than the field width, which leaves a byte for the closing NUL: a
// field 16 bytes wide takes 15 characters.
constexpr BoxField Text(PartId part, TextField field, EmptyText empty = EmptyText::Keep) {
    return {CommitRule::Text, part, field.offset, field.width, empty, KeyFilterKind::Name,
            static_cast<int>(field.width) - 1};
}
constexpr BoxField Ip(PartId part, std::size_t offset) {
    return {CommitRule::Ip, part, offset, 4, EmptyText::Keep, KeyFilterKind::Ip, 15};
}
// The width of 4 counts stored bytes and the limit of 4 counts digits; they are equal only by
// chance, since 9999 is the largest port accepted.
constexpr BoxField Port(std::size_t offset) {
    return {CommitRule::Port, PartId::Network, offset, 4, EmptyText::Keep, KeyFilterKind::Digit, 4};
}
// For a box that edits the same field under both layouts; the stride stays 0, so the channel has
// no effect on it.
constexpr TextBoxSpec Same(const char* name, BoxField field, bool masked = false) {
    return {name, field, field, 0, masked};
}

constexpr PartId kEvent = PartId::Event;
constexpr PartId kNetwork = PartId::Network;

// Camera offsets are those of channel 0, and the last number is the stride to the next channel:
// the name of channel 2 lies 2 * 20 = 40 bytes further on. The four server boxes hold an IP
// address in the old layout and a host name in the new one, in different fields. txtDNSAddress has
// an empty BoxField for the old layout, whose rule None makes it show and store nothing there.
const std::array<TextBoxSpec, 25> kBoxes{{
    {"txtCameraName", Text(PartId::Camera, camera::kName.At(camera::Channel(0))),
     Text(PartId::Camera, camera::kName.At(camera::Channel(0))), 20},
    {"txtPTZID",
     {CommitRule::PtzAddress, PartId::Camera, camera::Ptz(0) + camera::kPtzId, 1, EmptyText::Keep,
      KeyFilterKind::Digit, 3},
     {CommitRule::PtzAddress, PartId::Camera, camera::Ptz(0) + camera::kPtzId, 1, EmptyText::Keep,
      KeyFilterKind::Digit, 3},
     8},
    {"txtFtpServerIP", Ip(kEvent, event::kFtpServerIp), Text(kEvent, event::kFtpHostName, EmptyText::Clear)},
    Same("txtFtpID", Text(kEvent, event::kFtpUser)),
    Same("txtFtpPassword", Text(kEvent, event::kFtpPassword, EmptyText::Clear), true),
    Same("txtTargetPath", Text(kEvent, event::kFtpTargetPath)),
    {"txtSMTPServerIP", Ip(kEvent, event::kSmtpServerIp), Text(kEvent, event::kSmtpHostName, EmptyText::Clear)},
    Same("txtAuthenticationPassword", Text(kEvent, event::kMailAuthPassword, EmptyText::Clear), true),
    Same("txtIPAddress", Ip(kNetwork, network::kIpAddress)),
    Same("txtSubnetMask", Ip(kNetwork, network::kSubnetMask)),
    Same("txtGateway", Ip(kNetwork, network::kGateway)),
    Same("txtNetworkPort", Port(network::kStaticPort)),
    Same("txtDHCPPort", Port(network::kDhcpPort)),
    Same("txtPPPOEPort", Port(network::kPppoePort)),
    Same("txtID", Text(kNetwork, network::kPppoeId)),
    Same("txtPassword", Text(kNetwork, network::kPppoePassword), true),
    Same("txtAdminPassword", Text(kNetwork, network::kAdminPassword), true),
    Same("txtUserPassword", Text(kNetwork, network::kUserPassword), true),
    {"txtDNSServer1", Ip(kNetwork, network::kDdnsServer1), Text(kNetwork, network::kDdnsHost1, EmptyText::Clear)},
    Same("txtDNSPort1", Port(network::kDdnsPort1)),
    {"txtDNSServer2", Ip(kNetwork, network::kDdnsServer2), Text(kNetwork, network::kDdnsHost2, EmptyText::Clear)},
    Same("txtDNSPort2", Port(network::kDdnsPort2)),
    {"txtDNSAddress", BoxField{}, Ip(kNetwork, network::kDnsIp)},
    Same("txtDVRName", Text(PartId::System, systemset::kDvrName)),
    Same("txtSystemPassword",
         {CommitRule::SystemPassword, PartId::System, systemset::kPassword.offset, systemset::kPassword.width,
          EmptyText::Keep, KeyFilterKind::PasswordDigit, 6},
         true),
}};

// Latin-1 gives one byte per character, so a length limit in characters is also a limit in bytes;
// FieldText decodes with the same character set.
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// A whole number written in decimal digits only, no sign, blank or exponent.
std::optional<unsigned> PlainNumber(const QString& text) {
    // Nine digits at most keeps the value within 999999999, so toUInt cannot overflow. Comparing
    // with '0' and '9' keeps out the digits of other scripts, which QChar::isDigit would let
    // through.
    if (text.isEmpty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    return text.toUInt();
}

// The size test comes first because all_of is true for an empty text.
bool IsSystemPassword(const QString& text) {
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](QChar c) { return IsPasswordDigitKey(c.unicode()); });
}

}  // namespace

const std::array<TextBoxSpec, 25>& TextBoxes() { return kBoxes; }

// The name is compared by content and case matters. The reference points into the constant table,
// so callers may keep it.
const TextBoxSpec& TextBox(std::string_view name) {
    for (const TextBoxSpec& box : kBoxes) {
        if (name == box.name)
            return box;
    }
    throw std::out_of_range("no text box named " + std::string(name));
}

// Name leaves the switch and shares the final return, so a value outside the enum also gets the
// name filter.
bool (*KeyFilterFunction(KeyFilterKind kind))(int) {
    switch (kind) {
    case KeyFilterKind::Digit: return IsDigitKey;
    case KeyFilterKind::Ip: return IsIpKey;
    case KeyFilterKind::PasswordDigit: return IsPasswordDigitKey;
    case KeyFilterKind::Name: break;
    }
    return IsNameKey;
}

// The caller must pass a channel that exists, as it goes straight into the offset. A PTZ address
// is read as a single byte and so shows as 0 to 255.
std::optional<QString> FieldText(const SettingsRecord& record, const TextBoxSpec& box, int channel) {
    const BoxField& field = box.In(record.layout);
    const ConstPartBytes part = record.Part(field.part);
    const std::size_t offset = field.offset + box.channelStride * static_cast<std::size_t>(channel);
    switch (field.rule) {
    case CommitRule::None: return std::nullopt;
    case CommitRule::Text:
    case CommitRule::SystemPassword: return QString::fromLatin1(ReadText(part, {offset, field.width}));
    case CommitRule::Ip: return QString::fromStdString(DottedIpv4(ReadIpv4(part, offset)));
    case CommitRule::Port: return QString::number(ReadPort(part, offset));
    case CommitRule::PtzAddress: return QString::number(part[offset]);
    }
    return std::nullopt;
}

CommitOutcome CommitTextBox(SettingsRecord& record, const TextBoxSpec& box, int channel, const QString& text,
                            std::optional<EmptyText> empty) {
    const BoxField& field = box.In(record.layout);
    const PartBytes part = record.Part(field.part);
    const std::size_t offset = field.offset + box.channelStride * static_cast<std::size_t>(channel);
    CommitOutcome outcome;
    // Marks the outcome as refused and returns it; it is called before the write in each rule,
    // which keeps the record unchanged.
    const auto refuse = [&](int message) {
        outcome.accepted = false;
        outcome.message = message;
        return outcome;
    };

    // Empty text is settled before the rules run. A system password is left out so that an empty
    // one fails its own check and is refused with a message; None is left out because it has no
    // stored value to show again.
    if (text.isEmpty() && field.rule != CommitRule::SystemPassword && field.rule != CommitRule::None) {
        // Only a Text field can be emptied. An IP, port or PTZ box gets its stored value back even
        // when the caller passes Clear.
        if (field.rule == CommitRule::Text && empty.value_or(field.empty) == EmptyText::Clear)
            WriteText(part, {offset, field.width}, "");
        else
            outcome.refill = FieldText(record, box, channel);
        return outcome;
    }

    switch (field.rule) {
    case CommitRule::None: break;
    case CommitRule::Text: WriteText(part, {offset, field.width}, Bytes(text)); break;
    case CommitRule::Ip: {
        const std::optional<Ipv4> address = ParseIpv4(Bytes(text));
        if (!address)
            return refuse(msg::kNotAnIpAddress);
        WriteIpv4(part, offset, *address);
        break;
    }
    case CommitRule::Port:
    case CommitRule::PtzAddress: {
        const bool port = field.rule == CommitRule::Port;
        const std::optional<unsigned> value = PlainNumber(text);
        // The range is tested before the value is narrowed: a PTZ address of 256 is refused here,
        // while the cast below would turn it into 0.
        if (!value || *value > (port ? 9999u : 255u))
            return refuse(msg::kNumberOutOfRange);
        if (port)
            WritePort(part, offset, *value);
        else
            part[offset] = static_cast<std::uint8_t>(*value);
        break;
    }
    case CommitRule::SystemPassword:
        if (!IsSystemPassword(text))
            return refuse(msg::kBadSystemPassword);
        WriteText(part, {offset, field.width}, Bytes(text));
        break;
    }
    return outcome;
}

}  // namespace setup
