/*
 * Turns clips and sound into timed media packets, one function per kind of stream. Each sends the
 * response head and an information packet, takes its content from the ContentLibrary, then loops:
 * compute the next frame's stream time, let Pacer turn that into a deadline, wait on the
 * Connection, build the payload, send. Stream time comes from frame counters, so late wake-ups do
 * not shift the header stamps. Commands arrive as StreamControl snapshots, whose `changes` count
 * shows that something is new. A playback marks its control as ended on the way out, which the
 * sound following it watches for.
 */
#include "tools/dvr-sim/streams.h"

#include "dvr/media_frame.h"
#include "dvr/stream_format.h"
#include "tools/dvr-sim/packet_writer.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace dvrsim {
namespace {

constexpr std::uint8_t kMediaPacketType = 2;  // the reader does not look at it
// One byte is one sample at 8000 per second, so 2048 samples last 0.256 s.
constexpr double kAudioFrameSeconds = static_cast<double>(dvr::kAudioSamplesPerFrame) / 8000.0;  // 256 ms
constexpr std::uint8_t kRecordMarkFlag = 0x20;
constexpr std::uint8_t kMotionFlag = 0x08;
constexpr std::uint8_t kSensorFlag = 0x10;
// How long a paused stream sleeps before it looks again (commands wake it sooner).
constexpr auto kLongWait = std::chrono::seconds(60);

// Maps simulated stream time to real time: `timeScale` real seconds per simulated second,
// divided by the playing speed; a scale of 0 never waits.
class Pacer {
public:
    // Anchored at construction, so stream time 0 is due at once, at normal speed.
    explicit Pacer(double timeScale) : scale_(timeScale) { Anchor(0, 1); }

    // Simulated time `simNow` is due now; later times follow at `speed`.
    void Anchor(double simNow, double speed) {
        // All three values change together: a new speed with the old anchor would also rescale the
        // time already played and make the next deadline jump.
        anchorReal_ = Clock::now();
        anchorSim_ = simNow;
        speed_ = speed;
    }

    Clock::time_point Due(double simTime) const {
        // The earliest possible time point is already past, so a wait for it has nothing to wait
        // for.
        if (scale_ <= 0) {
            return Clock::time_point::min();
        }
        // With a scale of 1, an anchor at 2 s and speed 4, stream time 3 s is due 0.25 s after the
        // anchoring.
        const double seconds = (simTime - anchorSim_) * scale_ / speed_;
        return anchorReal_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    }

private:
    double scale_;
    Clock::time_point anchorReal_;
    double anchorSim_ = 0;
    double speed_ = 1;
};

// Waits until `due` whatever commands arrive meanwhile; false when the connection closes.
bool SleepUntil(Connection& connection, Clock::time_point due) {
    // A command wakes WaitUntil before the deadline, so the loop goes back to waiting. It passes
    // the current change count each time; an older one would make the wait return at once and the
    // loop spin.
    while (Clock::now() < due) {
        if (!connection.WaitUntil(due, connection.Control().changes)) {
            return false;
        }
    }
    // Checked here as well because the loop body does not run when `due` is already past, as in an
    // unpaced stream.
    return !connection.Closing();
}

// Ticks of a 45 kHz clock, cut to 32 bits: the stamp wraps to 0 after about 26.5 hours. Negative
// times count as 0.
std::uint32_t TimeStamp45k(double seconds) {
    const double ticks = std::round(std::max(0.0, seconds) * 45000.0);
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(ticks) & 0xFFFFFFFFu);
}

// Writes the same moment twice: as calendar fields in whole seconds, rounded down, and as the
// finer 45 kHz stamp split into two halves. At 2 s the stamp is 90000, giving high 1 and low
// 24464.
void SetTime(dvr::MediaFrameHeader& h, const CivilTime& start, double seconds) {
    const CivilTime t = AddSeconds(start, static_cast<std::int64_t>(std::floor(std::max(0.0, seconds))));
    // The field is one byte, so it can hold the years 1900 to 2155; others are clamped to the
    // nearer end.
    h.yearSince1900 = static_cast<std::uint8_t>(std::clamp(t.year - 1900, 0, 255));
    h.monthSince0 = static_cast<std::uint8_t>(t.month - 1);
    h.day = static_cast<std::uint8_t>(t.day);
    h.hour = static_cast<std::uint8_t>(t.hour);
    h.minute = static_cast<std::uint8_t>(t.minute);
    h.second = static_cast<std::uint8_t>(t.second);
    const std::uint32_t stamp = TimeStamp45k(seconds);
    h.timeStampHigh = static_cast<std::uint16_t>(stamp >> 16);
    h.timeStampLow = static_cast<std::uint16_t>(stamp & 0xFFFF);
}

// What a video frame's header says beyond the picture: the event and loss bits at stream
// time t, and the record mark.
struct FrameContext {
    // Borrowed from the configuration, and must be set before BuildVideoPayload, which reads it
    // without a check.
    const EventSchedule* events = nullptr;
    CivilTime clockStart;
    bool recordMark = false;
};

// Replaces the contents of `payload` with the frame header and the picture's data. Callers pass
// the same vector for each frame so that its storage is reused.
void BuildVideoPayload(std::vector<std::uint8_t>& payload, int camera, const ClipPicture& picture, int formatIndex,
                       double t, const FrameContext& context) {
    dvr::MediaFrameHeader h;
    const std::uint8_t motion = context.events->BitsAt(context.events->motion, t);
    const std::uint8_t sensor = context.events->BitsAt(context.events->sensor, t);
    h.kind = picture.kind;
    h.flags = FormatFlags(formatIndex);
    // The quad picture shows four cameras, so their events go into a field of their own, two bits
    // per camera: motion on the even bit, sensor on the odd one. Motion on camera 1 and a sensor
    // on camera 2 set bits 2 and 5, 0x24. A single camera's frame reports just its own events, in
    // the flags.
    if (camera == kQuadClip) {
        h.channel = dvr::kQuadChannel;
        for (int n = 0; n < 4; ++n) {
            h.quadEvents = static_cast<std::uint8_t>(h.quadEvents | (((motion >> n) & 1) << (2 * n)) |
                                                     (((sensor >> n) & 1) << (2 * n + 1)));
        }
    } else {
        h.channel = static_cast<std::uint8_t>(camera);
        if ((motion >> camera) & 1) {
            h.flags |= kMotionFlag;
        }
        if ((sensor >> camera) & 1) {
            h.flags |= kSensorFlag;
        }
    }
    if (context.recordMark) {
        h.flags |= kRecordMarkFlag;
    }
    // Divides without a remainder and fits 16 bits for clips from CutVideoClip, which pads each
    // picture to whole units and refuses larger ones.
    h.dataUnits = static_cast<std::uint16_t>(picture.data.size() / dvr::kFrameDataUnit);
    h.videoLoss = context.events->BitsAt(context.events->videoLoss, t);
    SetTime(h, context.clockStart, t);
    const auto head = dvr::SerializeMediaFrameHeader(h);
    payload.assign(head.begin(), head.end());
    payload.insert(payload.end(), picture.data.begin(), picture.data.end());
}

// The wrong-model fault keeps the packet type and changes the payload: filler bytes of the
// configured length in place of the record. The stream then goes on as usual.
bool SendInfo(PacketWriter& writer, const StreamSetup& setup) {
    if (setup.faults.wrongModelLength) {
        std::vector<std::uint8_t> other(*setup.faults.wrongModelLength, 0x41);
        return writer.Send(setup.connectionId, dvr::kInfoPacketType, other, false);
    }
    const auto record = InfoRecord(*setup.config);
    return writer.Send(setup.connectionId, dvr::kInfoPacketType, record, false);
}

// A status packet's payload is the single code byte.
bool SendStatus(PacketWriter& writer, std::uint8_t connectionId, std::uint8_t code) {
    const std::uint8_t payload[1] = {code};
    return writer.Send(connectionId, dvr::kStatusPacketType, payload, false);
}

// The clips of one layout and format: the four cameras' or the quad picture's.
struct ClipSet {
    // Set layout and format first, then call Load. After changing either one, Load must run again
    // before the clips are used.
    Layout layout = Layout::Single;
    PictureFormat format;
    std::array<std::shared_ptr<const VideoClip>, 5> clips;

    // Drops the old clips first, so none of the former layout or format can remain. On false the
    // set may be partly filled and is not to be played.
    bool Load(ContentLibrary& content, std::string& error) {
        clips = {};
        if (layout == Layout::Quad) {
            clips[kQuadClip] = content.Clip(kQuadClip, format, error);
            return clips[kQuadClip] != nullptr;
        }
        for (int camera = 0; camera < 4; ++camera) {
            clips[static_cast<std::size_t>(camera)] = content.Clip(camera, format, error);
            if (!clips[static_cast<std::size_t>(camera)]) {
                return false;
            }
        }
        return true;
    }

    // Needs a successful Load. In the single layout camera 0's rate stands for all four, since
    // their frames share one sequence of slots.
    double Rate() const { return (layout == Layout::Quad ? clips[kQuadClip] : clips[0])->picturesPerSecond; }
};

// A picture of the stream by its position: a position past the clip's end loops to its
// start (the clips are made of closed GOPs).
const ClipPicture& PictureAt(const VideoClip& clip, std::int64_t position) {
    // In a clip of 100 pictures, position 250 is picture 50. The clip must not be empty and the
    // position not negative.
    return clip.pictures[static_cast<std::size_t>(position % static_cast<std::int64_t>(clip.pictures.size()))];
}

}  // namespace

// Titles lie one after another from byte 2 on. A longer title is cut at the field size; the rest
// of a shorter one stays zero.
std::vector<std::uint8_t> InfoRecord(const Config& config) {
    std::vector<std::uint8_t> record(dvr::kDvrInfoRecordSize, 0);
    for (std::size_t ch = 0; ch < 4; ++ch) {
        const std::string& title = config.titles[ch];
        std::copy_n(title.begin(), std::min(title.size(), dvr::kChannelTitleSize),
                    record.begin() + static_cast<std::ptrdiff_t>(2 + ch * dvr::kChannelTitleSize));
    }
    return record;
}

// Covers just the configured layout and size. What a switching fault changes to is loaded by
// RunLiveStream at the switch. The sound is not tried once a clip has failed, so `error` keeps the
// first reason.
bool LoadConfiguredContent(ContentLibrary& content, const Config& config, std::string& error) {
    ClipSet set{config.layout, FormatOf(config.standard, config.size), {}};
    return set.Load(content, error) && content.Sound(config.sound, error) != nullptr;
}

// Time is divided into slots: in the quad layout one per picture, in the single layout four, one
// for each camera in turn. At 25 pictures per second, single slot 6 is camera 2, picture 1, at
// 0.06 s; quad slot 6 is picture 6 at 0.24 s. A slot passes even when its camera is off, so the
// others keep their pace.
void RunLiveStream(Connection& connection, const StreamSetup& setup) {
    PacketWriter writer(connection, setup.faults);
    if (!writer.SendHead(kStreamResponseHead) || !SendInfo(writer, setup)) {
        return;
    }
    ClipSet set{setup.config->layout, FormatOf(setup.config->standard, setup.config->size), {}};
    std::string error;
    if (!set.Load(*setup.content, error)) {
        setup.log(error);
        return;
    }

    Pacer pacer(setup.config->timeScale);
    FrameContext context{&setup.config->events, setup.clockStart, false};
    std::vector<std::uint8_t> payload;
    std::array<bool, 4> awaitingKey{};
    double origin = 0;         // stream time at which the current layout and format began
    std::int64_t slot = 0;     // frame slots since then
    std::uint64_t frames = 0;  // video frame slots of the whole stream
    bool layoutSwitched = false;
    bool formatSwitched = false;

    for (;;) {
        const double rate = set.Rate();
        const bool quad = set.layout == Layout::Quad;
        const double t = origin + static_cast<double>(slot) / (quad ? rate : 4 * rate);

        // The switches of the faults take effect between two frames; every clip starts
        // with a key frame, so the new pictures can be decoded from their first frame on.
        const Faults& f = setup.faults;
        // The `Switched` flags are needed because the switch restarts the loop without advancing
        // `frames`: the count still matches on the next pass, and the stream would switch forever.
        const bool switchLayout =
            f.switchLayoutAfterFrames > 0 && !layoutSwitched && frames == f.switchLayoutAfterFrames;
        const bool switchFormat =
            f.switchFormatAfterFrames > 0 && !formatSwitched && frames == f.switchFormatAfterFrames;
        // Two switches set to the same count are made together, with one load.
        if (switchLayout || switchFormat) {
            if (switchLayout) {
                set.layout = quad ? Layout::Single : Layout::Quad;
                layoutSwitched = true;
            }
            if (switchFormat) {
                set.format = OtherSize(set.format);
                formatSwitched = true;
            }
            if (!set.Load(*setup.content, error)) {
                setup.log(error);
                return;
            }
            // The new pictures start at slot 0, but stream time goes on from t, so stamps do not
            // jump back and the pacer needs no new anchor. Waiting for a key frame is cancelled,
            // as position 0 is one.
            origin = t;
            slot = 0;
            awaitingKey = {};
            continue;
        }

        const int camera = quad ? kQuadClip : static_cast<int>(slot % 4);
        const std::int64_t position = quad ? slot : slot / 4;
        ++slot;
        ++frames;
        if (!SleepUntil(connection, pacer.Due(t))) {
            return;
        }
        const ClipPicture& picture = PictureAt(*set.clips[static_cast<std::size_t>(camera)], position);
        if (!quad) {
            // A channel turned off sends nothing; turned on again it resumes at a key frame.
            const auto c = static_cast<std::size_t>(camera);
            const StreamControl control = connection.Control();
            // Looks at all four channels in each slot, not just the one whose turn it is, so that
            // a camera seen off between two of its own turns also restarts at a key frame.
            for (std::size_t other = 0; other < 4; ++other) {
                awaitingKey[other] = awaitingKey[other] || !control.channelOn[other];
            }
            if (!control.channelOn[c]) {
                const bool allOff = std::none_of(std::begin(control.channelOn), std::end(control.channelOn),
                                                 [](bool on) { return on; });
                // With every camera off an unpaced stream would only spin: wait for a command.
                if (allOff && setup.config->timeScale <= 0 &&
                    !connection.WaitUntil(Clock::now() + kLongWait, control.changes)) {
                    return;
                }
                continue;
            }
            // Pictures passed over here still use up their slots, so the camera rejoins at its
            // regular place in time.
            if (awaitingKey[c] && picture.kind != 0) {
                continue;
            }
            awaitingKey[c] = false;
        }
        // Read again for each frame, so a recording started or stopped during the stream shows
        // from the next frame on.
        context.recordMark = setup.recording->load();
        BuildVideoPayload(payload, camera, picture, set.format.index, t, context);
        if (!writer.Send(setup.connectionId, kMediaPacketType, payload, true)) {
            return;
        }
    }
}

// `position` is the next picture to send, and stream time is position / rate. Each pass takes a
// control snapshot, sends at most one picture and starts over, so a command takes effect before
// the next picture. Pictures past the clip's end loop until `total` is reached.
void RunPlayback(Connection& connection, const StreamSetup& setup, const StoredRecording& recording) {
    PacketWriter writer(connection, setup.faults);
    // Must run on each way out: RunAudio ends the accompanying sound when it sees `ended`.
    auto finish = [&] { connection.Update([](StreamControl& c) { c.ended = true; }); };
    if (!writer.SendHead(kStreamResponseHead) || !SendInfo(writer, setup)) {
        finish();
        return;
    }
    const int camera = recording.channel == 255 ? kQuadClip : recording.channel;
    const PictureFormat format = FormatOf(setup.config->standard, setup.config->size);
    std::string error;
    const auto clip = setup.content->Clip(camera, format, error);
    if (!clip) {
        setup.log(error);
        finish();
        return;
    }

    const double rate = clip->picturesPerSecond;
    // At least one picture, however short the configured time. 10 s at 25 pictures per second
    // gives 250.
    const auto total = std::max<std::int64_t>(1, std::llround(setup.config->playbackSeconds * rate));
    // Pictures between two key frames, for the pace of the reverse play.
    std::int64_t groupLength = static_cast<std::int64_t>(clip->pictures.size());
    // The second key frame's index is the group length; with just one key frame, the whole clip is
    // the group.
    for (std::size_t i = 1; i < clip->pictures.size(); ++i) {
        if (clip->pictures[i].kind == 0) {
            groupLength = static_cast<std::int64_t>(i);
            break;
        }
    }
    FrameContext context{&setup.config->events, recording.start, false};
    std::vector<std::uint8_t> payload;
    Pacer pacer(setup.config->timeScale);
    std::int64_t position = 0;  // the next picture
    std::int64_t lastKey = 0;   // the latest key frame sent
    std::int64_t reverseSteps = 0;
    std::uint64_t seenChanges = ~std::uint64_t{0};  // anchors the pacer on the first pass

    auto send = [&](std::int64_t p) {
        const ClipPicture& picture = PictureAt(*clip, p);
        // Noted for forward and backward sends alike, so that repeated steps back keep moving
        // towards the start.
        if (picture.kind == 0) {
            lastKey = p;
        }
        const double t = static_cast<double>(p) / rate;
        BuildVideoPayload(payload, camera, picture, format.index, t, context);
        return writer.Send(setup.connectionId, kMediaPacketType, payload, true);
    };
    // The key frame before the latest one sent, if there is one.
    auto previousKey = [&]() -> std::optional<std::int64_t> {
        // Searches stream positions, not clip indexes, so it also finds key frames in earlier
        // rounds of the loop.
        for (std::int64_t p = lastKey - 1; p >= 0; --p) {
            if (PictureAt(*clip, p).kind == 0) {
                return p;
            }
        }
        return std::nullopt;
    };
    // With key frames 12 apart and picture 30 just sent, `lastKey` is 24: this sends 12 and sets
    // `position` to 13, so that forward play resumes with the picture that follows. The next call
    // sends 0. The result says whether sending may go on, hence true at the start.
    auto stepBack = [&] {
        const auto key = previousKey();
        if (!key) {
            return true;  // at the start: nothing earlier to show
        }
        position = *key + 1;
        return send(*key);
    };

    for (;;) {
        const StreamControl control = connection.Control();
        // Tested before the transport state, so stepping past the last picture while paused ends
        // the playback too. A closed connection leaves the loop without this status.
        if (control.stopPlayback || position >= total) {
            SendStatus(writer, setup.connectionId, static_cast<std::uint8_t>(dvr::StreamStatusCode::EndOfFile));
            break;
        }
        using Transport = StreamControl::Transport;
        if (control.changes != seenChanges) {
            // A new transport state: time runs on from here, at the new speed.
            seenChanges = control.changes;
            const double speed = control.transport == Transport::Fast   ? 4
                                 : control.transport == Transport::Slow ? 0.25
                                                                        : 1;
            // Forward play is anchored at the next picture, which is therefore due at once,
            // however long a pause lasted. Reverse counts its own time from 0, in groups. At 25
            // pictures per second, Fast then sends every 10 ms and Slow every 160 ms, at a time
            // scale of 1.
            pacer.Anchor(control.transport == Transport::Reverse ? 0 : static_cast<double>(position) / rate, speed);
            reverseSteps = 0;
        }
        bool sent = true;
        if (control.transport == Transport::Pause) {
            // A step forward sends the next picture, a step back the previous key frame. Without a
            // step the stream sleeps. The pacer is not consulted; the command that ends the pause
            // anchors it anew.
            const int steps = connection.TakeSteps();
            if (steps > 0) {
                sent = send(position++);
            } else if (steps < 0) {
                sent = stepBack();
            } else if (!connection.WaitUntil(Clock::now() + kLongWait, seenChanges)) {
                break;
            }
        } else if (control.transport == Transport::Reverse && !previousKey()) {
            // Back at the start: the picture stands until the next command.
            if (!connection.WaitUntil(Clock::now() + kLongWait, seenChanges)) {
                break;
            }
        } else if (control.transport == Transport::Reverse) {
            // Backwards one group of pictures at a time, showing its key frame.
            const double due = static_cast<double>((reverseSteps + 1) * groupLength) / rate;
            if (!connection.WaitUntil(pacer.Due(due), seenChanges)) {
                break;
            }
            // The wait also ends early on a command. Nothing is sent then; the next pass reads the
            // new state first.
            if (connection.Control().changes == seenChanges) {
                ++reverseSteps;
                sent = stepBack();
            }
        } else {
            if (!connection.WaitUntil(pacer.Due(static_cast<double>(position) / rate), seenChanges)) {
                break;
            }
            // As in reverse: a picture is sent only if the state it was timed for still holds.
            if (connection.Control().changes == seenChanges) {
                sent = send(position++);
            }
        }
        if (!sent) {
            break;
        }
    }
    finish();
}

// Counts whole sound frames from 0, each due 0.256 s after the one before. `playback` is used just
// when `followsPlayback` is set. Fast, slow and reverse play do not alter the sound's pace; only a
// pause and the end do.
void RunAudio(Connection& connection, const StreamSetup& setup, std::weak_ptr<Connection> playback,
              bool followsPlayback) {
    // Built with no faults, so those configured for the pictures leave the sound alone.
    PacketWriter writer(connection, Faults{});
    if (!writer.SendHead(kStreamResponseHead) ||
        !writer.Send(setup.connectionId, dvr::kInfoPacketType, InfoRecord(*setup.config), false)) {
        return;
    }
    std::string error;
    const auto sound = setup.content->Sound(setup.config->sound, error);
    if (!sound) {
        setup.log(error);
        return;
    }
    // Whole frames only: a remainder at the end of the sound is not played.
    const std::size_t frameCount = sound->size() / dvr::kAudioSamplesPerFrame;
    Pacer pacer(setup.config->timeScale);
    std::vector<std::uint8_t> payload;
    std::int64_t frame = 0;
    for (;;) {
        if (followsPlayback) {
            // Locked anew on each pass and released after it, so the sound does not keep the
            // playback's connection alive. One that has gone counts as ended.
            const auto played = playback.lock();
            const StreamControl state = played ? played->Control() : StreamControl{};
            if (!played || state.ended) {
                SendStatus(writer, setup.connectionId, static_cast<std::uint8_t>(dvr::StreamStatusCode::EndOfFile));
                return;
            }
            if (state.transport == StreamControl::Transport::Pause) {
                // Silent while the picture stands still; look again shortly.
                if (!connection.WaitUntil(Clock::now() + std::chrono::milliseconds(20), connection.Control().changes)) {
                    return;
                }
                // Moves the anchor along with the pause. Otherwise the frames that fell due
                // meanwhile would all go out in a burst on resuming.
                pacer.Anchor(static_cast<double>(frame) * kAudioFrameSeconds, 1);
                continue;
            }
        }
        const double t = static_cast<double>(frame) * kAudioFrameSeconds;
        if (!SleepUntil(connection, pacer.Due(t))) {
            return;
        }
        dvr::MediaFrameHeader h;
        h.channel = setup.config->audioChannel;
        h.kind = dvr::kAudioFrameKind;
        h.dataUnits = static_cast<std::uint16_t>(dvr::kAudioSamplesPerFrame / dvr::kFrameDataUnit);
        SetTime(h, setup.clockStart, t);
        const auto head = dvr::SerializeMediaFrameHeader(h);
        payload.assign(head.begin(), head.end());
        // Loops by whole frames: with 10 frames of 2048 samples, frame 23 starts at byte 3 * 2048
        // = 6144.
        const std::size_t offset = static_cast<std::size_t>(frame) % frameCount * dvr::kAudioSamplesPerFrame;
        payload.insert(payload.end(), sound->begin() + static_cast<std::ptrdiff_t>(offset),
                       sound->begin() + static_cast<std::ptrdiff_t>(offset + dvr::kAudioSamplesPerFrame));
        if (!writer.Send(setup.connectionId, kMediaPacketType, payload, true)) {
            return;
        }
        ++frame;
    }
}

}  // namespace dvrsim
