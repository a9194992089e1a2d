/*
 * Drives the control window through simulated keys and clicks. Each test checks some of the
 * following: the output string composed from its fields, the count and status labels, and the
 * scripts its commands hand to the fixture's platform. The platform records each script in scripts
 * and reports the application as not running when running is false. It fails the script that
 * becomes number failAt in scripts and, when onRun is set, calls it with a script. The tests use
 * onRun to put a clip name on the clipboard. Fetch commands send one script and then load the
 * clipboard text back into the fields.
 */
#include "UiTestSupport.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Before each test the window is shown and the test waits until it is exposed, so it starts on
// screen; the helpers reach widgets by object name.
class ControlForm : public TWindowsFixture {
  protected:
    void SetUp() override {
        TWindowsFixture::SetUp();
        remote->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(remote.get()));
    }
    // Output reads the composed text box, CountLabel the line that shows either the length or a
    // warning, and Status the label where failures and the not-running message appear.
    QString Output() { return Find<QPlainTextEdit>(remote.get(), "adroutedit")->toPlainText(); }
    QString CountLabel() { return Find<QLabel>(remote.get(), "charcountlabel")->text(); }
    QString Status() { return Find<QLabel>(remote.get(), "protoolsstatuslabel")->text(); }
    void Click(const char* name) {
        QTest::mouseClick(Find<QAbstractButton>(remote.get(), name), Qt::LeftButton);
    }
    void Type(const char* name, const QString& text) {
        QTest::keyClicks(Find<QWidget>(remote.get(), name), text);
    }
    // The combo needs focus for the keys to reach it. Each Down moves its current index one step
    // from where it stands, so on a fresh form Pick("prioritycombobox", 2) selects the third
    // entry, which composes as [P2].
    void Pick(const char* combo, int downs) {
        auto* c = Find<QComboBox>(remote.get(), combo);
        c->setFocus();
        for (int i = 0; i < downs; ++i)
            QTest::keyClick(c, Qt::Key_Down);
    }
    // Reasons are numbered from 1 but list rows from 0, so reason 3 is row 2; Space then toggles
    // the check of the current row.
    void TickReason(int n) {
        auto* list = Find<QListWidget>(remote.get(), "ReasonsListbox");
        list->setCurrentRow(n - 1);
        QTest::keyClick(list, Qt::Key_Space);
    }
    // Pro Tools answers a fetch by putting the clip name on the clipboard.
    void ClipboardAnswers(const QString& name) {
        // The name is captured by value so the lambda outlives the caller's string; this replaces
        // any earlier onRun.
        platform.onRun = [name](const QString&) { QGuiApplication::clipboard()->setText(name); };
    }
};

// Every composed character is counted: 6 for the text, 7 for {quiet}, 4 each for [F1], [P2] and
// [R3], and 5 for [TBW], 30 in all.
TEST_F(ControlForm, ComposesTheExampleOutput) {
    Type("adrtext", "Go now");
    Type("adrnoteedit", "quiet");
    Type("adrflagedit", "1");
    Pick("prioritycombobox", 2);
    Click("tbwcheckbox");
    TickReason(3);
    EXPECT_EQ(Output(), "Go now{quiet}[F1][P2][TBW][R3]");
    EXPECT_EQ(CountLabel(), "Output text : 30 of max 242 chars");
}

// Sets every field at once to pin the order parts are joined in: text, {note}, flag, scene, cue,
// priority and ETA. These are followed by the five ticks, the custom reason, and the numbered
// reasons in rising order, even though reason 20 was set before reason 1. Default fields compose
// to an empty string.
TEST_F(ControlForm, ComposeOrderOfEveryPart) {
    TControlFields f;
    f.Text = "T";
    f.Note = "n";
    f.Flag = "f";
    f.Scene = "12";
    f.CustomCue = "7";
    f.Priority = 9;
    f.ETA = 15;
    f.TBW = f.Add = f.Extra = f.Sup = f.AP = true;
    f.CustomReason = "why";
    f.Reasons[20] = f.Reasons[1] = true;
    EXPECT_EQ(ComposeControlOutput(f), "T{n}[Ff][S12][C7][P9][T15][TBW][ADD][X][SUP][AP][R-why][R1][R20]");
    EXPECT_EQ(ComposeControlOutput(TControlFields()), "");
}

// A text ending in a full stop replaces the count with a warning, and SET sends the text with the
// stop removed.
TEST_F(ControlForm, FullStopWarnsAndSetSendsWithout) {
    Type("adrtext", "Wait here.");
    EXPECT_EQ(CountLabel(), "Illegal \".\" at end of text");
    Click("SetClipButton");
    EXPECT_EQ(LastScript(), ScriptText(SetClipLines("Wait here")));
    EXPECT_TRUE(LastScript().contains("keystroke \"Wait here\"\n"));
}

// 242 characters is the limit itself and stays uncoloured. One more character turns the label red,
// yet SET still sends all 243 characters rather than cutting them.
TEST_F(ControlForm, OverLongOutputTurnsRedAndIsSentWhole) {
    auto* label = Find<QLabel>(remote.get(), "charcountlabel");
    Find<QPlainTextEdit>(remote.get(), "adrtext")->setPlainText(QString(242, u'a'));
    EXPECT_EQ(CountLabel(), "Output text : 242 of max 242 chars");
    EXPECT_FALSE(label->styleSheet().contains("red"));
    Type("adrtext", "b");
    EXPECT_EQ(CountLabel(), "Output text : 243 of max 242 chars");
    EXPECT_TRUE(label->styleSheet().contains("red"));
    Click("SetClipButton");
    ASSERT_EQ(Output().size(), 243);
    EXPECT_TRUE(LastScript().contains("\n   keystroke \"" + Output() + "\"\n"));
}

// The fetched name is split into fields, replacing the typed text. SET then recomposes them in the
// fixed order, so "Line[ADD][SUP][C12][P3]" goes back as "Line[C12][P3][ADD][SUP]".
TEST_F(ControlForm, GetFillsFieldsAndSetWritesThemBack) {
    Type("adrtext", "left over");
    ClipboardAnswers("Line[ADD][SUP][C12][P3]");
    Click("GetClipButton");
    ASSERT_EQ(platform.scripts.size(), 1);
    EXPECT_EQ(platform.scripts[0], ScriptText(GetClipLines()));
    EXPECT_EQ(Find<QPlainTextEdit>(remote.get(), "adrtext")->toPlainText(), "Line");
    EXPECT_TRUE(Find<QCheckBox>(remote.get(), "addlinecheckbox")->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(remote.get(), "suppcuecheckbox")->isChecked());
    EXPECT_FALSE(Find<QCheckBox>(remote.get(), "tbwcheckbox")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(remote.get(), "adrcustomcuenumberedit")->text(), "12");
    EXPECT_EQ(Find<QComboBox>(remote.get(), "prioritycombobox")->currentText(), "3");
    EXPECT_EQ(Status(), "");

    // Without this, the SET script would put the old name on the clipboard again.
    platform.onRun = nullptr;
    Click("SetClipButton");
    EXPECT_EQ(LastScript(), ScriptText(SetClipLines("Line[C12][P3][ADD][SUP]")));
}

// A non-breaking space (Option+Space on a Mac) stays one through GET and SET, typed or fetched:
// Pro Tools would otherwise rename the clip.
TEST_F(ControlForm, NonBreakingSpaceSurvivesGetAndSet) {
    const QString name = QStringLiteral("A\u00A0B[ADD]");
    ClipboardAnswers(name);
    Click("GetClipButton");
    EXPECT_EQ(remote->Fields().Text, QStringLiteral("A\u00A0B"));
    platform.onRun = nullptr;
    Click("SetClipButton");
    EXPECT_EQ(LastScript(), ScriptText(SetClipLines(name)));
    Click("SetClipGetNextButton");
    EXPECT_EQ(LastScript(), ScriptText(SetClipAndGetNextLines(name)));
    Click("CreateRegionGroupButton");
    EXPECT_EQ(LastScript(), ScriptText(CreateRegionGroupLines(name)));

    // Clearing first leaves only the keys typed below for SET to send.
    Click("ClearAllButton");
    auto* text = Find<QWidget>(remote.get(), "adrtext");
    // Key_C without Shift types a lower-case c, and Return puts a line break into the text. SET
    // must therefore send c, the non-breaking space, D, a newline and E.
    QTest::keyClick(text, Qt::Key_C);
    QTest::sendKeyEvent(QTest::Click, text, Qt::Key_nobreakspace, QStringLiteral("\u00A0"), Qt::AltModifier);
    QTest::keyClicks(text, "D");
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, "E");
    Click("SetClipButton");
    EXPECT_EQ(LastScript(), ScriptText(SetClipLines(QStringLiteral("c\u00A0D\nE"))));
}

// Each fetch button sends exactly one script and loads the clipboard answer as the new output.
// SetClipGetNext runs with empty fields after Clear All, so its script carries an empty name.
TEST_F(ControlForm, FetchCommandsSendTheirLinesAndLoad) {
    const struct {
        const char* button;
        QStringList lines;
    } cases[] = {
        {"GetFirstClipButton", GetFirstClipLines()},
        {"GetPrevClipButton", GetPrevClipLines()},
        {"GetNextClipButton", GetNextClipLines()},
        {"SetClipGetNextButton", SetClipAndGetNextLines("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        Click("ClearAllButton");
        // Clearing makes this case's script index 0, whatever earlier cases sent.
        platform.scripts.clear();
        ClipboardAnswers("Next[P1]");
        Click(c.button);
        ASSERT_EQ(platform.scripts.size(), 1);
        EXPECT_EQ(platform.scripts[0], ScriptText(c.lines));
        EXPECT_EQ(Output(), "Next[P1]");
    }
}

// failAt = 1 fails the first script, the GET itself. The output ends empty, holding neither the
// typed text nor the clipboard answer.
TEST_F(ControlForm, FailedFetchLeavesFieldsEmpty) {
    Type("adrtext", "mine");
    platform.failAt = 1;
    ClipboardAnswers("ignored");
    Click("GetClipButton");
    EXPECT_EQ(Status(), "Failed To Get Clip Text");
    EXPECT_EQ(Output(), "");
}

// A clipboard with no text is not treated as a failure: the fields are emptied but no status is
// shown.
TEST_F(ControlForm, ClipboardWithoutTextLeavesFieldsEmpty) {
    Type("adrtext", "mine");
    platform.onRun = [](const QString&) { QGuiApplication::clipboard()->clear(); };
    Click("GetClipButton");
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(Status(), "");
}

// The failing script is still recorded, and a later successful run clears the status.
TEST_F(ControlForm, CreateRegionGroupFailure) {
    Type("adrtext", "Group me");
    platform.failAt = 1;
    Click("CreateRegionGroupButton");
    EXPECT_EQ(LastScript(), ScriptText(CreateRegionGroupLines("Group me")));
    EXPECT_EQ(Status(), "Failed To Create Region Group");
    platform.failAt = 0;
    Click("CreateRegionGroupButton");
    EXPECT_EQ(Status(), "");
}

// When the application is not running, each command, from a button or a direct call, only sets the
// status. No script is recorded and the typed text stays.
TEST_F(ControlForm, NotRunningSendsNothingAndKeepsFields) {
    platform.running = false;
    Type("adrtext", "keep");
    for (const char* b : {"GetClipButton", "GetFirstClipButton", "GetPrevClipButton", "GetNextClipButton",
                          "SetClipButton", "SetClipGetNextButton", "CreateRegionGroupButton"}) {
        SCOPED_TRACE(b);
        Click(b);
        EXPECT_EQ(Status(), "Pro Tools isn't running");
    }
    remote->LocateToTC("01:00:00:00");
    EXPECT_EQ(Status(), "Pro Tools isn't running");
    remote->PlayRange("01:00:00:00", "01:00:01:00");
    remote->CreateMarkers(MarkersForTrack(model, 0));
    remote->CreateADRRegionGroups(RegionsForTrack(model, 0));
    EXPECT_EQ(Status(), "Pro Tools isn't running");
    EXPECT_TRUE(platform.scripts.isEmpty());
    EXPECT_EQ(Output(), "keep");
}

// failAt = 2 fails the second of three marker scripts, and the loop stops there, so the third is
// never sent.
TEST_F(ControlForm, MarkerLoopStopsAtFailure) {
    const QList<TMarkerData> markers = MarkersForTrack(model, 0);
    ASSERT_EQ(markers.size(), 3);
    platform.failAt = 2;
    remote->CreateMarkers(markers);
    ASSERT_EQ(platform.scripts.size(), 2);
    EXPECT_EQ(platform.scripts[1], ScriptText(MarkerLines(markers[1])));
    EXPECT_EQ(Status(), "Failed To Create Marker");
}

// One script is sent per clip, in clip order, each typing that clip's cue number. Region groups
// stop at their first failure as markers do. An empty marker list sends nothing and resets the
// earlier failure status to empty.
TEST_F(ControlForm, CreatePTCommandsSendOneScriptPerClipInOrder) {
    remote->CreateMarkers(MarkersForTrack(model, 0));
    ASSERT_EQ(platform.scripts.size(), 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(platform.scripts[c], ScriptText(MarkerLines(model.MarkerForClip(0, c))));
        EXPECT_TRUE(platform.scripts[c].contains("keystroke \"" + model.CueNumber(0, c) + "\""));
    }
    platform.scripts.clear();
    // scripts was just cleared, so failAt = 2 names the second region-group script.
    platform.failAt = 2;
    remote->CreateADRRegionGroups(RegionsForTrack(model, 0));
    ASSERT_EQ(platform.scripts.size(), 2);
    EXPECT_EQ(platform.scripts[0], ScriptText(RegionGroupLines(model.RegionForClip(0, 0))));
    EXPECT_EQ(Status(), "Failed To Create Region Group");

    platform.scripts.clear();
    remote->CreateMarkers({});
    EXPECT_TRUE(platform.scripts.isEmpty());
    EXPECT_EQ(Status(), "");
}

// The locate is the first recorded script, so failAt = 2 fails the play and failAt = 3 fails the
// next locate. Each kind of command reports its own failure text.
TEST_F(ControlForm, LocateAndPlayScripts) {
    remote->LocateToTC("00:59:58;12");
    EXPECT_EQ(LastScript(), ScriptText(LocateLines("00:59:58;12")));
    platform.failAt = 2;
    remote->PlayRange("01:00:00:00", "01:00:01:00");
    EXPECT_EQ(LastScript(), ScriptText(PlayRangeLines("01:00:00:00", "01:00:01:00")));
    EXPECT_EQ(Status(), "Failed To Play Pro Tools");
    platform.failAt = 3;
    remote->LocateToTC("01:00:00:00");
    EXPECT_EQ(Status(), "Failed To Locate to TC");
}

// Priority is kept only up to 9 and ETA only up to 15. Larger values load as 0, which the
// drop-downs show as NONE and NO.
TEST_F(ControlForm, FetchedValuesOutOfRange) {
    const struct {
        QString name;
        int priority, eta;
    } cases[] = {
        {"a[P12]", 0, 0}, {"a[T20]", 0, 0}, {"a[P9][T15]", 9, 15}, {"a[T1]", 0, 1}, {"a[P0]", 0, 0},
    };
    for (const auto& c : cases) {
        const TControlFields f = FieldsFromClipName(c.name);
        EXPECT_EQ(f.Priority, c.priority) << c.name.toStdString();
        EXPECT_EQ(f.ETA, c.eta) << c.name.toStdString();
    }
    ClipboardAnswers("a[P12][T20]");
    Click("GetClipButton");
    EXPECT_EQ(Find<QComboBox>(remote.get(), "prioritycombobox")->currentText(), "NONE");
    EXPECT_EQ(Find<QComboBox>(remote.get(), "etaoverridecombobox")->currentText(), "NO");
}

// Clear Ticks drops the ticks, ETA and numbered reasons but keeps scene and custom reason. Clear
// Text then drops text, scene and custom reason but keeps ticks, leaving [ADD]. Clear All empties
// everything and puts focus back on the text box.
TEST_F(ControlForm, ClearButtons) {
    Type("adrtext", "Go");
    Type("adrsceneedit", "4");
    Type("customreason", "x");
    Click("addlinecheckbox");
    Pick("etaoverridecombobox", 3);
    TickReason(20);
    EXPECT_EQ(Output(), "Go[S4][T3][ADD][R-x][R20]");
    Click("ClearTicksButton");
    EXPECT_EQ(Output(), "Go[S4][R-x]");
    // A second Clear Ticks on already cleared ticks is harmless; ADD is then ticked again so Clear
    // Text can be seen to keep it.
    Click("ClearTicksButton");
    Click("addlinecheckbox");
    Click("ClearTextButton");
    EXPECT_EQ(Output(), "[ADD]");
    Type("adrnoteedit", "n");
    Click("ClearAllButton");
    EXPECT_EQ(Output(), "");
    EXPECT_EQ(QApplication::focusWidget(), Find<QWidget>(remote.get(), "adrtext"));
}

// Row 2 holds reason 3. RefreshReasonNames is called after the model change to bring the new name
// into the list.
TEST_F(ControlForm, ReasonNamesFollowTheModel) {
    auto* list = Find<QListWidget>(remote.get(), "ReasonsListbox");
    ASSERT_EQ(list->count(), 20);
    EXPECT_EQ(list->item(2)->text(), "[R3] " + model.GetReasonText(3));
    model.SetReasonText(3, "Traffic noise");
    remote->RefreshReasonNames();
    EXPECT_EQ(list->item(2)->text(), "[R3] Traffic noise");
    EXPECT_EQ(list->item(19)->text(), "[R20] " + model.GetReasonText(20));
}

// Priority has ten entries and ETA sixteen, the first of which is NO. That is a zero choice plus 1
// to 9 and 1 to 15, matching the limits checked above.
TEST_F(ControlForm, WindowTextsAndSize) {
    EXPECT_EQ(remote->windowTitle(), "Pro Tools Control");
    EXPECT_EQ(remote->size(), QSize(857, 452));
    EXPECT_EQ(Find<QComboBox>(remote.get(), "prioritycombobox")->count(), 10);
    EXPECT_EQ(Find<QComboBox>(remote.get(), "etaoverridecombobox")->count(), 16);
    EXPECT_EQ(Find<QComboBox>(remote.get(), "etaoverridecombobox")->itemText(0), "NO");
}

} // namespace
