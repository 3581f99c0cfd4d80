#pragma once
// The multi-viewer's program password: kept only as a salted one-way form in the shared
// setting "Program Password", matched against what the user types, never shown or logged.
#include <QString>

#include <optional>

namespace viewer {

constexpr int kProgramPasswordMaxLength = 6;

inline const QString kProgramPasswordValue = QStringLiteral("Program Password");
// The installation's own choice of the password that applies while none is set, in clear
// (1-6 characters) or one-way form, under kInstallationKey; without it, kDefaultInitialPassword.
inline const QString kInstallationKey = QStringLiteral("Software\\Qeltro\\DVR\\Brenlo_4CH\\");
inline const QString kInitialPasswordValue = QStringLiteral("Initial Program Password");
inline const QString kDefaultInitialPassword = QStringLiteral("324132");

enum class StoredPasswordForm {
    None,      // empty: no password set
    OneWay,    // "pbkdf2-sha256$<iterations>$<salt>$<digest>"
    OldClear,  // 1-6 characters left in clear by an earlier installation
    Unknown,   // anything else; nothing matches it
};
StoredPasswordForm FormOfStoredPassword(const QString& stored);

// The one-way form of a password with a new random salt; empty when no salt can be made.
QString MakeOneWayPassword(const QString& password);
// Whether typed text matches a stored value: its digest with the stored salt and
// iterations for the one-way form, the exact text for an old clear value.
bool MatchesStoredPassword(const QString& entered, const QString& stored);

// The one-way form of the password that applies while none is set.
QString InitialPasswordOneWay();

// The stored value as the login and change dialogs use it: "Program Password" as read,
// or, when it is missing, empty or unreadable, the initial password's one-way form,
// which is written back (a failed write is silent).
QString LoadProgramPassword();
// Writes a new password's one-way form, or an empty value for an empty password.
bool StoreProgramPassword(const QString& password);

}  // namespace viewer
