// A view of the multi-viewer fed arbitrary streams as its connection reads them: the
// connection core's packet handling, the view's frames (kinds, events, video loss, captions),
// the shared display's real decoder drawing into an offscreen window, and the view's
// recording written into a temporary folder. The first byte chooses the view's DVR channel
// and whether it records, the second the size of the reads; the rest is the stream.
#include "fuzz/session/stream_fuzz_support.h"
#include "viewer/session/view_session.h"

#include <QLabel>
#include <QWidget>

#include <memory>
#include <thread>

namespace {

using namespace std::chrono_literals;

struct Viewer {
    Viewer() : folder(fuzzsupport::PrivateFolder()) {
        parent.resize(400, 300);
        window = new QWidget(&parent);
        window->setGeometry(0, 0, 176, 120);
        caption = new QLabel(&parent);
        caption->setGeometry(0, 125, 190, 20);
        {
            std::lock_guard lock(viewer::g_decodeMutex);
            manager.SetViewWindow(0, window);
            manager.InitDecoder();
        }
        viewer::ViewSessionOptions options;
        options.timings.reconnectPause.reset();  // a login that fails ends the worker at once
        options.hasFreeSpace = [](const std::filesystem::path&) { return true; };
        session = std::make_unique<viewer::CViewSession>(options);
        session->Bind(0, window, caption);
        session->SetVideoManager(&manager);
    }

    QWidget parent;
    QWidget* window = nullptr;
    QLabel* caption = nullptr;
    viewer::CMultiVideoManager manager;
    std::filesystem::path folder;
    std::unique_ptr<viewer::CViewSession> session;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return fuzzsupport::Initialize<Viewer>(); }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto input = fuzzsupport::SplitInput(data, size);
    if (!input)
        return 0;
    Viewer& viewer = fuzzsupport::Kept<Viewer>();
    viewer::CViewSession& session = *viewer.session;
    const std::uint8_t choice = input->choice;

    // The view's channel comes with a start; the DVR at port 0 cannot be reached, so the
    // worker ends after its one login and the stream is this input's.
    if (!session.Start(0, QStringLiteral("Cam"), QStringLiteral("127.0.0.1"), 0, choice & 3, QStringLiteral("admin"),
                       QStringLiteral("1234")))
        return 0;
    while (session.IsRunning())
        std::this_thread::sleep_for(100us);
    if (choice & 4) {
        session.SetRecording(true, viewer.folder / "view.xvr");
        session.SetRecordingFlag(true);
    }
    fuzzsupport::FeedInReads(input->stream, input->step,
                             [&](std::span<const std::uint8_t> read) { return session.FeedStream(read); });
    session.SetRecordingFlag(false);
    session.SetRecording(false, {});
    session.Stop(true);
    session.ClearVideoLost();
    fuzzsupport::Settle(fuzzsupport::StartApplication());
    std::error_code error;
    std::filesystem::remove(viewer.folder / "view.xvr", error);
    return 0;
}
