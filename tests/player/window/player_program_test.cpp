// Zelpo_4CH as it runs: its main window made and run as the program's main does, in its own
// event loop with its real timers and clock, driven like a user from inside that loop.
#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/app/startup.h"
#include "media/still/capture_dlg.h"
#include "platform/audio_out.h"
#include "platform/message_box.h"
#include "player/window/file_lists.h"
#include "player/window/file_search_dlg.h"
#include "player/window/progress_dlg.h"
#include "player/window/player_dlg.h"
#include "tests/player/window/player_fixtures.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace player;
namespace fs = std::filesystem;

namespace {

// Steps a user takes, run from a timer inside the window's own loop. Each step does
// something the way input arrives (posted, so that a modal dialog it opens runs its loop
// while the script goes on) and then waits for what the user would see.
class UserScript : public QObject {
public:
    struct Step {
        std::string what;
        std::function<void()> act;     // may be empty: only wait
        std::function<bool()> until;   // what shows the step has worked
    };

    UserScript(std::vector<Step> steps, std::function<bool()> stillRunning)
        : steps_(std::move(steps)), stillRunning_(std::move(stillRunning)) {
        // The timer fires only inside an event loop, so a script made before exec() starts once
        // the window's loop runs, and it goes on in the loops of modal dialogs.
        connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
        timer_.start(10);
    }

    bool Finished() const { return next_ == steps_.size(); }
    const std::string& Failure() const { return failure_; }

private:
    // Each tick either starts the current step or checks its result once, and never waits itself,
    // so the window's own timers and painting go on between ticks. After the last step or a
    // failure it does nothing.
    void Tick() {
        if (Finished() || !failure_.empty())
            return;
        Step& step = steps_[next_];
        // Comes before the step's own functions, since those reach into the window.
        if (!stillRunning_()) {
            Fail("the window went away during: " + step.what);
            return;
        }
        if (!started_) {
            started_ = true;
            deadline_ = QDeadlineTimer(60000);  // a guard against a hang on a loaded machine
            // Tied to this object, so a posted action is dropped if the script is destroyed first.
            if (step.act)
                QTimer::singleShot(0, this, step.act);
            return;
        }
        if (step.until()) {
            ++next_;
            started_ = false;
        } else if (deadline_.hasExpired()) {
            Fail("no result from: " + step.what);
        }
    }
    void Fail(const std::string& why) {
        failure_ = why;
        timer_.stop();
    }

    std::vector<Step> steps_;
    std::function<bool()> stillRunning_;
    QTimer timer_;
    std::size_t next_ = 0;
    bool started_ = false;
    QDeadlineTimer deadline_;
    std::string failure_;
};

template <typename T>
T* ActiveModal() {
    // Gives null when no modal widget is open and also when the open one is of another type, so
    // steps can wait on it directly.
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

void Click(QAbstractButton* button) {
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(PlayerProgram, PlaysARecordingAtEverySpeedInItsOwnEventLoop) {
    // The machine's sound output, played in real time: a buffer of 256 ms every 256 ms.
    auto sound = std::make_shared<platform::AudioCapture>();
    platform::SoundOutputStandIn output(sound);
    QTimer soundCard;
    QObject::connect(&soundCard, &QTimer::timeout, [&] { sound->CompleteOne(); });
    soundCard.start(256);

    // The search step fills the window's list from this folder, so the recording has to be in
    // place before the window runs.
    const fs::path record = fs::path(media::DataFolder(QStringLiteral("Record")).toStdString());
    fs::create_directories(record);
    const fs::path recording = record / "Gate,20061119235900,Q,program.xvr";
    // 900 frames at 30 a second are 30 s of recording, with 112 audio blocks, one after each
    // eighth frame.
    player_test::WriteRecording(recording, {.quad = true, .frames = 900, .audioEvery = 8});
    const QString recordingPath = QString::fromStdString(recording.string());

    // The user reads each message and presses its first button.
    platform::MessageInterceptor messages;
    // Turns null by itself when the dialog is destroyed, which the check after the run relies on.
    QPointer<CPlayerDlg> window;
    // These outlive the dialog and the script, which are gone when the checks run.
    bool exitedEarly = false;
    std::string failure;
    bool finished = false;
    media::RunViewingProgram(media::ViewingProgram::Player, [&] {
        CPlayerDlg dialog;  // as the program's main makes it, nothing injected
        window = &dialog;
        auto button = [&](int id) { return dialog.Skin()->ButtonById(id); };
        // The id is copied, because the returned action runs long after this call has ended;
        // button is reached by reference and lives until the callback ends.
        auto press = [&](int id) { return [&, id] { Click(button(id)); }; };
        // One slider position is one frame, as the Next Frame step shows.
        auto slider = [&] { return dialog.findChild<QSlider*>(QStringLiteral("1012"))->value(); };
        auto status = [&] { return dialog.StatusText(); };
        int mark = 0;  // the slider where a step began
        // Notes the slider when the step runs, not when the table is built, and before the action,
        // which may move it. An empty action is allowed: from({}) then only takes a new mark.
        auto from = [&](std::function<void()> act) {
            return [&, act] {
                mark = slider();
                if (act)
                    act();
            };
        };
        // Needs the label and the progress together: with mark 100 and 30 frames it holds from
        // position 130 on. A label that changed while the picture stands still is not enough.
        auto playingAt = [&](const char* label, int frames) {
            return [&, label, frames] { return status() == QLatin1String(label) && slider() >= mark + frames; };
        };

        std::vector<UserScript::Step> steps = {
            {"the window shows", nullptr, [&] { return dialog.isVisible(); }},
            {"Search", press(CPlayerDlg::kSearch),
             [&] { return ActiveModal<CFileSearchDlg>() != nullptr; }},
            {"the search dialog's Search",
             [&] { Click(ActiveModal<CFileSearchDlg>()->Skin()->ButtonById(CFileSearchDlg::kSearchButton)); },
             [&] { return QApplication::activeModalWidget() == &dialog && dialog.List1()->topLevelItemCount() > 0; }},
            {"a double-click on the recording's row",
             [&] {
                 // The folder may hold other recordings, so the row is found by its path, which is
                 // read through the second list. Without a match nothing is clicked and the step
                 // runs into its deadline.
                 for (int row = 0; row < dialog.List1()->topLevelItemCount(); ++row) {
                     if (FileRowPath(dialog.List2(), row) != recordingPath)
                         continue;
                     QTreeWidget* list = dialog.List1();
                     // visualItemRect answers in viewport coordinates, so the clicks go to the
                     // viewport and not to the list.
                     const QPoint at = list->visualItemRect(list->topLevelItem(row)).center();
                     // As the window system delivers it: a click, then the second press as a
                     // double-click.
                     QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
                     QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
                 }
             },
             [&] { return status() == QLatin1String("Play") && !dialog.CaptionLabel(0)->text().isEmpty(); }},
            {"play at normal speed", from({}), playingAt("Play", 30)},
            {"Fast", from(press(CPlayerDlg::kFast)), playingAt("X 2", 30)},
            {"Fast again", from(press(CPlayerDlg::kFast)), playingAt("X 4", 30)},
            {"Slow three times",
             from([&] {
                 // From X 4 the three presses lead over X 2 and Play to X 1/2. Fewer frames are
                 // asked for, as they come at half speed.
                 for (int i = 0; i < 3; ++i)
                     Click(button(CPlayerDlg::kSlow));
             }),
             playingAt("X 1/2", 8)},
            {"Play", from(press(CPlayerDlg::kPlay)), playingAt("Play", 15)},
            {"Rev.Play", from(press(CPlayerDlg::kRevPlay)),
             [&] { return status() == QLatin1String("Reverse Play") && slider() < mark - 5; }},
            {"Pause", press(CPlayerDlg::kPause),
             [&] { return status() == QLatin1String("Pause") && dialog.Engine().IsPaused(); }},
            {"Next Frame", from(press(CPlayerDlg::kNextFrame)), [&] { return slider() == mark + 1; }},
            {"Prev.Frame", from(press(CPlayerDlg::kPrevFrame)), [&] { return slider() < mark; }},
            {"Play after the pause", from(press(CPlayerDlg::kPlay)), playingAt("Play", 15)},
            {"Capture", press(CPlayerDlg::kCapture), [&] { return ActiveModal<media::CCaptureDlg>() != nullptr; }},
            {"the capture dialog's Save",
             [&] { Click(ActiveModal<media::CCaptureDlg>()->Skin()->ButtonById(135)); },
             [&] { return messages.Texts().contains(QStringLiteral("The image has been saved.")); }},
            {"the capture dialog's Close",
             [&] {
                 if (auto* capture = ActiveModal<media::CCaptureDlg>())
                     Click(capture->Skin()->ButtonById(137));
             },
             [&] { return QApplication::activeModalWidget() == &dialog; }},
            {"still playing after the capture", from({}), playingAt("Play", 5)},
            {"Stop", press(CPlayerDlg::kStop),
             [&] {
                 // A stop counts as done only when the text, the slider, all four captions and the
                 // engine's thread agree; the condition is asked again on each tick, so these may
                 // come about one after another.
                 bool captionsClear = true;
                 for (int pane = 0; pane < 4; ++pane)
                     captionsClear = captionsClear && dialog.CaptionLabel(pane)->text().isEmpty();
                 return status() == QLatin1String("Stop") && slider() == 0 && captionsClear &&
                        !dialog.Engine().HasThread();
             }},
            {"Play from the start", press(CPlayerDlg::kPlay),
             [&] { return status() == QLatin1String("Play") && !dialog.CaptionLabel(0)->text().isEmpty(); }},
            {"Close", [&] {
                 // Set before the click: from here on the script must not take the vanished window
                 // for a failure. The step's condition is always false, as the return of exec() is
                 // what ends the script.
                 finished = true;
                 Click(button(CPlayerDlg::kClose));
             },
             [] { return false; }},
        };
        UserScript script(std::move(steps), [&] { return dialog.isVisible() || finished; });
        // A guard: a script that fails closes the window, so that the test ends.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!script.Failure().empty() && dialog.isVisible()) {
                failure = script.Failure();
                dialog.close();
            }
        });
        watch.start(50);
        dialog.exec();
        exitedEarly = !finished;
        // Covers a window that went away by itself: the guard above skips it, as the dialog is no
        // longer visible.
        if (failure.empty())
            failure = script.Failure();
    });
    EXPECT_EQ(failure, "");
    EXPECT_FALSE(exitedEarly) << "the program's window ended before the user closed it";
    EXPECT_TRUE(window.isNull());
    // Exactly one message may appear in the whole run; an error box would add its text here.
    EXPECT_EQ(messages.Texts(), QStringList{"The image has been saved."});
    const fs::path frames = fs::path(media::CapturePath().toStdString());
    bool captured = false;
    // The capture's name starts with the recording's DVR name, so a file beginning with "Gate," is
    // the sign of it; rfind with position 0 tests only the start of the name.
    for (const auto& entry : fs::directory_iterator(frames))
        captured = captured || entry.path().filename().string().rfind("Gate,", 0) == 0;
    EXPECT_TRUE(captured) << "the capture was saved in " << frames;
}

}  // namespace
