#pragma once
// Runs the configuration transfer: the engine's actions carried out on the serial and
// HTTP links, its three timers, and the windows and messages through TransferUi.
#include "setup/link/http_link.h"
#include "setup/link/serial_link.h"
#include "setup/link/settings_record.h"
#include "setup/link/transfer_block.h"
#include "setup/link/transfer_engine.h"

#include <QObject>
#include <QString>

#include <array>
#include <chrono>
#include <string_view>

class QTimer;

namespace setup {

// The periods of the three timers; tests run them faster.
struct TransferIntervals {
    std::chrono::milliseconds send{50};          // one data packet per tick on the serial line
    std::chrono::milliseconds receive{3000};     // the serial reply time-out
    std::chrono::milliseconds networkTick{1000}; // one second of the 60-second network time-out
};

// What a transfer shows. OpenProgress is modal: it returns once the progress window has
// closed, and the window's closing (also by the user) must reach TransferDriver::ProgressClosed.
class TransferUi {
public:
    virtual ~TransferUi() = default;
    virtual void OpenProgress(int captionId, int maximum) = 0;
    virtual void SetProgress(int value) = 0;
    virtual void CloseProgress() = 0;
    virtual void ShowMessageId(int id) = 0;
    virtual void ShowPacketProblem(int packetNumber) = 0;
    virtual void ShowText(const QString& text) = 0;
    // The Yes/No question after a refusal; true for Yes.
    virtual bool AskRetry() = 0;
    virtual void SwitchLayout(SettingsLayout layout) = 0;
    virtual void ShowRecord() = 0;
};

class TransferDriver : public QObject {
    Q_OBJECT
public:
    TransferDriver(SettingsRecord& record, SerialLink& serial, HttpLink& http, TransferUi& ui,
                   TransferIntervals intervals = {}, QObject* parent = nullptr);
    ~TransferDriver() override;

    // A whole read or write; returns when it has ended (the progress window closed).
    void Read(TransferLink link, std::string_view modelName, std::string_view password);
    void Write(TransferLink link, std::string_view modelName, std::string_view password);

    // The progress window has closed: the transfer ends, whoever closed it.
    void ProgressClosed();

    // Periods for the timers started from now on.
    void SetIntervals(const TransferIntervals& intervals) { intervals_ = intervals; }
    const TransferIntervals& Intervals() const { return intervals_; }

    const TransferEngine& Engine() const { return engine_; }
    TransferEngine& Engine() { return engine_; }
    const TransferBlock& Block() const { return block_; }
    bool TimerActive(TransferTimer timer) const;

private:
    void Run(TransferActions actions);
    void Tick(TransferTimer timer);

    SerialLink& serial_;
    HttpLink& http_;
    TransferUi& ui_;
    TransferIntervals intervals_;
    TransferBlock block_;
    TransferEngine engine_;
    std::array<QTimer*, kTransferTimerCount> timers_{};
};

}  // namespace setup
