// Read From DVR and Write To DVR as the installer runs them: the main window, the login and
// progress windows, the serial port on a pseudo-terminal and HTTP on loopback, against the
// simulated DVR. Timers run faster than the program's; nothing waits for real seconds.
#include "tests/setup/editor/editor_fixture.h"

#include "setup/editor/form_language.h"
#include "setup/editor/login_form.h"
#include "setup/editor/transfer_commands.h"
#include "setup/editor/transmit_form.h"
#include "setup/link/message_ids.h"
#include "setup/link/program_settings.h"

#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "tests/support/test_environment.h"
#include "tools/dvr-sim/config.h"
#include "tools/dvr-sim/setup_serial.h"
#include "tools/dvr-sim/simulator.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <deque>
#include <filesystem>

using namespace setup;
using namespace editor_test;
using namespace std::chrono_literals;

namespace {

constexpr std::int32_t kEnglish = 1033;
const QString kDvrPassword = QStringLiteral("1234");

// Timers fast enough for the tests and slow enough that a loaded machine never trips them
// in an exchange that should succeed.
constexpr TransferIntervals kPatient{1ms, 10000ms, 1000ms};
// For the exchanges that end by a time-out.
constexpr TransferIntervals kHasty{1ms, 150ms, 3ms};

QString Text(int id) { return MessageText(id, kEnglish); }

void StoreSetting(const char* section, const char* key, const QString& value) {
    WriteProgramSetting(QLatin1String(section), QLatin1String(key), value);
}

void ForgetSetting(const char* section, const char* key) {
    platform::SettingsStore::Remove(platform::SettingsRoot::CurrentUser, ProgramSettingsKey(QLatin1String(section)),
                                    QLatin1String(key));
}

void MapComPort(int port, const QString& device) {
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, QStringLiteral("Hardware\\SerialPorts"),
                                   QStringLiteral("COM%1").arg(port), device);
}

// A loopback port nothing listens on.
std::uint16_t ClosedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// The bytes of the record's parts (layout in use) stand in the DVR's image.
bool ImageHolds(const dvrsim::SetupImage& image, const SettingsRecord& record) {
    for (int k = 0; k < kPartCount; ++k) {
        const ConstPartBytes part = record.Part(static_cast<PartId>(k));
        if (!std::equal(part.begin(), part.end(), image.begin() + k * 1024))
            return false;
    }
    return true;
}

struct LoginAnswer {
    QString password = kDvrPassword;
    QString address = QStringLiteral("127.0.0.1");
    QString port;  // empty: the simulator's
    bool ok = true;
};

// Answers the login windows as they open, one answer each, by typing into the boxes and
// pressing the button.
class LoginRobot {
public:
    LoginRobot(std::vector<LoginAnswer> answers, std::uint16_t simulatorPort)
        : answers_(answers.begin(), answers.end()), port_(simulatorPort) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
        timer_.start(1);
    }
    std::size_t Left() const { return answers_.size(); }

private:
    void Poll() {
        auto* login = qobject_cast<LoginForm*>(QApplication::activeModalWidget());
        if (!login || answers_.empty() || login == last_)
            return;
        last_ = login;
        const LoginAnswer answer = answers_.front();
        answers_.pop_front();
        const auto type = [login](const char* name, const QString& text) {
            auto* box = login->findChild<SetupTextBox*>(QLatin1String(name));
            box->selectAll();
            box->del();
            QTest::keyClicks(box, text);
        };
        if (login->findChild<SetupTextBox*>(QStringLiteral("txtAddress"))->isVisibleTo(login)) {
            type("txtAddress", answer.address);
            type("txtPort", answer.port.isNull() ? QString::number(port_) : answer.port);
        }
        type("txtPassword", answer.password);
        // A refused value keeps the window open for the next answer.
        last_ = nullptr;
        login->findChild<QPushButton*>(QLatin1String(answer.ok ? "cmd_ok" : "cmd_cancel"))->click();
    }

    std::deque<LoginAnswer> answers_;
    std::uint16_t port_;
    QTimer timer_;
    QObject* last_ = nullptr;
};

class TransferTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        for (const char* key : {"CommPort", "Settings"})
            ForgetSetting("Properties", key);
        dvrsim::Config config;
        config.timeScale = 0;
        config.sound = dvrsim::SoundKind::Tone;
        config.setup.password = kDvrPassword.toStdString();
        sim_ = std::make_unique<dvrsim::Simulator>(config);
        std::string error;
        ASSERT_TRUE(sim_->Start(error)) << error;
        line_ = std::make_unique<dvrsim::SetupSerialLine>(sim_->Setup());
        ASSERT_TRUE(line_->Start(error)) << error;
        MapComPort(1, QString::fromStdString(line_->DevicePath()));
        for (int port = 2; port <= 5; ++port)
            MapComPort(port, QStringLiteral("/nonexistent/ttyKTR%1").arg(port));
    }

    void TearDown() override {
        form_.reset();
        link_.reset();
        line_.reset();
        sim_.reset();
    }

    // The main window with its link: network mode, or serial mode with COM1 (the
    // simulator's line) reopened at start-up.
    MainForm& Open(TransferLink mode, TransferIntervals intervals = kPatient) {
        form_.reset();
        link_.reset();
        StoreSetting("Communication", "Value", mode == TransferLink::Network ? "0" : "1");
        StoreSetting("Properties", "CommPort", "1");
        link_ = std::make_unique<TransferCommands>(session_, intervals);
        MainForm& form = OpenMainForm(VideoType::Ntsc, link_->Hooks());
        link_->Attach(form);
        return form;
    }

    // Runs a menu command with the login windows answered; the messages it showed.
    QStringList Run(const char* item, std::vector<LoginAnswer> logins = {{}},
                    platform::MessageResult retryAnswer = platform::MessageResult::No) {
        platform::MessageInterceptor messages([&](const platform::MessageRequest& request) {
            return request.buttons == platform::MessageButtons::YesNo ? retryAnswer : platform::MessageResult::Ok;
        });
        LoginRobot robot(std::move(logins), sim_->Port());
        form_->MenuItem(QLatin1String(item))->trigger();
        EXPECT_EQ(robot.Left(), 0u) << "login windows not shown";
        lastRequests_ = messages.Requests();
        return messages.Texts();
    }
    QStringList Read(std::vector<LoginAnswer> logins = {{}}) { return Run("Menu_UpLoad", std::move(logins)); }
    QStringList Write(std::vector<LoginAnswer> logins = {{}},
                      platform::MessageResult retryAnswer = platform::MessageResult::No) {
        return Run("Menu_DownLoad", std::move(logins), retryAnswer);
    }

    // The DVR's starting image, with its password (a write replaces both).
    void ResetDvr() {
        sim_->Setup().SetImage(dvrsim::PatternedSetupImage({dvrsim::SetupLayout::New, kDvrPassword.toStdString(), {}}));
    }

    // The transfer is over: no busy flag, no timer, no progress window.
    void ExpectEnded() {
        EXPECT_FALSE(link_->Driver().Engine().Busy());
        for (int t = 0; t < kTransferTimerCount; ++t)
            EXPECT_FALSE(link_->Driver().TimerActive(static_cast<TransferTimer>(t))) << "timer " << t;
        EXPECT_EQ(link_->Progress(), nullptr);
    }

    std::unique_ptr<dvrsim::Simulator> sim_;
    std::unique_ptr<dvrsim::SetupSerialLine> line_;
    std::unique_ptr<TransferCommands> link_;
    std::vector<platform::MessageRequest> lastRequests_;
};

const char* Name(TransferLink link) { return link == TransferLink::Serial ? "serial" : "network"; }

// The round trip the installer relies on: what is written is what the DVR keeps, and what
// is read back is what was written.
TEST_F(TransferTest, NewLayoutWriteThenReadOverEachLink) {
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        ResetDvr();
        MainForm& form = Open(mode);
        ASSERT_EQ(form.MenuItem(QStringLiteral("Menu_Network"))->isChecked(), mode == TransferLink::Network);
        SettingsRecord& record = Record();
        WriteText(record.Part(PartId::System), systemset::kDvrName, "LOBBY");
        record.networkNew[170] = 0xA7;  // a byte no control shows travels too
        record.eventNew[600] = 0x5C;
        form.CtrlValueSetting();
        const SettingsRecord written = record;
        ASSERT_EQ(record.system[systemset::kOsdLanguage], 'E');

        EXPECT_EQ(Write(), QStringList{Text(msg::kWriteFinished)});
        ExpectEnded();
        EXPECT_EQ(record, written);
        EXPECT_TRUE(ImageHolds(sim_->Setup().Image(), written));

        form.Menu_default_Click();
        ASSERT_NE(record, written);
        // The DVR now has the written system password.
        LoginAnswer login;
        login.password = QStringLiteral("324132");
        EXPECT_EQ(Read({login}), QStringList{Text(msg::kReadFinished)});
        ExpectEnded();
        EXPECT_EQ(record, written);
        EXPECT_EQ(form.TextBoxControl(QStringLiteral("txtDVRName"))->text(), QStringLiteral("LOBBY"));
    }
    // Over HTTP the read is one request whose LEN is the start frame's 28 characters.
    const auto bodies = sim_->CommandBodies();
    ASSERT_FALSE(bodies.empty());
    EXPECT_EQ(bodies.back().substr(0, 26), "MODE=5&OP=16&LEN=28&REQ=X0");
}

// A DVR in the old layout: a read takes its layout and bytes; a write in the old layout
// ends with the failure message and changes nothing; a write across layouts is refused.
TEST_F(TransferTest, OldLayoutDvrOverEachLink) {
    const dvrsim::SetupConfig old{dvrsim::SetupLayout::Old, kDvrPassword.toStdString(), {}};
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        sim_->Setup().SetLayout(dvrsim::SetupLayout::Old);
        sim_->Setup().SetImage(dvrsim::PatternedSetupImage(old));
        MainForm& form = Open(mode);
        SettingsRecord& record = Record();
        const SettingsRecord before = record;

        EXPECT_EQ(Read(), QStringList{Text(msg::kReadFinished)});
        ExpectEnded();
        EXPECT_EQ(record.layout, SettingsLayout::Old);
        EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_Old"))->isChecked());
        EXPECT_TRUE(ImageHolds(sim_->Setup().Image(), record));
        EXPECT_EQ(record.eventNew, before.eventNew) << "the other layout's copies stay";
        EXPECT_EQ(record.networkNew, before.networkNew);

        const SettingsRecord read = record;
        const dvrsim::SetupImage image = sim_->Setup().Image();
        EXPECT_EQ(Write(), QStringList{Text(msg::kTransferFailed)});
        ExpectEnded();
        EXPECT_EQ(sim_->Setup().Image(), image);
        EXPECT_EQ(record, read);

        sim_->Setup().SetLayout(dvrsim::SetupLayout::New);
        EXPECT_EQ(Write(), QStringList{QStringLiteral("Version Error")});
        ExpectEnded();
        EXPECT_EQ(sim_->Setup().Image(), image);
    }
}

struct FaultCase {
    const char* name;
    dvrsim::SetupFaults faults;
    QString password;
    QStringList messages;
    bool timesOut = false;
};

dvrsim::SetupFaults Faults(void (*set)(dvrsim::SetupFaults&)) {
    dvrsim::SetupFaults faults;
    set(faults);
    return faults;
}

// Each fault ends the read with its message; the record, the window's layout and the
// timers are as before.
TEST_F(TransferTest, ReadFaults) {
    const QString packet = Text(msg::kPacketDamagedBefore) + "%1" + Text(msg::kPacketDamagedAfter);
    const FaultCase cases[] = {
        {"wrong password", {}, QStringLiteral("2222"), {Text(msg::kRefusedReasonOne)}},
        {"refused", Faults([](auto& f) { f.refuseReason = 2; }), kDvrPassword, {Text(msg::kRefused)}},
        {"acceptance damaged", Faults([](auto& f) { f.badChecksumCode = 0x02; }), kDvrPassword,
         {Text(msg::kBadChecksum)}},
        {"end damaged", Faults([](auto& f) { f.badChecksumCode = 0x05; }), kDvrPassword,
         {Text(msg::kReadEndBadChecksum)}},
        {"packets damaged", Faults([](auto& f) { f.badChecksumCode = 0x15; }), kDvrPassword, {packet.arg(0)}},
        {"packet missing", Faults([](auto& f) { f.dropPacket = 40; }), kDvrPassword, {Text(msg::kTransferFailed)}},
        {"packet twice", Faults([](auto& f) { f.repeatPacket = 57; }), kDvrPassword, {packet.arg(57)}},
        {"no answer", Faults([](auto& f) { f.silentCode = 0x01; }), kDvrPassword, {Text(msg::kNoAnswer)}, true},
    };
    // The DVR answers in the old layout: a failed read must not switch the window.
    sim_->Setup().SetLayout(dvrsim::SetupLayout::Old);
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        MainForm& form = Open(mode);
        const SettingsRecord before = Record();
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(c.name);
            sim_->Setup().SetFaults(c.faults);
            link_->Driver().SetIntervals(c.timesOut ? kHasty : kPatient);
            LoginAnswer login;
            login.password = c.password;
            EXPECT_EQ(Read({login}), c.messages);
            ExpectEnded();
            EXPECT_EQ(Record(), before);
            EXPECT_TRUE(form.MenuItem(QStringLiteral("Menu_New"))->isChecked());
        }
        sim_->Setup().SetFaults({});
    }
}

TEST_F(TransferTest, WriteFaults) {
    const FaultCase cases[] = {
        {"wrong password", {}, QStringLiteral("2222"), {Text(msg::kRefusedReasonOne)}},
        {"refused", Faults([](auto& f) { f.refuseReason = 2; }), kDvrPassword, {Text(msg::kRefused)}},
        {"busy, no retry", Faults([](auto& f) { f.refuseReason = 7; }), kDvrPassword,
         {Text(msg::kRetryLine1) + "\n" + Text(msg::kRetryLine2)}},
        {"acceptance damaged", Faults([](auto& f) { f.badChecksumCode = 0x12; }), kDvrPassword,
         {Text(msg::kBadChecksum)}},
        {"language list damaged", Faults([](auto& f) { f.badChecksumCode = 0x31; }), kDvrPassword,
         {Text(msg::kBadChecksum)}},
        {"language not offered", Faults([](auto& f) { f.languages = "KG"; }), kDvrPassword,
         {QStringLiteral("Language Error!! Selected Language - KoreanGerman")}},
        // A damaged "completed" is not taken for success: the write ends by the time-out.
        {"completion damaged", Faults([](auto& f) { f.badChecksumCode = 0x17; }), kDvrPassword,
         {Text(msg::kNoAnswer)}, true},
        {"no answer to the end", Faults([](auto& f) { f.silentCode = 0x16; }), kDvrPassword, {Text(msg::kNoAnswer)},
         true},
    };
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        Open(mode);
        Record().system[systemset::kDvrName.offset] = 'Q';
        const SettingsRecord before = Record();
        for (const FaultCase& c : cases) {
            SCOPED_TRACE(c.name);
            ResetDvr();
            const dvrsim::SetupImage image = sim_->Setup().Image();
            sim_->Setup().SetFaults(c.faults);
            link_->Driver().SetIntervals(c.timesOut ? kHasty : kPatient);
            LoginAnswer login;
            login.password = c.password;
            const QStringList shown = Write({login});
            EXPECT_EQ(shown, c.messages);
            ExpectEnded();
            EXPECT_EQ(Record(), before);
            // The damaged completion is the only case where the DVR took the data.
            if (c.faults.badChecksumCode != 0x17) {
                EXPECT_EQ(sim_->Setup().Image(), image);
            }
        }
        sim_->Setup().SetFaults({});
    }
}

// The simulator's configuration switches, as its command line takes them.
dvrsim::SetupFaults SimulatorSwitches(const std::vector<std::string>& options) {
    const dvrsim::CommandLine parsed = dvrsim::ParseCommandLine(options);
    EXPECT_EQ(parsed.error, "");
    return parsed.config.setup.faults;
}

// Every reply form the protocol leaves to the DVR, over each link: refusals with or without
// their checksum, and the acceptance and the "failed" of a write's handshake with any
// checksum. Each ends as it would with the plain form.
TEST_F(TransferTest, EveryReplyFormTheDvrMaySend) {
    const QString retry = Text(msg::kRetryLine1) + "\n" + Text(msg::kRetryLine2);
    struct Case {
        const char* name;
        std::vector<std::string> options;
        const char* menuItem;
        QString password;
        QStringList messages;
    };
    const std::vector<std::string> refusalForms[] = {{}, {"--setup-refusal-checksum"}};
    std::vector<Case> cases;
    for (const auto& form : refusalForms) {
        const auto with = [&form](std::vector<std::string> more) {
            more.insert(more.end(), form.begin(), form.end());
            return more;
        };
        const bool summed = !form.empty();
        cases.push_back({summed ? "read, wrong password, refusal with checksum" : "read, wrong password",
                         with({}), "Menu_UpLoad", QStringLiteral("2222"), {Text(msg::kRefusedReasonOne)}});
        cases.push_back({summed ? "write, wrong password, refusal with checksum" : "write, wrong password",
                         with({}), "Menu_DownLoad", QStringLiteral("2222"), {Text(msg::kRefusedReasonOne)}});
        cases.push_back({summed ? "read refused, refusal with checksum" : "read refused",
                         with({"--setup-refuse", "2"}), "Menu_UpLoad", kDvrPassword, {Text(msg::kRefused)}});
        cases.push_back({summed ? "write busy, refusal with checksum" : "write busy",
                         with({"--setup-refuse", "3", "--setup-refuse-count", "1"}), "Menu_DownLoad", kDvrPassword,
                         {retry, Text(msg::kWriteFinished)}});
    }
    const std::vector<std::string> handshakeForms[] = {
        {"--setup-wrong-handshake-accept-checksum"},
        {"--setup-wrong-handshake-fail-checksum"},
        {"--setup-wrong-handshake-accept-checksum", "--setup-wrong-handshake-fail-checksum",
         "--setup-refusal-checksum"},
    };
    for (const auto& form : handshakeForms)
        cases.push_back({"write, handshake with any checksum", form, "Menu_DownLoad", kDvrPassword,
                         {Text(msg::kWriteFinished)}});
    cases.push_back({"read, every form", handshakeForms[2], "Menu_UpLoad", kDvrPassword, {Text(msg::kReadFinished)}});

    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        // A write that stalls fails within seconds, not a minute of ticks.
        Open(mode, {1ms, 10000ms, 200ms});
        for (const Case& c : cases) {
            std::string trace = c.name;
            for (const std::string& option : c.options)
                trace += " " + option;
            SCOPED_TRACE(trace);
            ResetDvr();
            sim_->Setup().SetFaults(SimulatorSwitches(c.options));
            LoginAnswer login;
            login.password = c.password;
            EXPECT_EQ(Run(c.menuItem, {login}, platform::MessageResult::Yes), c.messages);
            ExpectEnded();
            const bool written = c.messages.back() == Text(msg::kWriteFinished);
            EXPECT_EQ(ImageHolds(sim_->Setup().Image(), Record()), written || c.messages.back() == Text(msg::kReadFinished));
        }
        sim_->Setup().SetFaults({});
    }
}

// A refusal the DVR may lift asks the question; Yes sends the retry over the same link and
// the write goes on to the end.
TEST_F(TransferTest, RetryAfterARefusal) {
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        ResetDvr();
        Open(mode);
        Record().system[systemset::kDvrName.offset] = mode == TransferLink::Serial ? 'S' : 'N';
        dvrsim::SetupFaults faults;
        faults.refuseReason = 3;
        faults.refuseCount = 1;
        sim_->Setup().SetFaults(faults);
        const std::size_t framesBefore = sim_->Setup().FramesReceived().size();
        const QStringList shown = Write({{}}, platform::MessageResult::Yes);
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(lastRequests_[0].title, Text(msg::kRetryTitle));
        EXPECT_EQ(lastRequests_[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(shown[1], Text(msg::kWriteFinished));
        ExpectEnded();
        EXPECT_TRUE(ImageHolds(sim_->Setup().Image(), Record()));
        const auto frames = sim_->Setup().FramesReceived();
        EXPECT_EQ(frames[framesBefore], 0x11);
        EXPECT_EQ(frames[framesBefore + 1], 0x14);
    }
}

// A DVR that cannot be reached (nothing listens, or its name is unknown) ends the transfer
// at once with its message, not after a minute of ticks.
TEST_F(TransferTest, UnreachableDvrEndsAtOnce) {
    // One tick is longer than any name look-up may take, so the end comes from the error.
    constexpr std::chrono::milliseconds kTick = 120000ms;
    Open(TransferLink::Network, {1ms, 10000ms, kTick});
    LoginAnswer closedPort;
    closedPort.port = QString::number(ClosedPort());
    LoginAnswer unknownHost;
    unknownHost.address = QStringLiteral("no-such-dvr.invalid");
    for (const LoginAnswer& login : {closedPort, unknownHost}) {
        SCOPED_TRACE(login.address.toStdString() + ":" + login.port.toStdString());
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(Read({login}), QStringList{Text(msg::kNoAnswer)});
        EXPECT_LT(clock.elapsed(), kTick.count()) << "before the first tick";
        ExpectEnded();
    }
}

// The user may close the progress window: the transfer ends there, its request is dropped,
// and the next transfer is not disturbed by anything the first one left behind.
TEST_F(TransferTest, ClosingTheProgressWindowEndsTheTransfer) {
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        Open(mode);
        dvrsim::SetupFaults faults;
        faults.silentCode = 0x01;
        sim_->Setup().SetFaults(faults);
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [this] {
            if (TransmitForm* progress = link_->Progress())
                progress->reject();
        });
        const std::size_t framesBefore = sim_->Setup().FramesReceived().size();
        closer.start(5);
        EXPECT_EQ(Read(), QStringList{});
        closer.stop();
        ExpectEnded();

        // The unanswered frame must reach the DVR while it is still silent: read only after
        // the faults are lifted, it would be answered into the next transfer. (A request
        // dropped before it left is never seen: then the wait runs out, harmlessly.)
        static_cast<void>(QTest::qWaitFor([&] { return sim_->Setup().FramesReceived().size() > framesBefore; }, 5000));
        sim_->Setup().SetFaults({});
        EXPECT_EQ(Read(), QStringList{Text(msg::kReadFinished)});
        ExpectEnded();
    }
}

TEST_F(TransferTest, ProgressWindow) {
    for (const TransferLink mode : {TransferLink::Serial, TransferLink::Network}) {
        SCOPED_TRACE(Name(mode));
        ResetDvr();
        Open(mode);
        int maximum = -1;
        QString caption;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            if (TransmitForm* progress = link_->Progress()) {
                maximum = progress->Progress()->maximum();
                caption = progress->windowTitle();
            }
        });
        watcher.start(0);
        Read();
        EXPECT_EQ(maximum, mode == TransferLink::Serial ? 122 : 60);
        EXPECT_EQ(caption, Text(msg::kReadFromDvrTitle));
        Write();
        EXPECT_EQ(caption, Text(msg::kWriteToDvrTitle));
    }
}

TEST_F(TransferTest, LoginWindow) {
    session_ = MakeSession();
    {
        LoginForm serial(session_, false);
        EXPECT_EQ(serial.height(), TwipsToPixels(LoginForm::kSerialHeight));
        EXPECT_FALSE(serial.findChild<SetupTextBox*>(QStringLiteral("txtAddress"))->isVisibleTo(&serial));
        EXPECT_EQ(TwipsGeometry(serial.findChild<SetupTextBox*>(QStringLiteral("txtPassword"))).top(), 360);
        SetupTextBox* password = serial.findChild<SetupTextBox*>(QStringLiteral("txtPassword"));
        QTest::keyClicks(password, "12345678");
        EXPECT_EQ(password->text(), QStringLiteral("123456"));
        EXPECT_EQ(password->echoMode(), QLineEdit::Password);
        QTest::keyClick(password, Qt::Key_Return);
        EXPECT_TRUE(serial.LoginAccepted());
        EXPECT_EQ(session_.loginPassword, "123456");
    }
    struct Case {
        QString address, port;
        int refusal;  // 0: accepted
        int port80OrTyped;
    };
    const Case cases[] = {
        {QStringLiteral("   "), {}, msg::kEmptyDvrAddress, 0},
        {QStringLiteral("http://dvr"), {}, msg::kBadDvrAddress, 0},
        {QStringLiteral("dvr/cgi-bin"), {}, msg::kBadDvrAddress, 0},
        {QStringLiteral("192.168.1.300"), {}, msg::kBadDvrAddress, 0},
        {QStringLiteral("dvr"), QStringLiteral("0"), msg::kBadDvrPort, 0},
        {QStringLiteral("dvr"), QStringLiteral("99999"), msg::kBadDvrPort, 0},
        {QStringLiteral(" 192.168.1.200 "), {}, 0, 80},
        {QStringLiteral("dvr.example"), QStringLiteral("8080"), 0, 8080},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString() + ":" + c.port.toStdString());
        platform::MessageInterceptor messages;
        LoginForm network(session_, true);
        EXPECT_EQ(network.height(), TwipsToPixels(LoginForm::kNetworkHeight));
        EXPECT_EQ(TwipsGeometry(network.findChild<SetupTextBox*>(QStringLiteral("txtPassword"))).top(), 1200);
        QTest::keyClicks(network.findChild<SetupTextBox*>(QStringLiteral("txtAddress")), c.address);
        QTest::keyClicks(network.findChild<SetupTextBox*>(QStringLiteral("txtPort")), c.port);
        QTest::keyClicks(network.findChild<SetupTextBox*>(QStringLiteral("txtPassword")), "1234");
        network.cmd_ok_Click();
        EXPECT_EQ(session_.loginPassword, std::string("1234\0\0", 6));
        if (c.refusal) {
            EXPECT_EQ(messages.Texts(), QStringList{Text(c.refusal)});
            EXPECT_FALSE(network.LoginAccepted());
        } else {
            EXPECT_TRUE(messages.Texts().isEmpty());
            EXPECT_TRUE(network.LoginAccepted());
            EXPECT_EQ(network.LoginAddress(), c.address) << "kept as typed";
            EXPECT_EQ(network.LoginPort(), c.port80OrTyped);
        }
        // Nothing of the password shows in the window.
        for (const QLineEdit* box : network.findChildren<QLineEdit*>())
            EXPECT_FALSE(box->displayText().contains(QStringLiteral("1234")));
    }
}

// A cancelled login sends nothing; a write still forgets an earlier language check.
TEST_F(TransferTest, CancelledLoginSendsNothing) {
    Open(TransferLink::Network);
    EXPECT_EQ(Write(), QStringList{Text(msg::kWriteFinished)});
    EXPECT_TRUE(link_->Driver().Engine().LanguageConfirmed());
    const std::size_t frames = sim_->Setup().FramesReceived().size();
    LoginAnswer cancel;
    cancel.ok = false;
    EXPECT_EQ(Write({cancel}), QStringList{});
    EXPECT_FALSE(link_->Driver().Engine().LanguageConfirmed());
    EXPECT_EQ(Read({cancel}), QStringList{});
    EXPECT_EQ(sim_->Setup().FramesReceived().size(), frames);
}

TEST_F(TransferTest, SerialModeWithoutAnOpenPort) {
    StoreSetting("Properties", "CommPort", "2");
    StoreSetting("Communication", "Value", "1");
    link_ = std::make_unique<TransferCommands>(session_, kPatient);
    {
        platform::MessageInterceptor startup;
        OpenMainForm(VideoType::Ntsc, link_->Hooks());
        EXPECT_EQ(startup.Texts(), QStringList{Text(msg::kReopenFailedBefore) + "2" + Text(msg::kReopenFailedAfter)});
        EXPECT_EQ(startup.Requests().at(0).title, Text(msg::kSerialPortTitle));
    }
    link_->Attach(*form_);
    EXPECT_EQ(form_->StatusPanel(QStringLiteral("status"))->property("icon").toString(), QStringLiteral("OFF"));
    EXPECT_EQ(Read(), QStringList{Text(msg::kSerialPortClosed)});
    EXPECT_TRUE(sim_->Setup().FramesReceived().empty());
    ExpectEnded();
}

TEST_F(TransferTest, CommunicationMenu) {
    MainForm& form = Open(TransferLink::Network);
    QAction* network = form.MenuItem(QStringLiteral("Menu_Network"));
    QAction* com1 = form.MenuItem(QStringLiteral("Menu_Com1"));
    QAction* com3 = form.MenuItem(QStringLiteral("Menu_Com3"));
    ASSERT_TRUE(com1->isEnabled());
    ASSERT_TRUE(network->isChecked());
    // The transfer module enables its own items and greys none of the window's others.
    for (const char* name : {"Menu_Network", "Menu_Com1", "Menu_Com2", "Menu_Com3", "Menu_Com4", "Menu_UpLoad",
                             "Menu_DownLoad", "Menu_English", "Menu_Korean", "Menu_French"}) {
        EXPECT_TRUE(form.MenuItem(QLatin1String(name))->isEnabled()) << name;
    }

    com1->trigger();
    EXPECT_TRUE(com1->isChecked());
    EXPECT_FALSE(network->isChecked());
    EXPECT_EQ(session_.communicationMode, 1);
    EXPECT_EQ(ReadProgramSetting(QStringLiteral("Communication"), QStringLiteral("Value")), QStringLiteral("1"));
    EXPECT_EQ(ReadProgramSetting(QStringLiteral("Properties"), QStringLiteral("CommPort")), QStringLiteral("1"));
    EXPECT_EQ(form.StatusPanel(QStringLiteral("status"))->property("icon").toString(), QStringLiteral("ON"));
    EXPECT_EQ(form.StatusPanel(QStringLiteral("Comport"))->text(), QStringLiteral("Com 1"));
    EXPECT_EQ(form.StatusPanel(QStringLiteral("Setup"))->text(), QStringLiteral("9600 8-N-1"));
    EXPECT_EQ(Read(), QStringList{Text(msg::kReadFinished)}) << "the serial line works";

    // Com3 cannot be opened: its message, and Com1 is open and checked again.
    {
        platform::MessageInterceptor messages;
        com3->trigger();
        EXPECT_EQ(messages.Texts(), QStringList{Text(msg::kComPortOpenFailed[2])});
        EXPECT_EQ(messages.Requests().at(0).title, Text(msg::kSerialPortTitle));
        EXPECT_EQ(messages.Requests().at(0).icon, platform::MessageIcon::Warning);
    }
    EXPECT_FALSE(com3->isChecked());
    EXPECT_TRUE(com1->isChecked());
    EXPECT_TRUE(link_->Serial().Port().IsOpen());
    EXPECT_EQ(link_->Serial().Port().PortNumber(), 1);
    EXPECT_EQ(ReadProgramSetting(QStringLiteral("Properties"), QStringLiteral("CommPort")), QStringLiteral("1"));
    EXPECT_EQ(Read(), QStringList{Text(msg::kReadFinished)});

    network->trigger();
    EXPECT_TRUE(network->isChecked());
    EXPECT_FALSE(com1->isChecked());
    EXPECT_FALSE(link_->Serial().Port().IsOpen());
    EXPECT_EQ(session_.communicationMode, 0);
    EXPECT_EQ(form.StatusPanel(QStringLiteral("status"))->property("icon").toString(), QStringLiteral("OFF"));
    EXPECT_EQ(form.StatusPanel(QStringLiteral("Comport"))->text(), QString());
    EXPECT_EQ(form.StatusPanel(QStringLiteral("Setup"))->text(), QStringLiteral("Network"));
    EXPECT_EQ(ReadProgramSetting(QStringLiteral("Communication"), QStringLiteral("Value")), QStringLiteral("0"));

    // With no port open, a Com item that fails leaves network mode checked.
    {
        platform::MessageInterceptor messages;
        com3->trigger();
        EXPECT_EQ(messages.Texts().size(), 1);
    }
    EXPECT_TRUE(network->isChecked());
    EXPECT_FALSE(com3->isChecked());
}

TEST_F(TransferTest, SerialPortRestoredAtStartUp) {
    MapComPort(5, QString::fromStdString(line_->DevicePath()));
    struct Case {
        const char* port;
        const char* settings;
        bool opens;
        int checked;  // the Com item checked, 0 for none
        QString message;
    };
    const Case cases[] = {
        {"1", "", true, 1, {}},
        {"1", "19200,n,8,2", true, 1, {}},
        {"5", "", true, 0, {}},
        {"", "", true, 1, {}},
        {"1", "9600,x,8,1", false, 0, QStringLiteral("Invalid property value")},
        {"abc", "", false, 0, Text(msg::kReopenFailedBefore) + "1" + Text(msg::kReopenFailedAfter)},
        {"3", "", false, 0, Text(msg::kReopenFailedBefore) + "3" + Text(msg::kReopenFailedAfter)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.port) + " " + c.settings);
        form_.reset();
        link_.reset();
        StoreSetting("Communication", "Value", "1");
        StoreSetting("Properties", "CommPort", QLatin1String(c.port));
        StoreSetting("Properties", "Settings", QLatin1String(c.settings));
        if (!*c.port)
            ForgetSetting("Properties", "CommPort");
        link_ = std::make_unique<TransferCommands>(session_, kPatient);
        platform::MessageInterceptor messages;
        OpenMainForm(VideoType::Ntsc, link_->Hooks());
        link_->Attach(*form_);
        EXPECT_EQ(messages.Texts(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
        EXPECT_EQ(link_->Serial().Port().IsOpen(), c.opens);
        for (int port = 1; port <= 4; ++port)
            EXPECT_EQ(form_->MenuItem(QStringLiteral("Menu_Com%1").arg(port))->isChecked(), port == c.checked) << port;
        if (c.opens) {
            EXPECT_EQ(form_->StatusPanel(QStringLiteral("status"))->property("icon").toString(), QStringLiteral("ON"));
            EXPECT_EQ(ReadProgramSetting(QStringLiteral("Properties"), QStringLiteral("CommPort")),
                      QString::number(link_->Serial().Port().PortNumber()));
        }
    }
}

// The very first start, on a machine whose first serial port does not open: there was no
// port used last time, so none is reported as such; the window starts with no port open.
// A stored port that fails is still reported.
TEST_F(TransferTest, FirstStartWithoutASerialPortSaysNothing) {
    MapComPort(1, QStringLiteral("/nonexistent/ttyKTR1"));
    for (const char* stored : {"", "1"}) {
        SCOPED_TRACE(*stored ? "port 1 stored" : "nothing stored");
        form_.reset();
        link_.reset();
        ForgetProgramSetting("Communication");
        if (*stored)
            StoreSetting("Properties", "CommPort", QLatin1String(stored));
        else
            ForgetSetting("Properties", "CommPort");
        link_ = std::make_unique<TransferCommands>(session_, kPatient);
        platform::MessageInterceptor messages;
        OpenMainForm(VideoType::Ntsc, link_->Hooks());
        link_->Attach(*form_);
        EXPECT_EQ(messages.Texts(), *stored ? QStringList{Text(msg::kReopenFailedBefore) + "1" +
                                                          Text(msg::kReopenFailedAfter)}
                                            : QStringList{});
        EXPECT_FALSE(link_->Serial().Port().IsOpen());
        for (int port = 1; port <= 4; ++port)
            EXPECT_FALSE(form_->MenuItem(QStringLiteral("Menu_Com%1").arg(port))->isChecked()) << port;
        EXPECT_EQ(form_->StatusPanel(QStringLiteral("status"))->property("icon").toString(), QStringLiteral("OFF"));
        EXPECT_EQ(form_->StatusPanel(QStringLiteral("Setup"))->text(), QStringLiteral("Network"));
        EXPECT_EQ(ReadProgramSetting(QStringLiteral("Properties"), QStringLiteral("CommPort")),
                  *stored ? std::optional<QString>(QLatin1String(stored)) : std::nullopt);
    }
}

// Pictures of the login window in both modes and of the progress window, kept by the test
// run for a person to look at.
TEST_F(TransferTest, ScreenshotsOfTheLoginAndProgressWindows) {
    const std::filesystem::path folder = testing_support::BuildDir() / "artifacts" / "screenshots";
    std::filesystem::create_directories(folder);
    const auto save = [&](QWidget& window, const char* name) {
        const std::filesystem::path file = folder / name;
        EXPECT_TRUE(window.grab().save(QString::fromStdString(file.string()))) << file;
    };
    session_ = MakeSession();
    LoginForm network(session_, true);
    QTest::keyClicks(network.findChild<SetupTextBox*>(QStringLiteral("txtAddress")), "192.168.1.200");
    QTest::keyClicks(network.findChild<SetupTextBox*>(QStringLiteral("txtPort")), "8080");
    QTest::keyClicks(network.findChild<SetupTextBox*>(QStringLiteral("txtPassword")), "1234");
    save(network, "kovant_login_network.png");
    LoginForm serial(session_, false);
    save(serial, "kovant_login_serial.png");
    TransmitForm progress;
    progress.setWindowTitle(Text(msg::kWriteToDvrTitle));
    progress.SetMaximum(122);
    progress.SetValue(57);
    save(progress, "kovant_progress.png");
}

}  // namespace
