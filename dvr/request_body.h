#pragma once
// The form bodies of the DVR's HTTP requests (MODE 0-5) and what goes with them: path,
// content type and agent names. Values are placed into a body as they are, without
// percent-encoding, because that is what the DVR reads; so a value that could add a field or
// break the request ("&", line breaks, control characters) is refused rather than sent. An
// "=" inside a value adds no field (a field's name ends at its first "="), and the DVR's own
// passwords may hold one.
#include <cstdint>
#include <string>
#include <string_view>

namespace dvr {

inline constexpr const char* kRequestPath = "/cgi-bin/webapp.cgi?";
inline constexpr const char* kFormContentTypeHeader = "Content-Type: application/x-www-form-urlencoded";

enum class RequestMode : int {
    LiveStream = 0,
    LiveAudio = 1,
    Playback = 2,
    PlaybackAudio = 3,
    Search = 4,
    Command = 5,
};

// "HTTPCONNECT" for the streams, "MPEGSEARCH" for a search, "MPEGCGITEST" for a command.
const char* AgentName(RequestMode mode);

// The audio connection and the command that closes it use the stream's CID + 100.
inline constexpr int kAudioConnectionIdOffset = 100;

// False for text that would change the body's fields: "&", CR, LF and every other control
// character (0x00-0x1F, 0x7F).
bool IsSafeFormValue(std::string_view value);

enum class BodyError {
    None,
    UnsafeValue,       // a value failed IsSafeFormValue
    OutOfRange,        // a number outside what the field can carry
    UnknownOperation,  // an OP the client does not send
};

struct RequestBody {
    std::string text;
    BodyError error = BodyError::None;

    bool ok() const { return error == BodyError::None; }
};

// MODE 0: "MODE=0&ID=..&PW=..&VER=1000&CH=255".
RequestBody LiveLoginBody(std::string_view userId, std::string_view password);
// MODE 0 for one camera: "CH" = channel + 1 (1-4) asks for that channel's frames alone.
RequestBody LiveLoginBody(std::string_view userId, std::string_view password, int channel);
// MODE 2: the recorded file on the DVR to play.
RequestBody PlaybackLoginBody(std::string_view remoteFile, std::string_view userId, std::string_view password);
// MODE 1 (live) or 3 (playback): the audio connection, CID = the stream's CID + 100.
RequestBody AudioLoginBody(bool playback, std::string_view userId, std::string_view password,
                           std::uint8_t streamConnectionId);

// MODE 4. Times are local, year 2000-2099 (it travels as two digits).
struct SearchTime {
    int year = 2000;
    int month = 1;  // 1-12
    int day = 1;    // 1-31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

enum class SearchEvent : int { All = 0, Motion = 1, Sensor = 2 };

struct SearchRequest {
    SearchTime start;
    SearchTime end;
    int channel = 0;  // 0-3
    SearchEvent event = SearchEvent::All;
};

RequestBody SearchBody(const SearchRequest& request);

// MODE 5 commands.
enum class CommandOp : std::uint8_t {
    ChannelSwitch = 3,    // REQ 1 on, 0 off
    Logout = 5,
    CameraControl = 7,    // REQ: CameraAction; channel 0-3, or 255 in the quad view
    PlaybackControl = 8,  // REQ: PlaybackAction
    ToggleRecording = 11,
    RamdiskUploaded = 12,  // firmware notices: no CID, REQ = "<remote path>|<size>"
    KernelUploaded = 13,
    CloseAudio = 14,  // sent with CID + 100
};

enum class CameraAction : std::uint8_t {
    ZoomIn = 0,
    ZoomOut = 1,
    FocusFar = 2,
    FocusNear = 3,
    Right = 4,
    Left = 5,
    Top = 6,
    Bottom = 7,
    Stop = 8,
};

enum class PlaybackAction : std::uint8_t {
    Stop = 1,
    Slow = 2,
    Fast = 3,
    Play = 4,
    Pause = 5,
    Reverse = 6,
    NextFrame = 7,
    PreviousFrame = 8,
};

// A command as the session sends it; each OP reads only the arguments it needs: the
// stream's CID (not for the firmware notices), the channel, REQ, and for the firmware
// notices the remote path and the image size in bytes (at most 2^31 - 1).
RequestBody CommandBody(CommandOp op, std::uint8_t connectionId, std::uint8_t channel = 0, std::uint8_t req = 0,
                        std::string_view remotePath = {}, std::uint64_t size = 0);

}  // namespace dvr
