#pragma once
// The one way the programs put a message in front of the user.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MessageIcon { None, Information, Warning, Critical, Question };
enum class MessageResult { Ok, Cancel, Yes, No, Retry };

struct MessageRequest {
    QString text;
    QString title;
    MessageButtons buttons = MessageButtons::Ok;
    MessageIcon icon = MessageIcon::None;
    bool onGuiThread = true;  // false: posted from a worker, nobody waited for the answer
};

// True on the application's GUI thread (false before the application object exists).
bool OnGuiThread();

// Shows a message box. On the GUI thread it is modal and returns the user's answer.
// From any other thread it is posted to the GUI thread and returns Ok at once: a worker
// that waited for the user could deadlock against a stop that joins it. Posted boxes come
// up one after another, never stacked. A box comes up on top of the window the user works
// in: the active modal dialog when there is one. An empty title means the application's
// name.
MessageResult ShowMessage(const QString& text, const QString& title = {},
                          MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);

// Runs `action` on the GUI thread once every message box asked for so far (posted from a
// worker or open on the GUI thread) has been answered; at once when none is outstanding.
// A window that reacts to a report after its message uses it, so that what it opens
// does not cover the message. `context` (required) runs it; nothing runs when it is gone.
void AfterMessagesAnswered(QObject* context, std::function<void()> action);

// The width a box needs for its title to be shown whole beside a window manager's buttons.
int MessageBoxWidthForTitle(const QString& title);

// While one exists, messages are answered by it instead of shown: tests read the texts
// and choose the answers. Requests are recorded on the calling thread, in order.
// Interceptors nest: the newest one answers until it ends.
class MessageInterceptor {
public:
    using Answer = std::function<MessageResult(const MessageRequest&)>;
    // Without an answer function, Ok/Yes/Retry is chosen: the first button of the box.
    explicit MessageInterceptor(Answer answer = {});
    // Records the messages and shows their boxes as the program would: for tests of the
    // program as it runs, which answer the boxes on screen like a user.
    struct ShowBoxes {};
    explicit MessageInterceptor(ShowBoxes);
    ~MessageInterceptor();
    MessageInterceptor(const MessageInterceptor&) = delete;
    MessageInterceptor& operator=(const MessageInterceptor&) = delete;

    std::vector<MessageRequest> Requests() const;
    QStringList Texts() const;
    void Clear();
    // Waits (processing GUI events) until at least `count` messages arrived; false on time-out.
    bool WaitForCount(std::size_t count, int timeoutMs) const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace platform
