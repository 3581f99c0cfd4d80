#pragma once
// Reading the configuration from the DVR and writing it to the DVR, as a state machine
// without windows, ports or timers of its own.
//
// The engine takes what happens (a start command, a reply from the serial line, the body
// of an HTTP answer, a timer tick, the answer to the retry question, the progress window
// closing) and returns the actions that follow, in order: send a frame, post frames,
// start or stop a timer, move the progress bar, close the progress window, show a
// message, switch the layout and show the record. Its state is complete before the
// caller runs any of them, so a message box that runs an event loop of its own cannot
// catch it half way.
//
// A transfer ends in one place (`Finish`): every timer stops, the awaited HTTP request is
// aborted, the busy flags clear; replies and ticks that come later are dropped.
#include "setup/link/settings_record.h"
#include "setup/link/transfer_block.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace setup {

enum class TransferLink { Serial, Network };
enum class TransferKind { Read, Write };
// The serial pacing of the data packets (50 ms), the serial reply time-out (3000 ms) and
// the network tick (1000 ms, 60 ticks to a time-out).
enum class TransferTimer { Send = 0, Receive = 1, Network = 2 };
inline constexpr int kTransferTimerCount = 3;

namespace transfer {

// Serial: empty the input, forget a half-gathered reply, and write LF, the frame and one
// zero byte. `startsTransfer`: also drop what an earlier transfer left in the output.
struct SendFrame {
    std::string frame;
    bool startsTransfer = false;
    bool operator==(const SendFrame&) const = default;
};
// HTTP: post "MODE=5&OP=16&LEN=<length>&REQ=<frames>". An awaited request replaces the one
// awaited before it; one that is not awaited is sent and its answer dropped.
struct PostFrames {
    std::string frames;
    std::uint64_t request = 0;
    bool awaited = true;
    bool operator==(const PostFrames&) const = default;
};
// Abandon the awaited HTTP request.
struct AbortRequest {
    bool operator==(const AbortRequest&) const = default;
};
struct StartTimer {
    TransferTimer timer;
    bool operator==(const StartTimer&) const = default;
};
struct StopTimer {
    TransferTimer timer;
    bool operator==(const StopTimer&) const = default;
};
// Show the modal progress window with this caption; the transfer runs while it is up.
struct OpenProgress {
    int captionId = 0;
    int maximum = 0;
    bool operator==(const OpenProgress&) const = default;
};
struct SetProgress {
    int value = 0;
    bool operator==(const SetProgress&) const = default;
};
struct CloseProgress {
    bool operator==(const CloseProgress&) const = default;
};
// A message box with the language string of this id.
struct ShowMessage {
    int id = 0;
    bool operator==(const ShowMessage&) const = default;
};
// "Data packet <n> from the DVR was missing or damaged ..." (two language strings around
// the number).
struct ShowPacketProblem {
    int packetNumber = 0;
    bool operator==(const ShowPacketProblem&) const = default;
};
// A message box with a fixed text ("Version Error", the language error).
struct ShowText {
    std::string text;
    bool operator==(const ShowText&) const = default;
};
// The Yes/No question after a refusal the DVR may lift; answer with OnRetryAnswer.
struct AskRetry {
    bool operator==(const AskRetry&) const = default;
};
// Put the window into this layout, then show the whole record on the tabs.
struct SwitchLayout {
    SettingsLayout layout;
    bool operator==(const SwitchLayout&) const = default;
};
struct ShowRecord {
    bool operator==(const ShowRecord&) const = default;
};

}  // namespace transfer

using TransferAction =
    std::variant<transfer::SendFrame, transfer::PostFrames, transfer::AbortRequest, transfer::StartTimer,
                 transfer::StopTimer, transfer::OpenProgress, transfer::SetProgress, transfer::CloseProgress,
                 transfer::ShowMessage, transfer::ShowPacketProblem, transfer::ShowText, transfer::AskRetry,
                 transfer::SwitchLayout, transfer::ShowRecord>;
using TransferActions = std::vector<TransferAction>;

class TransferEngine {
public:
    // Network ticks before a step without a usable answer ends the transfer.
    static constexpr int kNetworkTickLimit = 60;

    // The record that a write sends and a successful read replaces, and the transfer
    // image; both outlive the engine.
    TransferEngine(SettingsRecord& record, TransferBlock& block);

    // Sends the request and opens the progress window. Nothing when a transfer runs.
    // `password` is the login password (at most six characters are sent).
    TransferActions StartRead(TransferLink link, std::string_view modelName, std::string_view password);
    TransferActions StartWrite(TransferLink link, std::string_view modelName, std::string_view password);

    // A reply gathered on the serial line, "X" through "Y".
    TransferActions OnSerialReply(std::string_view reply);
    // The answer to an HTTP request: its body, or nothing when no answer came (refused
    // connection, unknown host, a connection that broke).
    TransferActions OnHttpAnswer(std::uint64_t request, const std::optional<std::string>& body);
    // A tick of a timer. `inputWaiting`: received characters not yet read (they keep the
    // serial reply time-out from firing).
    TransferActions OnTimer(TransferTimer timer, bool inputWaiting = false);
    // The answer to AskRetry: true sends the retry start frame, false ends the write.
    TransferActions OnRetryAnswer(bool retry);
    // The progress window has closed, whoever closed it: the transfer ends here.
    TransferActions OnProgressClosed();

    bool Busy() const { return readInProgress_ || writeInProgress_; }
    bool ReadInProgress() const { return readInProgress_; }
    bool WriteInProgress() const { return writeInProgress_; }
    bool LanguageConfirmed() const { return languageConfirmed_; }
    // Cleared by a write command before its login is asked.
    void ClearLanguageConfirmed() { languageConfirmed_ = false; }
    const std::string& LanguageList() const { return languageList_; }
    int NetworkTickCount() const { return networkTicks_; }
    bool TimerRunning(TransferTimer timer) const { return timers_[static_cast<int>(timer)]; }
    bool AwaitingRetryAnswer() const { return awaitingRetry_; }

private:
    class Out;

    void Start(Out& out, TransferKind kind, TransferLink link, std::string_view modelName, std::string_view password);
    void HandleReply(Out& out, std::string_view reply);
    void HandleReadReply(Out& out, std::string_view reply);
    void HandleWriteReply(Out& out, std::string_view reply);
    void FinishRead(Out& out);
    void SendDataPacket(Out& out);
    void SendWriteData(Out& out);
    void AfterLanguageList(Out& out, std::string letters);

    // Carriers: one frame on the serial line, or one request.
    void SendSerial(Out& out, std::string frame, bool awaitsReply, bool startsTransfer = false);
    void Post(Out& out, std::string frames, bool awaited = true);
    // A frame over the link in use that awaits a reply.
    void Send(Out& out, std::string frame);
    void SendStartFrame(Out& out, std::uint8_t command);

    void StartTimer(Out& out, TransferTimer timer);
    void StopTimer(Out& out, TransferTimer timer);

    // The one end of every transfer. `closeWindow`: the progress window is still up.
    void Finish(Out& out, bool closeWindow = true);
    void EndWithMessage(Out& out, int id);

    SettingsRecord& record_;
    TransferBlock& block_;
    StoredPackets packets_;

    TransferKind kind_ = TransferKind::Read;
    TransferLink link_ = TransferLink::Serial;
    bool readInProgress_ = false;
    bool writeInProgress_ = false;
    std::string modelName_;
    std::string password_;

    // Read: the layout the DVR announced, its packet count, the data packets counted.
    SettingsLayout readLayout_ = SettingsLayout::New;
    std::optional<int> announcedPackets_;
    int receivedPackets_ = 0;

    // Write.
    bool languageConfirmed_ = false;
    std::string languageList_;
    int packetNumber_ = 0;
    bool awaitingRetry_ = false;

    std::array<bool, kTransferTimerCount> timers_{};
    int networkTicks_ = 0;
    std::optional<std::uint64_t> awaitedRequest_;
    std::uint64_t lastRequest_ = 0;
};

// The payload lines of an HTTP answer: the text between the first "<start>" and the
// first "<end>" behind it, split at LF, a CR before the LF dropped, empty lines left out.
// Nothing when a marker is missing (also when the only "<end>" comes before "<start>").
std::optional<std::vector<std::string_view>> AnswerLines(std::string_view body);

// The message of a DVR that does not offer the chosen on-screen language:
// "Language Error!! Selected Language - EnglishKorean".
std::string LanguageErrorText(std::string_view letters);

}  // namespace setup
