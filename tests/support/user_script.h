#pragma once
// Drives a program's windows from inside the event loop its main runs, as a user would:
// one step at a time, each waiting for what it needs while the program's own loops (its
// main window's, a modal dialog's, a message box's) keep running. A step's action is
// posted, never run inside a timer's handler, so that a modal dialog it opens runs its own
// loop and the next steps act on that dialog.
//
// Every message box is answered with its first button as it comes up, and recorded with
// what it came up over. A box that is not on top of every other modal window (a dialog
// opened over it, which hides it from the user) fails the script.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QDialog;
class QLabel;
class QMessageBox;
class QWidget;

namespace testing_support {

class UserScript : public QObject {
    Q_OBJECT
public:
    using Ready = std::function<bool()>;
    using Act = std::function<void()>;

    // `patience`: how long a step may wait before the script fails.
    explicit UserScript(std::chrono::milliseconds patience = std::chrono::seconds(30));
    ~UserScript() override;

    // Adds a step: once `ready` holds, `act` runs.
    UserScript& Then(std::string name, Ready ready, Act act);
    UserScript& Do(std::string name, Act act);
    // A step that only waits.
    UserScript& WaitFor(std::string name, Ready ready);

    // Starts the steps; call it before the program's loop begins. `giveUp` ends the program
    // when a step waited too long (it should close its main window).
    void Start(std::function<void()> giveUp);
    // Stops the script (the program's loop has returned).
    void Stop();

    // Every step ran.
    bool Finished() const { return next_ == steps_.size() && !pending_; }
    // The step that was running or waiting when the script stopped, or empty.
    std::string Where() const;
    // What went wrong: a step that waited too long, a box that was covered.
    QStringList Failures() const { return failures_; }
    void Fail(const QString& failure);

    struct SeenBox {
        QString text;
        QString title;
        QString parentClass;  // the class of the window it came up over, or empty
        int width = 0;
    };
    const std::vector<SeenBox>& Boxes() const { return boxes_; }
    QStringList BoxTexts() const;

    // The dialog on top of the modal stack, when it is of type T.
    template <typename T>
    static T* Top() {
        return qobject_cast<T*>(TopModal());
    }
    static QWidget* TopModal();
    // Clicks a button as the user would (press and release on its centre).
    static void Click(QAbstractButton* button);
    // The text a label shows the user: what a label that draws its own text says it draws;
    // a plain label's whole text, or a mark that it is cut when wider than the label.
    static QString ShownText(QLabel* label);

private:
    struct Step {
        std::string name;
        Ready ready;
        Act act;
    };

    void Tick();
    bool AnswerBoxes();

    std::chrono::milliseconds patience_;
    std::vector<Step> steps_;
    std::size_t next_ = 0;
    bool pending_ = false;  // an action is posted and has not begun yet
    std::string running_;
    std::chrono::steady_clock::time_point waitingSince_;
    std::function<void()> giveUp_;
    bool gaveUp_ = false;
    QTimer timer_;
    std::vector<SeenBox> boxes_;
    std::vector<QPointer<QMessageBox>> answered_;
    QStringList failures_;
};

}  // namespace testing_support
