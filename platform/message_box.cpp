/*
 * Puts messages in front of the user as Qt boxes, or passes them to an interceptor or to stderr.
 * ShowMessage picks the way: the innermost interceptor first, stderr when there is no
 * QApplication, a modal box on the GUI thread, and a queued box from any other thread.
 * g_outstanding counts boxes from request to answer, and OnBoxAnswered releases the actions held
 * by AfterMessagesAnswered when it reaches zero. The queue of posted boxes and the list of waiting
 * actions have no lock, because they are used on the GUI thread only.
 */
#include "platform/message_box.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QSpacerItem>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace platform {

// Held through shared pointers, so a ShowMessage call already under way can finish with it after
// its interceptor has ended.
struct MessageInterceptor::State {
    // Guards `requests`, which any thread may add to.
    mutable std::mutex mutex;
    Answer answer;
    bool showBoxes = false;
    std::vector<MessageRequest> requests;
    std::shared_ptr<State> previous;  // interceptors nest; the innermost answers
};

namespace {

// Guards the g_interceptor pointer and the chain behind it, not the contents of a State.
std::mutex g_interceptorMutex;
std::shared_ptr<MessageInterceptor::State> g_interceptor;

// The answer when no user is asked. Ok and OkCancel both fall to the default.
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

// Takes the value of QMessageBox::exec, which is the standard button's number.
MessageResult FromQt(int button) {
    switch (button) {
    case QMessageBox::Cancel: return MessageResult::Cancel;
    case QMessageBox::Yes: return MessageResult::Yes;
    case QMessageBox::No: return MessageResult::No;
    case QMessageBox::Retry: return MessageResult::Retry;
    default: return MessageResult::Ok;
    }
}

// The window a box belongs on: the dialog the user must answer first, else the window
// they work in, else (none of ours is active) one that is shown.
QWidget* WindowForMessages() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // The type check passes over pop-ups, tool tips and the like, which are top-level widgets too.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = window->windowType();
        if (window->isVisible() && (type == Qt::Window || type == Qt::Dialog))
            return window;
    }
    return nullptr;
}

// Blocks until the user answers. exec runs an event loop of its own, so queued calls, new posted
// messages among them, are handled while the box is open.
MessageResult RunBox(const MessageRequest& request) {
    QMessageBox box(ToQt(request.icon), request.title, request.text, ToQt(request.buttons), WindowForMessages());
    // The box sizes itself from its layout; a spacer across it keeps the title whole.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The spacer goes into a new row below the others, spans every column and has no height,
        // so it only sets a least width. The layout takes ownership of it.
        grid->addItem(new QSpacerItem(MessageBoxWidthForTitle(request.title), 0, QSizePolicy::Fixed),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    box.raise();
    box.activateWindow();
    return FromQt(box.exec());
}

// Boxes asked for and not answered yet; a posted box counts from the moment it is posted,
// so that a report posted after it waits for it (AfterMessagesAnswered).
std::atomic<int> g_outstanding{0};

// GUI thread only.
struct WaitingAction {
    // Becomes null when the object is destroyed; the action is then dropped.
    QPointer<QObject> context;
    std::function<void()> action;
};
std::vector<WaitingAction> g_waiting;
std::deque<MessageRequest> g_posted;
// True while ShowPostedBoxes is working through g_posted.
bool g_postedBoxOpen = false;

// Must follow each box counted in g_outstanding. With two boxes outstanding the first answer
// leaves 1 and releases nothing; the second reaches 0 and releases every waiting action.
void OnBoxAnswered() {
    if (--g_outstanding > 0 || g_waiting.empty())
        return;
    std::vector<WaitingAction> waiting;
    waiting.swap(g_waiting);
    // Queued: the code that showed the box goes on first, as it would without a waiter.
    for (WaitingAction& entry : waiting)
        if (entry.context)
            QMetaObject::invokeMethod(entry.context.data(), std::move(entry.action), Qt::QueuedConnection);
}

// Posted boxes, one after another: a second one opened inside the first one's loop would
// stack over it.
void ShowPostedBoxes() {
    // Reached from inside an open box's event loop. The new request is already in g_posted, and
    // the outer loop shows it next.
    if (g_postedBoxOpen)
        return;
    g_postedBoxOpen = true;
    while (!g_posted.empty()) {
        // Copied out and removed first, because the deque can grow while RunBox is running.
        const MessageRequest request = g_posted.front();
        g_posted.pop_front();
        RunBox(request);
        // Counted after each box, so waiting actions need not wait for this loop to return.
        OnBoxAnswered();
    }
    g_postedBoxOpen = false;
}

}  // namespace

int MessageBoxWidthForTitle(const QString& title) {
    // Room for the window manager's icon, close button and margins beside the title.
    constexpr int kTitleBarRoom = 120;
    QFont font = QApplication::font();
    font.setBold(true);
    // A title 300 pixels wide in the bold font gives 420.
    return QFontMetrics(font).horizontalAdvance(title) + kTitleBarRoom;
}

// Called from another thread, it posts itself to the context's thread, so the context must live on
// the GUI thread. A worker that calls ShowMessage first is sure to wait for that box, which was
// counted when it was posted.
void AfterMessagesAnswered(QObject* context, std::function<void()> action) {
    if (!OnGuiThread()) {
        QMetaObject::invokeMethod(
            context, [context, action = std::move(action)]() mutable { AfterMessagesAnswered(context, std::move(action)); },
            Qt::QueuedConnection);
        return;
    }
    if (g_outstanding.load() <= 0) {
        // Runs inside this call, before it returns, not through the event queue.
        action();
        return;
    }
    g_waiting.push_back(WaitingAction{context, std::move(action)});
}

bool OnGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app != nullptr && QThread::currentThread() == app->thread();
}

MessageResult ShowMessage(const QString& text, const QString& title, MessageButtons buttons, MessageIcon icon) {
    QCoreApplication* app = QCoreApplication::instance();
    // Without an application object the caller counts as the GUI thread here, unlike in
    // OnGuiThread, so an interceptor's answer function is still asked.
    MessageRequest request{text, title.isEmpty() ? QCoreApplication::applicationName() : title, buttons, icon,
                           app == nullptr || QThread::currentThread() == app->thread()};

    std::shared_ptr<MessageInterceptor::State> interceptor;
    {
        // The copied pointer keeps the state alive without holding the lock for the rest of the
        // call.
        std::lock_guard lock(g_interceptorMutex);
        interceptor = g_interceptor;
    }
    if (interceptor) {
        MessageInterceptor::Answer answer;
        {
            std::lock_guard lock(interceptor->mutex);
            interceptor->requests.push_back(request);
            // Copied so that it runs outside the lock: an answer function may itself call Requests
            // or ShowMessage.
            answer = interceptor->answer;
        }
        if (!interceptor->showBoxes) {
            // The same result as for a box posted from a worker; the answer function is not asked.
            if (!request.onGuiThread)
                return MessageResult::Ok;
            return answer ? answer(request) : FirstButton(buttons);
        }
    }

    // A plain QCoreApplication cannot show widgets, so the text goes to stderr.
    if (qobject_cast<QApplication*>(app) == nullptr) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.title), qPrintable(request.text));
        return FirstButton(buttons);
    }
    // Counted before the box is posted, so an AfterMessagesAnswered that follows at once already
    // sees it.
    ++g_outstanding;
    if (!request.onGuiThread) {
        QMetaObject::invokeMethod(
            app,
            [request] {
                g_posted.push_back(request);
                ShowPostedBoxes();
            },
            Qt::QueuedConnection);
        return MessageResult::Ok;
    }
    const MessageResult result = RunBox(request);
    OnBoxAnswered();
    return result;
}

MessageInterceptor::MessageInterceptor(Answer answer) : state_(std::make_shared<State>()) {
    // Set before the state is published below, so no message meets an interceptor without its
    // answer function.
    state_->answer = std::move(answer);
    std::lock_guard lock(g_interceptorMutex);
    state_->previous = g_interceptor;
    g_interceptor = state_;
}

MessageInterceptor::MessageInterceptor(ShowBoxes) : MessageInterceptor() { state_->showBoxes = true; }

// Interceptors should end in the reverse order of their creation: only the innermost one is taken
// off the chain.
MessageInterceptor::~MessageInterceptor() {
    std::lock_guard lock(g_interceptorMutex);
    if (g_interceptor == state_)
        g_interceptor = state_->previous;
}

// Returns a copy, so the caller can go through it while other threads add messages.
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

// The count is checked before the deadline, so a time-out of 0 still gives one honest look.
bool MessageInterceptor::WaitForCount(std::size_t count, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        {
            // Released before events are processed, because a handler may call ShowMessage, which
            // takes the same lock.
            std::lock_guard lock(state_->mutex);
            if (state_->requests.size() >= count)
                return true;
        }
        if (deadline.hasExpired())
            return false;
        // The GUI thread has to keep handling events, or messages that depend on them would not
        // arrive.
        if (OnGuiThread())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QThread::msleep(5);
    }
}

}  // namespace platform
