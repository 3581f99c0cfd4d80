// The carriers of the configuration transfer: the serial port (device mapping, line
// settings, a real pseudo-terminal) with its reply gathering, and the HTTP link against
// the simulated DVR and against a server that misbehaves.
#include "setup/link/http_link.h"
#include "setup/link/serial_link.h"

#include "platform/serial_port.h"
#include "platform/settings_store.h"
#include "tests/platform/raw_http_peer.h"
#include "tests/support/test_environment.h"
#include "tools/dvr-sim/simulator.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace setup;

namespace {

constexpr int kPatienceMs = 20000;

// A pseudo-terminal: the test holds the DVR's end.
class PseudoTerminal {
public:
    PseudoTerminal() {
        termios raw{};
        cfmakeraw(&raw);
        char name[128] = {};
        EXPECT_EQ(::openpty(&master_, &slave_, name, &raw, nullptr), 0);
        device_ = QString::fromLocal8Bit(name);
    }
    ~PseudoTerminal() {
        ::close(master_);
        ::close(slave_);
    }
    const QString& Device() const { return device_; }
    void Send(std::string_view bytes) { EXPECT_EQ(::write(master_, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Reads until `count` bytes have come, processing Qt's events meanwhile.
    std::string Receive(std::size_t count) {
        std::string got;
        QElapsedTimer clock;
        clock.start();
        while (got.size() < count && clock.elapsed() < kPatienceMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            pollfd p{master_, POLLIN, 0};
            if (::poll(&p, 1, 5) <= 0)
                continue;
            char buffer[1024];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n > 0)
                got.append(buffer, static_cast<std::size_t>(n));
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString device_;
};

void MapCom(int port, const QString& device) {
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, QStringLiteral("Hardware\\SerialPorts"),
                                   QStringLiteral("COM%1").arg(port), device);
}

TEST(SerialPortTest, ComPortsMapToDevices) {
    // Setting first, then the environment, then the machine's own ports.
    EXPECT_EQ(platform::SerialDevicePath(1), QStringLiteral("/dev/ttyS0"));
    EXPECT_EQ(platform::SerialDevicePath(4), QStringLiteral("/dev/ttyS3"));
    testing_support::ScopedEnv env("KTR_COM2", "/dev/pts/env");
    EXPECT_EQ(platform::SerialDevicePath(2), QStringLiteral("/dev/pts/env"));
    MapCom(2, QStringLiteral("/dev/pts/setting"));
    EXPECT_EQ(platform::SerialDevicePath(2), QStringLiteral("/dev/pts/setting"));
    EXPECT_EQ(platform::SerialDevicePath(3), QStringLiteral("/dev/ttyS2"));
}

TEST(SerialPortTest, LineSettingsStrings) {
    platform::SerialPort port;
    for (const char* good : {"9600,n,8,1", "19200,E,7,2", "4800,o,5,1", "115200, m ,6,2", "300,s,8,1"}) {
        QString error;
        EXPECT_TRUE(port.SetSettings(QLatin1String(good), &error)) << good;
    }
    for (const char* bad : {"", "9600", "9600,n,8", "9600,n,8,1,1", "fast,n,8,1", "-9600,n,8,1", "9600,x,8,1",
                            "9600,n,9,1", "9600,n,4,1", "9600,n,8,1.5", "9600,n,8,3"}) {
        QString error;
        EXPECT_FALSE(port.SetSettings(QLatin1String(bad), &error)) << bad;
        EXPECT_EQ(error, QStringLiteral("Invalid property value"));
    }
}

// A pseudo-terminal as COM1: it opens although it refuses DTR, frames go out as LF, frame
// and a zero byte, and replies come back whole however the bytes are cut.
TEST(SerialLinkTest, FramesAndRepliesOnAPseudoTerminal) {
    PseudoTerminal line;
    MapCom(1, line.Device());
    SerialLink link;
    std::vector<std::string> replies;
    link.onReply = [&](const std::string& reply) { replies.push_back(reply); };
    QString error;
    ASSERT_TRUE(link.Port().Open(1, &error)) << error.toStdString();
    EXPECT_TRUE(link.Port().IsOpen());
    EXPECT_FALSE(link.Port().Open(1)) << "open already";

    link.SendFrame("X3030Y", true);
    EXPECT_EQ(line.Receive(8), std::string("\nX3030Y\0", 8));

    // Cut anywhere; noise between replies.
    line.Send("\nX31024");
    QCoreApplication::processEvents();
    line.Send("54BC3Y\r\nnoiseY");
    line.Send("\nX1717Y\r\n");
    QTRY_COMPARE_WITH_TIMEOUT(replies.size(), std::size_t{2}, kPatienceMs);
    EXPECT_EQ(replies, (std::vector<std::string>{"X3102454BC3Y", "X1717Y"}));

    // A reply's handler may send a frame at once (the input behind it is dropped).
    replies.clear();
    link.onReply = [&](const std::string& reply) {
        replies.push_back(reply);
        if (reply == "X1303Y")
            link.SendFrame("X1400CC007A063332343133328FY");
    };
    line.Send("\nX1303Y\r\n\nX1818Y\r\n");
    EXPECT_EQ(line.Receive(30), std::string("\nX1400CC007A063332343133328FY\0", 30));
    ASSERT_FALSE(replies.empty());
    EXPECT_EQ(replies.front(), "X1303Y");

    link.Port().Close();
    EXPECT_FALSE(link.Port().IsOpen());
    link.SendFrame("X3030Y");  // a closed port sends nothing, and says nothing
}

TEST(SerialLinkTest, AMissingDeviceDoesNotOpen) {
    MapCom(3, QStringLiteral("/nonexistent/ttyKTR"));
    platform::SerialPort port;
    QString error;
    EXPECT_FALSE(port.Open(3, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.PortNumber(), 3);
}

// The request as the DVR's small web server receives it, byte for byte: the request line,
// Host, the one header line of the form, its length, and the body.
TEST(HttpLinkTest, RequestBytes) {
    EXPECT_EQ(HttpLink::RequestBody(""), "MODE=5&OP=16&LEN=0&REQ=");
    testing_support::RawHttpPeer peer(testing_support::RawHttpPeer::Answer("HTTP/1.0 200 OK\r\n\r\n<start>\n<end>\n"));
    HttpLink link;
    link.SetTarget(QStringLiteral("127.0.0.1"), peer.Port());
    std::optional<std::optional<std::string>> answer;
    link.onAnswer = [&](std::uint64_t, std::optional<std::string> body) { answer = std::move(body); };
    const std::string start = "X0100CC007A0631323334000017Y";
    link.Post(1, start, true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), kPatienceMs);
    EXPECT_EQ(*answer, std::optional<std::string>("<start>\n<end>\n"));
    ASSERT_EQ(peer.Requests().size(), 1u);
    EXPECT_EQ(peer.Requests()[0], "POST /cgi-bin/webapp.cgi HTTP/1.0\r\n"
                                  "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n"
                                  "Content-Type:application/x-www-form-urlencoded\r\n"
                                  "Content-Length: 52\r\n"
                                  "\r\n"
                                  "MODE=5&OP=16&LEN=28&REQ=" + start);
}

// One awaited request at a time: a new one replaces the old, an abort silences it, and an
// answer nobody waits for is dropped.
TEST(HttpLinkTest, AnswersOfTheAwaitedRequestOnly) {
    dvrsim::Config config;
    config.timeScale = 0;
    config.sound = dvrsim::SoundKind::Tone;
    dvrsim::Simulator sim(config);
    std::string error;
    ASSERT_TRUE(sim.Start(error)) << error;

    HttpLink link;
    link.SetTarget(QStringLiteral("127.0.0.1"), sim.Port());
    EXPECT_EQ(link.Url(), QStringLiteral("http://127.0.0.1:%1/cgi-bin/webapp.cgi").arg(sim.Port()));
    std::vector<std::pair<std::uint64_t, std::optional<std::string>>> answers;
    link.onAnswer = [&](std::uint64_t request, std::optional<std::string> body) {
        answers.emplace_back(request, std::move(body));
    };
    link.Post(1, "X3030Y", true);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), std::size_t{1}, kPatienceMs);
    EXPECT_EQ(answers[0].first, 1u);
    ASSERT_TRUE(answers[0].second.has_value());
    EXPECT_EQ(answers[0].second->substr(0, 12), "<start>\nX310");
    EXPECT_EQ(sim.CommandBodies(), std::vector<std::string>{"MODE=5&OP=16&LEN=6&REQ=X3030Y"});

    // Aborted: no answer ever comes.
    dvrsim::SetupFaults silent;
    silent.silentCode = 0x30;
    sim.Setup().SetFaults(silent);
    link.Post(2, "X3030Y", true);
    // The request goes out from this thread's event loop.
    QTRY_COMPARE_WITH_TIMEOUT(sim.CommandBodies().size(), std::size_t{2}, kPatienceMs);
    link.AbortAwaited();
    QCoreApplication::processEvents();  // an abandoned request was stopped before it could answer
    EXPECT_EQ(answers.size(), 1u);
    sim.Setup().SetFaults({});

    // Not awaited: sent, its answer dropped. Replaced: only the newest one answers.
    link.Post(3, "X16007A90Y", false);
    link.Post(4, "X3030Y", true);
    link.Post(5, "X3030Y", true);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), std::size_t{2}, kPatienceMs);
    EXPECT_EQ(answers[1].first, 5u);
    QCoreApplication::processEvents();  // an abandoned request was stopped before it could answer
    EXPECT_EQ(answers.size(), 2u);

    // Nothing listening: no answer at all, reported as such.
    sim.Stop();
    link.Post(6, "X3030Y", true);
    QTRY_COMPARE_WITH_TIMEOUT(answers.size(), std::size_t{3}, kPatienceMs);
    EXPECT_EQ(answers[2].first, 6u);
    EXPECT_FALSE(answers[2].second.has_value());
}

// A peer that never stops sending is cut off; what came is handed over (without markers
// the transfer then ends with its message).
TEST(HttpLinkTest, AnEndlessAnswerIsCut) {
    testing_support::RawHttpPeer peer(
        testing_support::RawHttpPeer::Endless("HTTP/1.0 200 OK\r\n\r\n<start>\n", std::string(4096, 'X')));
    HttpLink link;
    link.SetTarget(QStringLiteral("127.0.0.1"), peer.Port());
    std::optional<std::optional<std::string>> answer;
    link.onAnswer = [&](std::uint64_t, std::optional<std::string> body) { answer = std::move(body); };
    link.Post(1, "X3030Y", true);
    QTRY_VERIFY_WITH_TIMEOUT(answer.has_value(), kPatienceMs);
    ASSERT_TRUE(answer->has_value());
    EXPECT_EQ((*answer)->size(), HttpLink::kMaxAnswerBytes);
    EXPECT_EQ((*answer)->substr(0, 8), "<start>\n");
    EXPECT_TRUE(peer.WaitForHangUp(std::chrono::milliseconds(kPatienceMs)));
}

}  // namespace
