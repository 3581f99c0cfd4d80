#include "setup/link/transfer_engine.h"

#include "setup/link/command_frames.h"
#include "setup/link/hex_text.h"
#include "setup/link/message_ids.h"

#include <algorithm>

namespace setup {

namespace {

constexpr std::string_view kStartMarker = "<start>";
constexpr std::string_view kEndMarker = "<end>";
constexpr std::string_view kVersionError = "Version Error";

// More data replies than a packet count can announce: the count can no longer match.
constexpr int kMaxDataReplies = 0xFFFF;

std::uint8_t LayoutGeneration(SettingsLayout layout) { return layout == SettingsLayout::New ? 1 : 0; }

// The packet number of a data reply (characters 4-7), when they are hex digits.
std::optional<int> DataReplyNumber(std::string_view reply) {
    const auto number = hex::ReadField(reply, 3, 4);
    if (!number)
        return std::nullopt;
    return static_cast<int>(*number);
}

}  // namespace

// Collects the actions of one call.
class TransferEngine::Out {
public:
    template <class A>
    void Add(A action) {
        actions_.emplace_back(std::move(action));
    }
    TransferActions Take() { return std::move(actions_); }

private:
    TransferActions actions_;
};

std::optional<std::vector<std::string_view>> AnswerLines(std::string_view body) {
    const std::size_t start = body.find(kStartMarker);
    const std::size_t end = body.find(kEndMarker);
    if (start == std::string_view::npos || end == std::string_view::npos || end < start + kStartMarker.size())
        return std::nullopt;
    std::string_view payload = body.substr(start + kStartMarker.size(), end - start - kStartMarker.size());
    std::vector<std::string_view> lines;
    while (!payload.empty()) {
        const std::size_t lf = payload.find('\n');
        std::string_view line = payload.substr(0, lf);
        payload = lf == std::string_view::npos ? std::string_view() : payload.substr(lf + 1);
        // A DVR that ends its lines with CR LF.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (!line.empty())
            lines.push_back(line);
    }
    return lines;
}

std::string LanguageErrorText(std::string_view letters) {
    std::string text = "Language Error!! Selected Language - ";
    for (char letter : letters) {
        switch (letter) {
        case 'E': text += "English"; break;
        case 'K': text += "Korean"; break;
        case 'J': text += "Japanese"; break;
        case 'S': text += "Spain"; break;
        case 'G': text += "German"; break;
        case 'F': text += "French"; break;
        default: break;
        }
    }
    return text;
}

TransferEngine::TransferEngine(SettingsRecord& record, TransferBlock& block) : record_(record), block_(block) {}

TransferActions TransferEngine::StartRead(TransferLink link, std::string_view modelName, std::string_view password) {
    Out out;
    if (!Busy())
        Start(out, TransferKind::Read, link, modelName, password);
    return out.Take();
}

TransferActions TransferEngine::StartWrite(TransferLink link, std::string_view modelName, std::string_view password) {
    Out out;
    if (!Busy())
        Start(out, TransferKind::Write, link, modelName, password);
    return out.Take();
}

void TransferEngine::Start(Out& out, TransferKind kind, TransferLink link, std::string_view modelName,
                           std::string_view password) {
    kind_ = kind;
    link_ = link;
    modelName_ = std::string(modelName);
    password_ = std::string(password.substr(0, 6));
    awaitingRetry_ = false;
    networkTicks_ = 0;

    std::string request;
    int caption = 0;
    if (kind == TransferKind::Read) {
        // Every read starts from nothing: no packet or byte of an earlier read can end up
        // in this one's record.
        packets_.Reset();
        block_.Clear();
        receivedPackets_ = 0;
        announcedPackets_.reset();
        readLayout_ = record_.layout;
        readInProgress_ = true;
        request = BuildStartFrame(kCmdReadStart, modelName_, record_.layout, password_);
        caption = msg::kReadFromDvrTitle;
    } else {
        block_.Pack(record_);
        block_.ClearAllPartsSent();
        packetNumber_ = 0;
        languageConfirmed_ = false;
        languageList_.clear();
        writeInProgress_ = true;
        request = BuildStartFrame(kCmdWriteStart, modelName_, record_.layout, password_);
        caption = msg::kWriteToDvrTitle;
    }

    if (link == TransferLink::Network) {
        Post(out, std::move(request));
        // The progress window counts the seconds of the network time-out.
        StartTimer(out, TransferTimer::Network);
        out.Add(transfer::OpenProgress{caption, kNetworkTickLimit});
    } else {
        SendSerial(out, std::move(request), true, true);
        // The bar follows the packet numbers of the layout in use when the window opens.
        out.Add(transfer::OpenProgress{caption, PacketTotal(record_.layout)});
    }
}

TransferActions TransferEngine::OnSerialReply(std::string_view reply) {
    Out out;
    if (!Busy() || link_ != TransferLink::Serial)
        return out.Take();
    // A complete reply stops the time-out; the handler arms it again when it waits for more.
    StopTimer(out, TransferTimer::Receive);
    HandleReply(out, reply);
    // A reply that was ignored, or that sent nothing, must not leave the transfer waiting
    // with no time-out: the pacing, the retry question or the time-out carries it on.
    if (Busy() && !awaitingRetry_ && !TimerRunning(TransferTimer::Send) && !TimerRunning(TransferTimer::Receive))
        StartTimer(out, TransferTimer::Receive);
    return out.Take();
}

TransferActions TransferEngine::OnHttpAnswer(std::uint64_t request, const std::optional<std::string>& body) {
    Out out;
    // Answers of an earlier step or an earlier transfer, and of requests nobody waits for.
    if (!Busy() || link_ != TransferLink::Network || awaitedRequest_ != request)
        return out.Take();
    awaitedRequest_.reset();
    const auto lines = body ? AnswerLines(*body) : std::nullopt;
    if (!lines) {
        EndWithMessage(out, msg::kNoAnswer);
        return out.Take();
    }
    for (std::string_view line : *lines) {
        // A line that ended the transfer leaves the rest of the body unread.
        if (!Busy())
            break;
        HandleReply(out, line);
    }
    return out.Take();
}

TransferActions TransferEngine::OnTimer(TransferTimer timer, bool inputWaiting) {
    Out out;
    if (!Busy() || !TimerRunning(timer))
        return out.Take();
    switch (timer) {
    case TransferTimer::Send:
        if (block_.AllPartsSent()) {
            StopTimer(out, TransferTimer::Send);
            SendSerial(out, BuildEndFrame(record_.layout), true);
        } else {
            SendDataPacket(out);
        }
        break;
    case TransferTimer::Receive:
        // Characters still coming in: the reply is on its way.
        if (inputWaiting)
            break;
        EndWithMessage(out, msg::kNoAnswer);
        break;
    case TransferTimer::Network:
        ++networkTicks_;
        out.Add(transfer::SetProgress{networkTicks_});
        if (networkTicks_ >= kNetworkTickLimit)
            EndWithMessage(out, msg::kNoAnswer);
        break;
    }
    return out.Take();
}

TransferActions TransferEngine::OnRetryAnswer(bool retry) {
    Out out;
    if (!Busy() || !awaitingRetry_)
        return out.Take();
    awaitingRetry_ = false;
    if (!retry) {
        Finish(out);
        return out.Take();
    }
    SendStartFrame(out, kCmdWriteRetry);
    return out.Take();
}

TransferActions TransferEngine::OnProgressClosed() {
    Out out;
    if (Busy())
        Finish(out, false);
    return out.Take();
}

void TransferEngine::HandleReply(Out& out, std::string_view reply) {
    if (kind_ == TransferKind::Read)
        HandleReadReply(out, reply);
    else
        HandleWriteReply(out, reply);
}

void TransferEngine::HandleReadReply(Out& out, std::string_view text) {
    const Reply reply = ParseReply(text);
    if (!reply.code)
        return;
    switch (*reply.code) {
    case kCmdReadRefused:
        if (!reply.intact())
            EndWithMessage(out, msg::kBadChecksum);
        else
            EndWithMessage(out, std::get<RefusedReply>(reply.fields).reason == 1 ? msg::kRefusedReasonOne
                                                                                 : msg::kRefused);
        break;
    case kCmdReadAccepted: {
        // The layout is taken only from an intact acceptance, and the window switches to it
        // only once the whole read has succeeded.
        if (!reply.intact()) {
            EndWithMessage(out, msg::kBadChecksum);
            break;
        }
        const auto& accepted = std::get<AcceptedReply>(reply.fields);
        readLayout_ = accepted.generation == 0 ? SettingsLayout::Old : SettingsLayout::New;
        announcedPackets_ = accepted.packetCount;
        break;
    }
    case kCmdDataPacket: {
        // Kept as it came; the unpacking checks every packet once the read is complete.
        const auto number = DataReplyNumber(text);
        std::string_view entry = text.substr(1);
        if (!entry.empty() && entry.back() == 'Y')
            entry.remove_suffix(1);
        packets_.Store(readLayout_, number.value_or(-1), entry);
        ++receivedPackets_;
        if (link_ == TransferLink::Serial && number)
            out.Add(transfer::SetProgress{*number});
        if (receivedPackets_ > kMaxDataReplies)
            EndWithMessage(out, msg::kTransferFailed);
        break;
    }
    case kCmdReadEnd:
        if (!reply.intact())
            EndWithMessage(out, msg::kReadEndBadChecksum);
        else if (announcedPackets_ != receivedPackets_)
            EndWithMessage(out, msg::kTransferFailed);
        else
            FinishRead(out);
        break;
    default: break;
    }
}

// Every packet of the announced layout arrived once and sound: the record (in that
// layout) replaces the one shown. Otherwise nothing changes and no "finished" is said.
void TransferEngine::FinishRead(Out& out) {
    SettingsRecord read = record_;
    read.layout = readLayout_;
    const UnpackResult result = UnpackSettingsBlock(block_, packets_, read);
    if (!result.ok()) {
        Finish(out);
        if (result.packetNumber < 0)
            out.Add(transfer::ShowMessage{msg::kBadChecksum});
        else
            out.Add(transfer::ShowPacketProblem{result.packetNumber});
        return;
    }
    record_ = read;
    out.Add(transfer::SwitchLayout{readLayout_});
    out.Add(transfer::ShowRecord{});
    EndWithMessage(out, msg::kReadFinished);
}

void TransferEngine::HandleWriteReply(Out& out, std::string_view text) {
    const Reply reply = ParseReply(text);
    if (!reply.code)
        return;
    switch (*reply.code) {
    case kCmdWriteRefused: {
        if (!reply.intact()) {
            EndWithMessage(out, msg::kBadChecksum);
            break;
        }
        const int reason = std::get<RefusedReply>(reply.fields).reason;
        if (reason == 1) {
            EndWithMessage(out, msg::kRefusedReasonOne);
        } else if (reason == 2) {
            EndWithMessage(out, msg::kRefused);
        } else {
            awaitingRetry_ = true;
            out.Add(transfer::AskRetry{});
        }
        break;
    }
    case kCmdWriteAccepted: {
        // Its checksum counts only where data follow: before that, DVRs answer the start
        // frame with any checksum.
        if (reply.status == ReplyStatus::Malformed) {
            EndWithMessage(out, msg::kBadChecksum);
            break;
        }
        const auto& accepted = std::get<AcceptedReply>(reply.fields);
        if (accepted.generation != LayoutGeneration(record_.layout)) {
            // The DVR's session is closed with the end frame; nobody waits for its answer.
            if (link_ == TransferLink::Serial)
                SendSerial(out, BuildEndFrame(record_.layout), false);
            else
                Post(out, BuildEndFrame(record_.layout), false);
            Finish(out);
            out.Add(transfer::ShowText{std::string(kVersionError)});
        } else if (!languageConfirmed_) {
            // No data yet: the DVR's answer to a bare end frame starts the language check.
            Send(out, BuildEndFrame(record_.layout));
        } else if (!reply.intact()) {
            EndWithMessage(out, msg::kBadChecksum);
        } else {
            announcedPackets_ = accepted.packetCount;
            SendWriteData(out);
        }
        break;
    }
    case kCmdLanguageList:
        if (!reply.intact()) {
            EndWithMessage(out, msg::kBadChecksum);
            break;
        }
        AfterLanguageList(out, std::get<LanguageListReply>(reply.fields).letters);
        break;
    case kCmdWriteCompleted:
        if (reply.intact())
            EndWithMessage(out, msg::kWriteFinished);
        break;
    case kCmdWriteFailed:
        if (record_.layout == SettingsLayout::New && !languageConfirmed_) {
            // The DVR's answer to the bare end frame asks for the language check, whatever
            // its checksum says.
            if (link_ == TransferLink::Network)
                networkTicks_ = 0;
            Send(out, std::string(kLanguageQueryFrame));
        } else if (reply.intact()) {
            EndWithMessage(out, msg::kTransferFailed);
        }
        break;
    default: break;
    }
}

// Data after an accepted start with the language confirmed. The block is packed again, so
// each round of data is the whole record from its first byte.
void TransferEngine::SendWriteData(Out& out) {
    block_.Pack(record_);
    block_.ClearAllPartsSent();
    packetNumber_ = 0;
    if (link_ == TransferLink::Serial) {
        StartTimer(out, TransferTimer::Send);
        return;
    }
    // One request with every packet of the layout and the end frame. A DVR that expects
    // another number of packets would take a partial write, or wait for packets that do not
    // exist; either could be confirmed as a success, so the write ends here instead.
    const int total = PacketTotal(record_.layout);
    if (announcedPackets_ != total) {
        EndWithMessage(out, msg::kTransferFailed);
        return;
    }
    std::string frames;
    for (int i = 0; i < total; ++i)
        frames += BuildDataPacketFrame(i, block_.BuildDataChunk(i));
    frames += BuildEndFrame(record_.layout);
    Post(out, std::move(frames));
}

void TransferEngine::SendDataPacket(Out& out) {
    const std::string chunk = block_.BuildDataChunk(packetNumber_);
    out.Add(transfer::SetProgress{packetNumber_});
    SendSerial(out, BuildDataPacketFrame(packetNumber_, chunk), false);
    ++packetNumber_;
}

void TransferEngine::AfterLanguageList(Out& out, std::string letters) {
    languageList_ = std::move(letters);
    const auto osd = static_cast<char>(record_.system[systemset::kOsdLanguage]);
    if (languageList_.find(osd) == std::string::npos) {
        Finish(out);
        out.Add(transfer::ShowText{LanguageErrorText(languageList_)});
        return;
    }
    languageConfirmed_ = true;
    if (link_ == TransferLink::Network)
        networkTicks_ = 0;
    SendStartFrame(out, kCmdWriteStart);
}

void TransferEngine::SendStartFrame(Out& out, std::uint8_t command) {
    if (link_ == TransferLink::Serial) {
        packetNumber_ = 0;
        block_.ClearAllPartsSent();
    }
    Send(out, BuildStartFrame(command, modelName_, record_.layout, password_));
}

void TransferEngine::Send(Out& out, std::string frame) {
    if (link_ == TransferLink::Serial)
        SendSerial(out, std::move(frame), true);
    else
        Post(out, std::move(frame));
}

void TransferEngine::SendSerial(Out& out, std::string frame, bool awaitsReply, bool startsTransfer) {
    out.Add(transfer::SendFrame{std::move(frame), startsTransfer});
    if (awaitsReply)
        StartTimer(out, TransferTimer::Receive);
}

void TransferEngine::Post(Out& out, std::string frames, bool awaited) {
    const std::uint64_t request = ++lastRequest_;
    if (awaited)
        awaitedRequest_ = request;
    out.Add(transfer::PostFrames{std::move(frames), request, awaited});
}

void TransferEngine::StartTimer(Out& out, TransferTimer timer) {
    timers_[static_cast<int>(timer)] = true;
    out.Add(transfer::StartTimer{timer});
}

void TransferEngine::StopTimer(Out& out, TransferTimer timer) {
    if (!TimerRunning(timer))
        return;
    timers_[static_cast<int>(timer)] = false;
    out.Add(transfer::StopTimer{timer});
}

void TransferEngine::Finish(Out& out, bool closeWindow) {
    readInProgress_ = false;
    writeInProgress_ = false;
    awaitingRetry_ = false;
    networkTicks_ = 0;
    for (int t = 0; t < kTransferTimerCount; ++t)
        StopTimer(out, static_cast<TransferTimer>(t));
    if (awaitedRequest_) {
        awaitedRequest_.reset();
        out.Add(transfer::AbortRequest{});
    }
    std::fill(password_.begin(), password_.end(), '\0');
    password_.clear();
    if (closeWindow)
        out.Add(transfer::CloseProgress{});
}

void TransferEngine::EndWithMessage(Out& out, int id) {
    Finish(out);
    out.Add(transfer::ShowMessage{id});
}

}  // namespace setup
