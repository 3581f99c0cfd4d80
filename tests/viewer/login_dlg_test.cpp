/*
 * Drives the login and change-password dialogs with typed keys and set texts, and checks what they
 * leave in the settings. The fixture first removes both the program password and the
 * installation's initial one, so a test begins as on a first start unless it stores something. The
 * Login and Change helpers build a fresh dialog per call, press the key that confirms and hand
 * back the messages shown. State passes from one call to the next through the settings.
 */
#include "viewer/dialogs/login_dlg.h"

#include "platform/message_box.h"
#include "platform/settings_store.h"
#include "viewer/dialogs/program_password.h"
#include "viewer_test_support.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace viewer;
using platform::MessageInterceptor;
using viewer_test::Store;
using viewer_test::Stored;

namespace {

class ProgramPassword : public ::testing::Test {
protected:
    void SetUp() override {
        viewer_test::Forget(kProgramPasswordValue);
        platform::SettingsStore::Remove(platform::SettingsRoot::LocalMachine, kInstallationKey, kInitialPasswordValue);
    }
    // Runs the login dialog's Login with a typed password; the main window stands in as
    // a function that notes whether the login dialog was hidden meanwhile.
    struct LoginRun {
        QStringList messages;
        bool mainWindowRan = false;
        bool hiddenMeanwhile = false;
        // -1 means that the dialog was still open; a closed one gives its QDialog result instead,
        // such as Accepted.
        int result = -1;
    };
    static LoginRun Login(const QString& typed) {
        LoginRun run;
        MessageInterceptor messages;
        // The callback needs the dialog's address but is built before the dialog, so it goes
        // through this pointer, which is set before any key is sent.
        CLoginDlg* dialogPointer = nullptr;
        CLoginDlg dialog([&] {
            run.mainWindowRan = true;
            run.hiddenMeanwhile = !dialogPointer->isVisible();
        });
        dialogPointer = &dialog;
        dialog.show();
        QTest::keyClicks(dialog.PasswordEdit(), typed);
        QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Return);
        run.messages = messages.Texts();
        run.result = dialog.isVisible() ? -1 : dialog.result();
        return run;
    }
    // Runs the change dialog with the three texts and presses Change.
    static QStringList Change(const QString& current, const QString& newPassword, const QString& confirm,
                              bool* closed = nullptr) {
        MessageInterceptor messages;
        CPasswordDlg dialog;
        dialog.show();
        dialog.CurrentEdit()->setText(current);
        dialog.NewEdit()->setText(newPassword);
        dialog.ConfirmEdit()->setText(confirm);
        QTest::keyClick(dialog.ConfirmEdit(), Qt::Key_Enter);
        if (closed)
            *closed = !dialog.isVisible();
        return messages.Texts();
    }
};

}  // namespace

TEST_F(ProgramPassword, StoredFormsAndMatching) {
    const QString oneWay = MakeOneWayPassword("abc");
    // Old clear passwords have at most six characters, so a longer one-way form can't be taken for
    // one by its length.
    EXPECT_GT(oneWay.size(), kProgramPasswordMaxLength);
    EXPECT_FALSE(oneWay.contains("abc"));
    EXPECT_NE(MakeOneWayPassword("abc"), oneWay);  // a new salt each time
    struct Case {
        const char* name;
        QString stored;
        QString entered;
        bool matches;
    };
    // An empty entry doesn't match an empty stored value, and a long value in no known form
    // doesn't match even its own text. With two thousand million iterations PBKDF2 would run for a
    // very long time, so that case also needs the count refused before anything is derived.
    const Case cases[] = {
        {"one-way, right", oneWay, "abc", true},
        {"one-way, wrong", oneWay, "abd", false},
        {"one-way, case differs", oneWay, "ABC", false},
        {"one-way, empty", oneWay, "", false},
        {"old clear, right", "1234", "1234", true},
        {"old clear, trailing space", "1234", "1234 ", false},
        {"nothing stored", "", "", false},
        {"unknown long value", "abcdefghij", "abcdefghij", false},
        {"scheme with a bad digest", "pbkdf2-sha256$1000$c2FsdA==$eA==", "x", false},
        {"scheme with huge iterations", "pbkdf2-sha256$2000000000$c2FsdA==$" + QString(44, 'A'), "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchesStoredPassword(c.entered, c.stored), c.matches) << c.name;
    EXPECT_EQ(FormOfStoredPassword(oneWay), StoredPasswordForm::OneWay);
    // Six characters are the longest old clear form; a seventh makes the value unknown.
    EXPECT_EQ(FormOfStoredPassword("123456"), StoredPasswordForm::OldClear);
    EXPECT_EQ(FormOfStoredPassword("1234567"), StoredPasswordForm::Unknown);
    EXPECT_EQ(FormOfStoredPassword(""), StoredPasswordForm::None);
}

TEST_F(ProgramPassword, FirstStartOpensWithTheInitialPasswordAndStoresItsOneWayForm) {
    const LoginRun wrong = Login("111111");
    EXPECT_EQ(wrong.messages, QStringList{"Program password is wrong!!"});
    EXPECT_FALSE(wrong.mainWindowRan);
    // Even the failed login has replaced the missing value with the one-way form of the initial
    // password.
    const QString stored = Stored(kProgramPasswordValue);
    EXPECT_EQ(FormOfStoredPassword(stored), StoredPasswordForm::OneWay);
    EXPECT_FALSE(stored.contains("324132"));

    const LoginRun right = Login("324132");
    EXPECT_TRUE(right.messages.isEmpty());
    EXPECT_TRUE(right.mainWindowRan);
    EXPECT_TRUE(right.hiddenMeanwhile);
    EXPECT_EQ(right.result, QDialog::Accepted);
    // A new form would have a new salt, so equal text proves that the second login left the value
    // as it was.
    EXPECT_EQ(Stored(kProgramPasswordValue), stored);
}

TEST_F(ProgramPassword, TheInstallationChoosesTheInitialPassword) {
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, kInstallationKey, kInitialPasswordValue, "9876");
    // With no program password stored, the installation's value takes the place of the built-in
    // one, which then no longer opens the program.
    EXPECT_FALSE(Login("324132").mainWindowRan);
    EXPECT_TRUE(Login("9876").mainWindowRan);
    // A one-way form there is used as it stands.
    viewer_test::Forget(kProgramPasswordValue);
    // The program password stored by the logins above had to go first, or it would be checked in
    // place of this new value.
    platform::SettingsStore::Write(platform::SettingsRoot::LocalMachine, kInstallationKey, kInitialPasswordValue,
                                   MakeOneWayPassword("42"));
    EXPECT_TRUE(Login("42").mainWindowRan);
}

TEST_F(ProgramPassword, AnOldClearPasswordOpensOnceThenOnlyItsOneWayFormIsKept) {
    Store(kProgramPasswordValue, "4321");
    const LoginRun run = Login("4321");
    EXPECT_TRUE(run.mainWindowRan);
    const QString stored = Stored(kProgramPasswordValue);
    EXPECT_EQ(FormOfStoredPassword(stored), StoredPasswordForm::OneWay);
    EXPECT_TRUE(MatchesStoredPassword("4321", stored));
    EXPECT_TRUE(Login("4321").mainWindowRan);
}

TEST_F(ProgramPassword, TheEditTakesSixMaskedCharactersAndEscDoesNothing) {
    Store(kProgramPasswordValue, MakeOneWayPassword("123456"));
    MessageInterceptor messages;
    CLoginDlg dialog({});
    dialog.show();
    // Seven characters are typed; the trailing space is the seventh, and the edit's length limit
    // drops it.
    QTest::keyClicks(dialog.PasswordEdit(), "123456 ");
    EXPECT_EQ(dialog.PasswordEdit()->text(), "123456");
    EXPECT_EQ(dialog.PasswordEdit()->echoMode(), QLineEdit::Password);
    // QDialog closes on Esc by default, so the login dialog has to keep the key from doing that.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    viewer_test::Screenshot(dialog, "login");
    QTest::keyClick(dialog.PasswordEdit(), Qt::Key_Enter);
    EXPECT_TRUE(messages.Texts().isEmpty());
    EXPECT_TRUE(dialog.MainWindowRan());
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ProgramPassword, ChangeChecksTheCurrentPasswordAndTheConfirmation) {
    Store(kProgramPasswordValue, MakeOneWayPassword("old"));
    const QString before = Stored(kProgramPasswordValue);
    // Starts as true so that the checks for false below can't pass unless Change sets it.
    bool closed = true;
    // A wrong current password and a confirmation that differs give the same text, and both leave
    // the dialog open and the stored value untouched.
    EXPECT_EQ(Change("bad", "1234", "1234", &closed), QStringList{"Incorrect password!!"});
    EXPECT_FALSE(closed);
    EXPECT_EQ(Change("old", "1234", "1235", &closed), QStringList{"Incorrect password!!"});
    EXPECT_FALSE(closed);
    EXPECT_EQ(Stored(kProgramPasswordValue), before);

    EXPECT_EQ(Change("old", "1234", "1234", &closed), QStringList{"Password Changed!!"});
    EXPECT_TRUE(closed);
    EXPECT_EQ(FormOfStoredPassword(Stored(kProgramPasswordValue)), StoredPasswordForm::OneWay);
    EXPECT_FALSE(Login("old").mainWindowRan);
    EXPECT_TRUE(Login("1234").mainWindowRan);
}

TEST_F(ProgramPassword, AnEmptyNewPasswordBringsTheInitialOneBackAtOnce) {
    Store(kProgramPasswordValue, MakeOneWayPassword("old"));
    MessageInterceptor messages;
    CLoginDlg login({});
    login.show();
    // Modify runs the change dialog modally; it is answered once it is up.
    QTimer::singleShot(0, [] {
        // Queued before OnModify is called, this runs in the change dialog's own event loop, when
        // that dialog is the active modal widget.
        auto* change = qobject_cast<CPasswordDlg*>(QApplication::activeModalWidget());
        ASSERT_TRUE(change);
        // The new password and its confirmation stay empty, so they agree with each other.
        change->CurrentEdit()->setText("old");
        viewer_test::Screenshot(*change, "password-change");
        change->OnChange();
    });
    login.OnModify();
    EXPECT_EQ(messages.Texts(), QStringList{"Password Changed!!"});
    // The login dialog loaded the value again: empty, so the initial password is back.
    EXPECT_TRUE(MatchesStoredPassword("324132", Stored(kProgramPasswordValue)));
    QTest::keyClicks(login.PasswordEdit(), "324132");
    login.OnLogin();
    EXPECT_TRUE(login.MainWindowRan());
}

TEST_F(ProgramPassword, DialogTextsComeFromTheLanguageInUse) {
    // Set before the dialogs are built, since their titles are checked straight after
    // construction.
    viewer_test::ScopedLanguage german(media::kGerman);
    CLoginDlg login({});
    EXPECT_EQ(login.windowTitle(), "Brenlo_4CH Login");
    EXPECT_EQ(login.size(), DialogUnitsToPixels(0, 0, 109, 50).size());
    viewer_test::Screenshot(login, "login-german");
    CPasswordDlg change;
    EXPECT_EQ(change.windowTitle(), "Brenlo_4CH Password Modify");
    viewer_test::Screenshot(change, "password-change-german");
}
