// The loader asks a reader only what the load needs, in the documented order.
#include "PTSession.h"
#include "common/TestSupport.h"

#include <gmock/gmock.h>

namespace {
// Two tracks: an ADR track with an ordinary clip, a fade and a muted clip; a plain track.
class TRecordingImporter : public IImporter {
  public:
    // Each call logged as its name, with "(t)" or "(t,c)" added when arguments are given.
    QStringList Calls;
    // Returned by Load; 2 makes the load fail.
    uint8_t LoadResult = 1;
    // Returned by Prepare; false makes the load decline.
    bool PrepareResult = true;

    // An argument of -1 means the call has none. Log returns an empty QString, so the overrides
    // that return its result answer with empty text; the others use the comma operator to log
    // first and then return their value.
    QString Log(const QString& call, int a = -1, int b = -1) {
        Calls << call +
                     (a >= 0 ? QString("(%1%2)").arg(a).arg(b >= 0 ? QString(",%1").arg(b) : QString()) : "");
        return {};
    }
    QString GetSessionName() override { return Log("SessionName"), "S"; }
    int32_t GetTrackCount() override { return Log("TrackCount"), 2; }
    int32_t GetReportedTrackCount() override { return Log("ReportedTrackCount"), 2; }
    int32_t GetMarkerCount() override { return Log("MarkerCount"), 1; }
    int32_t GetSampleRate() override { return Log("SampleRate"), 48000; }
    QString GetStartTimecode() override { return Log("StartTimecode"), "01:00:00:00"; }
    QString GetTimecodeFormat() override { return Log("TimecodeFormat"), "25 Frame"; }
    double GetFrameRate() override { return Log("FrameRate"), 25; }
    bool GetDropFrame() override { return Log("DropFrame"), false; }
    bool GetTrackStateUnknown() override { return Log("TrackStateUnknown"), false; }
    // Only track 0's name passes the track filter when OnlyLoadADRTracks is on.
    QString GetTrackName(int32_t t) override { return Log("TrackName", t), t == 0 ? "Bob [B]" : "Narrator"; }
    QString GetTrackComments(int32_t t) override { return Log("TrackComments", t); }
    bool GetTrackActive(int32_t t) override { return Log("TrackActive", t), true; }
    bool GetTrackVisible(int32_t t) override { return Log("TrackVisible", t), true; }
    QString GetClipName(int32_t t, int32_t c) override { return Log("ClipName", t, c), "line"; }
    // Track 0 has three rows; the second track has none.
    int32_t GetClipCount(int32_t t) override { return Log("ClipCount", t), t == 0 ? 3 : 0; }
    uint8_t GetClipKind(int32_t t, int32_t c) override {
        // Row 1 is a fade-in, and the loader does not treat it as a cue.
        return Log("ClipKind", t, c), c == 1 ? ckFadeIn : ckClip;
    }
    QString GetClipStart(int32_t t, int32_t c) override { return Log("ClipStart", t, c), "01:00:00:00"; }
    QString GetClipEnd(int32_t t, int32_t c) override { return Log("ClipEnd", t, c), "01:00:01:00"; }
    QString GetClipDuration(int32_t t, int32_t c) override { return Log("ClipDuration", t, c); }
    QString GetClipFadeIn(int32_t t, int32_t c) override { return Log("ClipFadeIn", t, c); }
    QString GetClipFadeOut(int32_t t, int32_t c) override { return Log("ClipFadeOut", t, c); }
    QString GetClipSourceStart(int32_t t, int32_t c) override { return Log("ClipSourceStart", t, c); }
    QString GetClipSourceEnd(int32_t t, int32_t c) override { return Log("ClipSourceEnd", t, c); }
    // Row 2 is muted.
    bool GetClipUnmuted(int32_t t, int32_t c) override { return Log("ClipUnmuted", t, c), c != 2; }
    int16_t GetMarkerNumber(int32_t m) override { return Log("MarkerNumber", m), 7; }
    QString GetMarkerTimecode(int32_t m) override { return Log("MarkerTimecode", m), "01:00:00:00"; }
    QString GetMarkerName(int32_t m) override { return Log("MarkerName", m), "M"; }
    QString GetMarkerComments(int32_t m) override { return Log("MarkerComments", m); }
    bool Prepare(const QString&) override { return Log("Prepare"), PrepareResult; }
    uint8_t Load(const QString&) override { return Log("Load"), LoadResult; }
};

// The eight questions asked about each clip that is kept, in the order the loader asks them.
const QStringList ClipQuestions(int t, int c) {
    QStringList l;
    for (const char* q : {"ClipName", "ClipStart", "ClipFadeIn", "ClipFadeOut", "ClipEnd", "ClipDuration",
                          "ClipSourceStart", "ClipSourceEnd"})
        l << QString("%1(%2,%3)").arg(q).arg(t).arg(c);
    return l;
}

TEST(LoadOrder, FullLoadAsksInOrderAndSkipsFadesAndMutedClips) {
    TTempPrefs prefs;
    // With this filter on, "Narrator" is dropped right after its name is asked.
    prefs->OnlyLoadADRTracks.SetValue(true);
    prefs->LoadMutedClips.SetValue(false);
    TPTSessionData session;
    TRecordingImporter reader;
    ASSERT_EQ(session.LoadWith(reader, "/x/s.txt", nullptr), 1);
    // The session name is asked twice. The marker is read before the tracks, and a kept clip is
    // asked its kind and mute state before its details.
    QStringList expected = {
        "Prepare",           "Load",         "SessionName",     "SessionName",       "SampleRate",
        "StartTimecode",     "FrameRate",    "TimecodeFormat",  "DropFrame",         "ReportedTrackCount",
        "TrackStateUnknown", "MarkerCount",  "MarkerNumber(0)", "MarkerTimecode(0)", "MarkerName(0)",
        "MarkerComments(0)", "TrackCount",   "TrackName(0)",    "TrackComments(0)",  "TrackActive(0)",
        "TrackVisible(0)",   "ClipCount(0)", "ClipKind(0,0)",   "ClipUnmuted(0,0)"};
    // The fade is asked only its kind. The muted clip is asked its kind and mute state, then
    // dropped, and track 1 is asked only its name.
    expected << ClipQuestions(0, 0) << "ClipKind(0,1)"
             << "ClipKind(0,2)"
             << "ClipUnmuted(0,2)"
             << "TrackName(1)";
    EXPECT_EQ(reader.Calls, expected);
    // The loader does not keep the reader after the load.
    EXPECT_EQ(session.Importer, nullptr);
    // The cue number comes from the only marker, which is number 7.
    EXPECT_EQ(session.Tracks[0].Clips[0].CueNumber, "Marker:7");
    // Only the base name of the path is stored as the file name.
    EXPECT_EQ(session.Info.FileName, "s.txt");
}

TEST(LoadOrder, MarkersOffAsksNoMarkerQuestion) {
    TTempPrefs prefs;
    prefs->LoadMarkers.SetValue(false);
    TPTSessionData session;
    TRecordingImporter reader;
    ASSERT_EQ(session.LoadWith(reader, "s.txt", nullptr), 1);
    // Not even MarkerCount is asked.
    for (const QString& c : reader.Calls)
        EXPECT_FALSE(c.startsWith("Marker")) << c.toStdString();
}

TEST(LoadOrder, DeclinedOrFailedLoadLeavesTheModel) {
    TTempPrefs prefs;
    TPTSessionData session;
    TTrackData kept;
    kept.Name = "kept";
    session.Tracks.append(kept);
    session.Info.Path = "before.txt";
    TRecordingImporter declined;
    declined.PrepareResult = false;
    // If Prepare declines, LoadWith returns 0 and asks nothing more.
    EXPECT_EQ(session.LoadWith(declined, "s.txt", nullptr), 0);
    EXPECT_EQ(declined.Calls, QStringList{"Prepare"});
    TRecordingImporter failing;
    failing.LoadResult = 2;
    // A failed Load returns 2, and the tracks, path and loaded flag of the open session stay as
    // they were.
    EXPECT_EQ(session.LoadWith(failing, "s.txt", nullptr), 2);
    EXPECT_EQ(session.TrackCount(), 1);
    EXPECT_EQ(session.Info.Path, "before.txt");
    EXPECT_FALSE(session.Info.Loaded);
}
} // namespace

// A window repaints between the steps of a load, after the progress window is shown and before it closes.
TEST(LoadOrder, HostGetsPendingEventsRunBetweenTheSteps) {
    class THost : public TLoadHost {
      public:
        QStringList Calls;
        void ShowProgress(const QStringList&) override { Calls << "show"; }
        void CloseProgress() override { Calls << "close"; }
        void ProcessPendingEvents() override { Calls << "events"; }
    };
    TTempPrefs prefs;
    TPTSessionData session;
    TRecordingImporter reader;
    THost host;
    ASSERT_EQ(session.LoadWith(reader, "s.txt", &host), 1);
    // Pending events run twice while the progress window is open, and it closes before LoadWith
    // returns.
    EXPECT_EQ(host.Calls, (QStringList{"show", "events", "events", "close"}));
    EXPECT_TRUE(session.Info.Loaded);
}
