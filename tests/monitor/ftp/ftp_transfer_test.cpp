/*
 * Drives an FTP transfer object against a loopback server that plays the DVR, and checks what
 * downloads and uploads leave behind on both sides. Signal handlers in the fixture append progress
 * percentages and transfer ends to vectors, which the tests read once WaitUntil has let the event
 * loop run. A transfer that gets going returns true and posts its end later as complete, cancelled
 * or failed; one that cannot begin returns false and posts nothing. Start has to run before the
 * transfer object is touched, and Connect before a transfer can begin.
 */
#include "monitor/ftp/ftp_transfer.h"

#include "tests/monitor/ftp/ftp_dialog_support.h"
#include "tests/support/test_environment.h"

#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace monitor;
using namespace ftp_test;
using testing_support::FtpServerOptions;
using testing_support::LoopbackFtpServer;

namespace {

class FtpTransferTest : public ::testing::Test {
protected:
    // The order matters: the transfer's options are taken from the running server, and the
    // handlers are connected before a test can start a transfer, so no signal is missed. Options
    // are passed in by value and moved into the server, so a test sets them up completely before
    // calling this.
    void Start(FtpServerOptions options = {}) {
        server = std::make_unique<LoopbackFtpServer>(std::move(options));
        ASSERT_TRUE(server->Started()) << server->Error();
        server->MakeFolder("/hdda");  // the DVR's disk
        transfer = std::make_unique<CFtpTransfer>(nullptr, OptionsFor(*server));
        QObject::connect(transfer.get(), &CFtpTransfer::ProgressChanged, [this](int percent) { progress.push_back(percent); });
        QObject::connect(transfer.get(), &CFtpTransfer::DownloadDone, [this](TransferEnd end) { downloadEnds.push_back(end); });
        QObject::connect(transfer.get(), &CFtpTransfer::UploadDone, [this](TransferEnd end) { uploadEnds.push_back(end); });
    }
    bool Connect() { return transfer->Connect("127.0.0.1", 8080, "admin", Password()); }
    // Read back from the server, since Start moved the options there and the fixture keeps no
    // copy.
    QString Password() const { return QString::fromStdString(server->Options().password); }
    bool Download(const std::string& remote) { return transfer->Download(local, remote); }
    QString Local(const QString& name) const { return QString::fromStdString(folder.string()) + "/" + name; }

    // Declared before the transfer so that it outlives it: members are destroyed in reverse order.
    std::unique_ptr<LoopbackFtpServer> server;
    std::unique_ptr<CFtpTransfer> transfer;
    std::vector<int> progress;
    std::vector<TransferEnd> downloadEnds;
    std::vector<TransferEnd> uploadEnds;
    std::filesystem::path folder = testing_support::MakeTempDir("backup");
    // Local reads folder, so folder has to be declared above this member; initialisers run in
    // declaration order.
    QString local = Local("Shop,20061120093000,3,.xvr");
};

const std::string kPath = RecordingPath("20061120093000", 2);

}  // namespace

TEST_F(FtpTransferTest, ConnectUsesTheFtpPortWhateverPortIsPassed) {
    Start();
    EXPECT_TRUE(Connect());  // 8080 is the DVR's web port: ignored
    EXPECT_TRUE(transfer->IsConnected());
    // The port passed in is still remembered and reported, although the FTP login did not go
    // there.
    EXPECT_EQ(transfer->Port(), 8080);
    transfer->Close();
    EXPECT_FALSE(transfer->IsConnected());
    // A refused login has to leave the object unconnected, just as Close does.
    EXPECT_FALSE(transfer->Connect("127.0.0.1", 21, "admin", "not-it"));
    EXPECT_FALSE(transfer->IsConnected());
}

TEST(FtpTransfer, ConnectGivesUpOnASilentDvrInTime) {
    testing_support::SilentTcpServer silent;
    FtpTransferOptions options;
    // The FTP connection is pointed at the silent server here; the 80 given to Connect below plays
    // no part in reaching it.
    options.servicePort = silent.Port();
    options.ftp.timeouts.connect = std::chrono::milliseconds(200);
    CFtpTransfer transfer(nullptr, options);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(transfer.Connect("127.0.0.1", 80, "admin", "pw"));
    // The limit is far above the 200 ms timeout so that a loaded machine does not fail the test,
    // yet it still catches a Connect that hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST_F(FtpTransferTest, DownloadCompletesIntoTheLocalNameAndPostsItsEnd) {
    Start();
    const std::string recording = Pattern(100000);
    server->PutFile(kPath, recording);
    // A neighbour with the same start time and another channel: the size query must pick its entry
    // by the full name, not take the first one listed.
    server->PutFile(std::string(kRecordingFolder) + "20061120093000_001.xvr", "other");
    EXPECT_EQ(transfer->GetRemoteFileSize("127.0.0.1", "admin", Password(), kPath), recording.size());
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download(kPath));
    EXPECT_TRUE(downloadEnds.empty());  // posted: it arrives from the event loop
    ASSERT_TRUE(WaitUntil([&] { return !downloadEnds.empty(); }));
    EXPECT_EQ(downloadEnds, std::vector<TransferEnd>{TransferEnd::Complete});
    EXPECT_TRUE(ReadAll(local) == recording);
    // Exactly one file may remain, so a download that works through a temporary name must not
    // leave it behind.
    EXPECT_EQ(FileNames(QString::fromStdString(folder.string())), QStringList{QFileInfo(local).fileName()});
    ASSERT_FALSE(progress.empty());
    // Equal neighbours are allowed, as several chunks can fall within the same percent.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_EQ(server->Count("LOGIN"), 2);  // the size query has a connection of its own
}

TEST_F(FtpTransferTest, AnUnlistedFileStillDownloadsWithoutProgress) {
    Start();
    const std::string recording = Pattern(30000);
    server->PutFile(kPath, recording);
    // The size query asks for another path, and one that is not in its folder.
    EXPECT_EQ(transfer->GetRemoteFileSize("127.0.0.1", "admin", Password(),
                                          RecordingPath("20061120100000", 2)),
              0u);
    // A failed login gives 0 as well, so the caller cannot tell it from a file that is not listed.
    EXPECT_EQ(transfer->GetRemoteFileSize("127.0.0.1", "admin", "wrong", kPath), 0u);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download(kPath));
    ASSERT_TRUE(WaitUntil([&] { return !downloadEnds.empty(); }));
    EXPECT_EQ(downloadEnds.front(), TransferEnd::Complete);
    EXPECT_TRUE(ReadAll(local) == recording);
    ASSERT_FALSE(progress.empty());
    // With no size known there is nothing to divide by, so progress is still signalled for the
    // chunks but stays at 0. The end is Complete all the same, because an unknown size must not
    // count as a short file.
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), 0);
}

TEST_F(FtpTransferTest, CancelAfterTheFirstChunkKeepsWhatWasThere) {
    Start();
    server->PutFile(kPath, Pattern(200000));
    WriteAll(local, "the earlier copy");
    ASSERT_TRUE(Connect());
    // The cancel comes through the window's event queue, as a button press would.
    QObject::connect(transfer.get(), &CFtpTransfer::ProgressChanged, transfer.get(),
                     [this] { QTimer::singleShot(0, transfer.get(), [this] { transfer->CancelDownload(); }); });
    ASSERT_TRUE(Download(kPath));
    ASSERT_TRUE(WaitUntil([&] { return !downloadEnds.empty(); }));
    EXPECT_EQ(downloadEnds, std::vector<TransferEnd>{TransferEnd::Cancelled});
    // The zero timer fires on a later turn of the event loop, so one more chunk may be reported
    // before the cancel takes hold; that is why one or two are both accepted.
    EXPECT_LE(progress.size(), 2u);  // stopped at the next chunk
    // The old copy survives only if the new bytes stay out of the local name until the download is
    // whole.
    EXPECT_EQ(ReadAll(local), "the earlier copy");
    EXPECT_EQ(FileNames(QString::fromStdString(folder.string())).size(), 1);  // no partial file beside it
}

TEST_F(FtpTransferTest, ACutDownloadLeavesNoFileThatLooksWhole) {
    FtpServerOptions options;
    // The file below is 16 times this rate (1048576 / 65536), so the transfer is still under way
    // when the first progress signal kills the server.
    options.rate = 65536;
    Start(options);
    server->PutFile(kPath, Pattern(1 << 20));
    ASSERT_TRUE(Connect());
    // No size was asked for in this test, so the cut has to be noticed from the connection itself
    // and not from a byte count.
    QObject::connect(transfer.get(), &CFtpTransfer::ProgressChanged, [this] { server->Kill(); });
    ASSERT_TRUE(Download(kPath));
    ASSERT_TRUE(WaitUntil([&] { return !downloadEnds.empty(); }));
    EXPECT_EQ(downloadEnds.front(), TransferEnd::Failed);
    EXPECT_TRUE(FileNames(QString::fromStdString(folder.string())).isEmpty());
}

TEST_F(FtpTransferTest, ADvrThatSendsLessThanItListedFailsTheDownload) {
    FtpServerOptions options;
    options.hostileListing = true;
    // The listing promises 5000 bytes while the stored file has 4000. The transfer itself ends
    // normally, so only the comparison with the size queried earlier can show that 1000 bytes are
    // missing.
    options.listing = "-rw-r--r-- 1 root root 5000 Nov 20 09:30 20061120093000_002.xvr\r\n";
    Start(options);
    server->PutFile(kPath, Pattern(4000));
    EXPECT_EQ(transfer->GetRemoteFileSize("127.0.0.1", "admin", Password(), kPath), 5000u);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(Download(kPath));
    ASSERT_TRUE(WaitUntil([&] { return !downloadEnds.empty(); }));
    EXPECT_EQ(downloadEnds.front(), TransferEnd::Failed);
    // ReadAll gives this text for a file that does not exist, which keeps that case apart from an
    // empty file.
    EXPECT_EQ(ReadAll(local), "<missing>");
}

TEST_F(FtpTransferTest, AFileTheDvrWillNotOpenPostsNothing) {
    Start();
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(Download(RecordingPath("20061120093000", 0)));
    EXPECT_FALSE(transfer->Download(Local("sub/none/x.xvr"), kPath));  // the local file cannot be made
    // Lets the event loop run, since a wrongly posted end would otherwise still sit in the queue
    // and the check below would pass without proving anything.
    QTest::qWait(50);
    EXPECT_TRUE(downloadEnds.empty());
    EXPECT_TRUE(FileNames(QString::fromStdString(folder.string())).isEmpty());
    transfer->Close();
    EXPECT_FALSE(Download(kPath));  // not connected
}

TEST_F(FtpTransferTest, UploadMakesTheUpgradeFoldersThenSendsTheImage) {
    Start();
    const std::string image = Pattern(250000);
    const QString file = Local("image.bin");
    WriteAll(file, image);
    ASSERT_TRUE(Connect());
    ASSERT_TRUE(transfer->Upload(file, "/hdda/upgrade/kernel/image.bin"));
    ASSERT_TRUE(WaitUntil([&] { return !uploadEnds.empty(); }));
    EXPECT_EQ(uploadEnds, std::vector<TransferEnd>{TransferEnd::Complete});
    std::string stored;
    ASSERT_TRUE(server->ReadFile("/hdda/upgrade/kernel/image.bin", stored));
    EXPECT_TRUE(stored == image);
    std::vector<std::string> folders;
    for (const auto& event : server->Events())
        if (event.starts_with("MKD "))
            folders.push_back(event.substr(4));
    // Parents come before children, and both image folders are made whichever one the upload is
    // going to.
    EXPECT_EQ(folders, (std::vector<std::string>{"/hdda/upgrade", "/hdda/upgrade/ramdisk", "/hdda/upgrade/kernel"}));
    ASSERT_FALSE(progress.empty());
    // The first report comes after 3000 bytes: 300000 / 250000 is 1.2, cut down to 1.
    EXPECT_EQ(progress.front(), static_cast<int>(3000 * 100 / image.size()));
    EXPECT_EQ(progress.back(), 100);

    // Again, with the folders there already, and an empty image: no chunk at all.
    progress.clear();
    const QString empty = Local("empty.bin");
    WriteAll(empty, "");
    ASSERT_TRUE(transfer->Upload(empty, "/hdda/upgrade/ramdisk/empty.bin"));
    // Ends pile up in the vector, so the second upload is recognised by the count and not by the
    // vector being filled. It also runs on the connection left open by the first.
    ASSERT_TRUE(WaitUntil([&] { return uploadEnds.size() == 2; }));
    EXPECT_EQ(uploadEnds.back(), TransferEnd::Complete);
    EXPECT_TRUE(progress.empty());
    // The return value matters here: the contents are empty either way, and only true shows that
    // the file was created.
    EXPECT_TRUE(server->ReadFile("/hdda/upgrade/ramdisk/empty.bin", stored));
}

TEST_F(FtpTransferTest, UploadFailuresAreReportedAsFailures) {
    FtpServerOptions options;
    // This account can log in but not create files, so the refusal comes from the upload and not
    // from Connect.
    options.readerUser = "viewer";
    options.readerPassword = "look";
    options.rate = 65536;
    Start(options);
    const QString file = Local("image.bin");
    WriteAll(file, Pattern(1 << 20));

    // The DVR will not create the file: nothing is sent and nothing is posted.
    ASSERT_TRUE(transfer->Connect("127.0.0.1", 21, "viewer", "look"));
    EXPECT_FALSE(transfer->Upload(file, "/hdda/upgrade/ramdisk/image.bin"));
    // An image that cannot be read is not announced either.
    ASSERT_TRUE(Connect());
    EXPECT_FALSE(transfer->Upload(Local("missing.bin"), "/hdda/upgrade/ramdisk/missing.bin"));
    // One wait covers both refused uploads above, giving a wrongly posted end time to arrive.
    QTest::qWait(50);
    EXPECT_TRUE(uploadEnds.empty());

    // Cancelled after the second chunk.
    int chunks = 0;
    // The cancel is called straight from the progress handler, with no timer between, so exactly
    // two chunks are expected and not one more.
    auto cancelling = QObject::connect(transfer.get(), &CFtpTransfer::ProgressChanged, [&] {
        if (++chunks == 2)
            transfer->CancelUpload();
    });
    ASSERT_TRUE(transfer->Upload(file, "/hdda/upgrade/ramdisk/image.bin"));
    ASSERT_TRUE(WaitUntil([&] { return uploadEnds.size() == 1; }));
    EXPECT_EQ(uploadEnds.back(), TransferEnd::Cancelled);
    EXPECT_EQ(chunks, 2);
    // The counting handler goes away so that only the kill acts on the next upload.
    QObject::disconnect(cancelling);

    // The DVR goes away half way.
    QObject::connect(transfer.get(), &CFtpTransfer::ProgressChanged, [this] { server->Kill(); });
    // No new Connect: a cancelled upload must leave the connection fit for another one.
    ASSERT_TRUE(transfer->Upload(file, "/hdda/upgrade/ramdisk/image.bin"));
    ASSERT_TRUE(WaitUntil([&] { return uploadEnds.size() == 2; }));
    EXPECT_EQ(uploadEnds.back(), TransferEnd::Failed);
}
