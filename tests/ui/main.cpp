// The widget tests run inside one QApplication.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The child process of the recovery test (Recovery_test.cpp).
int RunRecoveryChild();

int main(int argc, char** argv) {
    // Headless unless told otherwise; the build lists the tests without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Application data (the windows' recovery files) in a folder of this run, never the user's.
    QTemporaryDir dataHome;
    if (qEnvironmentVariableIsEmpty("LOOPLINE_RECOVERY_CHILD"))
        qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName("LooplineTests");
    QCoreApplication::setApplicationName("LooplineTests");
    if (!qEnvironmentVariableIsEmpty("LOOPLINE_RECOVERY_CHILD")) return RunRecoveryChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
