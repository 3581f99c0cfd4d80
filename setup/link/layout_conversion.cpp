#include "setup/link/layout_conversion.h"

#include <algorithm>
#include <cstddef>

namespace setup {

namespace {

// Byte ranges [begin, end) that carry a field shown in both layouts; the reserved bytes
// between them are not copied.
struct ByteRange {
    std::size_t begin;
    std::size_t end;
};

constexpr ByteRange kEventFields[] = {
    {0, 220},    // four sensitivities and the four channel zones
    {220, 221},  // Quad sensitivity
    {224, 295},  // Quad zone, sensor types and links, alarm links, relay time
    {298, 299},  // post-alarm record time
    {302, 351},  // FTP server IPv4, user ID, password
    {354, 376},  // target path, image count
    {378, 523},  // FTP triggers, mail period and prohibition, receivers, SMTP IPv4, authentication
    {526, 571},  // sender address, authentication password
    {574, 575},  // event log
};

constexpr ByteRange kNetworkFields[] = {
    {0, 2},    // network type and its copy
    {4, 11},   // admin password
    {12, 19},  // user password
    {20, 37},  // DDNS servers, their ports, DDNS link
    {40, 109}, // static port, address, mask, gateway, DHCP and PPPoE ports, PPPoE ID and password
};

template <std::size_t N>
void CopyRanges(ConstPartBytes from, PartBytes to, const ByteRange (&ranges)[N]) {
    for (const ByteRange& range : ranges)
        std::copy(from.begin() + static_cast<std::ptrdiff_t>(range.begin),
                  from.begin() + static_cast<std::ptrdiff_t>(range.end),
                  to.begin() + static_cast<std::ptrdiff_t>(range.begin));
}

constexpr std::uint8_t kOsdLetters[] = {'E', 'K', 'J', 'S'};

}  // namespace

std::uint8_t OsdLanguageToNew(std::uint8_t oldValue) {
    const unsigned index = oldValue & 0x0F;
    return index < std::size(kOsdLetters) ? kOsdLetters[index] : oldValue;
}

std::uint8_t OsdLanguageToOld(std::uint8_t newValue) {
    for (std::size_t i = 0; i < std::size(kOsdLetters); ++i) {
        if (newValue == kOsdLetters[i])
            return static_cast<std::uint8_t>(0x11 * i);
    }
    return 0;  // German, French and anything else: the old list has only four languages
}

bool ConvertLayout(SettingsRecord& record, SettingsLayout target, const FactoryDefaults& factory) {
    if (record.layout == target)
        return false;
    const SettingsLayout source = record.layout;
    CopyRanges(record.Part(PartId::Event, source), record.Part(PartId::Event, target), kEventFields);
    CopyRanges(record.Part(PartId::Network, source), record.Part(PartId::Network, target), kNetworkFields);
    record.layout = target;

    std::uint8_t& osd = record.system[systemset::kOsdLanguage];
    if (target == SettingsLayout::New) {
        // The host names are not derived from the old layout's IPv4 bytes.
        PartBytes event = record.Event();
        WriteText(event, event::kFtpHostName, "");
        WriteText(event, event::kSmtpHostName, "");
        PartBytes net = record.Network();
        WriteIpv4(net, network::kDnsIp, {});
        WriteText(net, network::kDdnsHost1, DottedIpv4(factory.dnsServerA));
        WriteText(net, network::kDdnsHost2, DottedIpv4(factory.dnsServerB));
        osd = OsdLanguageToNew(osd);
    } else {
        osd = OsdLanguageToOld(osd);
    }
    return true;
}

}  // namespace setup
