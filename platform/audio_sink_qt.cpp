// The sound card through Qt Multimedia's QAudioSink. The sink lives on a thread of its own
// with an event loop; buffers written by the caller wait in a queue that a short timer
// feeds into the sink as it has room, and a buffer counts as played once the sink has
// taken its last byte.
#include "platform/audio_out.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QMetaObject>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>

namespace platform {

namespace {

// Write only queues, so a buffer can wait about this long before the sink is offered its first
// byte.
constexpr int kFeedPeriodMs = 10;

struct PendingBuffer {
    int index;
    std::vector<std::uint8_t> bytes;
    // Bytes already handed to the sink. With 3200 bytes and room for 2048, one tick leaves this at
    // 2048; a later one passes the other 1152 and the buffer is done.
    std::size_t taken = 0;
};

// State shared by the caller's side and the sink's thread.
struct SinkQueue {
    // Guards buffers, which the caller fills and the feed timer empties on another thread.
    std::mutex mutex;
    std::deque<PendingBuffer> buffers;
    std::shared_ptr<AudioNoticeThread> notices;
};

// Runs on the sink's thread.
class SinkWorker : public QObject {
public:
    // Has no parent, because Qt does not move an object with a parent to another thread.
    explicit SinkWorker(std::shared_ptr<SinkQueue> queue) : queue_(std::move(queue)) {}

    // Must run on the sink's thread, so that the sink and the timer it creates belong to that
    // thread's event loop. On failure no sink is left behind.
    bool Start(const AudioFormat& format, float volume) {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        QAudioFormat qformat;
        qformat.setSampleRate(format.sampleRate);
        qformat.setChannelCount(format.channels);
        qformat.setSampleFormat(format.bitsPerSample == 8 ? QAudioFormat::UInt8 : QAudioFormat::Int16);
        // Samples are not converted here, so a format the device does not support makes Open fail.
        if (!device.isFormatSupported(qformat))
            return false;
        sink_ = new QAudioSink(device, qformat, this);
        sink_->setVolume(volume);
        // Started without a source, QAudioSink returns a device to write into. The sink owns it,
        // so io_ must be cleared whenever the sink is deleted.
        io_ = sink_->start();
        if (io_ == nullptr || sink_->error() != QAudio::NoError) {
            delete sink_;
            sink_ = nullptr;
            io_ = nullptr;
            return false;
        }
        timer_ = new QTimer(this);
        QObject::connect(timer_, &QTimer::timeout, this, [this] { Feed(); });
        timer_->start(kFeedPeriodMs);
        return true;
    }

    void Suspend() {
        if (sink_)
            sink_->suspend();
    }
    void Resume() {
        if (sink_)
            sink_->resume();
    }
    void SetVolume(float volume) {
        if (sink_)
            sink_->setVolume(volume);
    }
    // Runs on the sink's thread. The null pointers left behind make any later call on the worker
    // do nothing; the timer is freed with its parent.
    void Stop() {
        if (timer_)
            timer_->stop();
        if (sink_)
            sink_->stop();
        delete sink_;
        sink_ = nullptr;
        io_ = nullptr;
    }

private:
    void Feed() {
        // While suspended, buffers stay queued, so no notices arise until Resume.
        if (!sink_ || !io_ || sink_->state() == QAudio::SuspendedState)
            return;
        std::vector<int> played;
        {
            std::lock_guard lock(queue_->mutex);
            qint64 room = sink_->bytesFree();
            while (room > 0 && !queue_->buffers.empty()) {
                PendingBuffer& buffer = queue_->buffers.front();
                const qint64 left = static_cast<qint64>(buffer.bytes.size() - buffer.taken);
                const qint64 written =
                    io_->write(reinterpret_cast<const char*>(buffer.bytes.data() + buffer.taken), std::min(room, left));
                // The sink took nothing; the same bytes are offered again on the next tick.
                if (written <= 0)
                    break;
                buffer.taken += static_cast<std::size_t>(written);
                room -= written;
                if (buffer.taken == buffer.bytes.size()) {
                    // The index is saved before pop_front, which destroys the element that buffer
                    // refers to.
                    played.push_back(buffer.index);
                    queue_->buffers.pop_front();
                }
            }
        }
        for (int index : played)
            if (queue_->notices)
                queue_->notices->Post(index);
    }

    std::shared_ptr<SinkQueue> queue_;
    QAudioSink* sink_ = nullptr;
    QIODevice* io_ = nullptr;
    QTimer* timer_ = nullptr;
};

// One level serves the whole sink and comes from the low 16 bits: 0xFFFF gives 1.0, 0x8000 about
// 0.5, and 0xFFFF0000 gives 0.
float LinearVolume(std::uint32_t word) { return static_cast<float>(word & 0xFFFFu) / 65535.0f; }

class QtAudioOut : public AudioOut {
public:
    ~QtAudioOut() override { Close(); }

    bool Open(const AudioFormat& format, BufferDone onDone) override {
        if (open_ || QCoreApplication::instance() == nullptr)
            return false;
        queue_ = std::make_shared<SinkQueue>();
        thread_ = std::make_unique<QThread>();
        worker_ = new SinkWorker(queue_);
        worker_->moveToThread(thread_.get());
        // The worker is deleted on its own thread as that thread finishes, so StopThread only
        // clears the pointer.
        QObject::connect(thread_.get(), &QThread::finished, worker_, &QObject::deleteLater);
        thread_->start();
        bool started = false;
        const float volume = LinearVolume(volume_);
        // The lambda refers to locals of this call, which is sound only because the call blocks
        // until Start has returned. Calling it from the sink's own thread would deadlock.
        QMetaObject::invokeMethod(
            worker_, [&] { started = worker_->Start(format, volume); }, Qt::BlockingQueuedConnection);
        if (!started) {
            StopThread();
            return false;
        }
        // Set before open_ lets Write through. Feed reads notices only after finishing a buffer,
        // so it cannot look before the pointer is there.
        queue_->notices = std::make_shared<AudioNoticeThread>(std::move(onDone));
        open_ = true;
        return true;
    }

    bool Write(int bufferIndex, const std::uint8_t* data, std::size_t length) override {
        if (!open_ || data == nullptr)
            return false;
        std::lock_guard lock(queue_->mutex);
        queue_->buffers.push_back({bufferIndex, std::vector<std::uint8_t>(data, data + length)});
        return true;
    }

    void Pause() override { Post([](SinkWorker* w) { w->Suspend(); }); }
    void Restart() override { Post([](SinkWorker* w) { w->Resume(); }); }

    // A partly fed buffer is dropped as well, so its notice never comes.
    void Reset() override {
        if (!open_)
            return;
        std::lock_guard lock(queue_->mutex);
        queue_->buffers.clear();
    }

    // The word is stored even while closed, and Open hands it to the new sink.
    void SetVolume(std::uint32_t volumeWord) override {
        volume_ = volumeWord;
        const float volume = LinearVolume(volumeWord);
        Post([volume](SinkWorker* w) { w->SetVolume(volume); });
    }

    std::uint32_t Volume() const override { return volume_; }

    void Close() override {
        if (!open_)
            return;
        // Cleared first, so a callback still running can no longer queue buffers or calls to the
        // worker.
        open_ = false;
        // The sink must be stopped on the thread it lives on; the blocking call ensures this is
        // done before the thread is told to quit.
        QMetaObject::invokeMethod(worker_, [w = worker_] { w->Stop(); }, Qt::BlockingQueuedConnection);
        StopThread();
        // Comes last: with the sink's thread gone nothing more is posted, and Stop waits for a
        // callback in progress.
        if (queue_->notices)
            queue_->notices->Stop();
    }

private:
    template <typename F>
    void Post(F call) {
        // Queued calls run in order on the sink's thread, so Pause and Restart return before the
        // sink has acted.
        if (open_)
            QMetaObject::invokeMethod(worker_, [w = worker_, call] { call(w); }, Qt::QueuedConnection);
    }

    // A QThread must have finished before it is destroyed, hence the wait before the reset.
    void StopThread() {
        thread_->quit();
        thread_->wait();
        thread_.reset();
        worker_ = nullptr;
    }

    // Atomic because a callback may call Write on the notice thread while another thread closes
    // the device.
    std::atomic<bool> open_{false};
    std::atomic<std::uint32_t> volume_{kFullVolume};
    std::shared_ptr<SinkQueue> queue_;
    std::unique_ptr<QThread> thread_;
    SinkWorker* worker_ = nullptr;
};

}  // namespace

namespace {

std::mutex g_standInMutex;
std::shared_ptr<AudioCapture> g_standIn;

std::shared_ptr<AudioCapture> StandIn() {
    std::lock_guard lock(g_standInMutex);
    return g_standIn;
}

}  // namespace

SoundOutputStandIn::SoundOutputStandIn(std::shared_ptr<AudioCapture> capture) {
    std::lock_guard lock(g_standInMutex);
    g_standIn = std::move(capture);
}

// Devices already made hold the capture themselves and go on reporting to it.
SoundOutputStandIn::~SoundOutputStandIn() {
    std::lock_guard lock(g_standInMutex);
    g_standIn.reset();
}

bool SoundOutputAvailable() {
    if (StandIn())
        return true;
    return QCoreApplication::instance() != nullptr && !QMediaDevices::audioOutputs().isEmpty();
}

// Never returns null: without sound the caller still gets a device, whose Open returns false. The
// sound card itself is opened only in Open, which can also fail.
std::unique_ptr<AudioOut> CreateDefaultAudioOut() {
    if (const std::shared_ptr<AudioCapture> capture = StandIn())
        return capture->MakeDevice();
    if (!SoundOutputAvailable())
        return std::make_unique<NullAudioOut>();
    return std::make_unique<QtAudioOut>();
}

}  // namespace platform
