#pragma once
// The configuration transfer's HTTP carrier: each step is one POST of
// "MODE=5&OP=16&LEN=<length>&REQ=<frames>" to "/cgi-bin/webapp.cgi" on the DVR, and its
// answer is the whole response body, delivered on the thread that posted it.
#include <QByteArray>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QNetworkAccessManager;
class QNetworkReply;

namespace setup {

class HttpLink : public QObject {
    Q_OBJECT
public:
    // An answer longer than this is not a DVR's: it is cut here and read no further.
    static constexpr qint64 kMaxAnswerBytes = 256 * 1024;

    explicit HttpLink(QObject* parent = nullptr);
    ~HttpLink() override;

    // The DVR's address (a host name or dotted IPv4, checked by the login) and port.
    void SetTarget(const QString& host, int port);
    QString Url() const;

    // Posts one step. An awaited request replaces the one awaited before it (which is
    // aborted); the answer of one that is not awaited is dropped.
    void Post(std::uint64_t request, std::string_view frames, bool awaited);
    // Abandons the awaited request; its answer never comes.
    void AbortAwaited();

    // The answer of an awaited request: the body (whatever the HTTP status), or nothing
    // when no response came (refused connection, unknown host, a broken connection).
    std::function<void(std::uint64_t request, std::optional<std::string> body)> onAnswer;

    // The form body of a step.
    static QByteArray RequestBody(std::string_view frames);

private:
    void Finished(QNetworkReply* reply, std::uint64_t request);

    QNetworkAccessManager* manager_;
    QString host_;
    int port_ = 80;
    QNetworkReply* awaited_ = nullptr;
};

}  // namespace setup
