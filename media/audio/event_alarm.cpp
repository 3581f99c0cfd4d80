/*
 * Starts and stops the alarm sound as event reports arrive, asking indicatorsUp_ what the window
 * shows instead of relying on the report alone. Motion reports restart a single-shot timer while a
 * motion indicator is up, and its end stops the sound unless a sensor indicator is up. An
 * application-wide event filter stops the sound on a press in the chosen window.
 */
#include "media/audio/event_alarm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace media {

EventAlarm::EventAlarm(AlarmSound::DeviceFactory device, QByteArray wave, std::chrono::milliseconds motionHold,
                       IndicatorsUp indicatorsUp, QObject* parent)
    : QObject(parent), sound_(std::move(device), std::move(wave)), indicatorsUp_(std::move(indicatorsUp)) {
    motionHold_.setSingleShot(true);
    motionHold_.setInterval(motionHold);
    connect(&motionHold_, &QTimer::timeout, this, &EventAlarm::OnMotionHoldEnded);
}

EventAlarm::~EventAlarm() {
    if (filtering_)
        QCoreApplication::instance()->removeEventFilter(this);
    Stop();
}

void EventAlarm::OnReport(EventKind kind, bool on) {
    if (indicatorsUp_(kind)) {
        // When Loop fails, playing_ stays false, so the next report with on set tries again.
        if (!playing_ && on)
            playing_ = sound_.Loop();
        if (kind == EventKind::Motion)
            motionHold_.start();
    } else if (playing_) {
        Stop();
    }
}

void EventAlarm::OnMotionHoldEnded() {
    motionHold_.stop();
    if (playing_ && !indicatorsUp_(EventKind::Sensor))
        Stop();
}

void EventAlarm::Stop() {
    playing_ = false;
    motionHold_.stop();
    sound_.Stop();
}

void EventAlarm::StopOnPressesIn(QWidget* window) {
    window_ = window;
    // A second call only changes the window; the filter is installed once.
    if (!filtering_)
        QCoreApplication::instance()->installEventFilter(this);
    filtering_ = true;
}

namespace {

bool IsPress(const QEvent* event) {
    if (event->type() == QEvent::KeyPress)
        return true;
    if (event->type() != QEvent::MouseButtonPress)
        return false;
    const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

}  // namespace

bool EventAlarm::eventFilter(QObject* watched, QEvent* event) {
    if (playing_ && window_ && IsPress(event)) {
        // The filter sees the events of the whole application, so the receiver's top-level window
        // is compared: a press in a separate dialog leaves the alarm on.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->window() == window_)
            Stop();
    }
    return false;  // the press goes on to do what it does
}

}  // namespace media
