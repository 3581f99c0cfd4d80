/*
 * Turns the program password into a salted PBKDF2 form, stores it in the settings and checks typed
 * text against it. FormOfStoredPassword sorts a stored string into one of four forms, and matching
 * and the choice of the initial password both branch on its answer. An empty string has two
 * meanings here: as a stored value it says that no password is set, as a result of
 * MakeOneWayPassword it says that the call failed. Callers that write a value have to keep the two
 * apart.
 */
#include "viewer/dialogs/program_password.h"

#include "media/app/registry_setting.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <QStringList>

namespace viewer {

namespace {

const QString kScheme = QStringLiteral("pbkdf2-sha256");
// Used for new values only. A check takes the count from the stored string, so changing this
// leaves existing passwords valid.
constexpr int kIterations = 100'000;
// Stored values from elsewhere are bounded, so that a changed setting cannot make the
// login take minutes.
constexpr int kMaxIterations = 10'000'000;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 32;

struct OneWayForm {
    int iterations = 0;
    QByteArray salt;
    QByteArray digest;
};

// Splits "scheme$iterations$salt$digest". Base64 text contains no '$', so a well-formed value has
// exactly four parts.
std::optional<OneWayForm> ParseOneWay(const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return std::nullopt;
    bool isNumber = false;
    OneWayForm form;
    form.iterations = parts[1].toInt(&isNumber);
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto digest = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The digest must have the full 32 bytes, because SameBytes rejects a different length and
    // such a value could not match.
    if (!isNumber || form.iterations < 1 || form.iterations > kMaxIterations || !salt || !digest ||
        salt.decoded.isEmpty() || digest.decoded.size() != kDigestBytes)
        return std::nullopt;
    form.salt = salt.decoded;
    form.digest = digest.decoded;
    return form;
}

QByteArray Digest(const QString& password, const QByteArray& salt, int iterations) {
    const QByteArray text = password.toUtf8();
    QByteArray digest(kDigestBytes, '\0');
    // OpenSSL returns 1 on success; a failure becomes an empty array, which is shorter than a real
    // digest and so matches no parsed form.
    if (PKCS5_PBKDF2_HMAC(text.constData(), static_cast<int>(text.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), static_cast<int>(salt.size()),
                          iterations, EVP_sha256(), kDigestBytes, reinterpret_cast<unsigned char*>(digest.data())) != 1)
        return {};
    return digest;
}

// Compares without stopping at the first difference.
bool SameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Differing bits of each byte pair are gathered with OR, so the result is zero only when all
    // bytes agree.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

QString ReadSetting(const QString& key, const QString& name) {
    QString value;
    if (!media::CRegistrySetting().ReadString(media::SettingsRoot::LocalMachine, key, name, value,
                                              media::kValueCapacity))
        return {};
    return value;
}

}  // namespace

StoredPasswordForm FormOfStoredPassword(const QString& stored) {
    if (stored.isEmpty())
        return StoredPasswordForm::None;
    // Length decides before parsing. A value made here has about 90 characters (13 for the scheme,
    // 6 for the count, 24 and 44 for the Base64 parts, 3 separators), so it is not mistaken for
    // clear text.
    if (stored.size() <= kProgramPasswordMaxLength)
        return StoredPasswordForm::OldClear;
    return ParseOneWay(stored) ? StoredPasswordForm::OneWay : StoredPasswordForm::Unknown;
}

QString MakeOneWayPassword(const QString& password) {
    QByteArray salt(kSaltBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), kSaltBytes) != 1)
        return {};
    const QByteArray digest = Digest(password, salt, kIterations);
    if (digest.isEmpty())
        return {};
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(kIterations)
        .arg(QString::fromLatin1(salt.toBase64()), QString::fromLatin1(digest.toBase64()));
}

bool MatchesStoredPassword(const QString& entered, const QString& stored) {
    switch (FormOfStoredPassword(stored)) {
    case StoredPasswordForm::OldClear:
        return entered == stored;
    case StoredPasswordForm::OneWay: {
        // The value has already parsed once in FormOfStoredPassword, so the optional holds a form.
        const auto form = ParseOneWay(stored);
        return SameBytes(Digest(entered, form->salt, form->iterations), form->digest);
    }
    // With no password set even empty input fails; LoadProgramPassword supplies the initial
    // password before it comes to that.
    case StoredPasswordForm::None:
    case StoredPasswordForm::Unknown:
        break;
    }
    return false;
}

QString InitialPasswordOneWay() {
    const QString configured = ReadSetting(kInstallationKey, kInitialPasswordValue);
    switch (FormOfStoredPassword(configured)) {
    case StoredPasswordForm::OneWay:
        return configured;
    case StoredPasswordForm::OldClear:
        return MakeOneWayPassword(configured);
    case StoredPasswordForm::None:
    case StoredPasswordForm::Unknown:
        break;
    }
    return MakeOneWayPassword(kDefaultInitialPassword);
}

QString LoadProgramPassword() {
    const QString stored = ReadSetting(media::kEnvironmentsKey, kProgramPasswordValue);
    if (!stored.isEmpty())
        return stored;
    // A new salt is drawn here, so the result is written back and later loads find the same string
    // instead of making another.
    const QString initial = InitialPasswordOneWay();
    media::WriteEnvironmentValue(kProgramPasswordValue, initial);
    return initial;
}

bool StoreProgramPassword(const QString& password) {
    const QString value = password.isEmpty() ? QString() : MakeOneWayPassword(password);
    // A failed conversion must not be written: the empty value would read as "no password set".
    if (!password.isEmpty() && value.isEmpty())
        return false;
    return media::WriteEnvironmentValue(kProgramPasswordValue, value);
}

}  // namespace viewer
