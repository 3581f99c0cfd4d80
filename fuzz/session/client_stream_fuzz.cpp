// The client's session fed arbitrary streams as a live connection reads them: the connection
// core's packet handling, the session's frames (kinds, captions, events, video loss, record
// marks), the real decoder drawing into offscreen windows, and the recordings written into a
// temporary folder. The first byte chooses the recordings and a channel turned off, the
// second the size of the reads; the rest is the stream.
#include "fuzz/session/stream_fuzz_support.h"
#include "monitor/session/dvr_session.h"

#include <QLabel>
#include <QWidget>

#include <array>
#include <memory>

namespace {

struct Client {
    Client() : folder(fuzzsupport::PrivateFolder()) {
        parent.resize(400, 300);
        for (int ch = 0; ch < 4; ++ch) {
            windows[ch] = new QWidget(&parent);
            windows[ch]->setGeometry(ch % 2 * 200, ch / 2 * 150, 176, 120);
            captions[ch] = new QLabel(&parent);
            captions[ch]->setGeometry(ch % 2 * 200, ch / 2 * 150 + 125, 190, 20);
        }
        monitor::SessionOptions options;
        options.hasFreeSpace = [](const std::filesystem::path&) { return true; };
        session = std::make_unique<monitor::CDvrSession>(options);
        session->BindChannelWindows(windows, captions);
    }

    QWidget parent;
    std::array<QWidget*, 4> windows{};
    std::array<QLabel*, 4> captions{};
    std::filesystem::path folder;
    std::unique_ptr<monitor::CDvrSession> session;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzsupport::Initialize<Client>(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::SplitInput(data, size);
    if (!input)
        return 0;
    Client& client = fuzzsupport::Kept<Client>();
    monitor::CDvrSession& session = *client.session;
    const std::uint8_t choice = input->choice;

    // Bit 0: the all-channels recording; bit 1: one file per channel; bits 2-3: a channel
    // the user turned off.
    if (choice & 1) {
        session.SetRecording(255, true, client.folder / "all.xvr");
        session.SetQuadRecordingRequested(true);
    } else if (choice & 2) {
        for (int ch = 0; ch < 4; ++ch) {
            session.SetRecording(ch, true, client.folder / ("ch" + std::to_string(ch) + ".xvr"));
            session.SetRecordingRequested(ch, true);
        }
    }
    bool first = true;
    fuzzsupport::FeedInReads(input->stream, input->step, [&](std::span<const std::uint8_t> read) {
        const bool goOn = session.FeedStream(read);
        if (first && (choice & 0x10)) {
            const int off = (choice >> 2) & 3;
            session.SetChannelOn(off, false);
            session.ResetChannel(off);
        }
        first = false;
        return goOn;
    });
    for (int ch = 0; ch < 4; ++ch) {
        session.SetRecordingRequested(ch, false);
        session.SetRecording(ch, false, {});
    }
    session.SetQuadRecordingRequested(false);
    session.SetRecording(255, false, {});
    session.Close(true);
    fuzzsupport::Settle(fuzzsupport::StartApplication());
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(client.folder, error))
        std::filesystem::remove(entry.path(), error);
    return 0;
}
