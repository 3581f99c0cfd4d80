/*
 * Seals and opens byte strings with AES-256-GCM under a 32-byte key kept in a file of the
 * effective user. Protect gets the key through Key(true), which may create the file; Unprotect
 * uses Key(false) and writes nothing. Both rely on one layout: a version byte, a 12-byte nonce,
 * cipher text as long as the plain text, and a 16-byte tag. A failed key, random or cipher step
 * ends in an empty optional, so unverified text does not reach the caller.
 */
#include "platform/data_protection.h"

#include "platform/paths.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>

#include <memory>

namespace platform {

namespace {

constexpr char kVersion = 1;
constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// The cipher text starts at offset 13. With the tag, a sealed value is 29 bytes longer than its
// plain text: 5 bytes become 34.
constexpr int kHeaderBytes = 1 + kNonceBytes;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext NewContext() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

const unsigned char* Bytes(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }
// data() detaches a shared array first, so writing through this pointer leaves other copies alone.
unsigned char* Bytes(QByteArray& data) { return reinterpret_cast<unsigned char*>(data.data()); }

// Reads the key; a key file of the wrong size, or one others may read, is not used.
std::optional<QByteArray> ReadKey(const QByteArray& path) {
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    // One byte more than a key, so that a longer file shows: 33 bytes read are not the expected
    // 32.
    QByteArray key(kKeyBytes + 1, '\0');
    // The checks use the open descriptor, so they hold for the very file that is read. A mode of
    // 0600 passes, 0640 does not.
    const bool sound = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && (status.st_mode & 077) == 0 &&
                       status.st_uid == ::geteuid() && ::read(fd, key.data(), key.size()) == kKeyBytes;
    ::close(fd);
    if (!sound)
        return std::nullopt;
    key.truncate(kKeyBytes);
    return key;
}

// Makes a new key file readable by its owner only. When another process made one at the
// same moment, theirs is used.
std::optional<QByteArray> CreateKey(const QByteArray& path) {
    QByteArray key(kKeyBytes, '\0');
    if (RAND_bytes(Bytes(key), kKeyBytes) != 1)
        return std::nullopt;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno == EEXIST ? ReadKey(path) : std::nullopt;
    const bool written = ::write(fd, key.constData(), key.size()) == kKeyBytes && ::fsync(fd) == 0;
    ::close(fd);
    // ReadKey would refuse a partial key file, and Key does not replace an existing one, so
    // leaving it would block every later attempt.
    if (!written) {
        ::unlink(path.constData());
        return std::nullopt;
    }
    return key;
}

}  // namespace

DataProtector DataProtector::ForCurrentUser() {
    const auto folder = ConfigDirectory();
    EnsurePrivateDirectory(folder);
    return DataProtector(QString::fromStdString((folder / "protection.key").string()));
}

std::optional<QByteArray> DataProtector::Key(bool create) const {
    const QByteArray path = QFile::encodeName(keyFile_);
    if (auto key = ReadKey(path))
        return key;
    if (!create || QFile::exists(keyFile_))
        return std::nullopt;  // never replace a key others' data may depend on
    return CreateKey(path);
}

std::optional<QByteArray> DataProtector::Protect(const QByteArray& plain) const {
    const auto key = Key(true);
    if (!key)
        return std::nullopt;
    QByteArray sealed(kHeaderBytes + plain.size() + kTagBytes, '\0');
    sealed[0] = kVersion;
    unsigned char* nonce = Bytes(sealed) + 1;
    // GCM must not see a nonce twice under one key, so each call draws a new one; equal texts seal
    // to different bytes.
    if (RAND_bytes(nonce, kNonceBytes) != 1)
        return std::nullopt;
    auto context = NewContext();
    int length = 0;
    int finalLength = 0;
    // A null output pointer feeds the byte as authenticated data only. The tag exists only after
    // the final step, hence the order.
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), nonce) != 1 ||
        EVP_EncryptUpdate(context.get(), nullptr, &length, Bytes(sealed), 1) != 1 ||  // the version is bound too
        EVP_EncryptUpdate(context.get(), Bytes(sealed) + kHeaderBytes, &length, Bytes(plain), plain.size()) != 1 ||
        EVP_EncryptFinal_ex(context.get(), Bytes(sealed) + kHeaderBytes + length, &finalLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kTagBytes,
                            Bytes(sealed) + kHeaderBytes + plain.size()) != 1)
        return std::nullopt;
    return sealed;
}

std::optional<QByteArray> DataProtector::Unprotect(const QByteArray& sealed) const {
    // 29 bytes is a sealed empty text; anything shorter would make textLength negative.
    if (sealed.size() < kHeaderBytes + kTagBytes || sealed[0] != kVersion)
        return std::nullopt;
    const auto key = Key(false);
    if (!key)
        return std::nullopt;
    const int textLength = sealed.size() - kHeaderBytes - kTagBytes;
    QByteArray plain(textLength, '\0');
    QByteArray tag = sealed.right(kTagBytes);
    auto context = NewContext();
    int length = 0;
    int finalLength = 0;
    // The tag must be set before the final step, which compares it; until that succeeds, plain
    // holds unverified bytes.
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, Bytes(*key), Bytes(sealed) + 1) != 1 ||
        EVP_DecryptUpdate(context.get(), nullptr, &length, Bytes(sealed), 1) != 1 ||
        EVP_DecryptUpdate(context.get(), Bytes(plain), &length, Bytes(sealed) + kHeaderBytes, textLength) != 1 ||
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kTagBytes, Bytes(tag)) != 1 ||
        EVP_DecryptFinal_ex(context.get(), Bytes(plain) + length, &finalLength) != 1)
        return std::nullopt;
    return plain;
}

}  // namespace platform
