#include "platform/message_box.h"

#include <gtest/gtest.h>

#include <thread>

using namespace platform;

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
