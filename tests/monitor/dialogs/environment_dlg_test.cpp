/*
 * Drives CEnvironmentDlg through its own widgets and compares the outcome with the settings store,
 * the loaded resource library and the global language index. The fixture removes the stored
 * values, remembers the process-wide language state and starts in English, and its chooser lambdas
 * stand in for the folder and file browsers. A test stores values or sets an answer, calls Open,
 * presses or chooses, and then reads back through Stored, StoredLibrary and LibraryInUse. The
 * current resources and the language index are globals that outlive a dialog, so TearDown must put
 * them back.
 */
#include "monitor/dialogs/environment_dlg.h"

#include "media/app/program_paths.h"
#include "media/app/registry_setting.h"
#include "media/skin/skin_resources.h"
#include "platform/message_box.h"
#include "platform/resource_bundle.h"
#include "platform/settings_store.h"
#include "tests/media/skin/skin_test_support.h"
#include "tests/support/test_environment.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

using namespace monitor;
using media::SettingsRoot;
using platform::MessageInterceptor;

namespace {

const QString kResource = QStringLiteral("Resource");

QString Stored(const QString& name) {
    return platform::SettingsStore::Read(SettingsRoot::LocalMachine, media::kEnvironmentsKey, name).value_or("<none>");
}
// The language is kept per user under the program's profile key, unlike the three machine-wide
// environment values.
QString StoredLibrary() {
    return platform::SettingsStore::Read(SettingsRoot::CurrentUser, media::ProfileKey(media::ViewingProgram::Monitor),
                                         kResource)
        .value_or("<none>");
}
// The index goes into the list unchecked, so callers must pass a language that has an entry there.
QString LibraryName(int index) {
    return media::LanguageLibraryNames(media::ViewingProgram::Monitor)[static_cast<std::size_t>(index)];
}
// The current resources may be null, which means the program runs on its built-in texts.
QString LibraryInUse() {
    const auto current = platform::CurrentResources();
    return current ? current->FileName() : QStringLiteral("<built-in>");
}

class EnvironmentDlg : public ::testing::Test {
protected:
    // The stored values go first, because opening a dialog writes values back and would carry them
    // from one test into the next.
    void SetUp() override {
        for (const char* name : {"CapturePath", "WaterMark", "EventSound"})
            platform::SettingsStore::Remove(SettingsRoot::LocalMachine, media::kEnvironmentsKey, name);
        platform::SettingsStore::Remove(SettingsRoot::CurrentUser, media::ProfileKey(media::ViewingProgram::Monitor),
                                        kResource);
        // Both globals must be saved before UseLanguage replaces them.
        previousResources_ = platform::CurrentResources();
        previousIndex_ = media::g_languageIndex;
        UseLanguage(media::kEnglish);
        // The lambdas read the answers when they are called, so a test can change folderAnswer or
        // fileAnswer after the dialog is open.
        chooser.chooseFolder = [this](QWidget*, const QString& title) {
            folderTitles << title;
            return folderAnswer;
        };
        chooser.chooseRawFile = [this](QWidget*) { return fileAnswer; };
    }
    void TearDown() override {
        platform::SetCurrentResources(previousResources_);
        media::g_languageIndex = previousIndex_;
    }

    static void UseLanguage(int index) {
        platform::SetCurrentResources(skin_test::LoadLibrary(LibraryName(index)));
        media::g_languageIndex = index;
    }
    // The dialog is shown without a modal loop, so the test keeps control and can read result()
    // after the dialog has closed.
    std::unique_ptr<CEnvironmentDlg> Open() {
        auto dialog = std::make_unique<CEnvironmentDlg>(nullptr, chooser);
        dialog->show();
        return dialog;
    }
    static void Choose(CEnvironmentDlg& dialog, int entry) {
        // Qt emits activated only for user interaction, so setting the index alone would not count
        // as a choice. The index is set first, as it would be when a user picks an entry.
        dialog.LanguageCombo()->setCurrentIndex(entry);
        emit dialog.LanguageCombo()->activated(entry);  // as a choice by the user
    }
    // The mouse events are delivered directly, so the expectations can follow without a wait.
    static void Press(CEnvironmentDlg& dialog, int id) { QTest::mouseClick(dialog.Skin()->ButtonById(id), Qt::LeftButton); }
    static QStringList ComboTexts(const CEnvironmentDlg& dialog) {
        QStringList texts;
        for (int i = 0; i < dialog.LanguageCombo()->count(); ++i)
            texts << dialog.LanguageCombo()->itemText(i);
        return texts;
    }
    static QImage Shown(QWidget& widget) { return skin_test::Render(widget); }
    // QImages of different formats compare unequal, hence the conversion to RGB32. The bitmap is
    // cut from its top left corner to the size of the widget it is compared with.
    static QImage Picture(int id, QSize size) {
        return media::skin::LoadSkinBitmap(id).toImage().convertToFormat(QImage::Format_RGB32).copy(QRect({0, 0}, size));
    }

    PathChooser chooser;
    // Empty stands for a cancelled browser.
    QString folderAnswer;
    QString fileAnswer;
    // Gets one entry per call of the folder browser, cancelled calls included, so its size counts
    // the calls.
    QStringList folderTitles;

private:
    // The shared pointer keeps the earlier library alive while a test has others loaded.
    std::shared_ptr<platform::ResourceBundle> previousResources_;
    int previousIndex_ = media::kNoLanguageLibrary;
};

}  // namespace

TEST_F(EnvironmentDlg, FirstOpeningShowsTheDefaultsAndWritesThemBack) {
    auto dialog = Open();
    const QString frame = media::DataFolder("Frame");
    const QString mark = media::GetModuleDirectory() + "Mark4015.raw";
    EXPECT_EQ(dialog->StillImageEdit()->text(), frame);
    EXPECT_EQ(dialog->WaterMarkEdit()->text(), mark);
    EXPECT_EQ(dialog->CheckedEventSound(), 0);
    // No button has been pressed yet: opening the dialog is enough to store the defaults.
    EXPECT_EQ(Stored("CapturePath"), frame);
    EXPECT_EQ(Stored("WaterMark"), mark);
    EXPECT_EQ(Stored("EventSound"), QStringLiteral("0"));

    EXPECT_EQ(dialog->size(), QSize(490, 259));
    // The entries stand in the order of the language indices, which is why Choose can take a
    // language constant as the entry number.
    EXPECT_EQ(ComboTexts(*dialog), (QStringList{"English", "Korean", "Spanish", "German", "French"}));
    EXPECT_EQ(dialog->LanguageCombo()->currentIndex(), 0);
    EXPECT_TRUE(dialog->LanguageCombo()->isEnabled());
    EXPECT_EQ(dialog->LanguageIndexAtOpen(), media::kEnglish);
    EXPECT_EQ(dialog->Label(environment_ids::kStillImageLabel)->text(), QStringLiteral("Selected Still Image Path"));
    EXPECT_EQ(dialog->Label(environment_ids::kStillImageLabel)->geometry(), QRect(5, 50, 155, 40));
    EXPECT_EQ(dialog->StillImageEdit()->geometry(), QRect(170, 55, 290, 20));
    EXPECT_EQ(dialog->LanguageCombo()->geometry(), QRect(170, 135, 150, 20));
}

TEST_F(EnvironmentDlg, StoredValuesShowAndALongPathIsNotReplaced) {
    // The path has 5 + 300 + 1 = 306 characters and must come through the opening uncut, both in
    // the edit and in the store.
    const QString longFolder = "/srv/" + QString(300, QLatin1Char('s')) + "/";
    ASSERT_TRUE(media::WriteEnvironmentValue("CapturePath", longFolder));
    ASSERT_TRUE(media::WriteEnvironmentValue("WaterMark", "/srv/marks/gate.raw"));
    ASSERT_TRUE(media::WriteEnvironmentValue("EventSound", "1"));
    auto dialog = Open();
    EXPECT_EQ(dialog->StillImageEdit()->text(), longFolder);
    EXPECT_EQ(dialog->WaterMarkEdit()->text(), QStringLiteral("/srv/marks/gate.raw"));
    EXPECT_EQ(dialog->CheckedEventSound(), 1);
    EXPECT_EQ(Stored("CapturePath"), longFolder);
}

// The blocks depend on their order: the values stored by OK in the first are what the second
// expects to find untouched.
TEST_F(EnvironmentDlg, OkWritesTheThreeValuesAndCancelNone) {
    {
        auto dialog = Open();
        dialog->StillImageEdit()->setText("/srv/stills");
        dialog->WaterMarkEdit()->setText("/srv/marks/gate.raw");
        dialog->CheckEventSound(true);
        Press(*dialog, environment_ids::kOk);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_EQ(dialog->EventSoundChoice(), 1);
    }
    EXPECT_EQ(Stored("CapturePath"), QStringLiteral("/srv/stills/"));  // file names are appended to it
    EXPECT_EQ(Stored("WaterMark"), QStringLiteral("/srv/marks/gate.raw"));
    EXPECT_EQ(Stored("EventSound"), QStringLiteral("1"));

    // Closing the window must count as Cancel, so both ways run against the same expectations.
    for (bool windowClose : {false, true}) {
        auto dialog = Open();
        dialog->StillImageEdit()->setText("/tmp/other/");
        dialog->CheckEventSound(false);
        if (windowClose)
            dialog->close();
        else
            Press(*dialog, environment_ids::kCancel);
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(Stored("CapturePath"), QStringLiteral("/srv/stills/"));
        EXPECT_EQ(Stored("EventSound"), QStringLiteral("1"));
    }
}

TEST_F(EnvironmentDlg, ChosenFolderEndsInASlash) {
    auto dialog = Open();
    // A slash is added only where it is missing: "/media/usb" gains one, while "/" must not become
    // "//".
    const struct {
        const char* chosen;
        const char* shown;
    } cases[] = {{"/media/usb", "/media/usb/"}, {"/", "/"}, {"/home/op/stills/", "/home/op/stills/"}};
    for (const auto& c : cases) {
        folderAnswer = c.chosen;
        Press(*dialog, environment_ids::kBrowseStillImage);
        EXPECT_EQ(dialog->StillImageEdit()->text(), QString::fromUtf8(c.shown)) << c.chosen;
    }
    folderAnswer.clear();  // cancelled
    Press(*dialog, environment_ids::kBrowseStillImage);
    EXPECT_EQ(dialog->StillImageEdit()->text(), QStringLiteral("/home/op/stills/"));
    // Three chosen folders and the cancelled call make four titles.
    EXPECT_EQ(folderTitles.size(), 4);
    EXPECT_EQ(folderTitles.front(), QStringLiteral("Please select a directory..."));
}

TEST_F(EnvironmentDlg, ChosenWatermarkFileIsShownAndNotChecked) {
    auto dialog = Open();
    fileAnswer = "/home/op/marks/none-such.raw";
    // Must exist before the press, as the dialog reports the chosen file in a message box.
    MessageInterceptor messages;
    Press(*dialog, environment_ids::kBrowseWaterMark);
    EXPECT_EQ(dialog->WaterMarkEdit()->text(), fileAnswer);
    // The one message is the path itself; that the file does not exist brings no complaint.
    EXPECT_EQ(messages.Texts(), QStringList{fileAnswer});
    fileAnswer.clear();
    Press(*dialog, environment_ids::kBrowseWaterMark);
    EXPECT_EQ(dialog->WaterMarkEdit()->text(), QStringLiteral("/home/op/marks/none-such.raw"));
    // A cancelled choice keeps the earlier path and shows no second message.
    EXPECT_EQ(messages.Texts().size(), 1);
}

TEST_F(EnvironmentDlg, PathsStayPathsTheSettingsCanKeep) {
    auto dialog = Open();
    QLineEdit* edit = dialog->StillImageEdit();
    edit->clear();
    // QLineEdit::insert validates the result and keeps the old text if it is refused. The edit
    // therefore stays empty after a refused text, and the next insert starts from nothing.
    edit->insert("/srv/a\nb");
    EXPECT_TRUE(edit->text().isEmpty());
    // Five characters more than the capacity, so this is too long whatever value the constant has.
    edit->insert("/srv/" + QString(static_cast<int>(media::kPathCapacity), QLatin1Char('x')));
    EXPECT_TRUE(edit->text().isEmpty());
    // A multi-byte name counts in bytes, as the settings store keeps it.
    edit->insert("/" + QString(2100, QChar(0x00E9)));
    // 2100 letters of two UTF-8 bytes and the slash make 4201 bytes, although the text has only
    // 2101 characters.
    EXPECT_TRUE(edit->text().isEmpty());
    edit->insert("/srv/Entrée/");
    // The same letter passes in a short path, so it was the length that was refused above and not
    // the character.
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/Entrée/"));

    folderAnswer = "/srv/" + QString(5000, QLatin1Char('y'));  // the folder browser cannot bring one in either
    Press(*dialog, environment_ids::kBrowseStillImage);
    // A refused folder leaves the previous path in place instead of emptying the edit.
    EXPECT_EQ(edit->text(), QStringLiteral("/srv/Entrée/"));
}

TEST_F(EnvironmentDlg, KoreanThenCancelLeavesTheLanguageOfTheOpening) {
    auto dialog = Open();
    Choose(*dialog, media::kKorean);
    // The choice takes effect at once, before OK: index, loaded library and stored name have all
    // changed. Cancel therefore has three things to take back.
    EXPECT_EQ(media::g_languageIndex, media::kKorean);
    EXPECT_EQ(LibraryInUse(), LibraryName(media::kKorean));
    EXPECT_EQ(StoredLibrary(), LibraryName(media::kKorean));
    // The dialog's texts and pictures come from the new library.
    EXPECT_EQ(ComboTexts(*dialog), (QStringList{"영어", "한국어", "스페인어", "독일어", "프랑스어"}));
    // The entries now carry translated texts, and the selection must survive that change.
    EXPECT_EQ(dialog->LanguageCombo()->currentIndex(), media::kKorean);
    EXPECT_EQ(dialog->Label(environment_ids::kLanguageLabel)->text(), QStringLiteral("선택한 언어"));
    EXPECT_EQ(dialog->Label(environment_ids::kWaterMarkLabel)->text(), QStringLiteral("선택한 워터마크"));
    EXPECT_EQ(dialog->Label(environment_ids::kStillImageLabel)->text(), QStringLiteral("선택한 정지 영상 경로"));
    EXPECT_EQ(dialog->Label(environment_ids::kEventSoundLabel)->text(), QStringLiteral("이벤트 사운드"));
    auto* ok = dialog->Skin()->ButtonById(environment_ids::kOk);
    EXPECT_EQ(Shown(*ok), Picture(281, ok->size()));
    EXPECT_EQ(ok->ToolTipText(), QStringLiteral("확인"));
    const QRect title(10, 0, 300, 30);  // the translated title, clear of the rounded corners
    EXPECT_EQ(Shown(*dialog).copy(title), Picture(288, {490, 259}).copy(title));

    // An edited path shows that Cancel drops the paths while it restores the language.
    dialog->StillImageEdit()->setText("/tmp/not-stored/");
    Press(*dialog, environment_ids::kCancel);
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(media::g_languageIndex, media::kEnglish);
    EXPECT_EQ(LibraryInUse(), LibraryName(media::kEnglish));
    EXPECT_EQ(StoredLibrary(), LibraryName(media::kEnglish));
    EXPECT_NE(Stored("CapturePath"), QStringLiteral("/tmp/not-stored/"));
}

TEST_F(EnvironmentDlg, OkKeepsTheNewLanguageAndSpanishGetsATallerLabel) {
    auto dialog = Open();
    Choose(*dialog, media::kSpanish);
    QLabel* label = dialog->Label(environment_ids::kStillImageLabel);
    // The Spanish label starts 5 higher and is 5 taller, so its lower edge stays where it is in
    // the other languages: 45 + 45 = 50 + 40 = 90.
    EXPECT_EQ(label->geometry(), QRect(5, 45, 155, 45));
    EXPECT_EQ(label->text(), QStringLiteral("Ruta de imágenes fijas seleccionada"));
    // A second switch must undo the Spanish geometry, and OK then keeps the last language chosen.
    Choose(*dialog, media::kGerman);
    EXPECT_EQ(label->geometry(), QRect(5, 50, 155, 40));
    Press(*dialog, environment_ids::kOk);
    EXPECT_EQ(media::g_languageIndex, media::kGerman);
    EXPECT_EQ(LibraryInUse(), LibraryName(media::kGerman));
    EXPECT_EQ(StoredLibrary(), LibraryName(media::kGerman));
}

TEST_F(EnvironmentDlg, TheLanguageInUseIsReloadedWithoutRefreshingTheDialog) {
    auto dialog = Open();
    // Holding this pointer keeps the old library alive, so a reloaded one cannot turn up at the
    // same address and look unchanged.
    const auto before = platform::CurrentResources();
    QLabel* label = dialog->Label(environment_ids::kLanguageLabel);
    // A text no library would supply: it survives only if the dialog does not set its labels
    // again.
    label->setText("unchanged");
    Choose(*dialog, media::kEnglish);
    EXPECT_NE(platform::CurrentResources(), before);  // loaded again
    EXPECT_EQ(LibraryInUse(), LibraryName(media::kEnglish));
    EXPECT_EQ(StoredLibrary(), LibraryName(media::kEnglish));
    EXPECT_EQ(label->text(), QStringLiteral("unchanged"));
    EXPECT_EQ(dialog->LanguageCombo()->currentIndex(), media::kEnglish);
}

TEST_F(EnvironmentDlg, AMissingOrBrokenLibraryKeepsTheLanguage) {
    // A program folder with the English library only, and a German one that is not a library.
    const auto programDir = testing_support::MakeTempDir("program");
    // The link gives the temporary folder a working English library, while the Korean one stays
    // absent.
    std::filesystem::create_symlink(std::filesystem::path(media::GetModuleDirectory().toStdString()) /
                                        LibraryName(media::kEnglish).toStdString(),
                                    programDir / LibraryName(media::kEnglish).toStdString());
    {
        // The inner scope closes the file, so its bytes are on disk before the dialog tries to
        // load it.
        QFile broken(QString::fromStdString((programDir / LibraryName(media::kGerman).toStdString()).string()));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a resource library");
    }
    // Set after the link was made, because the link's target is built from the real program
    // folder.
    testing_support::ScopedEnv program("KTR_PROGRAM_DIR", programDir.string());
    auto dialog = Open();
    const auto before = platform::CurrentResources();
    {
        MessageInterceptor messages;
        Choose(*dialog, media::kKorean);
        EXPECT_EQ(messages.Texts(), QStringList{"TAVO_4CH_LangKor.DLL Load Error"});
    }
    // A library file that is absent is reported by name, but one that is present and cannot be
    // loaded is refused without a message.
    MessageInterceptor silent;
    Choose(*dialog, media::kGerman);
    EXPECT_TRUE(silent.Texts().isEmpty());
    // Choose had already moved the combo to German, so the dialog must set it back itself.
    EXPECT_EQ(dialog->LanguageCombo()->currentIndex(), media::kEnglish);
    EXPECT_EQ(media::g_languageIndex, media::kEnglish);
    // The same pointer as before: a failed choice does not even reload the library in use.
    EXPECT_EQ(platform::CurrentResources(), before);
    EXPECT_EQ(StoredLibrary(), QStringLiteral("<none>"));
}

// With neither a library nor an index the combo is disabled and has no selection, though it still
// lists the languages.
TEST_F(EnvironmentDlg, WithoutALibraryThereIsNoLanguageToChoose) {
    platform::SetCurrentResources(nullptr);
    media::g_languageIndex = media::kNoLanguageLibrary;
    auto dialog = Open();
    EXPECT_FALSE(dialog->LanguageCombo()->isEnabled());
    EXPECT_EQ(dialog->LanguageCombo()->currentIndex(), -1);
    EXPECT_EQ(ComboTexts(*dialog).front(), QStringLiteral("English"));  // the built-in texts
    Press(*dialog, environment_ids::kCancel);
    EXPECT_EQ(media::g_languageIndex, media::kNoLanguageLibrary);
    // Cancel has no opening language to return to and must not store one.
    EXPECT_EQ(StoredLibrary(), QStringLiteral("<none>"));
}

TEST_F(EnvironmentDlg, Screenshots) {
    ASSERT_TRUE(media::WriteEnvironmentValue("CapturePath", "/home/operator/KTR-204/Frame/"));
    ASSERT_TRUE(media::WriteEnvironmentValue("WaterMark", "/opt/KTR-204/Mark4015.raw"));
    for (int language : {media::kEnglish, media::kGerman}) {
        // The language is set before Open, so these pictures show a dialog built in it; the Korean
        // one further down shows a dialog switched while open.
        UseLanguage(language);
        auto dialog = Open();
        skin_test::SaveScreenshot(Shown(*dialog), QStringLiteral("environment-TAVO_4CH-%1")
                                                      .arg(language == media::kEnglish ? "Eng" : "German"));
    }
    UseLanguage(media::kEnglish);
    auto dialog = Open();
    Choose(*dialog, media::kKorean);
    skin_test::SaveScreenshot(Shown(*dialog), QStringLiteral("environment-TAVO_4CH-switched-to-Kor"));
    Press(*dialog, environment_ids::kCancel);
}
