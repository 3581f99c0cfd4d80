#include "setup/link/http_link.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace setup {

namespace {

const char* const kAnswerProperty = "ktrAnswer";
const char* const kCutProperty = "ktrCut";

}  // namespace

HttpLink::HttpLink(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    // The DVR sits on the installer's network; its configuration (with passwords) is not
    // sent through a proxy.
    manager_->setProxy(QNetworkProxy::NoProxy);
}

HttpLink::~HttpLink() { AbortAwaited(); }

void HttpLink::SetTarget(const QString& host, int port) {
    host_ = host;
    port_ = port;
}

QString HttpLink::Url() const {
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host_);
    url.setPort(port_);
    url.setPath(QStringLiteral("/cgi-bin/webapp.cgi"));
    return url.toString();
}

QByteArray HttpLink::RequestBody(std::string_view frames) {
    QByteArray body("MODE=5&OP=16&LEN=");
    body += QByteArray::number(static_cast<qulonglong>(frames.size()));
    body += "&REQ=";
    body += QByteArray(frames.data(), static_cast<qsizetype>(frames.size()));
    return body;
}

void HttpLink::Post(std::uint64_t request, std::string_view frames, bool awaited) {
    if (awaited)
        AbortAwaited();
    QNetworkRequest http{QUrl(Url())};
    http.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    http.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QNetworkReply* reply = manager_->post(http, RequestBody(frames));
    reply->setProperty(kAnswerProperty, QByteArray());
    if (awaited)
        awaited_ = reply;
    connect(reply, &QNetworkReply::readyRead, this, [reply] {
        QByteArray answer = reply->property(kAnswerProperty).toByteArray();
        answer += reply->read(kMaxAnswerBytes - answer.size());
        reply->setProperty(kAnswerProperty, answer);
        if (answer.size() >= kMaxAnswerBytes && !reply->property(kCutProperty).toBool()) {
            reply->setProperty(kCutProperty, true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, request] { Finished(reply, request); });
}

void HttpLink::AbortAwaited() {
    QNetworkReply* reply = awaited_;
    awaited_ = nullptr;
    if (reply) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void HttpLink::Finished(QNetworkReply* reply, std::uint64_t request) {
    reply->deleteLater();
    if (reply != awaited_)
        return;  // an answer nobody waits for
    awaited_ = nullptr;
    std::optional<std::string> body;
    const bool cut = reply->property(kCutProperty).toBool();
    // Any HTTP response counts, whatever its status: the markers in the body decide.
    if (cut || reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) {
        QByteArray answer = reply->property(kAnswerProperty).toByteArray();
        if (!cut)
            answer += reply->read(kMaxAnswerBytes - answer.size());
        body = answer.toStdString();
    }
    if (onAnswer)
        onAnswer(request, std::move(body));
}

}  // namespace setup
