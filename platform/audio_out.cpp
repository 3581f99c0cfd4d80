/*
 * Delivers buffer-done notices on a separate thread and implements a capture device that records
 * what a player asks of it. The device and its AudioCapture share state under the capture's mutex.
 * A written buffer is either reported at once or queued until Restart or CompleteOne lets it count
 * as played. Notices are posted after that mutex is released, and changes advance a version that
 * WaitFor watches.
 */
#include "platform/audio_out.h"

#include <algorithm>

namespace platform {

// --- AudioNoticeThread ------------------------------------------------------------------

AudioNoticeThread::AudioNoticeThread(AudioOut::BufferDone onDone)
    : onDone_(std::move(onDone)), thread_([this] { Run(); }) {}

AudioNoticeThread::~AudioNoticeThread() { Stop(); }

void AudioNoticeThread::Post(int bufferIndex) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        pending_.push_back(bufferIndex);
    }
    // Notified after unlocking, so the woken thread need not wait for the mutex. A post after Stop
    // has been dropped above.
    wake_.notify_one();
}

// The flag is set under the mutex so that Run cannot miss it between its test and its sleep. A
// second call finds the thread already joined.
void AudioNoticeThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        pending_.clear();
    }
    wake_.notify_one();
    // A thread cannot join itself, so a Stop from inside the callback only sets the flag, and Run
    // ends once the callback returns.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id())
        thread_.join();
}

void AudioNoticeThread::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
        // Stopping is tested before the queue, so no further notice starts after Stop.
        if (stopping_)
            return;
        const int index = pending_.front();
        pending_.pop_front();
        // The callback may write the next buffer, which can lead back to Post and this same mutex;
        // holding it here would deadlock.
        lock.unlock();
        if (onDone_)
            onDone_(index);
        lock.lock();
    }
}

// --- Capture device ---------------------------------------------------------------------

class CaptureAudioOut : public AudioOut {
public:
    explicit CaptureAudioOut(std::shared_ptr<AudioCapture> capture) : capture_(std::move(capture)) {}
    ~CaptureAudioOut() override { Close(); }

    // The notice thread is made before the lock is taken. If opening fails, the lock is released
    // first and the unused thread is joined after it. Bytes, indices and counters from earlier
    // openings are kept; only the queue and the state flags start afresh.
    bool Open(const AudioFormat& format, BufferDone onDone) override {
        auto notices = std::make_shared<AudioNoticeThread>(std::move(onDone));
        std::lock_guard lock(capture_->mutex_);
        if (capture_->options_.failOpen || open_)
            return false;
        open_ = true;
        capture_->opened_ = true;
        capture_->closed_ = false;
        capture_->paused_ = false;
        ++capture_->openCount_;
        capture_->format_ = format;
        capture_->queued_.clear();
        capture_->notices_ = std::move(notices);
        capture_->Changed();
        return true;
    }

    bool Write(int bufferIndex, const std::uint8_t* data, std::size_t length) override {
        std::shared_ptr<AudioNoticeThread> notices;
        {
            std::lock_guard lock(capture_->mutex_);
            if (!open_ || data == nullptr)
                return false;
            capture_->written_.insert(capture_->written_.end(), data, data + length);
            capture_->writtenIndices_.push_back(bufferIndex);
            // With autoComplete, index 2 is reported at once while playing, but while paused it
            // joins queued_ and is reported by Restart. The bytes are recorded in both cases.
            if (capture_->options_.autoComplete && !capture_->paused_)
                notices = capture_->notices_;
            else
                capture_->queued_.push_back({bufferIndex, length});
            capture_->Changed();
        }
        // The local pointer keeps the notice thread object alive if Close runs in between; Post
        // then drops the index.
        if (notices)
            notices->Post(bufferIndex);
        return true;
    }

    void Pause() override {
        std::lock_guard lock(capture_->mutex_);
        if (!open_)
            return;
        capture_->paused_ = true;
        ++capture_->pauseCount_;
        capture_->Changed();
    }

    // With autoComplete, buffers held back by the pause now count as played, in the order written.
    // Without it they stay queued for CompleteOne.
    void Restart() override {
        std::vector<int> played;
        std::shared_ptr<AudioNoticeThread> notices;
        {
            std::lock_guard lock(capture_->mutex_);
            if (!open_)
                return;
            capture_->paused_ = false;
            ++capture_->restartCount_;
            if (capture_->options_.autoComplete) {
                for (const auto& buffer : capture_->queued_)
                    played.push_back(buffer.index);
                capture_->queued_.clear();
                notices = capture_->notices_;
            }
            capture_->Changed();
        }
        for (int index : played)
            notices->Post(index);
    }

    // Forgets queued buffers but not the record of their bytes. A notice already posted is still
    // delivered.
    void Reset() override {
        std::lock_guard lock(capture_->mutex_);
        if (!open_)
            return;
        capture_->queued_.clear();
        ++capture_->resetCount_;
        capture_->Changed();
    }

    void SetVolume(std::uint32_t volumeWord) override {
        std::lock_guard lock(capture_->mutex_);
        if (!open_)
            return;
        capture_->volume_ = volumeWord;
        capture_->volumesSet_.push_back(volumeWord);
        capture_->Changed();
    }

    std::uint32_t Volume() const override {
        std::lock_guard lock(capture_->mutex_);
        return capture_->volume_;
    }

    // Taking notices_ out under the lock makes a later CompleteOne return false. Repeated calls
    // return early, so the destructor may follow an explicit Close.
    void Close() override {
        std::shared_ptr<AudioNoticeThread> notices;
        {
            std::lock_guard lock(capture_->mutex_);
            if (!open_)
                return;
            open_ = false;
            capture_->closed_ = true;
            capture_->queued_.clear();
            notices = std::move(capture_->notices_);
            capture_->Changed();
        }
        // Stop waits for a running callback, which may be inside Write and need the capture's
        // mutex, so that mutex must be free here.
        if (notices)
            notices->Stop();
    }

private:
    std::shared_ptr<AudioCapture> capture_;
    bool open_ = false;  // guarded by the capture's mutex
};

AudioCapture::AudioCapture(Options options) : options_(options), volume_(options.initialVolume) {}

// shared_from_this throws std::bad_weak_ptr unless a shared_ptr already owns the capture.
std::unique_ptr<AudioOut> AudioCapture::MakeDevice() {
    return std::make_unique<CaptureAudioOut>(shared_from_this());
}

// True means the notice was posted; the callback may still be about to run on its own thread.
bool AudioCapture::CompleteOne() {
    std::shared_ptr<AudioNoticeThread> notices;
    int index = 0;
    {
        std::lock_guard lock(mutex_);
        if (queued_.empty() || paused_ || !notices_)
            return false;
        index = queued_.front().index;
        queued_.pop_front();
        notices = notices_;
        Changed();
    }
    notices->Post(index);
    return true;
}

// Call with mutex_ held, after changing the state, so a waiter sees version and state together.
void AudioCapture::Changed() {
    ++version_;
    changed_.notify_all();
}

// Each getter locks for itself and returns a copy, so two calls in a row may see different
// moments.
bool AudioCapture::Opened() const { std::lock_guard lock(mutex_); return opened_; }
bool AudioCapture::Closed() const { std::lock_guard lock(mutex_); return closed_; }
bool AudioCapture::Paused() const { std::lock_guard lock(mutex_); return paused_; }
int AudioCapture::OpenCount() const { std::lock_guard lock(mutex_); return openCount_; }
AudioFormat AudioCapture::Format() const { std::lock_guard lock(mutex_); return format_; }
std::vector<std::uint8_t> AudioCapture::Written() const { std::lock_guard lock(mutex_); return written_; }
std::vector<int> AudioCapture::WrittenIndices() const { std::lock_guard lock(mutex_); return writtenIndices_; }
int AudioCapture::WriteCount() const { std::lock_guard lock(mutex_); return static_cast<int>(writtenIndices_.size()); }
int AudioCapture::QueuedCount() const { std::lock_guard lock(mutex_); return static_cast<int>(queued_.size()); }
int AudioCapture::PauseCount() const { std::lock_guard lock(mutex_); return pauseCount_; }
int AudioCapture::RestartCount() const { std::lock_guard lock(mutex_); return restartCount_; }
int AudioCapture::ResetCount() const { std::lock_guard lock(mutex_); return resetCount_; }
std::uint32_t AudioCapture::VolumeWord() const { std::lock_guard lock(mutex_); return volume_; }
std::vector<std::uint32_t> AudioCapture::VolumeWordsSet() const { std::lock_guard lock(mutex_); return volumesSet_; }

bool AudioCapture::WaitFor(const std::function<bool(const AudioCapture&)>& predicate,
                           std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    for (;;) {
        // The version is noted before unlocking. If it is 7 here and a write makes it 8 while the
        // predicate runs, the wait below ends at once.
        const std::uint64_t seen = version_;
        // The predicate calls getters that take this mutex, so it must run unlocked.
        lock.unlock();
        if (predicate(*this))
            return true;
        lock.lock();
        // Tested after the predicate, so even a zero timeout gives one try. With 12 ms and no
        // changes, the tries fall at about 0, 5, 10 and 12 ms.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // Woken by every change here; the short slice serves predicates that also look at
        // state outside the device (the player's ring, a queue).
        const auto slice = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        changed_.wait_until(lock, slice, [&] { return version_ != seen; });
    }
}

}  // namespace platform
