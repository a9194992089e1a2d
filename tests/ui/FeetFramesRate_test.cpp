// Opening a session-info text in Feet+Frames: the window asks the session's Feet+Frames rate.
#include "OrnPrefs.h"
#include "UiFixture.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
using TFeetFramesTest = TWindowTest;

const QString FeetFrames =
    QStringLiteral(LOOPLINE_TEST_DATA
                   "/third_party/sessioninfo/SessionText_TimeFormats_FeetFrames_ShowSubframes_PT2022.9.txt");

// What the question showed, and the keys then pressed in it.
struct TQuestion {
    QString title, checked;
    bool okEnabled = false;
};

void Answer(TQuestion& seen, QList<Qt::Key> keys) {
    OnNextModal([&seen, keys](QWidget* w) {
        seen.title = w->windowTitle();
        for (auto* r : w->findChildren<QRadioButton*>())
            if (r->isChecked()) seen.checked = r->accessibleName();
        seen.okEnabled = w->findChild<QPushButton*>("okbutton")->isEnabled();
        // Looked at by hand: LOOPLINE_GRAB_DIR=... ui_tests --gtest_filter=TFeetFramesTest.*
        if (const QString dir = qEnvironmentVariable("LOOPLINE_GRAB_DIR"); !dir.isEmpty())
            w->grab().save(dir + "/feetframesrateform.png");
        w->activateWindow();
        QApplication::setActiveWindow(w);
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        for (Qt::Key k : keys)
            QTest::keyClick(QApplication::focusWidget(), k);
    });
}

TEST_F(TFeetFramesTest, TheRateIsAskedChosenByKeyboardAndOfferedFirstNextTime) {
    Prefs().FeetFramesRate.SetValue(QString());
    QLabel* times = Main().findChild<QLabel*>("timeslabel");
    ASSERT_NE(times, nullptr);
    TQuestion first;
    // No rate is offered the first time: the arrow key goes to 24 fps, Space chooses it, Return confirms.
    Answer(first, {Qt::Key_Down, Qt::Key_Space, Qt::Key_Return});
    ASSERT_TRUE(Main().OpenSessionFile(FeetFrames));
    EXPECT_EQ(first.title, "Feet+Frames Rate");
    EXPECT_EQ(first.checked, "");
    EXPECT_FALSE(first.okEnabled);
    EXPECT_EQ(Main().statuslabel->text(), "Import Completed");
    EXPECT_EQ(Prefs().FeetFramesRate.Value(), "24");
    EXPECT_TRUE(times->isVisible());
    EXPECT_EQ(times->text(), "converted from Feet+Frames at 24 fps");
    EXPECT_EQ(Session().Tracks[1].Clips[0].EndTC, "23:57:38:08");
    if (const QString dir = qEnvironmentVariable("LOOPLINE_GRAB_DIR"); !dir.isEmpty())
        Main().grab().save(dir + "/main-feetframes.png");

    // The second time 24 is offered; Escape declines, and the session stays as it was.
    TQuestion second;
    Answer(second, {Qt::Key_Escape});
    EXPECT_FALSE(Main().OpenSessionFile(FeetFrames));
    EXPECT_EQ(second.checked, "24 fps");
    EXPECT_TRUE(second.okEnabled);
    EXPECT_EQ(Main().statuslabel->text(), "");
    EXPECT_EQ(Session().Info.SourceTimeFormat, "Feet+Frames at 24 fps");

    // A timecode session hides the row.
    ASSERT_TRUE(Main().OpenSessionFile(CleanSession));
    EXPECT_FALSE(times->isVisible());
}
} // namespace
