#pragma once
// The event alarm of a main window: the alarm sound looped while motion or sensor
// indicators are up. A motion alarm lasts until a while after the last motion report, a
// sensor alarm as long as a sensor indicator is up; a key or mouse-button press anywhere in
// the window silences either at once.
#include "media/audio/alarm_sound.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <functional>

class QWidget;

namespace media {

enum class EventKind { Motion, Sensor };

class EventAlarm : public QObject {
    Q_OBJECT
public:
    // Whether the window shows any indicator of the kind.
    using IndicatorsUp = std::function<bool(EventKind kind)>;

    EventAlarm(AlarmSound::DeviceFactory device, QByteArray wave, std::chrono::milliseconds motionHold,
               IndicatorsUp indicatorsUp, QObject* parent = nullptr);
    ~EventAlarm() override;

    // A report of the kind, once the window has shown or hidden its indicator. The window
    // decides beforehand whether its reports sound at all (event sound on, live pictures).
    void OnReport(EventKind kind, bool on);
    // The motion hold ran out: the alarm ends unless a sensor indicator is up.
    void OnMotionHoldEnded();
    void Stop();

    // The sound is looping (it never is without a usable sound and sound output).
    bool IsPlaying() const { return playing_; }
    bool MotionHoldRunning() const { return motionHold_.isActive(); }

    // From now on any key or mouse-button press in the window stops the alarm. The filter
    // sits on the application; install it after the window's own application filters, so
    // that it sees a press before any of them takes it.
    void StopOnPressesIn(QWidget* window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    AlarmSound sound_;
    IndicatorsUp indicatorsUp_;
    QTimer motionHold_;
    QPointer<QWidget> window_;
    bool filtering_ = false;
    bool playing_ = false;
};

}  // namespace media
