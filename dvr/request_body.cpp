/*
 * Builds the form text of the DVR's requests, or returns an error with an empty text. The
 * functions keep no state between calls. Builders that take text or limited numbers check them
 * before joining anything, so a refused request never yields a partial body. Text goes through
 * IsSafeFormValue, search fields through InRange, and Mode or WithCid supplies the leading fields
 * that several bodies share.
 */
#include "dvr/request_body.h"

#include <cstdio>

namespace dvr {
namespace {

// Shared by the live, playback and audio logins; the login for one camera writes its own CH
// instead.
constexpr const char* kStreamTail = "&VER=1000&CH=255";

RequestBody Refused(BodyError error) { return RequestBody{{}, error}; }

bool AllSafe(std::initializer_list<std::string_view> values) {
    for (std::string_view value : values) {
        if (!IsSafeFormValue(value)) {
            return false;
        }
    }
    return true;
}

std::string Mode(RequestMode mode) { return "MODE=" + std::to_string(static_cast<int>(mode)); }

bool InRange(int value, int low, int high) { return value >= low && value <= high; }

// The year limits also keep the stamp at a fixed width: year - 2000 stays within 0-99, which fits
// the two digits it is given.
bool ValidSearchTime(const SearchTime& t) {
    return InRange(t.year, 2000, 2099) && InRange(t.month, 1, 12) && InRange(t.day, 1, 31) &&
           InRange(t.hour, 0, 23) && InRange(t.minute, 0, 59) && InRange(t.second, 0, 59);
}

// YYMMDDhhmmss, each field as two digits.
std::string SearchStamp(const SearchTime& t) {
    char text[80];  // room for any int, though the fields are checked first
    // 20 November 2006, 09:30:00 becomes "061120093000"; the zero padding keeps each field at its
    // place.
    std::snprintf(text, sizeof text, "%02d%02d%02d%02d%02d%02d", t.year - 2000, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

std::string WithCid(int connectionId, CommandOp op) {
    return Mode(RequestMode::Command) + "&CID=" + std::to_string(connectionId) +
           "&OP=" + std::to_string(static_cast<int>(op));
}

}  // namespace

// The four stream modes share the default branch, as would a value outside the enumeration.
const char* AgentName(RequestMode mode) {
    switch (mode) {
        case RequestMode::Search:
            return "MPEGSEARCH";
        case RequestMode::Command:
            return "MPEGCGITEST";
        default:
            return "HTTPCONNECT";
    }
}

bool IsSafeFormValue(std::string_view value) {
    for (char c : value) {
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters in the comparison below; the cast lets non-ASCII text through.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '&' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

RequestBody LiveLoginBody(std::string_view userId, std::string_view password) {
    if (!AllSafe({userId, password})) {
        return Refused(BodyError::UnsafeValue);
    }
    return {Mode(RequestMode::LiveStream) + "&ID=" + std::string(userId) + "&PW=" + std::string(password) +
            kStreamTail};
}

RequestBody LiveLoginBody(std::string_view userId, std::string_view password, int channel) {
    // Checked ahead of the text, so a bad channel is reported as OutOfRange even when the user
    // name or password is unsafe too.
    if (channel < 0 || channel > 3) {
        return Refused(BodyError::OutOfRange);
    }
    if (!AllSafe({userId, password})) {
        return Refused(BodyError::UnsafeValue);
    }
    return {Mode(RequestMode::LiveStream) + "&ID=" + std::string(userId) + "&PW=" + std::string(password) +
            "&VER=1000&CH=" + std::to_string(channel + 1)};
}

RequestBody PlaybackLoginBody(std::string_view remoteFile, std::string_view userId, std::string_view password) {
    // The file name gets the same check as the credentials, since an "&" in it would end FILENAME
    // early and begin another field.
    if (!AllSafe({remoteFile, userId, password})) {
        return Refused(BodyError::UnsafeValue);
    }
    return {Mode(RequestMode::Playback) + "&FILENAME=" + std::string(remoteFile) + "&ID=" + std::string(userId) +
            "&PW=" + std::string(password) + kStreamTail};
}

RequestBody AudioLoginBody(bool playback, std::string_view userId, std::string_view password,
                           std::uint8_t streamConnectionId) {
    if (!AllSafe({userId, password})) {
        return Refused(BodyError::UnsafeValue);
    }
    const RequestMode mode = playback ? RequestMode::PlaybackAudio : RequestMode::LiveAudio;
    // The sum is made in int, so it does not wrap at 256: stream CID 200 gives "&CID=300", not 44.
    return {Mode(mode) + "&ID=" + std::string(userId) + "&PW=" + std::string(password) + kStreamTail +
            "&CID=" + std::to_string(streamConnectionId + kAudioConnectionIdOffset)};
}

RequestBody SearchBody(const SearchRequest& request) {
    // An enum variable can hold an int that none of its names stands for, so the number is checked
    // like the other fields.
    const int event = static_cast<int>(request.event);
    if (!ValidSearchTime(request.start) || !ValidSearchTime(request.end) || !InRange(request.channel, 0, 3) ||
        !InRange(event, 0, 2)) {
        return Refused(BodyError::OutOfRange);
    }
    // CH counts from 0 here, unlike in the login for one camera: channel 2 is sent as "CH=2" in a
    // search but as "CH=3" in that login.
    return {Mode(RequestMode::Search) + "&STARTTIME=" + SearchStamp(request.start) +
            "&ENDTIME=" + SearchStamp(request.end) + "&CH=" + std::to_string(request.channel) +
            "&EVENT=" + std::to_string(event)};
}

RequestBody CommandBody(CommandOp op, std::uint8_t connectionId, std::uint8_t channel, std::uint8_t req,
                        std::string_view remotePath, std::uint64_t size) {
    const std::string channelField = "&CH=" + std::to_string(channel);
    const std::string reqFields = "&LEN=1&REQ=" + std::to_string(req);
    // There is no default branch, so an OP without a case drops to the UnknownOperation return at
    // the end. Arguments an OP does not use are ignored without being checked.
    switch (op) {
        case CommandOp::ChannelSwitch:
        case CommandOp::CameraControl:
            return {WithCid(connectionId, op) + channelField + reqFields};
        case CommandOp::PlaybackControl:
            return {WithCid(connectionId, op) + reqFields};
        case CommandOp::Logout:
        case CommandOp::ToggleRecording:
            return {WithCid(connectionId, op)};
        case CommandOp::CloseAudio:
            // Takes the stream's CID, not the audio connection's: the offset is added here, and a
            // caller that had added it already would name the wrong connection.
            return {WithCid(connectionId + kAudioConnectionIdOffset, op)};
        case CommandOp::RamdiskUploaded:
        case CommandOp::KernelUploaded: {
            if (!IsSafeFormValue(remotePath)) {
                return Refused(BodyError::UnsafeValue);
            }
            if (size > 0x7FFFFFFFu) {
                return Refused(BodyError::OutOfRange);
            }
            // LEN counts the bytes of this joined value, not of the path alone: "/tmp/a" with size
            // 1000 gives "/tmp/a|1000", sent as "&LEN=11&REQ=/tmp/a|1000".
            const std::string value = std::string(remotePath) + "|" + std::to_string(size);
            return {Mode(RequestMode::Command) + "&OP=" + std::to_string(static_cast<int>(op)) +
                    "&LEN=" + std::to_string(value.size()) + "&REQ=" + value};
        }
    }
    return Refused(BodyError::UnknownOperation);
}

}  // namespace dvr
