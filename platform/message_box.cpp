#include "platform/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QThread>

#include <cstdio>
#include <mutex>

namespace platform {

struct MessageInterceptor::State {
    mutable std::mutex mutex;
    Answer answer;
    std::vector<MessageRequest> requests;
    std::shared_ptr<State> previous;  // interceptors nest; the innermost answers
};

namespace {

std::mutex g_interceptorMutex;
std::shared_ptr<MessageInterceptor::State> g_interceptor;

MessageResult FirstButton(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::YesNo:
    case MessageButtons::YesNoCancel: return MessageResult::Yes;
    case MessageButtons::RetryCancel: return MessageResult::Retry;
    default: return MessageResult::Ok;
    }
}

QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::RetryCancel: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
    }
}

QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Critical: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    default: return QMessageBox::NoIcon;
    }
}

MessageResult FromQt(int button) {
    switch (button) {
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Retry: return MessageResult::Retry;
    default: return MessageResult::Ok;
    }
}

MessageResult RunBox(const MessageRequest& request) {
    QMessageBox box(ToQt(request.icon), request.title, request.text, ToQt(request.buttons),
                    QApplication::activeWindow());
    return FromQt(box.exec());
}

}  // namespace

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

MessageResult ShowMessage(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) {
    QCoreApplication* app = QCoreApplication::instance();
    MessageRequest request{text, title.isEmpty() ? QCoreApplication::applicationName() : title, buttons, icon,
                           app == nullptr || QThread::currentThread() == app->thread()};

    std::shared_ptr<MessageInterceptor::State> interceptor;
    {
        std::lock_guard lock(g_interceptorMutex);
        interceptor = g_interceptor;
    }
    if (interceptor) {
        MessageInterceptor::Answer answer;
        {
            std::lock_guard lock(interceptor->mutex);
            interceptor->requests.push_back(request);
            answer = interceptor->answer;
        }
        if (!request.onGuiThread)
            return MessageResult::Ok;
        return answer ? answer(request) : FirstButton(buttons);
    }

    if (qobject_cast<QApplication*>(app) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return FirstButton(buttons);
    }
    if (!request.onGuiThread) {
        QMetaObject::invokeMethod(app, [request] { RunBox(request); }, Qt::QueuedConnection);
        return MessageResult::Ok;
    }
    return RunBox(request);
}

MessageInterceptor::MessageInterceptor(Answer answer) : state_(std::make_shared<State>()) {
    state_->answer = std::move(answer);
    std::lock_guard lock(g_interceptorMutex);
    state_->previous = g_interceptor;
    g_interceptor = state_;
}

MessageInterceptor::~MessageInterceptor() {
    std::lock_guard lock(g_interceptorMutex);
    if (g_interceptor == state_)
        g_interceptor = state_->previous;
}

std::vector<MessageRequest> MessageInterceptor::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

QStringList MessageInterceptor::Texts() const {
    QStringList texts;
    for (const MessageRequest& request : Requests())
        texts.append(request.text);
    return texts;
}

void MessageInterceptor::Clear() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
}

bool MessageInterceptor::WaitForCount(std::size_t count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            std::lock_guard lock(state_->mutex);
            if (state_->requests.size() >= count)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        if (OnGuiThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QThread::msleep(5);
    }
}

}  // namespace platform
