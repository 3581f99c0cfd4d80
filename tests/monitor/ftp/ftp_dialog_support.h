#pragma once
// What the client's FTP tests share: a real FTP server's options for the transfer, waits
// that keep the window thread's events going, and file fixtures.
#include "monitor/ftp/ftp_transfer.h"
#include "tests/platform/loopback_ftp_server.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <string>

namespace ftp_test {

// A transfer that reaches `server` (its port standing for the DVR's port 21), with time-outs
// generous enough for a loaded machine.
monitor::FtpTransferOptions OptionsFor(const testing_support::LoopbackFtpServer& server);

// Runs the event loop until `done` or 30 s; the result of `done`.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs = 30000);

// Distinct bytes, so a shifted or cut copy never matches.
std::string Pattern(std::size_t size, unsigned seed = 1);

// The names in a folder (hidden ones too), sorted.
QStringList FileNames(const QString& folder);
std::string ReadAll(const QString& path);
void WriteAll(const QString& path, const std::string& bytes);

// A recording's path as the DVR lists it: the 18-character folder, 14 time digits, "_",
// the channel in three digits and ".xvr".
std::string RecordingPath(const std::string& time, int channel);
inline constexpr const char* kRecordingFolder = "/hdda/rec/00/abcd/";

}  // namespace ftp_test
