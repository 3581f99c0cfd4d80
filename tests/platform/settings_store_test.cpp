/*
 * Exercises the settings store through real files: values are written, read back and removed under
 * two roots, and the file itself is inspected or changed from outside. Most tests share one key in
 * the LocalMachine root, so they use different value names to keep out of each other's way.
 */
#include "platform/settings_store.h"

#include <QSettings>

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::SettingsRoot;
using platform::SettingsStore;

namespace {
const QString kKey = QStringLiteral("Software\\Qeltro\\DVR\\Environments\\");
}

TEST(SettingsStore, MissingValueReadsAsNothing) {
    EXPECT_FALSE(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "Nothing").has_value());
}

TEST(SettingsStore, RoundTripsTextThatIniFilesTreatSpecially) {
    // Text that an INI reader could mistake for something else: commas for a list, a leading @ for
    // an encoded type, a backslash for an escape, a semicolon for a comment. The empty string must
    // come back as a present, empty value, unlike a missing one, which reads as nothing.
    const QStringList values = {"0", "", "a, b, c", "@Variant(x)", "C:\\Frame\\", "x=y;z", "한글 텍스트",
                                QString(300, QLatin1Char('p'))};
    for (const QString& value : values) {
        ASSERT_TRUE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "Value", value));
        EXPECT_EQ(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "Value"), value);
    }
}

TEST(SettingsStore, BackslashAndSlashPathsNameTheSameKey) {
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::CurrentUser, "Software\\KTR-204\\TAVO_4CH\\Settings", "Resource",
                                     "TAVO_4CH_LangKor.DLL"));
    // The slash at the end makes no difference either.
    EXPECT_EQ(SettingsStore::Read(SettingsRoot::CurrentUser, "Software/KTR-204/TAVO_4CH/Settings/", "Resource"),
              QStringLiteral("TAVO_4CH_LangKor.DLL"));
}

TEST(SettingsStore, RootsAreSeparate) {
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::CurrentUser, kKey, "OnlyUser", "1"));
    // The same key and name under the other root must stay unset.
    EXPECT_FALSE(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "OnlyUser").has_value());
}

TEST(SettingsStore, FilesAreOwnerOnly) {
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "EventSound", "0"));
    // The second write changes a file that already exists, so the mode has to survive an update as
    // well as the creation.
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "EventSound", "1"));
    struct stat st {};
    ASSERT_EQ(::stat(SettingsStore::FilePath(SettingsRoot::LocalMachine).toLocal8Bit().constData(), &st), 0);
    // The mask leaves the permission bits and removes the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(SettingsStore, SeesWhatAnotherProgramWroteSinceTheLastAccess) {
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "CapturePath", "/old/"));
    {
        // Another program writes the same file behind this one's back.
        QSettings other(SettingsStore::FilePath(SettingsRoot::LocalMachine), QSettings::IniFormat);
        // QSettings writes to disk at the latest when it is destroyed, so the inner scope has to
        // close before the read below. A value cached from the first write would still give
        // "/old/".
        other.setValue("Software/Qeltro/DVR/Environments/CapturePath", "/new/");
    }
    EXPECT_EQ(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "CapturePath"), QStringLiteral("/new/"));
}

TEST(SettingsStore, RemoveDeletesOneValue) {
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "A", "1"));
    ASSERT_TRUE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "B", "2"));
    ASSERT_TRUE(SettingsStore::Remove(SettingsRoot::LocalMachine, kKey, "A"));
    EXPECT_FALSE(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "A").has_value());
    // The neighbour under the same key must survive, which shows that Remove does not take the
    // whole key.
    EXPECT_EQ(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "B"), QStringLiteral("2"));
}

TEST(SettingsStore, WriteFailsWhenTheFolderCannotExist) {
    ::setenv("KTR_CONFIG_DIR", "/dev/null/settings", 1);
    // /dev/null is a device, not a folder, so nothing can be created beneath it, whatever rights
    // the user has. Write reports the failure, while Read treats the unreachable file as one
    // without the value.
    EXPECT_FALSE(SettingsStore::Write(SettingsRoot::LocalMachine, kKey, "A", "1"));
    EXPECT_FALSE(SettingsStore::Read(SettingsRoot::LocalMachine, kKey, "A").has_value());
}
