/*
 * Supplies the FTP dialog tests with transfer options, event-loop waits and reproducible files.
 * RecordingPath builds the paths a server lists, Pattern fills them, and FileNames and ReadAll
 * inspect the copies.
 */
#include "tests/monitor/ftp/ftp_dialog_support.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstdio>

namespace ftp_test {

monitor::FtpTransferOptions OptionsFor(const testing_support::LoopbackFtpServer& server) {
    monitor::FtpTransferOptions options;
    options.servicePort = server.Port();
    options.ftp.timeouts.connect = std::chrono::seconds(20);
    return options;
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) { return QTest::qWaitFor(done, timeoutMs); }

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after a few steps.
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

QStringList FileNames(const QString& folder) {
    // Hidden and system entries are included, so a leftover partial file cannot go unnoticed.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

std::string ReadAll(const QString& path) {
    QFile file(path);
    // The marker keeps an unreadable file apart from an empty one.
    if (!file.open(QIODevice::ReadOnly))
        return "<missing>";
    return file.readAll().toStdString();
}

void WriteAll(const QString& path, const std::string& bytes) {
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string RecordingPath(const std::string& time, int channel) {
    char tail[8];
    // Channel 1 gives "_001".
    std::snprintf(tail, sizeof tail, "_%03d", channel);
    return kRecordingFolder + time + tail + ".xvr";
}

}  // namespace ftp_test
