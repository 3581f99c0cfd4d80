// Main of the tests that need Qt widgets: a QApplication on the offscreen platform.
#include "tests/support/test_environment.h"

#include "platform/message_box.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    testing_support::IsolateTestProcess();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A message box nobody expected would wait forever for a click: fail instead.
    platform::MessageInterceptor unexpected([](const platform::MessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return platform::MessageResult::Cancel;
    });
    return RUN_ALL_TESTS();
}
