#pragma once
// The DVR's whole configuration as Kovant edits it: seven parts kept as the exact byte
// images the DVR and the ".kvf" files use, with named offsets for every field.
//
// The event and network parts differ between the DVR's two configuration layouts
// ("Old Version" and "New Version"); the record keeps one copy of each per layout, and
// `layout` says which copy is shown, edited, defaulted, packed, saved and filled. Bytes
// that no field names (reserved) are never written by the defaults and are carried
// unchanged through files and transfers.
#include "setup/link/record_bytes.h"
#include "setup/link/value_helpers.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace setup {

enum class SettingsLayout : std::uint8_t { Old = 0, New = 1 };
enum class VideoType : std::int16_t { Ntsc = 0, Pal = 1 };

// The parts in transfer (and file) order.
enum class PartId : int { Camera = 0, Record, Event, Playback, Display, Network, System };
inline constexpr int kPartCount = 7;

inline constexpr std::size_t kCameraSize = 116;
inline constexpr std::size_t kRecordSize = 869;
inline constexpr std::size_t kEventSizeOld = 578;
inline constexpr std::size_t kEventSizeNew = 642;
inline constexpr std::size_t kPlaybackSize = 4;
inline constexpr std::size_t kDisplaySize = 8;
inline constexpr std::size_t kNetworkSizeOld = 112;
inline constexpr std::size_t kNetworkSizeNew = 180;
inline constexpr std::size_t kSystemSize = 64;

constexpr std::size_t PartSize(PartId part, SettingsLayout layout) {
    const bool isNew = layout == SettingsLayout::New;
    switch (part) {
    case PartId::Camera: return kCameraSize;
    case PartId::Record: return kRecordSize;
    case PartId::Event: return isNew ? kEventSizeNew : kEventSizeOld;
    case PartId::Playback: return kPlaybackSize;
    case PartId::Display: return kDisplaySize;
    case PartId::Network: return isNew ? kNetworkSizeNew : kNetworkSizeOld;
    case PartId::System: return kSystemSize;
    }
    return 0;
}

// The byte images of the seven parts; every byte zero until defaults, a file or the DVR
// fill them.
struct SettingsRecord {
    SettingsLayout layout = SettingsLayout::Old;
    std::array<std::uint8_t, kCameraSize> camera{};
    std::array<std::uint8_t, kRecordSize> record{};
    std::array<std::uint8_t, kEventSizeOld> eventOld{};
    std::array<std::uint8_t, kEventSizeNew> eventNew{};
    std::array<std::uint8_t, kPlaybackSize> playback{};
    std::array<std::uint8_t, kDisplaySize> display{};
    std::array<std::uint8_t, kNetworkSizeOld> networkOld{};
    std::array<std::uint8_t, kNetworkSizeNew> networkNew{};
    std::array<std::uint8_t, kSystemSize> system{};

    // A part in the given layout (the camera, record, playback, display and system parts
    // are the same in both).
    PartBytes Part(PartId part, SettingsLayout which);
    ConstPartBytes Part(PartId part, SettingsLayout which) const;
    // A part in the layout in use.
    PartBytes Part(PartId part) { return Part(part, layout); }
    ConstPartBytes Part(PartId part) const { return Part(part, layout); }

    PartBytes Event() { return Part(PartId::Event); }
    ConstPartBytes Event() const { return Part(PartId::Event); }
    PartBytes Network() { return Part(PartId::Network); }
    ConstPartBytes Network() const { return Part(PartId::Network); }

    bool operator==(const SettingsRecord&) const = default;
};

// What the program keeps beside the record.
struct ProgramState {
    VideoType videoType = VideoType::Ntsc;
    std::string modelName;                 // the model chosen at start, "4CH DVR"
    std::int32_t languageId = 0;           // Windows language identifier of the interface
    bool languageLibraryLoaded = false;    // the library of languageId was found
    bool fileLoadInProgress = false;       // a settings file is being shown
};

// The factory values that come from the program's settings rather than from code:
// the default password of the DVR (system, admin, user and PPPoE) and the two DDNS
// servers. See factory_settings.h.
struct FactoryDefaults {
    std::string dvrPassword;
    Ipv4 dnsServerA{};
    Ipv4 dnsServerB{};
};

// The factory defaults of each part. Each writes only the fields the DVR's defaults
// name, in the copy of the layout in use; reserved bytes and the other layout's copies
// stay as they are.
void SetCameraDefaults(SettingsRecord& record);
void SetRecordDefaults(SettingsRecord& record);
void SetEventDefaults(SettingsRecord& record);
void SetPlaybackDefaults(SettingsRecord& record);
void SetDisplayDefaults(SettingsRecord& record);
void SetNetworkDefaults(SettingsRecord& record, const FactoryDefaults& factory);
void SetSystemDefaults(SettingsRecord& record, const FactoryDefaults& factory);
// All seven, in part order ("Default Value Setting" and start-up).
void SetAllDefaults(SettingsRecord& record, const FactoryDefaults& factory);

// Field offsets, from the start of each part.

namespace camera {
inline constexpr std::size_t kSequenceTime = 0;       // list index: 2, 4, 5, 8, 10, 15, 30 s
inline constexpr int kChannels = 4;
// Channel c (0-3): name, covert and picture settings.
constexpr std::size_t Channel(int c) { return 4 + 20 * static_cast<std::size_t>(c); }
inline constexpr TextField kName{0, 13};
inline constexpr std::size_t kCovert = 15;
inline constexpr std::size_t kContrast = 16;
inline constexpr std::size_t kBrightness = 17;
inline constexpr std::size_t kHue = 18;
inline constexpr std::size_t kSharpness = 19;
// Pan/tilt/zoom entry of channel c.
constexpr std::size_t Ptz(int c) { return 84 + 8 * static_cast<std::size_t>(c); }
inline constexpr std::size_t kPtzModel = 0;
inline constexpr std::size_t kPtzId = 1;
inline constexpr std::size_t kPtzReversePan = 2;
inline constexpr std::size_t kPtzReverseTilt = 3;
inline constexpr std::size_t kPtzReverseZoom = 4;
inline constexpr std::size_t kPtzReverseFocus = 5;
inline constexpr std::size_t kPtzBaudRate = 6;          // list index: 2400 ... 115200
}  // namespace camera

namespace record {
inline constexpr std::size_t kScheduleSize = 168;      // 7 days x 24 hours
inline constexpr std::size_t kRecordType = 0;          // 0 MUX, 1 QUAD
inline constexpr std::size_t kMuxBegin = 1;
inline constexpr std::size_t kMuxSize = 692;
inline constexpr std::size_t kMuxResolution = 1;
inline constexpr std::size_t kAudioSync = 2;
constexpr std::size_t MuxChannel(int c) { return 5 + 172 * static_cast<std::size_t>(c); }
inline constexpr std::size_t kQuality = 0;
constexpr std::size_t FrameRate(int resolution) { return 1 + static_cast<std::size_t>(resolution); }
inline constexpr std::size_t kRecordMode = 3;
inline constexpr std::size_t kSchedule = 4;
inline constexpr std::size_t kQuadBegin = 693;
inline constexpr std::size_t kQuadSize = 176;
inline constexpr std::size_t kQuadResolution = 693;
inline constexpr std::size_t kQuadQuality = 694;
inline constexpr std::size_t kQuadAudio = 695;
inline constexpr std::size_t kQuadFrameRate = 696;
inline constexpr std::size_t kQuadRecordMode = 697;
inline constexpr std::size_t kQuadSchedule = 701;
}  // namespace record

namespace event {
inline constexpr std::size_t kZoneSize = 54;
constexpr std::size_t Sensitivity(int c) { return static_cast<std::size_t>(c); }
constexpr std::size_t Zone(int c) { return 4 + kZoneSize * static_cast<std::size_t>(c); }
inline constexpr std::size_t kQuadSensitivity = 220;
inline constexpr std::size_t kQuadZone = 224;
constexpr std::size_t SensorType(int s) { return 278 + static_cast<std::size_t>(s); }
constexpr std::size_t SensorChannel(int s) { return 282 + static_cast<std::size_t>(s); }
constexpr std::size_t AlarmOnSensor(int s) { return 286 + static_cast<std::size_t>(s); }
constexpr std::size_t AlarmOnMotion(int c) { return 290 + static_cast<std::size_t>(c); }
inline constexpr std::size_t kRelayTime = 294;
inline constexpr std::size_t kPostAlarmTime = 298;
inline constexpr std::size_t kFtpServerIp = 302;        // edited in the old layout only
inline constexpr TextField kFtpUser{306, 32};
inline constexpr TextField kFtpPassword{338, 13};
inline constexpr TextField kFtpTargetPath{354, 21};
inline constexpr std::size_t kFtpImageLength = 375;
constexpr std::size_t FtpOnSensor(int s) { return 378 + static_cast<std::size_t>(s); }
constexpr std::size_t FtpOnMotion(int c) { return 382 + static_cast<std::size_t>(c); }
inline constexpr std::size_t kMailSendPeriod = 386;
inline constexpr std::size_t kMailProhibition = 387;
inline constexpr std::size_t kMailProhibitionStart = 388;
inline constexpr std::size_t kMailProhibitionEnd = 389;
inline constexpr int kMailReceivers = 4;
constexpr TextField MailReceiver(int k) { return {390 + 32 * static_cast<std::size_t>(k), 32}; }
inline constexpr std::size_t kSmtpServerIp = 518;       // edited in the old layout only
inline constexpr std::size_t kMailAuthentication = 522;
inline constexpr TextField kMailSender{526, 32};
inline constexpr TextField kMailAuthPassword{558, 13};
inline constexpr std::size_t kEventLog = 574;
// New layout only.
inline constexpr TextField kFtpHostName{578, 32};
inline constexpr TextField kSmtpHostName{610, 32};
}  // namespace event

namespace playback {
inline constexpr std::size_t kChannel = 0;
inline constexpr std::size_t kStartingPoint = 1;        // 0 FIRST, 1 LAST
inline constexpr std::size_t kAudio = 2;
}  // namespace playback

namespace display {
inline constexpr std::size_t kCameraName = 0;
inline constexpr std::size_t kTimeDate = 1;
inline constexpr std::size_t kHddStatus = 2;
inline constexpr std::size_t kBorders = 3;
inline constexpr std::size_t kAlphaBlending = 4;
}  // namespace display

namespace network {
inline constexpr std::size_t kType = 0;                 // 0 STATIC, 1 DHCP, 2 PPPoE
inline constexpr std::size_t kTypeCopy = 1;
inline constexpr TextField kAdminPassword{4, 7};
inline constexpr TextField kUserPassword{12, 7};
inline constexpr std::size_t kDdnsServer1 = 20;         // IPv4, edited in the old layout only
inline constexpr std::size_t kDdnsServer2 = 24;
inline constexpr std::size_t kDdnsPort1 = 28;
inline constexpr std::size_t kDdnsPort2 = 32;
inline constexpr std::size_t kDdnsLink = 36;
inline constexpr std::size_t kStaticPort = 40;
inline constexpr std::size_t kIpAddress = 44;
inline constexpr std::size_t kSubnetMask = 48;
inline constexpr std::size_t kGateway = 52;
inline constexpr std::size_t kDhcpPort = 56;
inline constexpr std::size_t kPppoePort = 60;
inline constexpr TextField kPppoeId{64, 32};
inline constexpr TextField kPppoePassword{96, 13};
// New layout only.
inline constexpr std::size_t kDnsIp = 112;
inline constexpr TextField kDdnsHost1{116, 32};
inline constexpr TextField kDdnsHost2{148, 32};
}  // namespace network

namespace systemset {
inline constexpr TextField kDvrName{0, 13};
inline constexpr TextField kPassword{16, 7};            // six digits 1-4, then NUL
inline constexpr std::size_t kPasswordOnRecordStop = 24;
inline constexpr std::size_t kPasswordOnMenuEnter = 25;
inline constexpr std::size_t kPasswordOnSystemOff = 26;
inline constexpr std::size_t kAutoKeyLock = 27;
inline constexpr std::size_t kTimeFormat = 28;
inline constexpr std::size_t kDateFormat = 29;
inline constexpr std::size_t kDaylightSaving = 30;
inline constexpr std::size_t kDstStartMonth = 31;       // 1-12
inline constexpr std::size_t kDstStartDay = 32;         // 1-31
inline constexpr std::size_t kDstEndMonth = 33;
inline constexpr std::size_t kDstEndDay = 34;
inline constexpr std::size_t kDstApplyHour = 35;
inline constexpr std::size_t kBuzzerSensor = 36;
inline constexpr std::size_t kBuzzerMotion = 37;
inline constexpr std::size_t kBuzzerVideoLoss = 38;
// New layout: the letter E, K, J, S, G or F; old layout: 17 x list index.
inline constexpr std::size_t kOsdLanguage = 40;
inline constexpr std::size_t kOsdLanguageCopy = 41;
inline constexpr std::size_t kHiddenWord = 44;          // four bytes no control shows
inline constexpr std::size_t kHddWriteMode = 48;        // 0 Once, 1 Overwrite
inline constexpr std::size_t kHddFunction = 49;
inline constexpr std::size_t kHddFunctionCopy = 50;
inline constexpr std::size_t kForcedDeletion = 51;      // 0 OFF, 1-100 days
inline constexpr int kAuxPorts = 5;                     // ports 1-2 inputs, 3-5 outputs
constexpr std::size_t AuxActiveLevel(int p) { return 52 + 2 * static_cast<std::size_t>(p); }
constexpr std::size_t AuxFunction(int p) { return 53 + 2 * static_cast<std::size_t>(p); }
}  // namespace systemset

}  // namespace setup
