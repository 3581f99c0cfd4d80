#pragma once
// What the session fuzzers share: an offscreen application for the windows the sessions draw
// into, message boxes answered at once, a private temporary folder for the recordings, and
// the input cut into the reads a connection would make.
#include "platform/message_box.h"

#include <QApplication>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unistd.h>

namespace fuzzsupport {

// Made once, on the fuzzer's (GUI) thread, and kept to the end of the process.
struct Application {
    Application() : app(argc, argv) {}
    int argc = 1;
    char name[16] = "fuzz";
    char* argv[2] = {name, nullptr};
    QApplication app;
    platform::MessageInterceptor messages;
};

// Made on first use and kept to the end of the process.
template <typename T>
T& Kept() {
    static T* kept = new T();
    return *kept;
}

inline std::filesystem::path PrivateFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ktr-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}

// The offscreen platform and private settings, data and runtime folders, before the
// application exists.
inline Application& StartApplication() {
    static Application* application = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const std::filesystem::path folder = PrivateFolder();
        for (const char* name : {"KTR_CONFIG_DIR", "KTR_DATA_DIR", "KTR_RUNTIME_DIR"}) {
            std::filesystem::create_directories(folder / name);
            ::setenv(name, (folder / name).c_str(), 1);
        }
        return new Application();
    }();
    return *application;
}

// The application and the fuzzer's own set-up `T`, made once, before the first input.
template <typename T>
int Initialize() {
    StartApplication();
    Kept<T>();
    return 0;
}

// A fuzzer's input: the first byte chooses what is set up around the stream, the second the
// size of the reads; the rest is the stream.
struct StreamInput {
    std::uint8_t choice = 0;
    std::size_t step = 1;
    std::span<const std::uint8_t> stream;
};

inline std::optional<StreamInput> SplitInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return std::nullopt;
    return StreamInput{data[0], 1 + data[1] * 16u, {data + 2, size - 2}};
}

// Hands `stream` to `feed` in reads of `step` bytes until it asks to stop.
inline void FeedInReads(std::span<const std::uint8_t> stream, std::size_t step,
                        const std::function<bool(std::span<const std::uint8_t>)>& feed) {
    for (std::size_t at = 0; at < stream.size(); at += step)
        if (!feed(stream.subspan(at, std::min(step, stream.size() - at))))
            return;
}

// Runs what the session's threads queued for the GUI thread, and forgets the messages.
inline void Settle(Application& application) {
    QCoreApplication::processEvents();
    application.messages.Clear();
}

}  // namespace fuzzsupport
