#pragma once
// The fields a DVR entry of the client's address book and of the multi-viewer's DVR list
// share: a name, the DVR's address and port, and the login password. Both lists are
// kept in text files of comma-separated lines and their values go into the DVR's
// requests, so one set of rules says what a field may hold.
#include <QString>
#include <QStringView>

namespace media {

// The longest texts the dialogs' edits take.
constexpr int kDvrNameMaxLength = 12;
constexpr int kDvrAddressMaxLength = 20;
constexpr int kPortMaxLength = 5;
constexpr int kPasswordMaxLength = 6;
// The port an entry added without one gets.
inline const QString kDefaultPort = QStringLiteral("80");

// Whether a text may stand in a field. Empty texts are refused; the "Prefix" forms
// accept what may still become a valid field while it is typed (empty included).
// A name and a password take any printable text but the comma; an address is a host name
// or dotted address (letters, digits, '.', '-', '_'), so it cannot change the request it
// is put in; a port is decimal digits.
bool IsValidDvrName(QStringView text);
bool IsValidDvrAddress(QStringView text);
bool IsValidPort(QStringView text);
bool IsValidPassword(QStringView text);
bool IsDvrNamePrefix(QStringView text);
bool IsDvrAddressPrefix(QStringView text);
bool IsPortPrefix(QStringView text);
bool IsPasswordPrefix(QStringView text);

}  // namespace media
