/*
 * Plays a user at the keyboardless end of a Qt program: a timer steps through a list of named
 * actions, each held back until its condition is true. Every tick first deals with message boxes,
 * recording and answering the one on top, and only then looks at the next step. Failures are
 * collected as texts rather than thrown. The timer and the posted calls need a running Qt event
 * loop.
 */
#include "tests/support/user_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace testing_support {

using Clock = std::chrono::steady_clock;

UserScript::UserScript(std::chrono::milliseconds patience) : patience_(patience) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, &UserScript::Tick);
}

UserScript::~UserScript() = default;

UserScript& UserScript::Then(std::string name, Ready ready, Act act) {
    steps_.push_back(Step{std::move(name), std::move(ready), std::move(act)});
    return *this;
}

UserScript& UserScript::Do(std::string name, Act act) {
    return Then(std::move(name), [] { return true; }, std::move(act));
}

UserScript& UserScript::WaitFor(std::string name, Ready ready) { return Then(std::move(name), std::move(ready), [] {}); }

void UserScript::Start(std::function<void()> giveUp) {
    // The position in the list is not reset, so starting again after Stop goes on with the next
    // step.
    giveUp_ = std::move(giveUp);
    waitingSince_ = Clock::now();
    timer_.start();
}

void UserScript::Stop() { timer_.stop(); }

std::string UserScript::Where() const {
    // While a step is posted, next_ already points past it, so its own name is the right answer.
    // With next_ at 0 there is no earlier step to name.
    if (pending_ || next_ == 0)
        return running_;
    if (next_ < steps_.size())
        return "waiting to " + steps_[next_].name + " (after " + steps_[next_ - 1].name + ")";
    return running_;
}

void UserScript::Fail(const QString& failure) {
    // A covered box is found again on each tick; without this check it would fill the list.
    if (!failures_.contains(failure))
        failures_.append(failure);
}

QStringList UserScript::BoxTexts() const {
    QStringList texts;
    for (const SeenBox& box : boxes_)
        texts.append(box.text);
    return texts;
}

QWidget* UserScript::TopModal() { return QApplication::activeModalWidget(); }

void UserScript::Click(QAbstractButton* button) {
    if (button != nullptr)
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

QString UserScript::ShownText(QLabel* label) {
    QString shown;
    // invokeMethod returns false when the label's class has no such invokable method; the width
    // check below then decides.
    if (QMetaObject::invokeMethod(label, "ShownText", Q_RETURN_ARG(QString, shown)))
        return shown;
    const bool fits = label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    return fits ? label->text() : QStringLiteral("(cut at both ends)");
}

// Returns true while a message box is the active modal window, which makes Tick hold back the
// script's steps.
bool UserScript::AnswerBoxes() {
    QWidget* top = TopModal();
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(window);
        if (box != nullptr && box->isVisible() && box != top) {
            Fail(QStringLiteral("the message \"%1\" is covered by %2")
                     .arg(box->text(), top ? QString::fromLatin1(top->metaObject()->className()) : QString()));
        }
    }
    auto* box = qobject_cast<QMessageBox*>(top);
    if (box == nullptr)
        return false;
    // Ticks can come between the posted click and the box closing; without this list the box would
    // be recorded and clicked twice. A QPointer turns null when its box is destroyed, so a later
    // box at the same address is not mistaken for it.
    for (const QPointer<QMessageBox>& answered : answered_)
        if (answered == box)
            return true;  // its answer is on its way
    QWidget* parent = box->parentWidget();
    boxes_.push_back(SeenBox{box->text(), box->windowTitle(),
                             parent ? QString::fromLatin1(parent->metaObject()->className()) : QString(),
                             box->width()});
    answered_.emplace_back(box);
    QAbstractButton* answer = nullptr;
    // The first of these the box has wins: a Yes/No box gets Yes. Failing all three, its first
    // button is taken.
    for (QMessageBox::StandardButton choice : {QMessageBox::Ok, QMessageBox::Yes, QMessageBox::Retry})
        if (answer == nullptr)
            answer = box->button(choice);
    if (answer == nullptr && !box->buttons().isEmpty())
        answer = box->buttons().first();
    // The box may be gone by the time the posted click runs; the pointer is then null and Click
    // does nothing.
    QPointer<QAbstractButton> guarded(answer);
    QMetaObject::invokeMethod(
        this, [guarded] { Click(guarded.data()); }, Qt::QueuedConnection);
    return true;
}

void UserScript::Tick() {
    // Boxes are answered even after the last step or after giving up, so a late one does not block
    // the program.
    if (AnswerBoxes() || pending_ || gaveUp_ || next_ >= steps_.size())
        return;
    Step& step = steps_[next_];
    if (!step.ready()) {
        if (Clock::now() - waitingSince_ > patience_) {
            QWidget* top = TopModal();
            Fail(QStringLiteral("gave up %1 with %2 on top, boxes seen: %3")
                     .arg(QString::fromStdString(Where()),
                          top ? QString::fromLatin1(top->metaObject()->className()) : QStringLiteral("nothing"),
                          BoxTexts().join(QStringLiteral(" | "))));
            // Set before the callback, so ticks that fire while it runs do not report the same
            // timeout again.
            gaveUp_ = true;
            if (giveUp_)
                giveUp_();
        }
        return;
    }
    ++next_;
    pending_ = true;
    running_ = step.name;
    // Posted: a modal dialog the action opens runs its loop outside this timer's handler,
    // where the timer goes on firing.
    QMetaObject::invokeMethod(
        this,
        [this, act = step.act] {
            // Cleared before the action, because an action that opens a modal dialog returns only
            // when it closes, and the steps that work that dialog must run meanwhile. The next
            // step's patience likewise counts from here, not from the action's end.
            pending_ = false;
            waitingSince_ = Clock::now();
            act();
        },
        Qt::QueuedConnection);
}

}  // namespace testing_support
