// Local recordings of the live stream: real files, checked record by record against the
// frames the simulated DVR sends.
#include "tests/monitor/session/session_fixture.h"

#include "media/app/program_paths.h"
#include "media/audio/lock.h"
#include "dvr/packet_reader.h"
#include "dvr/recording_file.h"
#include "dvr/request_body.h"
#include "platform/http.h"

#include <QFile>

#include <csignal>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <sys/resource.h>

namespace sessiontest {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Layout = dvrsim::Layout;

std::filesystem::path RecordFolder() {
    return std::filesystem::path(QFile::encodeName(media::DataFolder(QStringLiteral("Record"))).toStdString());
}

Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct Recording {
    dvr::RecordingReadStatus end = dvr::RecordingReadStatus::Truncated;
    std::vector<Bytes> video;
    std::vector<Bytes> audio;
};

Recording ReadRecording(const std::filesystem::path& path) {
    const Bytes file = ReadFile(path);
    Recording recording;
    dvr::RecordingReader reader(file);
    dvr::RecordingRecord record;
    for (;;) {
        recording.end = reader.Next(record);
        if (recording.end != dvr::RecordingReadStatus::Record)
            break;
        Bytes bytes(record.bytes.begin(), record.bytes.end());
        (record.header.IsAudio() ? recording.audio : recording.video).push_back(std::move(bytes));
    }
    return recording;
}

std::size_t VideoRecords(const std::filesystem::path& path) { return ReadRecording(path).video.size(); }

dvr::MediaFrameHeader HeaderOf(const Bytes& payload) { return *dvr::ParseMediaFrameHeader(payload); }

// The video frames a stream of `config` carries, from its start: the same simulated DVR
// unpaced, which sends the very same frames, only faster.
class ReferenceStream {
public:
    explicit ReferenceStream(dvrsim::Config config) {
        config.timeScale = 0;
        config.port = 0;
        simulator_ = std::make_unique<dvrsim::Simulator>(config);
        std::string error;
        EXPECT_TRUE(simulator_->Start(error)) << error;
        request_ = std::make_unique<platform::HttpRequest>(platform::kAgentStream,
                                                           platform::HttpTimeouts{5s, 5s, 5s});
        EXPECT_EQ(request_->Post("127.0.0.1", simulator_->Port(), platform::kDvrRequestPath,
                                 dvr::LiveLoginBody("admin", "1234").text),
                  platform::HttpResult::Ok);
    }

    // The index of `frame` among the stream's frames; reads on until it comes (at most
    // `limit` frames). nullopt when it never does.
    std::optional<std::size_t> Find(const Bytes& frame, std::size_t from = 0, std::size_t limit = 20000) {
        for (std::size_t i = from;; ++i) {
            while (i >= frames_.size()) {
                if (frames_.size() >= limit || !ReadMore())
                    return std::nullopt;
            }
            if (frames_[i] == frame)
                return i;
        }
    }
    const Bytes& At(std::size_t index) const { return frames_[index]; }

private:
    bool ReadMore() {
        std::uint8_t buffer[65536];
        std::size_t got = 0;
        if (request_->Read(buffer, sizeof buffer, got) != platform::HttpResult::Ok)
            return false;
        reader_.Feed({buffer, got});
        return true;
    }

    std::unique_ptr<dvrsim::Simulator> simulator_;
    std::unique_ptr<platform::HttpRequest> request_;
    std::vector<Bytes> frames_;
    dvr::StreamPacketReader reader_{[this](const dvr::StreamPacket& packet) {
        if (packet.kind == dvr::PacketKind::Media)
            frames_.emplace_back(packet.payload.begin(), packet.payload.end());
        return dvr::ReaderAction::Continue;
    }};
};

// Every video record is a frame of the stream exactly as sent, in the stream's order; each
// channel's records follow each other without a gap from a key frame on. Returns each
// record's index in the stream.
std::vector<std::size_t> ExpectFramesAsSent(const std::vector<Bytes>& records, ReferenceStream& reference) {
    std::vector<std::size_t> indices;
    std::map<int, std::size_t> lastOfChannel;  // channel -> index of its last record
    for (const Bytes& record : records) {
        const auto index = reference.Find(record, indices.empty() ? 0 : indices.back() + 1);
        if (!index) {
            ADD_FAILURE() << "record " << indices.size() << " is no frame of the stream, or out of order";
            return indices;
        }
        const int channel = HeaderOf(record).channel;
        const auto last = lastOfChannel.find(channel);
        if (last == lastOfChannel.end()) {
            EXPECT_TRUE(HeaderOf(record).IsKeyFrame()) << "channel " << channel << " starts without a key frame";
        } else {
            for (std::size_t between = last->second + 1; between < *index; ++between)
                EXPECT_NE(HeaderOf(reference.At(between)).channel, channel)
                    << "a frame of channel " << channel << " is missing before record " << indices.size();
        }
        lastOfChannel[channel] = *index;
        indices.push_back(*index);
    }
    return indices;
}

TEST_F(DvrSessionTest, AChannelRecordingHoldsItsFramesAsReceivedFromAKeyFrameOn) {
    dvrsim::Config config = SimConfig();
    config.audioChannel = 2;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    WaitForVideo();

    const auto file = session_->MakeFileName(2, dvr::MediaFileKind::Recording, "door");
    EXPECT_EQ(file, RecordFolder() / "Shop,20061120093000,3,door.xvr");
    session_->SetRecordingRequested(2, true);
    ASSERT_TRUE(session_->SetRecording(2, true, file));
    EXPECT_TRUE(session_->Recorder().Recording(2));
    ASSERT_TRUE(WaitUntil([&] { return VideoRecords(file) >= 25 && ReadRecording(file).audio.size() >= 2; }));
    ASSERT_TRUE(session_->SetRecording(2, false, {}));
    session_->SetRecordingRequested(2, false);
    const auto size = std::filesystem::file_size(file);
    Pump(50ms);
    EXPECT_EQ(std::filesystem::file_size(file), size) << "written after the recording stopped";

    const Recording recording = ReadRecording(file);
    EXPECT_EQ(recording.end, dvr::RecordingReadStatus::End);
    for (const Bytes& record : recording.video)
        ASSERT_EQ(HeaderOf(record).channel, 2);
    ReferenceStream reference(config);
    ExpectFramesAsSent(recording.video, reference);
    // The sound of the recorded channel, whole frames.
    for (const Bytes& record : recording.audio) {
        EXPECT_EQ(record.size(), dvr::kAudioPayloadSize);
        EXPECT_EQ(HeaderOf(record).channel, 2);
    }
    EXPECT_TRUE(Messages().isEmpty());
}

// One file of all channels, whether the DVR sends them separately or as one quad picture.
TEST_F(DvrSessionTest, AnAllChannelsRecordingHoldsEveryChannel) {
    for (const Layout layout : {Layout::Single, Layout::Quad}) {
        SCOPED_TRACE(layout == Layout::Quad ? "quad" : "single");
        dvrsim::Config config = SimConfig();
        config.layout = layout;
        StartSimulator(config);
        MakeSession();
        OpenLive();
        WaitForVideo();

        const auto file = session_->MakeFileName(255, dvr::MediaFileKind::Recording, "");
        EXPECT_EQ(file, RecordFolder() / "Shop,20061120093000,Q,.xvr");
        session_->SetQuadRecordingRequested(true);
        ASSERT_TRUE(session_->SetRecording(255, true, file));
        EXPECT_TRUE(session_->Recorder().QuadRecording());
        ASSERT_TRUE(WaitUntil([&] { return VideoRecords(file) >= 40; }));
        session_->SetRecording(255, false, {});
        session_->SetQuadRecordingRequested(false);

        const Recording recording = ReadRecording(file);
        EXPECT_EQ(recording.end, dvr::RecordingReadStatus::End);
        std::set<int> channels;
        for (const Bytes& record : recording.video)
            channels.insert(HeaderOf(record).channel);
        EXPECT_EQ(channels, (layout == Layout::Quad ? std::set<int>{255} : std::set<int>{0, 1, 2, 3}));
        ReferenceStream reference(config);
        ExpectFramesAsSent(recording.video, reference);
        EXPECT_FALSE(recording.audio.empty());  // the sound of every channel
        session_.reset();
        std::filesystem::remove(file);
    }
}

// Stopping one channel's recording makes the others wait for their next key frame, and
// leaves the sound with the recording that has it.
TEST_F(DvrSessionTest, StoppingOneChannelRecordingLeavesTheOtherItsSound) {
    dvrsim::Config config = SimConfig();
    config.audioChannel = 1;
    StartSimulator(config);
    MakeSession();
    OpenLive();
    WaitForVideo();
    const auto first = session_->MakeFileName(0, dvr::MediaFileKind::Recording, "a");
    const auto second = session_->MakeFileName(1, dvr::MediaFileKind::Recording, "b");
    ASSERT_NE(first, second);
    session_->SetRecordingRequested(0, true);
    ASSERT_TRUE(session_->SetRecording(0, true, first));
    session_->SetRecordingRequested(1, true);
    ASSERT_TRUE(session_->SetRecording(1, true, second));  // takes the sound
    ASSERT_TRUE(WaitUntil([&] { return VideoRecords(second) >= 5 && !ReadRecording(second).audio.empty(); }));

    // Where the file stood at the stop: holding the file-write mutex (recursive, as the stop
    // takes it too) keeps every writer out between the stop and the look at the file, which
    // then ends at a whole record.
    std::size_t stoppedAt = 0;
    {
        std::lock_guard writers(media::g_fileWriteMutex);
        session_->SetRecording(0, false, {});
        session_->SetRecordingRequested(0, false);
        const Bytes snapshot = ReadFile(second);
        dvr::RecordingReader walk(snapshot);
        for (dvr::RecordingRecord r; walk.Next(r) == dvr::RecordingReadStatus::Record;) {
        }
        ASSERT_EQ(walk.Offset(), snapshot.size());
        stoppedAt = walk.Offset();
    }
    ASSERT_TRUE(WaitUntil([&] {
        const Recording r = ReadRecording(second);
        return std::filesystem::file_size(second) > stoppedAt + 20000 && r.audio.size() >= 4;
    }));
    session_->SetRecording(1, false, {});

    const Bytes file = ReadFile(second);
    const Bytes rest(file.begin() + static_cast<std::ptrdiff_t>(stoppedAt), file.end());
    dvr::RecordingReader reader(rest);
    dvr::RecordingRecord record;
    bool sawVideo = false;
    int audio = 0;
    while (reader.Next(record) == dvr::RecordingReadStatus::Record) {
        if (record.header.IsAudio()) {
            ++audio;
        } else if (!sawVideo) {
            EXPECT_TRUE(record.header.IsKeyFrame()) << "channel 1 went on without waiting for a key frame";
            sawVideo = true;
        }
    }
    EXPECT_TRUE(sawVideo);
    EXPECT_GT(audio, 0) << "the sound left channel 1's recording";
}

// A roll-over closes the file at the next frame, which neither file gets, and goes on in a
// new file named with the time of the roll-over, from the next key frame.
TEST_F(DvrSessionTest, ARollOverContinuesInANewFileFromTheNextKeyFrame) {
    dvrsim::Config config = SimConfig();
    StartSimulator(config);
    // Shared with the clock, which the session keeps beyond this scope.
    const auto minutes = std::make_shared<std::atomic<int>>(0);
    const auto base = options_.clock;
    options_.clock = [minutes, base] { return base() + std::chrono::minutes(minutes->load()); };
    MakeSession();
    OpenLive();
    WaitForVideo();

    const auto first = session_->MakeFileName(0, dvr::MediaFileKind::Recording, "door");
    session_->SetRecordingRequested(0, true);
    ASSERT_TRUE(session_->SetRecording(0, true, first));
    ASSERT_TRUE(WaitUntil([&] { return VideoRecords(first) >= 12; }));
    *minutes = 10;
    session_->SetRollOver(0, true);
    const auto second = RecordFolder() / "Shop,20061120094000,1,door.xvr";
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(second) && VideoRecords(second) >= 12; }));
    EXPECT_EQ(session_->Recorder().FilePath(0), second);
    session_->SetRecording(0, false, {});

    const Recording a = ReadRecording(first);
    const Recording b = ReadRecording(second);
    EXPECT_EQ(a.end, dvr::RecordingReadStatus::End);
    EXPECT_EQ(b.end, dvr::RecordingReadStatus::End);
    ReferenceStream reference(config);
    const auto indicesA = ExpectFramesAsSent(a.video, reference);
    const auto indicesB = ExpectFramesAsSent(b.video, reference);
    ASSERT_FALSE(indicesA.empty());
    ASSERT_FALSE(indicesB.empty());
    // At least the frame that met the roll-over is in neither file.
    std::size_t skipped = 0;
    for (std::size_t i = indicesA.back() + 1; i < indicesB.front(); ++i)
        skipped += HeaderOf(reference.At(i)).channel == 0 ? 1 : 0;
    EXPECT_GE(skipped, 1u);
}

// Running out of room stops the recording before the write: what was written stays a whole
// recording, and the owner is asked to stop every recording.
TEST_F(DvrSessionTest, AFullDiskStopsTheRecordingWithEverythingWrittenKept) {
    auto room = std::make_shared<std::atomic<bool>>(true);
    options_.hasFreeSpace = [room](const std::filesystem::path& folder) {
        EXPECT_TRUE(std::filesystem::equivalent(folder, RecordFolder())) << folder;
        return room->load();
    };
    StartSimulator();
    MakeSession();
    OpenLive();
    WaitForVideo();
    const auto file = session_->MakeFileName(1, dvr::MediaFileKind::Recording, "");
    session_->SetRecordingRequested(1, true);
    ASSERT_TRUE(session_->SetRecording(1, true, file));
    ASSERT_TRUE(WaitUntil([&] { return VideoRecords(file) >= 10; }));

    *room = false;
    ASSERT_TRUE(WaitForReport({"RecordStop", 255}));
    EXPECT_FALSE(session_->Recorder().Recording(1));
    const Recording before = ReadRecording(file);
    Pump(100ms);
    const Recording after = ReadRecording(file);
    EXPECT_EQ(after.end, dvr::RecordingReadStatus::End);
    EXPECT_EQ(after.video.size(), before.video.size());
    EXPECT_GE(after.video.size(), 10u);
    EXPECT_EQ(Count("RecordStop"), 1);
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_TRUE(session_->SetRecording(1, false, {}));  // the owner's stop finds nothing left to do
}

// A write the disk refuses half way: the file is cut back to its last whole record, the
// recording stops and the user is told.
TEST_F(DvrSessionTest, AFailedWriteStopsTheRecordingAndTellsTheUser) {
    StartSimulator();
    MakeSession();
    OpenLive();
    WaitForVideo();
    const auto file = session_->MakeFileName(3, dvr::MediaFileKind::Recording, "");
    session_->SetRecordingRequested(3, true);
    ASSERT_TRUE(session_->SetRecording(3, true, file));
    ASSERT_TRUE(WaitUntil([&] { return VideoRecords(file) >= 10; }));

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = std::filesystem::file_size(file) + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool stopped = WaitForReport({"RecordStop", 3});
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    ASSERT_TRUE(stopped);
    EXPECT_FALSE(session_->Recorder().Recording(3));
    EXPECT_EQ(Messages(), QStringList{"Record Failed!!\nThe recording file cannot be written."});
    const Recording recording = ReadRecording(file);
    EXPECT_EQ(recording.end, dvr::RecordingReadStatus::End);
    EXPECT_GE(recording.video.size(), 10u);
}

// Nothing claims to record a file that could not be made.
TEST_F(DvrSessionTest, ARecordingWhoseFileCannotBeMadeDoesNotStart) {
    StartSimulator();
    MakeSession();
    const std::filesystem::path files[] = {
        "/nonexistent-folder/x.xvr",
        {},  // no valid name could be made
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file);
        ClearReports();
        const int shown = Messages().size();
        EXPECT_FALSE(session_->SetRecording(1, true, file));
        EXPECT_FALSE(session_->Recorder().Recording(1));
        EXPECT_FALSE(session_->Recorder().AnyRecording());
        EXPECT_EQ(Messages().mid(shown), QStringList{"Record Failed!!\nThe recording file cannot be written."});
        EXPECT_TRUE(WaitForReport({"RecordStop", 1}));
    }
    // A DVR name too long for a file name gives no name at all.
    session_->Open(1, QString(300, 'x'), "127.0.0.1", simulator_->Port(), "admin", "1234");
    EXPECT_TRUE(session_->MakeFileName(1, dvr::MediaFileKind::Recording, "").empty());
    // Separators in a DVR name or keyword cannot lead out of the folder.
    session_->Open(1, "../Shop", "127.0.0.1", simulator_->Port(), "admin", "1234");
    EXPECT_EQ(session_->MakeFileName(1, dvr::MediaFileKind::Recording, "a/b,c"),
              RecordFolder() / ".._Shop,20061120093000,2,a_b_c.xvr");
}

// Video loss on a recorded channel asks the owner to stop that recording; its return asks to
// resume it. The same for the all-channels recording when every channel is lost.
TEST_F(DvrSessionTest, VideoLossSuspendsARecordingUntilTheVideoReturns) {
    struct Case {
        Layout layout;
        std::vector<dvrsim::EventInterval> loss;
        int channel;  // the recording
    };
    const Case cases[] = {
        {Layout::Single, {{1, 1, 2}}, 1},
        {Layout::Quad, {{0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2}}, 255},
        {Layout::Single, {{0, 1, 2}, {1, 1, 2}, {2, 1, 2}, {3, 1, 2}}, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channel);
        dvrsim::Config config = SimConfig();
        config.layout = c.layout;
        config.events.videoLoss = c.loss;
        StartSimulator(config);
        MakeSession();
        ClearReports();
        const auto file = session_->MakeFileName(c.channel, dvr::MediaFileKind::Recording, "");
        if (c.channel == 255)
            session_->SetQuadRecordingRequested(true);
        else
            session_->SetRecordingRequested(c.channel, true);
        ASSERT_TRUE(session_->SetRecording(c.channel, true, file));
        OpenLive();
        ASSERT_TRUE(WaitForReport({"RecordStop", c.channel}));
        ASSERT_TRUE(WaitForReport({"RecordResume", c.channel}));
        EXPECT_FALSE(c.channel == 255 ? session_->QuadRecordingSuspended() : session_->RecordingSuspended(c.channel));
        EXPECT_EQ(Count("RecordResume"), 1);
        session_.reset();
        std::filesystem::remove(file);
    }
}

}  // namespace
}  // namespace sessiontest
