#include "platform/message_box.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace platform;

namespace {

// Processes GUI events until `done` holds; false after a generous deadline.
bool WaitFor(const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

}  // namespace

TEST(MessageBox, InterceptorRecordsTextsAndChoosesAnswers) {
    MessageInterceptor interceptor([](const MessageRequest& r) {
        return r.buttons == MessageButtons::YesNo ? MessageResult::No : MessageResult::Ok;
    });
    EXPECT_EQ(ShowMessage("first"), MessageResult::Ok);
    EXPECT_EQ(ShowMessage("second", "Kovant", MessageButtons::YesNo, MessageIcon::Question), MessageResult::No);
    EXPECT_EQ(interceptor.Texts(), QStringList({"first", "second"}));
    EXPECT_EQ(interceptor.Requests()[1].title, QStringLiteral("Kovant"));
    EXPECT_TRUE(interceptor.Requests()[0].onGuiThread);
}

TEST(MessageBox, DefaultAnswerIsTheFirstButton) {
    MessageInterceptor interceptor;
    EXPECT_EQ(ShowMessage("q", {}, MessageButtons::YesNoCancel), MessageResult::Yes);
    EXPECT_EQ(ShowMessage("r", {}, MessageButtons::RetryCancel), MessageResult::Retry);
}

TEST(MessageBox, WorkerThreadPostsAndNeverWaits) {
    bool answered = false;
    MessageInterceptor interceptor([&](const MessageRequest&) {
        answered = true;
        return MessageResult::No;
    });
    MessageResult result = MessageResult::Cancel;
    std::thread worker([&] { result = ShowMessage("from the receive thread", {}, MessageButtons::YesNo); });
    worker.join();
    EXPECT_EQ(result, MessageResult::Ok);
    EXPECT_FALSE(answered) << "nobody waits for a posted message";
    ASSERT_TRUE(interceptor.WaitForCount(1, 1000));
    EXPECT_FALSE(interceptor.Requests()[0].onGuiThread);
}

// --- Boxes shown for real ------------------------------------------------------------------

namespace {

// Answers each message box as it comes up on top of the modal windows, noting what it came
// up over, whether it was the only box up, and what else the test wanted at that moment.
class BoxAnswerer : public QObject {
public:
    struct Seen {
        QString text;
        QWidget* parent = nullptr;
        int width = 0;
        int boxesUp = 0;
        std::function<void()> then;
    };

    BoxAnswerer() {
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] { Look(); });
        timer_.start();
    }

    std::vector<Seen> seen;
    std::function<void(Seen&)> onBox;  // called before the box is answered

private:
    void Look() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || box == answering_)
            return;
        answering_ = box;
        Seen entry{box->text(), box->parentWidget(), box->width(), 0, {}};
        for (QWidget* window : QApplication::topLevelWidgets())
            entry.boxesUp += qobject_cast<QMessageBox*>(window) != nullptr && window->isVisible() ? 1 : 0;
        if (onBox)
            onBox(entry);
        seen.push_back(entry);
        QPointer<QMessageBox> guarded(box);
        QTimer::singleShot(0, this, [guarded] {
            if (guarded)
                guarded->button(QMessageBox::Ok)->click();
        });
    }

    QTimer timer_;
    QPointer<QMessageBox> answering_;
};

}  // namespace

TEST(MessageBox, ComesUpOverTheModalDialogEvenWhenAnotherWindowIsActive) {
    MessageInterceptor shown{MessageInterceptor::ShowBoxes{}};
    QWidget main;
    main.setWindowTitle(QStringLiteral("main"));
    main.show();
    QDialog backup(&main);
    BoxAnswerer answerer;
    QTimer::singleShot(0, &backup, [&] {
        // The window manager has not moved the focus to the dialog yet.
        QApplication::setActiveWindow(&main);
        ShowMessage(QStringLiteral("FTP connection failed."), QStringLiteral("TAVO_4CH"));
        backup.accept();
    });
    backup.exec();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].parent, &backup);
    // Wide enough for the window manager to show its title whole.
    EXPECT_GE(answerer.seen[0].width, MessageBoxWidthForTitle(QStringLiteral("TAVO_4CH")));
    EXPECT_EQ(shown.Texts(), QStringList{QStringLiteral("FTP connection failed.")});
}

TEST(MessageBox, PostedBoxesComeOneAfterAnother) {
    MessageInterceptor shown{MessageInterceptor::ShowBoxes{}};
    QWidget main;
    main.show();
    BoxAnswerer answerer;
    std::thread worker([] {
        ShowMessage(QStringLiteral("The end!!"));
        ShowMessage(QStringLiteral("The end!!"));
    });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return answerer.seen.size() == 2 && QApplication::activeModalWidget() == nullptr; }));
    for (const BoxAnswerer::Seen& box : answerer.seen) {
        EXPECT_EQ(box.boxesUp, 1) << "boxes stacked";
        EXPECT_EQ(box.parent, &main);
    }
}

TEST(MessageBox, AWindowReactsToAReportAfterTheMessagePostedBeforeIt) {
    MessageInterceptor shown{MessageInterceptor::ShowBoxes{}};
    QWidget main;
    main.show();
    QObject reports;
    BoxAnswerer answerer;
    bool listShown = false;
    answerer.onBox = [&](BoxAnswerer::Seen&) { EXPECT_FALSE(listShown) << "the list came before the message"; };
    // The receive thread shows the end of the file, then reports it; the window's answer to
    // the report (the result list) waits for the message.
    std::thread worker([&] {
        ShowMessage(QStringLiteral("The end!!"));
        QMetaObject::invokeMethod(
            &reports, [&] { AfterMessagesAnswered(&reports, [&] { listShown = true; }); }, Qt::QueuedConnection);
    });
    worker.join();
    ASSERT_TRUE(WaitFor([&] { return listShown; }));
    EXPECT_EQ(answerer.seen.size(), 1u);

    // With no message outstanding the reaction comes at once.
    bool atOnce = false;
    AfterMessagesAnswered(&reports, [&] { atOnce = true; });
    EXPECT_TRUE(atOnce);
}
