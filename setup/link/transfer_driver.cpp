/*
 * Carries out what the transfer engine decides. Calls from the window, timer ticks and link
 * answers go into the engine, which returns a list of actions, and `Run` performs them in order on
 * the links, timers and user interface. `Run` can be entered again while a list is still being
 * worked through, because the progress window is modal and the retry question feeds its answer
 * straight back.
 */
#include "setup/link/transfer_driver.h"

#include <QTimer>

#include <type_traits>

namespace setup {

// The record, links and interface are held by reference and must outlive the driver. The engine
// works on the driver's own `block_`, which is declared before it.
TransferDriver::TransferDriver(SettingsRecord& record, SerialLink& serial, HttpLink& http, TransferUi& ui,
                               TransferIntervals intervals, QObject* parent)
    : QObject(parent), serial_(serial), http_(http), ui_(ui), intervals_(intervals), engine_(record, block_) {
    for (int t = 0; t < kTransferTimerCount; ++t) {
        // The index is the `TransferTimer` value. The timers repeat, so one keeps ticking until
        // the engine stops it.
        timers_[t] = new QTimer(this);
        timers_[t]->setTimerType(Qt::PreciseTimer);
        connect(timers_[t], &QTimer::timeout, this, [this, t] { Tick(static_cast<TransferTimer>(t)); });
    }
    serial_.onReply = [this](const std::string& reply) { Run(engine_.OnSerialReply(reply)); };
    http_.onAnswer = [this](std::uint64_t request, std::optional<std::string> body) {
        Run(engine_.OnHttpAnswer(request, body));
    };
}

TransferDriver::~TransferDriver() {
    // The handlers capture `this`, so a link that outlives the driver must not keep them.
    serial_.onReply = nullptr;
    http_.onAnswer = nullptr;
}

void TransferDriver::Read(TransferLink link, std::string_view modelName, std::string_view password) {
    // While a transfer is running the engine returns no actions, so a second call changes nothing.
    Run(engine_.StartRead(link, modelName, password));
}

void TransferDriver::Write(TransferLink link, std::string_view modelName, std::string_view password) {
    Run(engine_.StartWrite(link, modelName, password));
}

// If the engine closed the window itself, it is no longer busy and this does nothing. If the user
// did, the transfer ends without another request to close it.
void TransferDriver::ProgressClosed() { Run(engine_.OnProgressClosed()); }

bool TransferDriver::TimerActive(TransferTimer timer) const { return timers_[static_cast<int>(timer)]->isActive(); }

void TransferDriver::Tick(TransferTimer timer) {
    // With input waiting the engine ignores the tick, and the repeating timer grants the reply
    // another full period.
    const bool inputWaiting = timer == TransferTimer::Receive && serial_.InputWaiting();
    Run(engine_.OnTimer(timer, inputWaiting));
}

// The list is taken by value, so a nested call works on its own and the outer loop resumes where
// it was.
void TransferDriver::Run(TransferActions actions) {
    for (TransferAction& action : actions) {
        std::visit(
            [this](auto& a) {
                using A = std::decay_t<decltype(a)>;
                if constexpr (std::is_same_v<A, transfer::SendFrame>) {
                    serial_.SendFrame(a.frame, a.startsTransfer);
                } else if constexpr (std::is_same_v<A, transfer::PostFrames>) {
                    http_.Post(a.request, a.frames, a.awaited);
                } else if constexpr (std::is_same_v<A, transfer::AbortRequest>) {
                    http_.AbortAwaited();
                } else if constexpr (std::is_same_v<A, transfer::StartTimer>) {
                    // Chosen at each start, so changed intervals don't touch a running timer.
                    // Starting one that is already running begins its period anew.
                    const std::chrono::milliseconds interval = a.timer == TransferTimer::Send ? intervals_.send
                                                               : a.timer == TransferTimer::Receive
                                                                   ? intervals_.receive
                                                                   : intervals_.networkTick;
                    timers_[static_cast<int>(a.timer)]->start(interval);
                } else if constexpr (std::is_same_v<A, transfer::StopTimer>) {
                    timers_[static_cast<int>(a.timer)]->stop();
                } else if constexpr (std::is_same_v<A, transfer::OpenProgress>) {
                    // An earlier action in this list may already have ended the transfer, for
                    // example if a link answered at once. Its close request would then be past,
                    // and a window opened now would have nothing left to close it.
                    if (engine_.Busy())
                        ui_.OpenProgress(a.captionId, a.maximum);
                } else if constexpr (std::is_same_v<A, transfer::SetProgress>) {
                    ui_.SetProgress(a.value);
                } else if constexpr (std::is_same_v<A, transfer::CloseProgress>) {
                    ui_.CloseProgress();
                } else if constexpr (std::is_same_v<A, transfer::ShowMessage>) {
                    ui_.ShowMessageId(a.id);
                } else if constexpr (std::is_same_v<A, transfer::ShowPacketProblem>) {
                    ui_.ShowPacketProblem(a.packetNumber);
                } else if constexpr (std::is_same_v<A, transfer::ShowText>) {
                    ui_.ShowText(QString::fromStdString(a.text));
                } else if constexpr (std::is_same_v<A, transfer::AskRetry>) {
                    const bool retry = ui_.AskRetry();
                    // The transfer may have ended while the question was open; the engine then
                    // ignores the answer.
                    Run(engine_.OnRetryAnswer(retry));
                } else if constexpr (std::is_same_v<A, transfer::SwitchLayout>) {
                    // After a successful read this comes before `ShowRecord`, when the engine has
                    // already replaced the record.
                    ui_.SwitchLayout(a.layout);
                } else if constexpr (std::is_same_v<A, transfer::ShowRecord>) {
                    ui_.ShowRecord();
                }
            },
            action);
    }
}

}  // namespace setup
