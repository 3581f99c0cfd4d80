// Kovant as its main runs it, in the application's event loop with the program's own
// timers: the model form, a ".kvf" file opened through the file dialog, an edit, writes to
// the simulated DVR over a pseudo-terminal and over HTTP, a read back, a save; the main
// window is there after every step and the program ends when it is closed. A robot drives
// the windows from a timer of the same loop, as a user would, one step at a time.
#include "setup/editor/controls.h"
#include "setup/editor/form_language.h"
#include "setup/editor/kovant_program.h"
#include "setup/editor/login_form.h"
#include "setup/editor/main_form.h"
#include "setup/editor/select_model.h"
#include "setup/link/factory_settings.h"
#include "setup/link/message_ids.h"
#include "setup/link/program_settings.h"
#include "setup/link/settings_file.h"

#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tests/support/test_environment.h"
#include "tools/dvr-sim/setup_serial.h"
#include "tools/dvr-sim/simulator.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace setup;
using namespace std::chrono_literals;

namespace {

// Starts a simulated DVR, prepares the stored settings and a file, then lets RunKovant block in
// its event loop while Robot works through a script of steps. A step waits until its condition
// holds, acts once and hands over to the next; the commands that open or close a modal window are
// posted with Later. Intercepted messages both let the script know that a transfer or a save has
// ended and serve as a result to check. The simulator, the port mapping and the file must be in
// place before RunKovant is called, and the saved file is examined after it returns.
constexpr std::int32_t kEnglish = 1033;
constexpr std::string_view kDvrPassword = "1234";
// Two minutes for the whole script: the clock starts when the robot is built and is not restarted
// between steps.
constexpr qint64 kPatienceMs = 120000;

QString Text(int id) { return MessageText(id, kEnglish); }

// Gives null both when no modal window is open and when the open one is of another type, so the
// same call serves as a step's condition and as access to the window.
template <class T>
T* ActiveModal() {
    return qobject_cast<T*>(QApplication::activeModalWidget());
}

// The window is created inside RunKovant, so it is looked up at each use; the result is null until
// it exists.
MainForm* MainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<MainForm*>(widget))
            return form;
    }
    return nullptr;
}

// Runs `action` from the event loop: a command that opens a modal window must not run
// inside the robot's own timer.
void Later(std::function<void()> action) { QTimer::singleShot(0, qApp, std::move(action)); }

// The old text is deleted first, or the new text would be added to it. The keys arrive as key
// events, so the box handles them as typed input, which setText would bypass.
void TypeInto(SetupTextBox* box, const QString& text) {
    box->setFocus(Qt::OtherFocusReason);
    box->selectAll();
    box->del();
    QTest::keyClicks(box, text);
}

// Steps taken one after the other, each once its window is ready; gives up (closing every
// window, which ends the program) when a step waits too long.
class Robot {
public:
    // The condition is polled again and again and must change nothing; the action runs once. The
    // name appears in failure messages.
    struct Step {
        const char* name;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    // The timer is started here but fires only once an event loop runs, which is the one inside
    // RunKovant. The callback holds a pointer to this object, so the robot must stay where it is
    // until that loop has ended.
    explicit Robot(std::vector<Step> steps) : steps_(std::move(steps)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        clock_.start();
        timer_.start(5);
    }
    // Counts the steps begun. After giving up it equals Total() too, and the failure then shows
    // through ADD_FAILURE and the exit code.
    std::size_t Done() const { return next_; }
    std::size_t Total() const { return steps_.size(); }

private:
    void Poll() {
        // After the last step the timer keeps firing while the program shuts down, and there is
        // nothing left to do.
        if (next_ == steps_.size())
            return;
        if (clock_.elapsed() > kPatienceMs) {
            QWidget* modal = QApplication::activeModalWidget();
            ADD_FAILURE() << "stuck before the step: " << steps_[next_].name << "; modal window: "
                          << (modal ? modal->metaObject()->className() + (" " + modal->windowTitle().toStdString())
                                    : std::string("none"));
            // Marks the script as finished before the windows close, so a poll arriving during the
            // closing does nothing.
            next_ = steps_.size();
            for (QWidget* window : QApplication::topLevelWidgets())
                window->close();
            // Ends the event loop with code 1 even if a window refuses to close.
            QApplication::exit(1);
            return;
        }
        if (steps_[next_].ready()) {
            // The index moves on before the action runs: should the action process events, a
            // nested poll looks at the next step and cannot repeat this one. The reference stays
            // valid because the vector is not changed after construction.
            const Step& step = steps_[next_++];
            SCOPED_TRACE(step.name);
            step.act();
        }
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    QTimer timer_;
    QElapsedTimer clock_;
};

// Makes the name COM1 lead to the simulator's pseudo-terminal, through the stored list of serial
// ports.
void MapCom1(const std::string& device) {
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, QStringLiteral("Hardware\\SerialPorts"),
                                   QStringLiteral("COM1"), QString::fromStdString(device));
}

TEST(KovantProgram, MainFlowInItsOwnEventLoop) {
    // Fixes the language to the one Text() uses; with another, the message counts the steps wait
    // for would never be reached.
    testing_support::ScopedEnv english("KTR_SYSTEM_LANGID", "1033");
    dvrsim::Config config;
    config.timeScale = 0;
    config.sound = dvrsim::SoundKind::Tone;
    config.setup.password = std::string(kDvrPassword);
    dvrsim::Simulator sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;
    // The line works on the simulator's setup part, so it is declared after the simulator and is
    // therefore destroyed before it.
    dvrsim::SetupSerialLine line(sim.Setup());
    ASSERT_TRUE(line.Start(error)) << error;
    MapCom1(line.DevicePath());
    // These values make the program start with COM1 chosen, which the step after opening the file
    // checks.
    WriteProgramSetting(QStringLiteral("Communication"), QStringLiteral("Value"), QStringLiteral("1"));
    WriteProgramSetting(QStringLiteral("Properties"), QStringLiteral("CommPort"), QStringLiteral("1"));

    // The installer's file: the factory settings of a PAL DVR called "FILEDVR".
    const std::filesystem::path folder = testing_support::MakeTempDir("kovant-program");
    const std::filesystem::path opened = folder / "site.kvf";
    const std::filesystem::path saved = folder / "after.kvf";
    SettingsRecord fileRecord;
    fileRecord.layout = SettingsLayout::New;
    SetAllDefaults(fileRecord, LoadFactoryDefaults());
    // The script waits for this name to appear in the window as the sign that the file has been
    // loaded.
    WriteText(fileRecord.Part(PartId::System), systemset::kDvrName, "FILEDVR");
    fileRecord.system[systemset::kOsdLanguage] = 'E';
    ASSERT_EQ(WriteSettingsFile(opened, fileRecord, VideoType::Pal), SettingsFileError::None);
    // The first login uses the password the simulator was configured with. The serial write then
    // brings the file's settings to the DVR, password included, so both later logins type this
    // one.
    const QString systemPassword =
        QString::fromLatin1(ReadText(fileRecord.Part(PartId::System), systemset::kPassword));

    // Has to exist before the program runs: no step answers a message box, so one left open would
    // keep the script waiting.
    platform::MessageInterceptor messages;
    // Counts how often a text has appeared. Both writes end with the same message, so the second
    // has to wait for a count of 2; a test for 1 would be true at once.
    const auto said = [&messages](int id) { return messages.Texts().count(Text(id)); };
    // Comes first in the conditions that go on to use the main window, because && then stops
    // before a null pointer is used.
    const auto idle = [] { return QApplication::activeModalWidget() == nullptr && MainWindow() != nullptr; };
    const auto box = [](const char* name) { return MainWindow()->TextBoxControl(QLatin1String(name)); };
    // The window is looked up when the posted call runs, not when it is posted.
    const auto trigger = [](const char* item) { Later([item] { MainWindow()->MenuItem(QLatin1String(item))->trigger(); }); };
    // The name is read as six bytes from offset 6 * 1024 = 6144. "SERIAL" and "NETDVR" are both
    // six characters long, so the comparison covers the whole name.
    const auto dvrName = [&sim] {
        const dvrsim::SetupImage image = sim.Setup().Image();
        return std::string(reinterpret_cast<const char*>(image.data()) + 6 * 1024, 6);
    };
    // Answers a login window: the DVR's address and port in network mode, the password.
    const auto login = [&sim](QString password) {
        auto* form = ActiveModal<LoginForm>();
        auto* address = form->findChild<SetupTextBox*>(QStringLiteral("txtAddress"));
        // The serial login keeps the address box hidden, and then only the password is typed.
        if (address->isVisibleTo(form)) {
            TypeInto(address, QStringLiteral("127.0.0.1"));
            TypeInto(form->findChild<SetupTextBox*>(QStringLiteral("txtPort")), QString::number(sim.Port()));
        }
        TypeInto(form->findChild<SetupTextBox*>(QStringLiteral("txtPassword")), password);
        Later([form] { form->findChild<QPushButton*>(QStringLiteral("cmd_ok"))->click(); });
    };
    // Puts the file's path into the dialog's name box (as pasted) and presses Open or Save.
    const auto chooseFile = [](const std::filesystem::path& file) {
        auto* dialog = ActiveModal<QFileDialog>();
        // These are the object names inside Qt's own file dialog; a native dialog of the platform
        // would have no such child widgets.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        // A failed assertion leaves only this lambda. The dialog then stays open and the robot
        // gives up when its time is over.
        ASSERT_TRUE(name && buttons);
        name->setFocus(Qt::OtherFocusReason);
        name->setText(QString::fromStdString(file.string()));
        QPushButton* accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                                               : QDialogButtonBox::Save);
        ASSERT_NE(accept, nullptr);
        Later([accept] { accept->click(); });
    };

    Robot robot({
        {"the model form: PAL, OK", [] { return ActiveModal<SelectModel>() != nullptr; },
         [] {
             auto* form = ActiveModal<SelectModel>();
             FindIndexed<QRadioButton>(form, QStringLiteral("Video_Type"), 1)->click();
             Later([form] { form->findChild<QPushButton*>(QStringLiteral("cmd_OK"))->click(); });
         }},
        {"File > Open", [&] { return idle() && MainWindow()->isVisible(); }, [&] { trigger("Menu_Open"); }},
        {"the file dialog", [] { return ActiveModal<QFileDialog>() != nullptr; }, [&] { chooseFile(opened); }},
        {"the file shown; a new name; Write To DVR over COM1",
         [&] { return idle() && box("txtDVRName")->text() == QStringLiteral("FILEDVR"); },
         [&] {
             EXPECT_TRUE(MainWindow()->windowTitle().endsWith(QStringLiteral("(PAL)")));
             EXPECT_TRUE(MainWindow()->MenuItem(QStringLiteral("Menu_Com1"))->isChecked());
             // The System tab is brought to the front first so that its name box is visible and
             // can take the focus.
             MainWindow()->Menu_Click(static_cast<int>(SetupTab::System));
             TypeInto(box("txtDVRName"), QStringLiteral("SERIAL"));
             trigger("Menu_DownLoad");
         }},
        {"the serial login", [] { return ActiveModal<LoginForm>() != nullptr; },
         [&] { login(QString::fromLatin1(kDvrPassword.data(), kDvrPassword.size())); }},
        {"written over the serial line; Network",
         [&] { return idle() && said(msg::kWriteFinished) == 1; },
         [&] {
             // Looks into the simulator's memory, so the check does not rest on the program's own
             // message that the write finished.
             EXPECT_EQ(dvrName(), "SERIAL");
             trigger("Menu_Network");
         }},
        {"another name; Write To DVR over HTTP",
         [&] { return idle() && MainWindow()->MenuItem(QStringLiteral("Menu_Network"))->isChecked(); },
         [&] {
             // This step waited for the Network item to be ticked, so the write that follows
             // cannot still go over the serial line.
             TypeInto(box("txtDVRName"), QStringLiteral("NETDVR"));
             trigger("Menu_DownLoad");
         }},
        {"the network login", [] { return ActiveModal<LoginForm>() != nullptr; }, [&] { login(systemPassword); }},
        {"written over HTTP; the factory values; Read From DVR",
         [&] { return idle() && said(msg::kWriteFinished) == 2; },
         [&] {
             EXPECT_EQ(dvrName(), "NETDVR");
             // Wipes the name from the window before the read. Without this, "NETDVR" would still
             // be there afterwards and the check would pass even if nothing had been read.
             MainWindow()->Menu_default_Click();
             EXPECT_NE(box("txtDVRName")->text(), QStringLiteral("NETDVR"));
             trigger("Menu_UpLoad");
         }},
        {"the read's login", [] { return ActiveModal<LoginForm>() != nullptr; }, [&] { login(systemPassword); }},
        {"read back; File > Save",
         [&] { return idle() && said(msg::kReadFinished) == 1; },
         [&] {
             EXPECT_EQ(box("txtDVRName")->text(), QStringLiteral("NETDVR"));
             trigger("Menu_Save");
         }},
        {"the save dialog", [] { return ActiveModal<QFileDialog>() != nullptr; }, [&] { chooseFile(saved); }},
        {"saved; the window is still there; close it",
         [&] { return idle() && said(msg::kFileSaved) == 1; },
         [&] {
             EXPECT_TRUE(MainWindow()->isVisible());
             // Closing the main window is what lets RunKovant return.
             Later([] { MainWindow()->close(); });
         }},
    });

    // The serial line paces its packets faster; every other timer is the program's own.
    TransferIntervals intervals;
    intervals.send = 2ms;
    EXPECT_EQ(RunKovant(intervals), 0);
    EXPECT_EQ(robot.Done(), robot.Total());
    // The whole list is compared in order, so an extra message, such as an error, fails the test
    // as well as a missing one.
    EXPECT_EQ(messages.Texts(), (QStringList{Text(msg::kWriteFinished), Text(msg::kWriteFinished),
                                             Text(msg::kReadFinished), Text(msg::kFileSaved)}));

    // The saved file is loaded into a fresh record, so the name found can only come from the file:
    // it went from the window to the DVR, back by the read and then to disk.
    LoadedSettings loaded;
    ASSERT_EQ(ReadSettingsFile(saved, loaded), SettingsFileError::None);
    SettingsRecord savedRecord;
    ApplyLoadedSettings(loaded, savedRecord);
    EXPECT_EQ(ReadText(savedRecord.Part(PartId::System), systemset::kDvrName), "NETDVR");
    EXPECT_EQ(loaded.videoType, VideoType::Pal);
    // The value was "1" at the start; choosing Network in the menu stored "0".
    EXPECT_EQ(ReadProgramSetting(QStringLiteral("Communication"), QStringLiteral("Value")), QStringLiteral("0"));
}

}  // namespace
