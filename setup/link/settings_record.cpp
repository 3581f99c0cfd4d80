/*
 * Hands out the parts of a settings record as byte spans and fills them with factory defaults. The
 * spans point into the record itself, so writing through one changes the record, and none may
 * outlive it. The event, network and system defaults depend on rec.layout, so the layout has to be
 * set before they run.
 */
#include "setup/link/settings_record.h"

#include <string>
#include <utility>

namespace setup {

ConstPartBytes SettingsRecord::Part(PartId part, SettingsLayout which) const {
    const bool isNew = which == SettingsLayout::New;
    switch (part) {
    case PartId::Camera: return camera;
    case PartId::Record: return record;
    case PartId::Event: return isNew ? ConstPartBytes(eventNew) : ConstPartBytes(eventOld);
    case PartId::Playback: return playback;
    case PartId::Display: return display;
    case PartId::Network: return isNew ? ConstPartBytes(networkNew) : ConstPartBytes(networkOld);
    case PartId::System: return system;
    }
    // A value outside the enumeration gets an empty span, matching the size of 0 that PartSize
    // gives for it.
    return {};
}

PartBytes SettingsRecord::Part(PartId part, SettingsLayout which) {
    // as_const selects the const overload; without it this function would call itself without end.
    // Casting the const away again is allowed because the record is not const here.
    const ConstPartBytes bytes = std::as_const(*this).Part(part, which);
    return {const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
}

void SetCameraDefaults(SettingsRecord& rec) {
    PartBytes part = rec.camera;
    for (int c = 0; c < camera::kChannels; ++c) {
        // Channel and PTZ entries are separate tables: for c = 2 the channel starts at 4 + 20 * 2
        // = 44 and its PTZ entry at 84 + 8 * 2 = 100.
        const std::size_t channel = camera::Channel(c);
        // Channels count from 0 but names from 1, giving "CH-01" to "CH-04". The fixed "0" suits
        // single-digit numbers only.
        WriteText(part, camera::kName.At(channel), "CH-0" + std::to_string(c + 1));
        part[channel + camera::kCovert] = 0;
        part[channel + camera::kContrast] = 8;
        part[channel + camera::kBrightness] = 8;
        part[channel + camera::kHue] = 8;
        part[channel + camera::kSharpness] = 8;

        const std::size_t ptz = camera::Ptz(c);
        part[ptz + camera::kPtzModel] = 0;
        part[ptz + camera::kPtzId] = static_cast<std::uint8_t>(c + 1);
        part[ptz + camera::kPtzReversePan] = 0;
        part[ptz + camera::kPtzReverseTilt] = 0;
        part[ptz + camera::kPtzReverseZoom] = 0;
        part[ptz + camera::kPtzReverseFocus] = 0;
        part[ptz + camera::kPtzBaudRate] = 2;  // 9600
    }
    part[camera::kSequenceTime] = 0;
}

void SetRecordDefaults(SettingsRecord& rec) {
    PartBytes part = rec.record;
    part[record::kRecordType] = 0;
    part[record::kMuxResolution] = 0;
    part[record::kAudioSync] = 0;
    for (int c = 0; c < camera::kChannels; ++c) {
        // The last channel starts at 5 + 172 * 3 = 521 and its schedule fills 525 to 692, right up
        // to the quad fields at 693.
        const std::size_t channel = record::MuxChannel(c);
        part[channel + record::kQuality] = 2;
        // Index 5 and 8 in both video types: 7 and 30 fps in NTSC, 6 and 25 in PAL.
        part[channel + record::FrameRate(0)] = 5;
        part[channel + record::FrameRate(1)] = 8;
        part[channel + record::kRecordMode] = 0;
        FillBytes(part, channel + record::kSchedule, record::kScheduleSize, 0);
    }
    part[record::kQuadResolution] = 0;
    part[record::kQuadQuality] = 2;
    part[record::kQuadAudio] = 0;
    part[record::kQuadFrameRate] = 8;
    part[record::kQuadRecordMode] = 0;
    // Offset 701 plus 168 bytes is 869, the exact size of the part, so a longer schedule would
    // throw.
    FillBytes(part, record::kQuadSchedule, record::kScheduleSize, 0);
}

void SetEventDefaults(SettingsRecord& rec) {
    PartBytes part = rec.Event();
    for (int c = 0; c < camera::kChannels; ++c) {
        part[event::Sensitivity(c)] = 4;
        // Sets all 54 bytes of the zone. Zone(3) covers 166 to 219, ending just before the quad
        // sensitivity at 220.
        FillBytes(part, event::Zone(c), event::kZoneSize, 0xFF);
    }
    part[event::kQuadSensitivity] = 4;
    FillBytes(part, event::kQuadZone, event::kZoneSize, 0xFF);
    // Sensor types, sensor links, alarm links and the relay time.
    FillBytes(part, event::SensorType(0), event::kRelayTime + 1 - event::SensorType(0), 0);
    WriteIpv4(part, event::kFtpServerIp, {});
    WriteText(part, event::kFtpUser, "anonymous");
    WriteText(part, event::kFtpPassword, "");
    WriteText(part, event::kFtpTargetPath, "/");
    part[event::kFtpImageLength] = 0;
    part[event::kPostAlarmTime] = 0;
    for (int i = 0; i < 4; ++i) {
        part[event::FtpOnSensor(i)] = 0;
        part[event::FtpOnMotion(i)] = 0;
    }
    part[event::kMailSendPeriod] = 0;
    part[event::kMailProhibition] = 0;
    part[event::kMailProhibitionStart] = 1;
    part[event::kMailProhibitionEnd] = 1;
    for (int k = 0; k < event::kMailReceivers; ++k)
        WriteText(part, event::MailReceiver(k), "");
    WriteText(part, event::kMailSender, "");
    WriteText(part, event::kMailAuthPassword, "");
    WriteIpv4(part, event::kSmtpServerIp, {});
    part[event::kMailAuthentication] = 0;
    part[event::kEventLog] = 0;
    // These fields start at 578, where the old copy ends, so writing them in the old layout would
    // throw in CheckRange.
    if (rec.layout == SettingsLayout::New) {
        WriteText(part, event::kFtpHostName, "");
        WriteText(part, event::kSmtpHostName, "");
    }
}

// The part's fourth byte has no named field and keeps its value.
void SetPlaybackDefaults(SettingsRecord& rec) {
    rec.playback[playback::kChannel] = 0;
    rec.playback[playback::kStartingPoint] = 1;
    rec.playback[playback::kAudio] = 1;
}

// Bytes 5 to 7 have no named field and keep their values.
void SetDisplayDefaults(SettingsRecord& rec) {
    rec.display[display::kAlphaBlending] = 3;
    rec.display[display::kCameraName] = 1;
    rec.display[display::kTimeDate] = 1;
    rec.display[display::kHddStatus] = 1;
    rec.display[display::kBorders] = 1;
}

void SetNetworkDefaults(SettingsRecord& rec, const FactoryDefaults& factory) {
    const bool isNew = rec.layout == SettingsLayout::New;
    PartBytes part = rec.Network();
    part[network::kType] = 0;
    part[network::kTypeCopy] = 0;
    // The same password goes into 7-byte fields here and a 13-byte PPPoE field below. WriteText
    // cuts it to each width, so one longer than 7 characters would be stored differently in them.
    WriteText(part, network::kAdminPassword, factory.dvrPassword);
    WriteText(part, network::kUserPassword, factory.dvrPassword);
    WriteIpv4(part, network::kDdnsServer1, factory.dnsServerA);
    WriteIpv4(part, network::kDdnsServer2, {});
    // Stored big-endian in four bytes: 7100 becomes 0, 0, 27, 188.
    WritePort(part, network::kDdnsPort1, 7100);
    WritePort(part, network::kDdnsPort2, isNew ? 7100 : 0);
    part[network::kDdnsLink] = 0;
    WritePort(part, network::kStaticPort, 80);
    WriteIpv4(part, network::kIpAddress, {192, 168, 1, 200});
    WriteIpv4(part, network::kSubnetMask, {255, 255, 255, 0});
    WriteIpv4(part, network::kGateway, {192, 168, 1, 1});
    WritePort(part, network::kDhcpPort, 80);
    WritePort(part, network::kPppoePort, 80);
    WriteText(part, network::kPppoeId, "dvr");
    WriteText(part, network::kPppoePassword, factory.dvrPassword);
    // These fields start at 112, the size of the old copy, so they exist only in the new one.
    if (isNew) {
        WriteIpv4(part, network::kDnsIp, {});
        // The new layout names its DDNS servers by text, so the addresses are written in dotted
        // form, at most 15 characters in a 32-byte field. dnsServerB is used only here; the old
        // layout gets no second server.
        WriteText(part, network::kDdnsHost1, DottedIpv4(factory.dnsServerA));
        WriteText(part, network::kDdnsHost2, DottedIpv4(factory.dnsServerB));
    }
}

void SetSystemDefaults(SettingsRecord& rec, const FactoryDefaults& factory) {
    PartBytes part = rec.system;
    WriteText(part, systemset::kDvrName, "4CH DVR");
    WriteText(part, systemset::kPassword, factory.dvrPassword);
    part[systemset::kPasswordOnRecordStop] = 0;
    part[systemset::kPasswordOnMenuEnter] = 0;
    part[systemset::kPasswordOnSystemOff] = 1;
    part[systemset::kAutoKeyLock] = 0;
    part[systemset::kTimeFormat] = 0;
    part[systemset::kDateFormat] = 0;
    part[systemset::kDaylightSaving] = 0;
    // Months and days count from 1, so 0 would not name a date.
    part[systemset::kDstStartMonth] = 1;
    part[systemset::kDstStartDay] = 1;
    part[systemset::kDstEndMonth] = 1;
    part[systemset::kDstEndDay] = 1;
    part[systemset::kDstApplyHour] = 0;
    part[systemset::kBuzzerSensor] = 0;
    part[systemset::kBuzzerMotion] = 0;
    part[systemset::kBuzzerVideoLoss] = 0;
    // Both layouts share the system part but code this byte differently: a letter in the new one,
    // 17 times the list index in the old one, where 0 is the first entry.
    const std::uint8_t osd = rec.layout == SettingsLayout::New ? 'E' : 0;
    part[systemset::kOsdLanguage] = osd;
    part[systemset::kOsdLanguageCopy] = osd;
    // Not a port; WritePort serves here to clear all four bytes at once.
    WritePort(part, systemset::kHiddenWord, 0);
    part[systemset::kHddWriteMode] = 1;
    part[systemset::kHddFunction] = 0;
    part[systemset::kHddFunctionCopy] = 0;
    part[systemset::kForcedDeletion] = 0;
    // Each port takes a pair of bytes: p = 4 uses 60 and 61. Bytes 62 and 63 are left alone.
    for (int p = 0; p < systemset::kAuxPorts; ++p) {
        part[systemset::AuxActiveLevel(p)] = 0;
        part[systemset::AuxFunction(p)] = 0;
    }
}

// The calls write separate parts and none changes rec.layout, so their order does not affect the
// result. Event and network defaults reach only the copies of the current layout; after a switch
// to the other layout, its copies still hold what they held before.
void SetAllDefaults(SettingsRecord& rec, const FactoryDefaults& factory) {
    SetCameraDefaults(rec);
    SetRecordDefaults(rec);
    SetEventDefaults(rec);
    SetPlaybackDefaults(rec);
    SetDisplayDefaults(rec);
    SetNetworkDefaults(rec, factory);
    SetSystemDefaults(rec, factory);
}

}  // namespace setup
