#pragma once
// Shared by the window tests: a QApplication for the whole run, a small session, and the
// windows wired as the main window wires them.

#include "EditHistory.h"
#include "FormControl.h"
#include "FormCues.h"
#include "remote/RecordingPlatform.h"
#include "session/SessionTestSupport.h"

#include <QApplication>
#include <memory>

class TRecordingHost : public ICuesHost {
  public:
    QList<int> moves;
    void MoveTrackSelection(int delta) override { moves.append(delta); }
};

// JOHN (no tag, 3 clips: cue numbers come from the character) and MARY (tag MA, 2 clips).
class TWindowsFixture : public testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    QString LastScript() const { return platform.scripts.isEmpty() ? QString() : platform.scripts.last(); }

    TScratchPrefs prefs;
    TPTSessionData model;
    TRecordingPlatform platform;
    std::unique_ptr<TEditHistory> history;
    TRecordingHost host;
    std::unique_ptr<TControlForm> remote;
    std::unique_ptr<TCuesForm> cues;
};

template <class T> T* Find(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}
