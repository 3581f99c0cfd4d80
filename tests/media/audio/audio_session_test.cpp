/*
 * Runs CAudioSession against a loopback HTTP server and a capturing sound device, and compares
 * what goes in as stream packets with what comes out as PCM, recordings and requests. Start logs
 * in on a thread of the session; packets sent on the response are queued as chunks, and the fifth
 * chunk opens the device. Because that thread works on its own, the tests wait on a count of
 * writes, chunks, bytes or requests before they check a result or take the next step. Tests that
 * need another device replace the fixture's capture before they call Make.
 */
#include "media/audio/audio_session.h"

#include "media/audio/alaw.h"
#include "dvr/media_frame.h"
#include "dvr/recording_file.h"
#include "dvr/stream_format.h"
#include "tests/platform/loopback_http_server.h"
#include "tests/support/test_environment.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace std::chrono_literals;
using media::CAudioSession;
using platform::AudioCapture;
using testing_support::LoopbackHttpServer;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The stream's id, used as it is in the packets; the login request carries 107 for it.
constexpr std::uint8_t kCid = 7;

// An audio payload: the 24-byte header, then `samples` A-law bytes that differ per seed.
Bytes AudioPayload(std::uint8_t channel, std::uint8_t seed, std::size_t samples = 2048) {
    // The channel decides muting and which recording takes the frame; 255 is the quad picture.
    dvr::MediaFrameHeader header;
    header.channel = channel;
    header.kind = dvr::kAudioFrameKind;
    header.yearSince1900 = 106;
    const auto head = dvr::SerializeMediaFrameHeader(header);
    Bytes payload(head.begin(), head.end());
    // The sum is cut to a byte: seed 1 gives 31, 38, 45 and so on. As 7 is odd, 256 samples in a
    // row run through all 256 codes, so a full frame exercises the whole A-law table and a shifted
    // or swapped frame shows up.
    for (std::size_t i = 0; i < samples; ++i)
        payload.push_back(static_cast<std::uint8_t>(seed * 31 + i * 7));
    return payload;
}

// Wraps one payload as a stream packet. AppendStreamPacket adds to the end of its output, so
// starting from an empty vector gives exactly one packet.
Bytes Packet(const Bytes& payload, std::uint8_t type = 2) {
    Bytes out;
    dvr::AppendStreamPacket(out, kCid, type, payload);
    return out;
}

Bytes StatusPacket(std::uint8_t code) { return Packet(Bytes{code}, dvr::kStatusPacketType); }

// What the device must be given for these payloads: every sample expanded, little-endian.
Bytes Pcm(const std::vector<Bytes>& payloads) {
    // The inner loop runs to kAudioPayloadSize whatever the payload's real length, so only full
    // frames may be passed in, not the short ones some tests send.
    Bytes pcm;
    for (const auto& payload : payloads)
        for (std::size_t i = dvr::kMediaFrameHeaderSize; i < dvr::kAudioPayloadSize; ++i) {
            // The cast keeps the two's complement bits of negative samples: -8 becomes 0xFFF8 and
            // is stored as F8 FF.
            const auto sample = static_cast<std::uint16_t>(media::ALawToLinear(payload[i]));
            pcm.push_back(static_cast<std::uint8_t>(sample & 0xFF));
            pcm.push_back(static_cast<std::uint8_t>(sample >> 8));
        }
    return pcm;
}

// A file that cannot be opened reads as empty. Recordings are closed before they are read here, so
// that buffered data is on disk.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The session under test is a local of the test body, so it is destroyed before these members,
// which its callback and device factory use.
struct AudioSessionTest : ::testing::Test {
    LoopbackHttpServer server;
    // By default a device that plays every buffer at once.
    std::shared_ptr<AudioCapture> capture =
        std::make_shared<AudioCapture>(AudioCapture::Options{false, true, platform::kFullVolume});
    // Atomic because the ready callback may run on the session's thread while the test reads. The
    // value -1 means that no level was reported yet.
    std::atomic<int> readyLevel{-1};
    std::atomic<int> readyCount{0};

    std::unique_ptr<CAudioSession> Make(int mode = CAudioSession::kLiveMode, media::AudioSessionOptions options = {},
                                        std::string userId = "admin") {
        // The factory copies the shared pointer at this moment; replacing capture after Make would
        // leave the session on the old device. A factory supplied by the test is kept.
        if (!options.deviceFactory)
            options.deviceFactory = [device = capture] { return device->MakeDevice(); };
        // Set for every session, so timeouts in the options passed in are overwritten.
        options.timeouts = platform::HttpTimeouts{5s, 5s, 0ms};
        return std::make_unique<CAudioSession>(
            [this](int level) {
                readyLevel = level;
                ++readyCount;
            },
            "127.0.0.1", server.Port(), std::move(userId), "pw", mode, kCid, std::move(options));
    }

    // Waits for a condition of the session (woken by the device's changes, and every few ms).
    bool Eventually(const std::function<bool()>& condition) {
        // The predicate ignores the device it is handed and looks at the session instead; the
        // capture serves only as the thing to wait on.
        return capture->WaitFor([&](const AudioCapture&) { return condition(); });
    }
};

}  // namespace

TEST_F(AudioSessionTest, LogsInWithItsOwnRequestCarryingTheStreamsIdPlus100) {
    struct Case {
        int mode;
        const char* body;
    } const cases[] = {
        {1, "MODE=1&ID=admin&PW=pw&VER=1000&CH=255&CID=107"},
        {2, "MODE=3&ID=admin&PW=pw&VER=1000&CH=255&CID=107"},
        {0, "MODE=3&ID=admin&PW=pw&VER=1000&CH=255&CID=107"},
    };
    // The server is shared by all rounds and keeps its requests, so round i waits for i + 1 of
    // them and reads the one at index i. Stopping the session before the next round keeps that
    // order.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        auto session = Make(cases[i].mode);
        ASSERT_EQ(session->Start(), 1);
        ASSERT_TRUE(server.WaitForRequests(i + 1));
        const auto request = server.Requests()[i];
        EXPECT_EQ(request.body, cases[i].body);
        EXPECT_EQ(request.userAgent, "HTTPCONNECT");
        EXPECT_EQ(request.target, "/cgi-bin/webapp.cgi?");
        EXPECT_EQ(request.version, "HTTP/1.0");
        EXPECT_EQ(session->Stop(), 1);
    }
}

TEST_F(AudioSessionTest, AUserIdThatWouldChangeTheBodyIsNotSent) {
    auto session = Make(CAudioSession::kLiveMode, {}, "admin&MODE=0");
    // Start still reports 1, because the refusal happens on the session's thread, which then ends
    // without a request.
    ASSERT_EQ(session->Start(), 1);
    ASSERT_TRUE(Eventually([&] { return !session->IsRunning(); }));
    EXPECT_EQ(server.RequestCount(), 0u);
}

TEST_F(AudioSessionTest, TheDeviceOpensOnTheFifthFrameAndPlaysWhatWasSent) {
    capture = std::make_shared<AudioCapture>();  // buffers play when the test says so
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    ASSERT_TRUE(stream);

    std::vector<Bytes> frames;
    for (std::uint8_t i = 0; i < 7; ++i)
        frames.push_back(AudioPayload(1, i));
    for (int i = 0; i < 4; ++i)
        stream->Send(Packet(frames[i]));
    // Four chunks are one short of what opens the device. Waiting for the count first makes the
    // checks below meaningful, since otherwise the frames might simply not have arrived yet.
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 4; }));
    EXPECT_FALSE(capture->Opened());
    EXPECT_EQ(session->IsOutputOpen(), 0);

    stream->Send(Packet(frames[4]));
    // The fifth frame opens the device and all five waiting chunks are written at once, 5 x 4096
    // bytes of PCM.
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 5; }));
    EXPECT_EQ(session->IsOutputOpen(), 1);
    EXPECT_EQ(readyLevel, 16);
    EXPECT_EQ(readyCount, 1);
    EXPECT_EQ(capture->Format().sampleRate, 8000);
    EXPECT_EQ(capture->Written(), Pcm({frames.begin(), frames.begin() + 5}));

    // Two more wait in the queue until buffers are played.
    stream->Send(Packet(frames[5]) );
    stream->Send(Packet(frames[6]));
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 2; }));
    // Each completed buffer draws one chunk from the queue, so two completions bring the writes
    // from 5 to 7.
    ASSERT_TRUE(capture->CompleteOne());
    ASSERT_TRUE(capture->CompleteOne());
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 7; }));
    EXPECT_EQ(capture->Written(), Pcm(frames));
    // The order of the buffers matters as well as the data: the refills go on with 5 and 6 and do
    // not reuse 0 and 1, which have just been played.
    EXPECT_EQ(capture->WrittenIndices(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(session->Stop(), 1);
    EXPECT_TRUE(capture->Closed());
}

TEST_F(AudioSessionTest, EveryByteReachesThePacketReaderHoweverSmallTheReads) {
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    std::vector<Bytes> played;
    Bytes opening;
    for (std::uint8_t i = 0; i < 5; ++i) {
        played.push_back(AudioPayload(0, i));
        const Bytes packet = Packet(played.back());
        opening.insert(opening.end(), packet.begin(), packet.end());
    }
    stream->Send(opening);
    // The device finishes buffers at once, so after these five it has run dry, and the sixth frame
    // is written as soon as it is queued.
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 5; }));

    // Then garbage, a payload too short to play, and a frame, in reads of three bytes.
    Bytes tail = {0x00, 0x11, 0xFB, 0xFB};
    // Its payload is 24 + 100 bytes. It is left out of played, so the final comparison fails if
    // any of it reaches the device.
    const Bytes shortPacket = Packet(AudioPayload(0, 99, 100));
    tail.insert(tail.end(), shortPacket.begin(), shortPacket.end());
    played.push_back(AudioPayload(0, 5));
    const Bytes lastPacket = Packet(played.back());
    tail.insert(tail.end(), lastPacket.begin(), lastPacket.end());
    // The session counts bytes from its start, so the opening packets are the base for the count
    // after each small piece.
    const std::uint64_t before = opening.size();
    // Three bytes at a time up into the last frame's samples, then the rest at once.
    const std::size_t smallPart = 4 + shortPacket.size() + 40;
    for (std::size_t at = 0; at < smallPart; at += 3) {
        // The last small piece may be shorter than three bytes.
        const std::size_t n = std::min<std::size_t>(3, smallPart - at);
        stream->Send(Bytes(tail.begin() + at, tail.begin() + at + n));
        // One read per piece: the next is sent only once this one has been read.
        ASSERT_TRUE(Eventually([&] { return session->BytesReceived() == before + at + n; }));
    }
    stream->Send(Bytes(tail.begin() + smallPart, tail.end()));
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 6; }));
    EXPECT_EQ(capture->Written(), Pcm(played));
}

TEST_F(AudioSessionTest, MutedChannelsPauseTheDeviceAndAreDropped) {
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    std::vector<Bytes> played;
    for (std::uint8_t i = 0; i < 5; ++i) {
        played.push_back(AudioPayload(0, i));
        stream->Send(Packet(played.back()));
    }
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 5; }));

    session->SetChannelMute(2, true);
    session->SetChannelMute(0, true);  // also mutes the quad picture's sound
    session->SetChannelMute(9, true);  // no such channel: ignored
    struct Case {
        std::uint8_t channel;
        bool muted;
    } const cases[] = {{2, true}, {255, true}, {1, false}, {7, false}, {0, true}, {3, false}};
    // The muted cases bring the pauses to 3 and the others bring the writes from 5 to 8. Channel
    // 255 is silent only through the mute of channel 0, and channel 7 plays although it is none of
    // the muted ones.
    int pauses = 0;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Bytes frame = AudioPayload(cases[i].channel, static_cast<std::uint8_t>(10 + i));
        stream->Send(Packet(frame));
        if (cases[i].muted) {
            ++pauses;
            // The pause comes with the arrival of a muted frame, not with the SetChannelMute calls
            // above. Its count also proves that the frame was handled before the next one is sent.
            ASSERT_TRUE(capture->WaitFor([&](const AudioCapture& c) { return c.PauseCount() == pauses; }))
                << int(cases[i].channel);
        } else {
            played.push_back(frame);
            session->Resume();  // a muted frame before it paused the device
            ASSERT_TRUE(capture->WaitFor(
                [&](const AudioCapture& c) { return c.WriteCount() == static_cast<int>(played.size()); }))
                << int(cases[i].channel);
        }
    }
    EXPECT_EQ(capture->Written(), Pcm(played));
    const int restarts = capture->RestartCount();
    session->SetChannelMute(2, false);
    // Turning a channel's sound on again restarts the device once; turning it off does not.
    EXPECT_EQ(capture->RestartCount(), restarts + 1);
    session->SetChannelMute(2, true);
    EXPECT_EQ(capture->RestartCount(), restarts + 1);
}

TEST_F(AudioSessionTest, RecordsTheFramesOfTheRecordedChannelAsReceived) {
    // No sound device: the session streams and records without sound.
    capture = std::make_shared<AudioCapture>(AudioCapture::Options{true, false, 0});
    const auto dir = testing_support::MakeTempDir("audio-record");
    dvr::RecordingFile channelFile;
    dvr::RecordingFile quadFile;
    ASSERT_TRUE(channelFile.Create(dir / "ch1.xvr"));
    ASSERT_TRUE(quadFile.Create(dir / "quad.xvr"));

    auto session = Make();
    // Set before Start, so that the very first frame can already be recorded.
    session->SetRecordFile(1, &channelFile, true);
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    const Bytes ch0 = AudioPayload(0, 1), ch1 = AudioPayload(1, 2), quad = AudioPayload(255, 3);
    const Bytes shortCh1 = AudioPayload(1, 4, 100);  // no audio record: refused, file unchanged
    for (const Bytes* frame : {&ch0, &ch1, &shortCh1, &quad})
        stream->Send(Packet(*frame));
    // Three of the four frames are queued, as the short one is refused. Without a device nothing
    // leaves the queue, so its count tells how many full frames have been handled.
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 3; }));

    // For 255 the frames of all channels go into the file, here channel 2 and then channel 0.
    session->SetRecordFile(255, &quadFile, true);
    const Bytes ch2 = AudioPayload(2, 5), ch0b = AudioPayload(0, 6);
    stream->Send(Packet(ch2));
    stream->Send(Packet(ch0b));
    // Both frames must be handled before recording is switched off, or they might miss the file.
    // The frame of channel 3 after that is queued but not recorded.
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 5; }));
    session->SetRecordFile(255, nullptr, false);
    stream->Send(Packet(AudioPayload(3, 7)));
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 6; }));
    EXPECT_EQ(session->IsOutputOpen(), 0);
    EXPECT_EQ(readyCount, 0);
    ASSERT_EQ(session->Stop(), 1);

    // The session works with plain pointers to the files, so they are closed only after Stop.
    ASSERT_TRUE(channelFile.Close());
    ASSERT_TRUE(quadFile.Close());
    EXPECT_EQ(ReadFile(dir / "ch1.xvr"), ch1);
    Bytes both = ch2;
    both.insert(both.end(), ch0b.begin(), ch0b.end());
    EXPECT_EQ(ReadFile(dir / "quad.xvr"), both);
}

// Muting is for the speakers: a recording holds every frame the DVR sent, muted or not, with
// a sound device or without one (where a channel turned off and on again stays muted).
TEST_F(AudioSessionTest, MutedChannelsAreStillRecorded) {
    for (const bool device : {true, false}) {
        SCOPED_TRACE(device ? "with a device" : "without a device");
        capture = std::make_shared<AudioCapture>(AudioCapture::Options{!device, true, platform::kFullVolume});
        const auto dir = testing_support::MakeTempDir("audio-muted");
        dvr::RecordingFile file;
        ASSERT_TRUE(file.Create(dir / "all.xvr"));
        auto session = Make();
        // All channels are recorded, the two muted below included.
        session->SetRecordFile(255, &file, true);
        session->SetChannelMute(1, true);
        session->SetChannelMute(0, true);  // the quad picture's sound too
        ASSERT_EQ(session->Start(), 1);
        // Both rounds use the same server, so the second session's login is answered by response
        // 1.
        auto stream = server.WaitForResponse(device ? 0 : 1);
        ASSERT_NE(stream, nullptr);
        const Bytes muted1 = AudioPayload(1, 1), heard = AudioPayload(2, 2), muted255 = AudioPayload(255, 3);
        for (const Bytes* frame : {&muted1, &heard, &muted255})
            stream->Send(Packet(*frame));
        // The frame after them shows that all three were handled.
        const Bytes last = AudioPayload(3, 4);
        stream->Send(Packet(last));
        // Channels 2 and 3 make two chunks. That is fewer than five, so even the round with a
        // device never opens it and the count stays at 2.
        ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 2; })) << "only the heard frames are played";
        ASSERT_EQ(session->Stop(), 1);
        ASSERT_TRUE(file.Close());
        Bytes all;
        for (const Bytes* frame : {&muted1, &heard, &muted255, &last})
            all.insert(all.end(), frame->begin(), frame->end());
        EXPECT_EQ(ReadFile(dir / "all.xvr"), all);
    }
}

TEST_F(AudioSessionTest, AFailedRecordingWriteIsReportedOnce) {
    capture = std::make_shared<AudioCapture>(AudioCapture::Options{true, false, 0});
    std::mutex mutex;
    std::vector<int> failures;
    media::AudioSessionOptions options;
    // The callback may run on the session's thread, so the list is guarded by the mutex. Both are
    // declared before the session and therefore outlive it.
    options.onRecordFailed = [&](int channel) {
        std::lock_guard lock(mutex);
        failures.push_back(channel);
    };
    auto failureCount = [&] {
        std::lock_guard lock(mutex);
        return failures.size();
    };
    dvr::RecordingFile gone;  // never opened: every write fails
    auto session = Make(CAudioSession::kLiveMode, options);
    session->SetRecordFile(255, &gone, true);
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    stream->Send(Packet(AudioPayload(2, 1)));
    stream->Send(Packet(AudioPayload(2, 2)));
    // Both frames are still queued: a failed recording does not stop the sound.
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 2; }));
    EXPECT_EQ(failureCount(), 1u);  // recording of that file stopped with the first failure

    // A disk that is full.
    dvr::RecordingFile full;
    // Writes to /dev/full fail for lack of space. The part is skipped where the file cannot be
    // opened.
    if (full.Create("/dev/full")) {
        session->SetRecordFile(3, &full, true);
        stream->Send(Packet(AudioPayload(3, 3)));
        ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 3; }));
        // Setting a new file arms the report again, so the failure of channel 3 is counted as the
        // second one.
        EXPECT_EQ(failureCount(), 2u);
    }
    // The file declared in the block above is already gone at this point, and the session is
    // stopped without another frame being sent.
    session->Stop();
    std::lock_guard lock(mutex);
    // The reported channel is the one given to SetRecordFile, 255, not channel 2 of the frame that
    // failed.
    EXPECT_EQ(failures.front(), 255);
}

TEST_F(AudioSessionTest, AStatusPacketEndsTheSoundSilently) {
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    for (std::uint8_t i = 0; i < 5; ++i)
        stream->Send(Packet(AudioPayload(0, i)));
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 5; }));
    stream->Send(StatusPacket(4));
    ASSERT_TRUE(Eventually([&] { return !session->IsRunning(); }));
    EXPECT_TRUE(capture->Closed());
    EXPECT_EQ(server.RequestCount(), 1u);  // no new login
    // Stop returns 1 only when it ends a running thread; here the status packet has already ended
    // it.
    EXPECT_EQ(session->Stop(), 0);
}

TEST_F(AudioSessionTest, ADroppedConnectionIsLoggedInAgainAndTheSoundGoesOn) {
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto first = server.WaitForResponse(0);
    std::vector<Bytes> frames;
    for (std::uint8_t i = 0; i < 5; ++i)
        frames.push_back(AudioPayload(0, i));
    first->Send(Packet(frames[0]));
    first->Send(Packet(frames[1]));
    // These two chunks stay queued across the drop. With the three from the second connection they
    // make the five that open the device.
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 2; }));
    // Half a packet, then the connection goes: the half is not carried into the new one.
    const Bytes half = Packet(AudioPayload(0, 50));
    first->Send(Bytes(half.begin(), half.begin() + 500));
    first->Drop();

    auto second = server.WaitForResponse(1);
    ASSERT_TRUE(second);
    // The second login repeats the first one exactly.
    EXPECT_EQ(server.Requests()[1].body, server.Requests()[0].body);
    for (int i = 2; i < 5; ++i)
        second->Send(Packet(frames[i]));
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 5; }));
    EXPECT_EQ(capture->Written(), Pcm(frames));
    EXPECT_EQ(session->Stop(), 1);
}

TEST_F(AudioSessionTest, ThreeFailedLoginsAfterADropEndTheSound) {
    // The first login is accepted and later ones are refused, so the total is 1 + 3 = 4 requests.
    server.SetStatusRule([this](const testing_support::RecordedRequest&) {
        return server.RequestCount() <= 1 ? 200 : 401;
    });
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    stream->Send(Packet(AudioPayload(0, 1)));
    // The stream must be up and read before the drop; a login refused at the very start is not
    // retried at all.
    ASSERT_TRUE(Eventually([&] { return session->QueuedChunks() == 1; }));
    stream->Drop();
    ASSERT_TRUE(Eventually([&] { return !session->IsRunning(); }));
    EXPECT_EQ(server.RequestCount(), 4u);
}

TEST_F(AudioSessionTest, ARefusedLoginEndsTheThreadWithoutRetrying) {
    server.SetStatusRule([](const testing_support::RecordedRequest&) { return 401; });
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    ASSERT_TRUE(Eventually([&] { return !session->IsRunning(); }));
    // Only a session that was connected before tries again.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_FALSE(capture->Opened());
}

TEST_F(AudioSessionTest, StopReleasesAThreadWaitingForTheDvr) {
    auto session = Make();
    EXPECT_EQ(session->Stop(), 0);  // nothing running yet
    ASSERT_EQ(session->Start(), 1);
    EXPECT_EQ(session->Start(), 0);  // one thread at a time
    // With the response open and nothing sent, the thread is waiting for data, which is the state
    // Stop has to break.
    ASSERT_TRUE(server.WaitForOpenResponses(1));
    EXPECT_EQ(session->Stop(), 1);
    EXPECT_FALSE(session->IsRunning());
    EXPECT_EQ(session->Stop(), 0);

    // Deleting a running session stops it first.
    auto running = Make();
    ASSERT_EQ(running->Start(), 1);
    // The count includes the request of the first session.
    ASSERT_TRUE(server.WaitForRequests(2));
    running.reset();
}

TEST_F(AudioSessionTest, VolumePauseAndResumeReachTheDevice) {
    auto session = Make();
    session->SetVolume(5);  // before the device opens: remembered only
    EXPECT_EQ(session->VolumeLevel(), 5);
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    for (std::uint8_t i = 0; i < 5; ++i)
        stream->Send(Packet(AudioPayload(0, i)));
    ASSERT_TRUE(capture->WaitFor([](const AudioCapture& c) { return c.WriteCount() == 5; }));
    EXPECT_EQ(session->VolumeLevel(), 16);  // the device's own level, read when it opened
    EXPECT_TRUE(capture->VolumeWordsSet().empty());

    // A level is worth 0x0FFF in each half of the word: 8 x 4095 = 32760 = 0x7FF8. Levels outside
    // 0 to 16 are brought to the nearer end, so 40 is stored as 16 and -2 as 0.
    struct Case {
        int level;
        int stored;
        std::uint32_t word;
    } const cases[] = {{8, 8, 0x7FF87FF8u}, {0, 0, 0u}, {16, 16, 0xFFF0FFF0u}, {40, 16, 0xFFF0FFF0u}, {-2, 0, 0u}};
    for (const auto& c : cases) {
        session->SetVolume(c.level);
        EXPECT_EQ(session->VolumeLevel(), c.stored) << c.level;
        EXPECT_EQ(session->VolumeWord(), c.word) << c.level;
        EXPECT_EQ(capture->VolumeWord(), c.word) << c.level;
    }
    session->Pause();
    EXPECT_TRUE(capture->Paused());
    session->Resume();
    EXPECT_FALSE(capture->Paused());
    session->Stop();
}

TEST_F(AudioSessionTest, WithoutASoundDeviceTheQueueFillsAndThenDrops) {
    capture = std::make_shared<AudioCapture>(AudioCapture::Options{true, false, 0});
    auto session = Make();
    ASSERT_EQ(session->Start(), 1);
    auto stream = server.WaitForResponse(0);
    Bytes many;
    for (int i = 0; i < 32; ++i) {
        const Bytes packet = Packet(AudioPayload(0, static_cast<std::uint8_t>(i)));
        many.insert(many.end(), packet.begin(), packet.end());
    }
    stream->Send(many);
    // The wait is on bytes because the queue's count stops at 30 and would not show that the last
    // two frames came in.
    ASSERT_TRUE(Eventually([&] { return session->BytesReceived() == many.size(); }));
    // Of 32 frames 30 fit and two are dropped, while the session keeps reading the stream.
    EXPECT_EQ(session->QueuedChunks(), 30);
    EXPECT_EQ(session->IsOutputOpen(), 0);
    EXPECT_EQ(capture->OpenCount(), 0);
    EXPECT_EQ(readyCount, 0);
    EXPECT_TRUE(session->IsRunning());
}
