/*
 * Checks the about dialog from the outside: its texts and icon, its window flags, and what the
 * buttons and the Esc key lead to. WithRevisionLetter is also tested on its own. The upgrade
 * action is a callback handed to the constructor, so a test can record the calls in place of
 * starting an upgrade.
 */
#include "monitor/dialogs/about_dlg.h"

#include "tests/media/skin/skin_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace monitor;

// The letter C goes in front of the final character whatever that is, so 2.98) becomes 2.98C)
// while a text ending in a digit is split, 2.98 to 2.9C8. An empty text stays empty.
TEST(AboutDlg, RevisionLetterGoesBeforeTheLastCharacter) {
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"TAVO_4CH Remote Monitoring (Ver.2.98)", "TAVO_4CH Remote Monitoring (Ver.2.98C)"},
        {"Version 2.98", "Version 2.9C8"},
        {")", "C)"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithRevisionLetter(QString::fromUtf8(c.text)), QString::fromUtf8(c.shown)) << c.text;
}

TEST(AboutDlg, ShowsIconAndVersionWithoutACloseButton) {
    CAboutDlg dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("TAVO_4CH Infomation"));
    EXPECT_EQ(dialog.VersionLabel()->text(), QStringLiteral("TAVO_4CH Remote Monitoring (Ver.2.98C)"));
    EXPECT_FALSE(dialog.IconLabel()->pixmap().isNull());
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_EQ(dialog.UpgradeButton()->text(), QStringLiteral("S/W Upgrade"));
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowSystemMenuHint);
}

TEST(AboutDlg, EscAndTheUpgradeButtonOpenTheUpgradeAndOnlyOkCloses) {
    QList<QWidget*> upgradeParents;
    CAboutDlg dialog(nullptr, [&](QWidget* parent) { upgradeParents << parent; });
    dialog.show();
    // QDialog takes Esc as reject by default, so a dialog still visible after the key shows that
    // Esc goes to the upgrade callback instead, with the dialog as parent.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(upgradeParents, QList<QWidget*>{&dialog});
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.UpgradeButton(), Qt::LeftButton);
    EXPECT_EQ(upgradeParents.size(), 2);
    EXPECT_TRUE(dialog.isVisible());
    QTest::mouseClick(dialog.OkButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(upgradeParents.size(), 2);
}

TEST(AboutDlg, TextsComeFromTheLibraryInUse) {
    // Declared before the dialog, so the Korean texts are there when it is made and outlive it.
    skin_test::ScopedResources korean(skin_test::LoadLibrary("TAVO_4CH_LangKor.DLL"));
    CAboutDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("TAVO_4CH 정보"));
    EXPECT_EQ(dialog.VersionLabel()->text(), QStringLiteral("TAVO_4CH 원격 감시 (Ver.2.98C)"));
}

TEST(AboutDlg, Screenshots) {
    for (const char* language : {"Eng", "German"}) {
        skin_test::ScopedResources resources(skin_test::LoadLibrary(QStringLiteral("TAVO_4CH_Lang%1.DLL").arg(language)));
        CAboutDlg dialog;
        dialog.show();
        skin_test::SaveScreenshot(skin_test::Render(dialog), QStringLiteral("about-TAVO_4CH-%1").arg(language));
    }
}
