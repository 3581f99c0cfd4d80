#pragma once
// The configuration transfer's HTTP carrier: each step is one POST of
// "MODE=5&OP=16&LEN=<length>&REQ=<frames>" to "/cgi-bin/webapp.cgi" on the DVR, with the
// one header line "Content-Type:application/x-www-form-urlencoded", over the suite's HTTP
// layer; its answer is the whole response body, delivered on the thread that posted it.
#include "platform/http_async.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

class HttpLink : public QObject {
    Q_OBJECT
public:
    // An answer longer than this is not a DVR's: it is cut here and read no further.
    static constexpr std::size_t kMaxAnswerBytes = 256 * 1024;
    // Connecting, waiting for the answer and for more of its body: as long as the
    // transfer's own time-out, which abandons an awaited step before.
    static constexpr std::chrono::milliseconds kStepTimeout{60000};

    explicit HttpLink(QObject* parent = nullptr);
    ~HttpLink() override;

    // The DVR's address (a host name or dotted IPv4, checked by the login) and port.
    void SetTarget(const QString& host, int port);
    QString Url() const;

    // Posts one step. An awaited request replaces the one awaited before it (which is
    // abandoned); the answer of one that is not awaited is dropped.
    void Post(std::uint64_t request, std::string_view frames, bool awaited);
    // Abandons the awaited request; its answer never comes.
    void AbortAwaited();

    // The answer of an awaited request: the body (whatever the HTTP status), or nothing
    // when no response came (refused connection, unknown host, no answer in time).
    std::function<void(std::uint64_t request, std::optional<std::string> body)> onAnswer;

    // The form body of a step, and the request that carries it.
    static std::string RequestBody(std::string_view frames);
    platform::HttpPostRequest StepRequest(std::string_view frames) const;

private:
    void Answered(std::uint64_t request, platform::HttpPostAnswer answer);

    std::string host_;
    int port_ = 80;
    std::unique_ptr<platform::AsyncHttpPost> awaited_;
    std::uint64_t awaitedRequest_ = 0;
    // Sent and not awaited: kept until they end.
    std::list<std::unique_ptr<platform::AsyncHttpPost>> unawaited_;
};

}  // namespace setup
