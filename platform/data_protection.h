#pragma once
// Reversible protection of small secrets for the user who protected them: what the
// programs use for passwords that a file must keep (the DVR logins of the multi-viewer's
// channel list). The key is a random 256-bit key in a file only the user can read
// (created at first use in ConfigDirectory()); data is sealed with AES-256-GCM, so a
// changed or foreign value is refused rather than read wrongly.
#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

class DataProtector {
public:
    // The user's own protector: its key file lives in ConfigDirectory().
    static DataProtector ForCurrentUser();
    // A protector over a key file of one's choice (tests, other users' folders).
    explicit DataProtector(QString keyFile) : keyFile_(std::move(keyFile)) {}

    // The sealed bytes (version, nonce, cipher text, tag); nothing when no key can be
    // read or made.
    std::optional<QByteArray> Protect(const QByteArray& plain) const;
    // The original bytes; nothing for data not sealed with this key or changed since.
    // Never creates a key.
    std::optional<QByteArray> Unprotect(const QByteArray& sealed) const;

    const QString& KeyFile() const { return keyFile_; }

private:
    std::optional<QByteArray> Key(bool create) const;

    QString keyFile_;
};

}  // namespace platform
