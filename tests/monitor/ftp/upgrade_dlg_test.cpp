/*
 * Runs the firmware upgrade dialog against a loopback FTP server, from filled-in fields to the
 * message the user sees. Pressing start checks the fields and the file name, logs in, uploads the
 * image to the folder of the chosen kind and, once it has arrived whole, hands a notice to the
 * callback given to the constructor. The fixture records notices and message texts, so a test can
 * show both what was announced and what was not. Uploads run on the event loop, so WaitIdle has to
 * come between starting one and checking its outcome.
 */
#include "monitor/ftp/upgrade_dlg.h"

#include "platform/message_box.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/monitor/ftp/ftp_dialog_support.h"
#include "tests/support/test_environment.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace monitor;
using namespace ftp_test;
using testing_support::FtpServerOptions;
using testing_support::LoopbackFtpServer;
namespace ids = upgrade_ids;

namespace {

class UpgradeDialog : public ::testing::Test {
protected:
    void Start(FtpServerOptions options = {}) {
        options.password = "dvr-pw";  // the password field holds six characters
        server = std::make_unique<LoopbackFtpServer>(std::move(options));
        ASSERT_TRUE(server->Started()) << server->Error();
        server->MakeFolder("/hdda");  // the DVR's disk
        dialog = std::make_unique<CUpgradeDlg>([this](const FirmwareNotice& notice) { notices.push_back(notice); },
                                               nullptr, OptionsFor(*server));
        // The chooser reads chosen when it is called, so a test can pick another image later
        // without setting it again.
        dialog->SetFileChooser([this] { return chosen; });
        dialog->show();
    }
    // Fills the fields as a user would and picks an image of `size` bytes.
    void Fill(const QString& name, std::size_t size, const QString& port = "8080") {
        image = Pattern(size);
        chosen = folder + "/" + name;
        WriteAll(chosen, image);
        // The chooser hands over chosen here, so the path has to be set and the file written
        // before this call.
        dialog->OnSelectFile();
        dialog->Field(ids::kAddress)->setText("127.0.0.1");
        dialog->Field(ids::kPort)->setText(port);
        // The user field is left alone: it holds admin from the start, and a test that changes it
        // has to put it back itself.
        dialog->Field(ids::kPassword)->setText(QString::fromStdString(server->Options().password));
    }
    bool WaitIdle() {
        // The dialog and its transfer are both waited for, as either could finish first. The extra
        // 20 ms lets events queued at the end be delivered, and the comma expression makes the
        // result true afterwards.
        return WaitUntil([&] { return !dialog->IsRunning() && !dialog->Transfer()->IsTransferring(); }) &&
               (QTest::qWait(20), true);
    }
    std::string Stored(const std::string& path) const {
        std::string bytes;
        // The marker keeps a file that was never stored apart from one stored empty.
        return server->ReadFile(path, bytes) ? bytes : "<missing>";
    }

    std::unique_ptr<LoopbackFtpServer> server;
    std::unique_ptr<CUpgradeDlg> dialog;
    platform::MessageInterceptor messages;
    std::vector<FirmwareNotice> notices;
    QString folder = QString::fromStdString(testing_support::MakeTempDir("images").string());
    QString chosen;
    std::string image;
};

}  // namespace

TEST_F(UpgradeDialog, OpensForARamdiskAsAdmin) {
    Start();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("S/W Upgrade"));
    EXPECT_EQ(dialog->Kind(), UpgradeKind::Ramdisk);
    EXPECT_EQ(dialog->Field(ids::kUser)->text(), QStringLiteral("admin"));
    EXPECT_EQ(dialog->Field(ids::kPassword)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog->StartButton()->text(), QStringLiteral("Update Start"));
    // These limits also bind the other tests, because setText cuts a longer text down to the
    // field's maximum length.
    const struct {
        int id;
        int limit;
    } limits[] = {{ids::kAddress, 20}, {ids::kPort, 5}, {ids::kUser, 5}, {ids::kPassword, 6}};
    for (const auto& field : limits)
        EXPECT_EQ(dialog->Field(field.id)->maxLength(), field.limit) << field.id;
}

TEST_F(UpgradeDialog, AKernelImageIsUploadedAndTheDvrIsTold) {
    Start();
    // The kind decides both the remote folder and the operation in the notice; without this line
    // the dialog would send a ramdisk.
    dialog->KindButton(UpgradeKind::Kernel)->setChecked(true);
    Fill("image.bin", 120000);
    dialog->OnUpdateStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Stored("/hdda/upgrade/kernel/image.bin") == image);
    EXPECT_EQ(dialog->RemotePath(), "/hdda/upgrade/kernel/image.bin");
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].op, dvr::CommandOp::KernelUploaded);
    EXPECT_EQ(notices[0].address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(notices[0].port, 8080);
    EXPECT_EQ(notices[0].remotePath, "/hdda/upgrade/kernel/image.bin");
    EXPECT_EQ(notices[0].size, 120000u);
    const auto body = dvr::CommandBody(notices[0].op, 0, 0, 0, notices[0].remotePath, notices[0].size);
    // LEN counts the characters of the REQ value: 30 for the path, 1 for the bar and 6 for 120000
    // make 37.
    EXPECT_EQ(body.text, "MODE=5&OP=13&LEN=37&REQ=/hdda/upgrade/kernel/image.bin|120000");
    EXPECT_EQ(messages.Texts(), QStringList{"File transfer completed."});
    EXPECT_EQ(dialog->StartButton()->text(), QStringLiteral("Update Start"));
    // The bar goes back to 0 after the end, so a finished upload leaves no full bar behind.
    EXPECT_EQ(dialog->Progress()->value(), 0);
    EXPECT_TRUE(dialog->Transfer()->IsConnected());  // kept until the dialog closes
    dialog->OnCloseButton();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(dialog->Transfer()->IsConnected());
}

TEST_F(UpgradeDialog, AnEmptyPortStillUploadsAndTellsTheDefaultWebPort) {
    Start();
    Fill("ramdisk.img", 4000, "");
    dialog->OnUpdateStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(Stored("/hdda/upgrade/ramdisk/ramdisk.img") == image);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].op, dvr::CommandOp::RamdiskUploaded);
    // An empty port field is not an error: the upload does not use it, and the notice falls back
    // to 80.
    EXPECT_EQ(notices[0].port, 80);
    EXPECT_EQ(messages.Texts(), QStringList{"File transfer completed."});
}

TEST_F(UpgradeDialog, EveryFieldButThePortIsRequired) {
    Start();
    for (int id : {ids::kAddress, ids::kUser, ids::kPassword}) {
        SCOPED_TRACE(id);
        messages.Clear();
        // Filling everything again on each round leaves just the one field cleared below empty.
        Fill("image.bin", 10);
        dialog->Field(id)->clear();
        dialog->OnUpdateStart();
        EXPECT_EQ(messages.Texts(), QStringList{"Please verify all the required fields!!"});
        EXPECT_FALSE(dialog->IsRunning());
    }
    // No image chosen: a cancelled file dialog keeps the field empty.
    messages.Clear();
    // A new dialog is needed because the old one already holds an image from the rounds above.
    dialog = std::make_unique<CUpgradeDlg>(nullptr, nullptr, OptionsFor(*server));
    dialog->show();
    dialog->SetFileChooser([] { return QString(); });
    dialog->OnSelectFile();
    dialog->Field(ids::kAddress)->setText("127.0.0.1");
    dialog->Field(ids::kPassword)->setText("pw");
    dialog->OnUpdateStart();
    EXPECT_EQ(messages.Texts(), QStringList{"Please verify all the required fields!!"});
    // Holds for all the attempts above: the fields are checked before the dialog goes to the
    // server.
    EXPECT_EQ(server->Count("LOGIN"), 0);
}

TEST_F(UpgradeDialog, EnterStartsAndEscIsSwallowed) {
    Start();
    Fill("image.bin", 5000);
    // A plain QDialog closes on Escape; this one has to stay open, even with the key pressed in
    // one of its fields.
    QTest::keyClick(dialog->Field(ids::kAddress), Qt::Key_Escape);
    EXPECT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->Field(ids::kPassword), Qt::Key_Return);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(messages.Texts(), QStringList{"File transfer completed."});
    EXPECT_EQ(notices.size(), 1u);
    EXPECT_TRUE(dialog->isVisible());
}

TEST_F(UpgradeDialog, UpdateCancelStopsTheUploadSilently) {
    Start();
    // Two megabytes keep the upload going long enough for the click to land before it ends.
    Fill("image.bin", 2 << 20);
    bool pressed = false;
    QObject::connect(dialog->Transfer(), &CFtpTransfer::ProgressChanged, dialog.get(), [&] {
        // One click only: the same button starts and cancels, so a second click after the stop
        // would begin a new upload.
        if (pressed)
            return;
        pressed = true;
        EXPECT_EQ(dialog->StartButton()->text(), QStringLiteral("Update Cancel"));
        // The click waits for the event loop, as a real one would, and does not run inside the
        // progress signal.
        QTimer::singleShot(0, dialog.get(), [this] { dialog->StartButton()->click(); });
    });
    dialog->OnUpdateStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(dialog->StartButton()->text(), QStringLiteral("Update Start"));
    // The DVR keeps what arrived (FTP cannot tell it the upload was cut), but is never told.
    EXPECT_LT(Stored("/hdda/upgrade/ramdisk/image.bin").size(), image.size());
}

TEST_F(UpgradeDialog, AnImageThatDoesNotArriveWholeIsNeverAnnounced) {
    FtpServerOptions options;
    // Four letters on purpose: the user field takes five characters, so a longer name would be cut
    // and the login refused.
    options.readerUser = "user";
    options.readerPassword = "look";
    options.rate = 65536;
    Start(options);

    // The DVR will not create the file.
    Fill("image.bin", 50000);
    // Set after Fill, which writes the server's main password into the form.
    dialog->Field(ids::kUser)->setText("user");
    dialog->Field(ids::kPassword)->setText("look");
    dialog->OnUpdateStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(messages.Texts(), QStringList{"File transfer failed."});

    // The DVR goes away half way.
    messages.Clear();
    Fill("image.bin", 2 << 20);
    // Fill does not touch the user field, so it still holds the account that may not create files.
    dialog->Field(ids::kUser)->setText("admin");
    // At the set rate the image is worth 32 times 65536 bytes, so the first progress signal finds
    // most of it unsent.
    QObject::connect(dialog->Transfer(), &CFtpTransfer::ProgressChanged, dialog.get(), [this] { server->Kill(); });
    dialog->OnUpdateStart();
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(messages.Texts(), QStringList{"File transfer failed."});
    EXPECT_TRUE(notices.empty());
    EXPECT_EQ(dialog->StartButton()->text(), QStringLiteral("Update Start"));

    // And now it cannot be reached at all.
    messages.Clear();
    dialog->OnUpdateStart();
    // No wait is needed: a failed connection is reported before OnUpdateStart returns, and in
    // other words than a failed transfer.
    EXPECT_EQ(messages.Texts(), QStringList{"FTP connection failed."});
    EXPECT_FALSE(dialog->IsRunning());
}

TEST_F(UpgradeDialog, ANameTheNoticeCannotCarryIsRefusedBeforeSending) {
    Start();
    // The notice is a line of fields parted by ampersands, so the first name would slip a second
    // OP into it; the other would break the text with a line end.
    for (const char* name : {"a&OP=12.bin", "new\nline.bin"}) {
        SCOPED_TRACE(name);
        messages.Clear();
        Fill(QString::fromUtf8(name), 100);
        dialog->OnUpdateStart();
        EXPECT_EQ(messages.Texts(), QStringList{"This file cannot be sent to the DVR: check its name and size."});
    }
    // The names are refused before any login, so no image is left on the DVR that it could not be
    // told about.
    EXPECT_EQ(server->Count("LOGIN"), 0);
    EXPECT_TRUE(notices.empty());
}

TEST_F(UpgradeDialog, CloseDuringAnUploadClosesOnceItStopped) {
    Start();
    Fill("image.bin", 2 << 20);
    bool pressed = false;
    QObject::connect(dialog->Transfer(), &CFtpTransfer::ProgressChanged, dialog.get(), [&] {
        // The close is posted once, and from the event loop, so the dialog is not closed from
        // within the transfer's own signal.
        if (!pressed)
            QTimer::singleShot(0, dialog.get(), [this] { dialog->close(); });
        pressed = true;
    });
    dialog->OnUpdateStart();
    ASSERT_TRUE(WaitUntil([&] { return !dialog->isVisible(); }));
    // The dialog may vanish only after the upload has stopped, so once it is hidden the transfer
    // is idle and its connection closed.
    EXPECT_FALSE(dialog->Transfer()->IsTransferring());
    EXPECT_FALSE(dialog->Transfer()->IsConnected());
    EXPECT_TRUE(notices.empty());
    EXPECT_TRUE(messages.Texts().isEmpty());
}

TEST_F(UpgradeDialog, Screenshots) {
    Start();
    for (const char* language : {"Eng", "German"}) {
        // Loaded before the dialog is built, so that the new dialog can take its texts from this
        // language.
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_Lang%1.DLL").arg(language)));
        dialog = std::make_unique<CUpgradeDlg>(nullptr, nullptr, OptionsFor(*server));
        dialog->SetFileChooser([this] { return chosen; });
        dialog->show();
        Fill("ktr204-ramdisk-2.98.img", 10);
        // No upload runs here; the value is set by hand so that the picture shows a partly filled
        // bar.
        dialog->Progress()->setValue(35);
        skin_test::SaveScreenshot(skin_test::Render(*dialog), QStringLiteral("upgrade-TAVO_4CH-%1").arg(language));
    }
}
