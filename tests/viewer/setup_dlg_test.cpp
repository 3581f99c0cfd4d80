/*
 * Drives the settings dialog as a user would and checks what reaches the settings store, the
 * message boxes and the current language library. The fixture clears the stored values and fixes
 * the language for each test, because these live outside the dialog and would carry over. A test
 * opens the dialog, then ticks views, browses or picks a language. The folder and file choosers
 * are replaced by functions that return fixture members, so an answer must be set before a browse
 * method is called.
 */
#include "viewer/dialogs/setup_dlg.h"

#include "media/app/program_paths.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "platform/settings_store.h"
#include "tests/support/test_environment.h"
#include "viewer_test_support.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <filesystem>

using namespace viewer;
using platform::MessageInterceptor;
using viewer_test::Store;
using viewer_test::Stored;

namespace {

std::vector<int> Ticked(const ViewSet& views) {
    std::vector<int> list;
    for (int view = 0; view < kViewCount; ++view)
        if (views[view])
            list.push_back(view);
    return list;
}

class SetupDlg : public ::testing::Test {
protected:
    // Removes leftovers of earlier tests, because the dialog reads these values when it opens and
    // a stored display list would change the first ticks.
    void SetUp() override {
        for (const char* name : {"CapturePath", "WaterMark", "EventSound", "4CHDisplay", "9CHDisplay"})
            viewer_test::Forget(QString::fromLatin1(name));
        platform::SettingsStore::Remove(platform::SettingsRoot::CurrentUser,
                                        media::ProfileKey(media::ViewingProgram::Viewer), QStringLiteral("Resource"));
        // The functions read the answers when called, not when installed, so a test can change
        // folderAnswer while the dialog is open. An empty answer stands for a cancelled choice.
        chooser.chooseFolder = [this](QWidget*, const QString&) { return folderAnswer; };
        chooser.chooseRawFile = [this](QWidget*) { return fileAnswer; };
    }
    std::unique_ptr<CSetupDlg> Open() {
        auto dialog = std::make_unique<CSetupDlg>(nullptr, chooser);
        dialog->show();
        return dialog;
    }
    // Setting the index from code does not emit activated, which Qt sends only for a user's
    // choice, so the signal is emitted by hand after the index has changed.
    static void Choose(CSetupDlg& dialog, int entry) {
        dialog.LanguageCombo()->setCurrentIndex(entry);
        emit dialog.LanguageCombo()->activated(entry);
    }
    static QString LibraryInUse() {
        const auto current = platform::CurrentResources();
        return current ? current->FileName() : QStringLiteral("<built-in>");
    }

    viewer_test::ScopedLanguage english{media::kEnglish};
    media::PathChooser chooser;
    QString folderAnswer;
    QString fileAnswer;
};

}  // namespace

TEST_F(SetupDlg, FirstOpeningTicksTheFirstViewsAndStoresTheSharedValues) {
    auto dialog = Open();
    EXPECT_EQ(Ticked(dialog->TickedViews(ViewLayout::Four)), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(Ticked(dialog->TickedViews(ViewLayout::Nine)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // The shared values are written by opening alone, before OK. The four-view list is not, so it
    // still reads as the missing-value marker.
    EXPECT_EQ(Stored("CapturePath"), media::DataFolder("Frame"));
    EXPECT_EQ(Stored("WaterMark"), media::GetModuleDirectory() + "Mark4015.raw");
    EXPECT_EQ(Stored("EventSound"), "0");
    EXPECT_EQ(Stored("4CHDisplay"), "<none>");
    EXPECT_EQ(dialog->size(), QSize(490, 375));
    EXPECT_TRUE(dialog->StillImageEdit()->isReadOnly());
    EXPECT_EQ(dialog->DisplayList(ViewLayout::Four)->topLevelItem(15)->text(0), "CH-16");
    EXPECT_EQ(dialog->Label(setup_ids::kDisplayLabel)->text(), "Channel Display");
    viewer_test::Screenshot(*dialog, "setup");
}

TEST_F(SetupDlg, OkStoresTheLayoutsAsViewLists) {
    auto dialog = Open();
    // Views 0 to 3 start ticked. Three are cleared first because a fifth tick would be undone: the
    // count goes from 4 to 1 and back to 4 with 0, 5, 6 and 9.
    for (int view : {1, 2, 3})
        dialog->SetViewTicked(ViewLayout::Four, view, false);
    for (int view : {5, 6, 9})
        dialog->SetViewTicked(ViewLayout::Four, view, true);
    dialog->CheckEventSound(true);
    MessageInterceptor messages;
    EXPECT_TRUE(dialog->OnOK());
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_EQ(Stored("4CHDisplay"), "0/5/6/9/");
    EXPECT_EQ(Stored("9CHDisplay"), "0/1/2/3/4/5/6/7/8/");
    EXPECT_EQ(Stored("EventSound"), "1");
    EXPECT_EQ(dialog->EventSoundChoice(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    // The main window reads what was stored.
    EXPECT_EQ(StoredDisplayList(ViewLayout::Four), std::optional<std::string>("0/5/6/9/"));
}

TEST_F(SetupDlg, WrongCountsKeepTheDialogOpenWithTheSharedValuesStored) {
    folderAnswer = QStringLiteral("/media/stills");
    auto dialog = Open();
    dialog->OnBrowseStillImageFolder();
    dialog->SetViewTicked(ViewLayout::Four, 3, false);
    MessageInterceptor messages;
    EXPECT_FALSE(dialog->OnOK());
    EXPECT_EQ(messages.Texts(), QStringList{"Please Select 4 Channels..."});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(Stored("CapturePath"), "/media/stills/");
    EXPECT_EQ(Stored("4CHDisplay"), "<none>");

    // Now the four-view list is valid and the nine-view list is one short. 4CHDisplay must stay
    // unwritten all the same: a valid list is not stored while the other is wrong.
    dialog->SetViewTicked(ViewLayout::Four, 3, true);
    dialog->SetViewTicked(ViewLayout::Nine, 0, false);
    messages.Clear();
    EXPECT_FALSE(dialog->OnOK());
    EXPECT_EQ(messages.Texts(), QStringList{"Please Select 9 Channels..."});
    EXPECT_EQ(Stored("4CHDisplay"), "<none>");
}

TEST_F(SetupDlg, TicksBeyondTheLayoutAreUndone) {
    auto dialog = Open();
    MessageInterceptor messages;
    dialog->SetViewTicked(ViewLayout::Four, 12, true);
    EXPECT_EQ(messages.Texts(), QStringList{"Maximum channel exceeded."});
    EXPECT_EQ(Ticked(dialog->TickedViews(ViewLayout::Four)), (std::vector<int>{0, 1, 2, 3}));
    dialog->reject();

    // A stored list with too many views: the message while opening, the first ones kept.
    Store("4CHDisplay", "2/4/6/8/10/12/");
    messages.Clear();
    auto reopened = Open();
    // 2, 4, 6 and 8 fill the four places; 10 and 12 are each refused, which gives two messages.
    EXPECT_EQ(messages.Texts(), (QStringList{"Maximum channel exceeded.", "Maximum channel exceeded."}));
    EXPECT_EQ(Ticked(reopened->TickedViews(ViewLayout::Four)), (std::vector<int>{2, 4, 6, 8}));
}

TEST_F(SetupDlg, ChosenPathsAreShownAsTheyWillBeStored) {
    auto dialog = Open();
    // A folder gets a closing slash, but the root already ends in one and must not gain a second.
    for (auto [answer, shown] : {std::pair{"/srv/frames", "/srv/frames/"}, {"/", "/"}}) {
        folderAnswer = QString::fromLatin1(answer);
        dialog->OnBrowseStillImageFolder();
        EXPECT_EQ(dialog->StillImageEdit()->text(), QString::fromLatin1(shown));
    }
    fileAnswer = QStringLiteral("/opt/marks/Mark.raw");
    dialog->OnBrowseWaterMark();
    EXPECT_EQ(dialog->WaterMarkEdit()->text(), fileAnswer);
    folderAnswer.clear();
    dialog->OnBrowseStillImageFolder();
    EXPECT_EQ(dialog->StillImageEdit()->text(), "/");
}

TEST_F(SetupDlg, LanguagesSwitchAtOnceAndCancelSwitchesBack) {
    auto dialog = Open();
    Choose(*dialog, media::kGerman);
    EXPECT_EQ(LibraryInUse(), "Brenlo_4CH_LangGerman.DLL");
    EXPECT_EQ(dialog->Label(setup_ids::kDisplayLabel)->text(), "Kanalanzeige");
    EXPECT_EQ(dialog->LanguageCombo()->itemText(0), "Englisch");
    viewer_test::Screenshot(*dialog, "setup-switched-to-german");
    // The switch to German took effect before OK, so cancelling has to restore both the library
    // and the language index.
    dialog->OnCancel();
    EXPECT_EQ(LibraryInUse(), "Brenlo_4CH_LangEng.DLL");
    EXPECT_EQ(media::g_languageIndex, media::kEnglish);
}

TEST_F(SetupDlg, AMissingLibraryKeepsTheLanguage) {
    // The temporary program folder holds only a link to the English library, so loading the Korean
    // one fails. The link's target is worked out before the environment variable redirects the
    // program folder.
    const auto programDir = testing_support::MakeTempDir("program");
    std::filesystem::create_symlink(
        std::filesystem::path(media::GetModuleDirectory().toStdString()) /
            viewer_test::LibraryName(media::kEnglish).toStdString(),
        programDir / viewer_test::LibraryName(media::kEnglish).toStdString());
    testing_support::ScopedEnv program("KTR_PROGRAM_DIR", programDir.string());
    auto dialog = Open();
    MessageInterceptor messages;
    Choose(*dialog, media::kKorean);
    EXPECT_EQ(messages.Texts(), QStringList{"Brenlo_4CH_LangKor.DLL Load Error"});
    // A failed load must put the combo box back too, or it would show a language that is not in
    // use.
    EXPECT_EQ(dialog->LanguageCombo()->currentIndex(), media::kEnglish);
    EXPECT_EQ(media::g_languageIndex, media::kEnglish);
}
