#pragma once
// Ids of the language strings Kovant's code shows (captions carry theirs in the forms).
// The texts live in the language libraries, one table per interface language.
#include "setup/link/settings_file.h"

namespace setup::msg {

inline constexpr int kReadFromDvrTitle = 245;
inline constexpr int kWriteToDvrTitle = 246;
inline constexpr int kZoneSelect = 256;
inline constexpr int kZoneCancelSelection = 257;
// Com1 to Com4 could not be opened; their title.
inline constexpr int kComPortOpenFailed[4] = {259, 261, 262, 263};
inline constexpr int kSerialPortTitle = 260;
inline constexpr int kSerialPortClosed = 264;
inline constexpr int kFileSaved = 265;
inline constexpr int kFileSavedTitle = 266;
inline constexpr int kOpenDialogTitle = 267;
inline constexpr int kSaveDialogTitle = 268;
inline constexpr int kNoAnswer = 269;
inline constexpr int kNumberOutOfRange = 270;
inline constexpr int kNotAnIpAddress = 271;
// The saved serial port could not be reopened: text before and after its number.
inline constexpr int kReopenFailedBefore = 272;
inline constexpr int kReopenFailedAfter = 273;
inline constexpr int kRefusedReasonOne = 274;
inline constexpr int kRefused = 275;
inline constexpr int kBadChecksum = 276;
inline constexpr int kReadFinished = 277;
inline constexpr int kTransferFailed = 278;
inline constexpr int kReadEndBadChecksum = 279;
// A received packet is not sound: text before and after its number.
inline constexpr int kPacketDamagedBefore = 280;
inline constexpr int kPacketDamagedAfter = 281;
// The write-retry question: two lines and its title.
inline constexpr int kRetryLine1 = 282;
inline constexpr int kRetryLine2 = 283;
inline constexpr int kRetryTitle = 284;
inline constexpr int kWriteFinished = 285;
inline constexpr int kBadSystemPassword = 286;
inline constexpr int kFrameRateTooHigh = 287;
inline constexpr int kEmptyDvrAddress = 289;
// The login's DVR address is not a host name or IPv4 address; its port is not 1-65535.
inline constexpr int kBadDvrAddress = 303;
inline constexpr int kBadDvrPort = 304;
// Settings files that cannot be used.
inline constexpr int kFileNotSettings = 300;
inline constexpr int kFileUnreadable = 301;
inline constexpr int kFileNotSaved = 302;

// The message for a failed open or save.
constexpr int ForFileError(SettingsFileError error) {
    switch (error) {
    case SettingsFileError::UnknownVersion:
    case SettingsFileError::WrongSize: return kFileNotSettings;
    case SettingsFileError::WriteFailed: return kFileNotSaved;
    case SettingsFileError::CannotOpen:
    case SettingsFileError::ReadFailed:
    case SettingsFileError::None: break;
    }
    return kFileUnreadable;
}

}  // namespace setup::msg
