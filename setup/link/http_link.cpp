/*
 * Wraps DVR frames in form bodies and posts them, holding one awaited request at most, beside a
 * list of requests whose answers are dropped. SetTarget has to come before Post, because each
 * request copies the host and port when it is built. An awaited answer passes through Answered,
 * which matches its number with awaitedRequest_ before onAnswer hears of it.
 */
#include "setup/link/http_link.h"

#include <algorithm>

namespace setup {

namespace {

constexpr std::string_view kTarget = "/cgi-bin/webapp.cgi";
constexpr std::string_view kContentType = "Content-Type:application/x-www-form-urlencoded";

}  // namespace

HttpLink::HttpLink(QObject* parent) : QObject(parent) {}

// The requests still running are dropped before the link goes.
HttpLink::~HttpLink() {
    awaited_.reset();
    unawaited_.clear();
}

void HttpLink::SetTarget(const QString& host, int port) {
    host_ = host.toStdString();
    port_ = port;
}

QString HttpLink::Url() const {
    return QStringLiteral("http://%1:%2%3")
        .arg(QString::fromStdString(host_))
        .arg(port_)
        .arg(QLatin1String(kTarget.data(), static_cast<qsizetype>(kTarget.size())));
}

// LEN counts the frames alone, not the whole body: "X3030Y" becomes
// "MODE=5&OP=16&LEN=6&REQ=X3030Y". The frames go in unchanged, without form encoding.
std::string HttpLink::RequestBody(std::string_view frames) {
    std::string body = "MODE=5&OP=16&LEN=";
    body += std::to_string(frames.size());
    body += "&REQ=";
    body += frames;
    return body;
}

platform::HttpPostRequest HttpLink::StepRequest(std::string_view frames) const {
    platform::HttpPostRequest request;
    request.host = host_;
    // Without the clamp the cast would wrap, turning 65536 into port 0.
    request.port = static_cast<std::uint16_t>(std::clamp(port_, 0, 65535));
    request.target = std::string(kTarget);
    request.headerLines = {std::string(kContentType)};
    request.body = RequestBody(frames);
    request.timeouts = {kStepTimeout, kStepTimeout, kStepTimeout};
    request.maxBodyBytes = kMaxAnswerBytes;
    return request;
}

void HttpLink::Post(std::uint64_t request, std::string_view frames, bool awaited) {
    if (awaited) {
        AbortAwaited();
        awaitedRequest_ = request;
        awaited_ = std::make_unique<platform::AsyncHttpPost>(
            StepRequest(frames), this,
            [this, request](platform::HttpPostAnswer answer) { Answered(request, std::move(answer)); });
        return;
    }
    // Its answer goes nowhere; the request is let go once it has ended.
    const auto slot = unawaited_.emplace(unawaited_.end());
    *slot = std::make_unique<platform::AsyncHttpPost>(StepRequest(frames), this,
                                                      [this, slot](platform::HttpPostAnswer) { unawaited_.erase(slot); });
}

void HttpLink::AbortAwaited() { awaited_.reset(); }

void HttpLink::Answered(std::uint64_t request, platform::HttpPostAnswer answer) {
    // An answer that arrives after its request was abandoned or replaced stops here, so it cannot
    // be taken for the current step's.
    if (!awaited_ || request != awaitedRequest_)
        return;
    // Cleared before onAnswer runs: a handler may post the next step from inside the callback, and
    // a reset after it would drop that new request.
    awaited_.reset();
    // Any HTTP response counts, whatever its status, also one that broke off: the markers
    // in the body decide.
    std::optional<std::string> body;
    // Without a positive status the body stays nullopt, which is distinct from a response whose
    // body is empty.
    if (answer.statusCode > 0)
        body = std::move(answer.body);
    if (onAnswer)
        onAnswer(request, std::move(body));
}

}  // namespace setup
