/*
 * Tests loading session-info text exports into a TPTSessionData through LoadFile, using real
 * exports from the data folder and texts built with the SessionText and ClipRow helpers. The
 * LoadText fixture owns temporary preferences and one session. Load writes a text into the
 * preferences' folder and loads it, so any preference set through prefs before a call changes how
 * that load reads, and later loads in the same test go into the same session. Parameterized suites
 * cover the counts in real files, refused or throwing input, and text encodings. Single tests
 * cover clip joining, duplicate tracks, scenes, time-format conversion, column detection and the
 * TOrnTEXT reader on its own. LoadFile results checked are 1 for loaded, 2 for refused with a
 * reason, 0 when the host cancels and 3 for an extension that does not match, while hard errors
 * throw ELooplineError.
 */
#include "ImportText.h"
#include "LoadFile.h"
#include "LooplineError.h"
#include "SessionTextFixture.h"
#include "Timecode.h"
#include "common/TestSupport.h"

#include <QDir>
#include <cctype>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using namespace Qt::Literals::StringLiterals;

namespace {
// Folder of real exports; the trailing slash lets file names be appended directly.
const QString RealDir = QString(LOOPLINE_TEST_DATA) + "/third_party/sessioninfo/";

class LoadText : public ::testing::Test {
  protected:
    // Its Dir() is where Load and WriteFile put files, and tests change load behaviour through
    // prefs->.
    TTempPrefs prefs;
    TPTSessionData session;

    // The extension passed is taken from the given name, so a name like "a.TXT" reaches LoadFile
    // with that exact spelling, and ExtensionIsComparedExactly depends on this.
    uint8_t Load(const QByteArray& text, const QString& name = "session.txt") {
        return LoadFile(session, WriteFile(prefs.Dir(), name, text), FileExtension(name));
    }
    // Linear search by exact name. On a miss it records a non-fatal failure and returns a static
    // default track, so the caller's expectations fail instead of reading through an invalid
    // reference.
    const TTrackData& Track(const QString& name) {
        for (const auto& t : session.Tracks)
            if (t.Name == name) return t;
        ADD_FAILURE() << "no track " << name.toStdString();
        static TTrackData none;
        return none;
    }
    // Names in session order, with the markers track included when one was loaded.
    QStringList TrackNames() const {
        QStringList n;
        for (const auto& t : session.Tracks)
            n << t.Name;
        return n;
    }
    static QStringList ClipNames(const TTrackData& t) {
        QStringList n;
        for (const auto& c : t.Clips)
            n << c.Name;
        return n;
    }
};

// A gtest-safe name: letters and digits only.
std::string TestName(const char* text) {
    // Each character is kept or replaced one for one, so the result is as long as the input; for
    // example "PT2020.3" becomes "PT2020_3".
    std::string out;
    for (const char* p = text; *p; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

struct TRealCase {
    const char* file;
    // Compared with the loaded tracks that are not the markers track.
    int tracks; // without the markers track
    // Summed over the same non-marker tracks only.
    int clips;
    // Compared with MarkerListCount, not with the size of the markers track.
    int markers;
};

// Combines the LoadText fixture with a TRealCase parameter, so each file gets a fresh session and
// fresh preferences.
class RealExports : public LoadText, public ::testing::WithParamInterface<TRealCase> {};

TEST_P(RealExports, LoadWithTheCountsTheFilesHold) {
    const TRealCase c = GetParam();
    // For example, "EmptySession_23-976fps_DefaultExportOptions_PT2020.3" gives
    // "SessionText_EmptySession_23-976fps_DefaultExportOptions_PT2020.3.txt".
    const QString path = RealDir + "SessionText_" + c.file + ".txt";
    ASSERT_EQ(LoadFile(session, path, ".txt"), 1);
    int tracks = 0, clips = 0;
    // The markers track is skipped so the counts can be written from the file's own tracks.
    for (const auto& t : session.Tracks)
        if (!t.IsMarkerTrack) {
            ++tracks;
            clips += int(t.Clips.size());
        }
    EXPECT_EQ(tracks, c.tracks);
    EXPECT_EQ(clips, c.clips);
    EXPECT_EQ(session.MarkerListCount(), c.markers);
    EXPECT_TRUE(session.Info.Loaded);
    // Every file in this list is expected at 48 kHz.
    EXPECT_EQ(session.Info.SampleRate, 48000u);
    // The markers track comes first whenever markers were loaded.
    EXPECT_EQ(!session.Tracks.isEmpty() && session.Tracks[0].IsMarkerTrack, c.markers > 0);
}

// Counts taken from the files: channel-1 rows that are not fades, marker rows.
INSTANTIATE_TEST_SUITE_P(
    Files, RealExports,
    ::testing::Values(TRealCase{"EmptySession_23-976fps_DefaultExportOptions_PT2020.3", 0, 0, 0},
                      TRealCase{"SimpleTest_23-976fps_DefaultExportOptions_PT2020.3", 1, 1, 0},
                      TRealCase{"OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3", 5, 6, 2},
                      TRealCase{"FPPFinal_23-976fps_DefaultExportOptions_PT2020.3", 51, 376, 294},
                      TRealCase{"TimeFormats_Timecode_PT2022.9", 2, 2, 2},
                      TRealCase{"TracksOnly_OnlyTrackEDLs_PT2023.6", 7, 2, 0},
                      TRealCase{"UnrecognizedSection_23-976fps_DefaultExportOptions_PT2020.3", 1, 1, 0},
                      TRealCase{"NewLinesAndTabs_DefaultExportOptions_PT2023.6", 0, 0, 12},
                      TRealCase{"MarkerRulersAndTrackMarkers_PT2023.12", 0, 0, 7},
                      TRealCase{"ExtendedChars_UTF8Format_PT2023.3", 0, 0, 4}),
    [](const auto& info) { return TestName(info.param.file); });

TEST_F(LoadText, OneOfEverythingHeaderAndTrackStates) {
    ASSERT_EQ(LoadFile(session,
                       RealDir + "SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt",
                       ".txt"),
              1);
    EXPECT_EQ(session.Info.SessionName, "SessionText_OneOfEverything");
    EXPECT_EQ(session.Info.StartTC, "00:59:55:00");
    // The header's 23.976 must come through as that exact double, not rounded to 24.
    EXPECT_DOUBLE_EQ(session.Info.FrameRate, 23.976);
    EXPECT_FALSE(session.Info.DropFrame);
    EXPECT_EQ(Track("Audio 1").Comment, "Comments here.");
    EXPECT_TRUE(Track("Audio 1").Active);
    EXPECT_FALSE(Track("Audio 5 (Stereo)").Active);
    // Index 1 is the second marker in the file.
    EXPECT_EQ(session.Markers[1].Comments, "This marker has comments.");
}

// This export has extra track columns in its marker table; the name and comments must still come
// from their own columns.
TEST_F(LoadText, MarkerTableWithTrackColumnsReadsNameAndComments) {
    ASSERT_EQ(LoadFile(session, RealDir + "SessionText_MarkerRulersAndTrackMarkers_PT2023.12.txt", ".txt"),
              1);
    EXPECT_EQ(session.Markers[1].Name, "Marker 2");
    EXPECT_EQ(session.Markers[1].Comments, "Some comments");
}

TEST_F(LoadText, MarkerRowsBrokenByLineBreaksAreJoined) {
    ASSERT_EQ(
        LoadFile(session, RealDir + "SessionText_NewLinesAndTabs_DefaultExportOptions_PT2023.6.txt", ".txt"),
        1);
    ASSERT_EQ(session.Markers.size(), 12);
    EXPECT_EQ(session.Markers[0].Name, "Marker Name With New Line");
    EXPECT_EQ(session.Markers[1].Comments, "Comment Here With New Line");
    EXPECT_EQ(session.Markers[2].Name, "Marker Name Again With New Line Again");
    // After rows broken by line breaks are joined, the twelfth marker still carries the number 12,
    // so no row was split into two markers.
    EXPECT_EQ(session.Markers[11].Number, 12);
}

TEST_F(LoadText, MacRomanAndUtf8ExportsGiveTheSameNames) {
    // The TextEdit-format export is read with the Mac Roman preference; the UTF-8 export below is
    // read with the UTF-8 preference.
    prefs->TextEncodingMac.SetValue(true);
    ASSERT_EQ(LoadFile(session, RealDir + "SessionText_ExtendedChars_TextEditFormat_PT2023.3.txt", ".txt"),
              1);
    QStringList mac;
    for (const auto& m : session.Markers)
        mac << m.Name;
    // Both preferences are flipped so exactly one encoding is preferred for the second load.
    prefs->TextEncodingMac.SetValue(false);
    prefs->TextEncodingUTF8.SetValue(true);
    ASSERT_EQ(LoadFile(session, RealDir + "SessionText_ExtendedChars_UTF8Format_PT2023.3.txt", ".txt"), 1);
    QStringList utf8;
    for (const auto& m : session.Markers)
        utf8 << m.Name;
    EXPECT_EQ(mac, utf8);
    // The first name is also compared with its exact expected characters, so two equal lists
    // cannot both be wrong in the same way.
    EXPECT_EQ(utf8.value(0), QString("Test Ellipsis") + QChar(0x2026));
}

TEST_F(LoadText, ExtensionIsComparedExactly) {
    const QByteArray text = SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}});
    // Only the exact ".txt" loads. Both "a.TXT" and "a.text" give 3, which is not the refusal code
    // 2.
    EXPECT_EQ(Load(text, "a.TXT"), 3);
    EXPECT_EQ(Load(text, "a.text"), 3);
    EXPECT_EQ(Load(text, "a.txt"), 1);
}

TEST_F(LoadText, OnlyADRTracksKeepsScenesAndProdInfo) {
    // With OnlyLoadADRTracks, a track with no bracket tag such as "Narrator" is dropped. The scene
    // and production-info tracks are still read, and "[prodinfo]" in lower case inside brackets
    // counts as one.
    prefs->OnlyLoadADRTracks.SetValue(true);
    ASSERT_EQ(Load(SessionText({{"Narrator", {ClipRow("Once", "10:00:00:00", "10:00:01:00")}},
                                {"=SCENENOS=", {ClipRow("12 {Kitchen}", "10:00:00:00", "10:01:00:00")}},
                                {"[prodinfo]", {ClipRow("Title=Film", "10:00:00:00", "10:00:01:00")}},
                                {"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}})),
              1);
    EXPECT_THAT(TrackNames(), ElementsAre("Bob [B]"));
    // The reported count still covers all 4 tracks in the file, including those not loaded.
    EXPECT_EQ(session.Info.ReportedTrackCount, 4);
    ASSERT_EQ(session.Scenes.size(), 1);
    // "12 {Kitchen}" splits at the brace: the scene keeps its trailing space as "12 ", and the
    // description is the text inside the braces.
    EXPECT_EQ(session.Scenes[0].Scene, "12 ");
    EXPECT_EQ(session.Scenes[0].Description, "Kitchen");
    EXPECT_EQ(session.Info.Title, "Film");
}

TEST_F(LoadText, MutedClipsAndEmptyTracks) {
    const QByteArray text =
        SessionText({{"Bob [B]",
                      {ClipRow("On", "10:00:00:00", "10:00:01:00"),
                       ClipRow("Off [TBW]", "10:00:02:00", "10:00:03:00", "00:00:01:00", "Muted")}},
                     {"Sam [S]", {ClipRow("Quiet", "10:00:00:00", "10:00:01:00", "00:00:01:00", "Muted")}},
                     {"Fades [F]", {ClipRow("(fade in)", "10:00:00:00", "10:00:01:00")}}});
    // With default preferences, the muted clip is loaded and marked by Unmuted being false.
    ASSERT_EQ(Load(text), 1);
    EXPECT_EQ(Track("Bob [B]").Clips.size(), 2);
    EXPECT_FALSE(Track("Bob [B]").Clips[1].Unmuted);

    prefs->LoadMutedClips.SetValue(false);
    // With both preferences off, "Sam [S]" is dropped because skipping its only clip leaves it
    // empty. "Fades [F]" is dropped because a fade row is not a clip.
    prefs->LoadEmptyTracks.SetValue(false);
    ASSERT_EQ(Load(text), 1);
    EXPECT_THAT(TrackNames(), ElementsAre("Bob [B]"));
    EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("On"));
    EXPECT_EQ(Track("Bob [B]").TBWCount, 0); // a skipped muted clip is not counted
}

TEST_F(LoadText, MarkersOffLoadsNoMarkersTrack) {
    // The marker row's tab-separated fields are number, location, name and comment.
    const QByteArray text = SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}},
                                        {"1\t10:00:00:00\tStart\tgo"});
    ASSERT_EQ(Load(text), 1);
    // Markers become the first track, named "MARKERS TRACK" with character "MARKERS".
    ASSERT_EQ(session.Tracks[0].Name, "MARKERS TRACK");
    EXPECT_EQ(session.Tracks[0].Character, "MARKERS");
    // The cue number comes from the marker number, "Marker:1", and the marker's comment "go" goes
    // into the Marker field.
    EXPECT_EQ(session.Tracks[0].Clips[0].CueNumber, "Marker:1");
    EXPECT_EQ(session.Tracks[0].Clips[0].Marker, "go");
    session.NumberAllCues();
    // NumberAllCues leaves the markers track's cue numbers as they were loaded.
    EXPECT_EQ(session.Tracks[0].Clips[0].CueNumber, "Marker:1");

    prefs->LoadMarkers.SetValue(false);
    ASSERT_EQ(Load(text), 1);
    EXPECT_THAT(TrackNames(), ElementsAre("Bob [B]"));
    // With LoadMarkers off, there is no markers track and MarkerCount is 0.
    EXPECT_EQ(session.Info.MarkerCount, 0);
}

TEST_F(LoadText, ProductionInfo) {
    prefs->DefaultSupervisor.SetValue("Default Sup");
    // The default supervisor is set on the session before the load. The file has no Supervisor
    // line, so this default must survive as Supervisor.
    session.Info.DefaultSupervisor = prefs->DefaultSupervisor.Value();
    ASSERT_EQ(Load(SessionText({{"=PRODINFO=",
                                 {ClipRow("Title=The Film", "10:00:00:00", "10:00:01:00"),
                                  ClipRow("Director=", "10:00:01:00", "10:00:02:00"),
                                  ClipRow("REEL=3", "10:00:02:00", "10:00:03:00"),
                                  ClipRow("Reel=4", "10:00:03:00", "10:00:04:00")}}})),
              1);
    EXPECT_EQ(session.Info.Title, "The Film");
    // "Director=" with nothing after it sets the field to an empty string.
    EXPECT_EQ(session.Info.Director, "");
    EXPECT_EQ(session.Info.Reel, "3"); // the first line of a key counts, in any letter case
    EXPECT_EQ(session.Info.Supervisor, "Default Sup");
    // The =PRODINFO= track feeds the header fields only and is not kept as a track.
    EXPECT_TRUE(session.Tracks.isEmpty());
}

TEST_F(LoadText, ScenesAssignedByStartAndSceneEndBelongsToNext) {
    // Scene 1 spans 10:00:00:00 to 10:00:10:00 and scene 2 spans 10:00:10:00 to 10:00:20:00. The
    // Bob clips start inside scene 1, exactly on the boundary, inside scene 2 with their own scene
    // tag, and after every scene.
    ASSERT_EQ(Load(SessionText(
                  {{"=SCENENOS=",
                    {ClipRow("1 {Hall}", "10:00:00:00", "10:00:10:00"),
                     ClipRow("2 {Yard}", "10:00:10:00", "10:00:20:00")}},
                   {"Bob [B]",
                    {ClipRow("a", "10:00:05:00", "10:00:06:00"), ClipRow("b", "10:00:10:00", "10:00:11:00"),
                     ClipRow("c [S7{Own}]", "10:00:12:00", "10:00:13:00"),
                     ClipRow("d", "10:00:30:00", "10:00:31:00")}}})),
              1);
    const TTrackData& bob = Track("Bob [B]");
    EXPECT_EQ(bob.Clips[0].Scene, "1 ");
    EXPECT_EQ(bob.Clips[0].SceneDescription, "Hall");
    // Clip b starts at 10:00:10:00, which is both scene 1's end and scene 2's start, and it goes
    // to scene 2.
    EXPECT_EQ(bob.Clips[1].Scene, "2 ");
    // The clip's own tag [S7{Own}] gives scene "7" and description "Own" instead of the track's
    // scene 2.
    EXPECT_EQ(bob.Clips[2].Scene, "7");
    EXPECT_EQ(bob.Clips[2].SceneDescription, "Own");
    // Clip d at 10:00:30:00 is after every scene, so its scene is empty.
    EXPECT_EQ(bob.Clips[3].Scene, "");
    EXPECT_EQ(session.Info.SceneCount, 2);
}

TEST_F(LoadText, AppendedClipsJoinIntoThePreviousClip) {
    // Clips tagged [AP] or [app] join the clip before them, so the tag matches in either letter
    // case.
    ASSERT_EQ(Load(SessionText({{"Bob [B]",
                                 {ClipRow("[AP] lone", "10:00:00:00", "10:00:01:00"),
                                  ClipRow("A", "10:00:01:00", "10:00:02:00"),
                                  ClipRow("B [AP][TBW]", "10:00:02:00", "10:00:03:00"),
                                  ClipRow("C [app]", "10:00:03:00", "10:00:04:12"),
                                  ClipRow("D", "10:00:05:00", "10:00:06:00")}}})),
              1);
    const TTrackData& bob = Track("Bob [B]");
    // "[AP] lone" has no clip before it, so it stays alone with the tag removed. "A", "B " and "C
    // " are joined with a single space, giving "A B  C ". "D" is not tagged and stays separate.
    EXPECT_THAT(ClipNames(bob), ElementsAre(" lone", "A B  C ", "D"));
    EXPECT_EQ(bob.Clips[1].StartTC, "10:00:01:00");
    // The joined clip runs from A's start to C's end, 10:00:01:00 to 10:00:04:12, so its duration
    // is 00:00:03:12.
    EXPECT_EQ(bob.Clips[1].EndTC, "10:00:04:12");
    EXPECT_EQ(bob.Clips[1].DurationTC, "00:00:03:12");
    // The [TBW] on the appended clip B still counts once on the track.
    EXPECT_EQ(bob.TBWCount, 1);
}

TEST_F(LoadText, DupTracksMergeWithAlternatesAndSupCuesFold) {
    ASSERT_EQ(Load(SessionText({{"Bob [B]",
                                 {ClipRow("one", "10:00:10:00", "10:00:15:00"),
                                  ClipRow("two", "10:00:20:00", "10:00:21:00")}},
                                {"Bob [B].dup1",
                                 {ClipRow("one alt", "10:00:10:00", "10:00:15:00"),
                                  ClipRow("breath [SUP]", "10:00:12:00", "10:00:12:10"),
                                  ClipRow("stray [SUP]", "10:00:30:00", "10:00:30:00"),
                                  ClipRow("[ADD] new", "10:00:25:00", "10:00:26:00")}},
                                {"Bob [B].dup2", {ClipRow("one alt2", "10:00:10:00", "10:00:15:00")}},
                                {"Ann [A].dup1", {ClipRow("orphan", "10:00:10:00", "10:00:11:00")}}})),
              1);
    // ".dup1" and ".dup2" merge into "Bob [B]". "Ann [A].dup1" has no base track, so it keeps its
    // own name.
    EXPECT_THAT(TrackNames(), ElementsAre("Bob [B]", "Ann [A].dup1"));
    const TTrackData& bob = Track("Bob [B]");
    EXPECT_EQ(bob.DupCount, 2);
    EXPECT_EQ(bob.AddCount, 1);
    // Clips starting where a base clip starts (10:00:10:00) are listed after it as alternates.
    // "stray [SUP]" overlaps no clip and is not kept. "[ADD] new" loses its tag and sorts by start
    // after "two".
    EXPECT_THAT(ClipNames(bob), ElementsAre("one", "one alt", "one alt2", "two", " new"));
    // The main clip counts its two alternates, and the alternates are lettered A and B in track
    // order.
    EXPECT_EQ(bob.Clips[0].AltNumber, 2);
    EXPECT_EQ(bob.Clips[1].AltChar, u'A');
    EXPECT_EQ(bob.Clips[2].AltChar, u'B');
    // Merged clips take the base track's name and character, not the ".dup" name.
    EXPECT_EQ(bob.Clips[1].TrackName, "Bob [B]");
    EXPECT_EQ(bob.Clips[1].Character, "Bob");
    // "breath [SUP]" starts at 10:00:12:00, inside "one" (10:00:10:00 to 10:00:15:00), so it folds
    // in as that start.
    EXPECT_THAT(bob.Clips[0].SuppCues, ElementsAre("10:00:12:00"));
    session.NumberAllCues();
    QStringList numbers;
    for (const auto& c : bob.Clips)
        numbers << c.CueNumber;
    // Numbers use the track's tag B. Alternates take the main cue's number plus their letter, and
    // the following clips continue with B002 and B003.
    EXPECT_THAT(numbers, ElementsAre("B001", "B001A", "B001B", "B002", "B003"));
}

TEST_F(LoadText, NestedDuplicatesAllEndOnTheTrackThatStays) {
    ASSERT_EQ(Load(SessionText({{"Bob [B]", {ClipRow("one", "10:00:10:00", "10:00:15:00")}},
                                {"Bob [B].dup1", {ClipRow("two", "10:00:20:00", "10:00:21:00")}},
                                {"Bob [B].dup1.dup1", {ClipRow("three", "10:00:30:00", "10:00:31:00")}}})),
              1);
    // ".dup1.dup1" is a duplicate of a duplicate, and it still ends on the base track.
    EXPECT_THAT(TrackNames(), ElementsAre("Bob [B]"));
    EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("one", "two", "three"));
    EXPECT_EQ(Track("Bob [B]").Clips[2].TrackName, "Bob [B]");
}

TEST_F(LoadText, SupClipsStayOnTracksWithoutDuplicates) {
    ASSERT_EQ(Load(SessionText({{"Bob [B]",
                                 {ClipRow("one", "10:00:10:00", "10:00:15:00"),
                                  ClipRow("breath [SUP]", "10:00:12:00", "10:00:12:10")}}})),
              1);
    // With no ".dup" track, the [SUP] clip inside "one" is not folded and stays as a second clip.
    EXPECT_EQ(Track("Bob [B]").Clips.size(), 2);
}

TEST_F(LoadText, ClashesAndProblems) {
    ASSERT_EQ(Load(SessionText({{"Jo [JD]", {ClipRow("Hi [P1", "10:00:00:00", "10:00:01:00")}},
                                {"Jane [jd]", {ClipRow("ok", "10:00:00:00", "10:00:01:00")}},
                                {"jo [JD]", {ClipRow("a] [P1] [", "10:00:00:00", "10:00:01:00")}}})),
              1);
    // The three tracks share the tag JD in different letter cases and include two character names
    // that differ only in case. These give 2 tag clashes and 1 character clash.
    EXPECT_EQ(session.Info.TagClashCount, 2);
    EXPECT_EQ(session.Info.CharacterClashCount, 1);
    // Only "Hi [P1" is reported. "a] [P1] [" has as many opening as closing brackets and gives no
    // problem.
    ASSERT_EQ(session.Problems.size(), 1);
    // This tag problem carries line number 0, while row-reading problems in other tests carry the
    // file's line.
    EXPECT_EQ(session.Problems[0].LineNumber, 0);
    EXPECT_EQ(session.Problems[0].TrackName, "Jo [JD]");
    EXPECT_EQ(session.Problems[0].ErrorText, "unbalanced ADR Tag characters [ ] { }");
    EXPECT_EQ(session.Problems[0].LineText, "Hi [P1");
}

TEST_F(LoadText, ReaderRowsFadesChannelsAndStates) {
    // Rows: a cross fade first, a clip broken across two lines, another channel, a muted
    // row, a fade-out, a fade-in, and a truncated row that must not swallow the next track.
    const QString broken = ClipRow("Line one\nline two", "10:00:02:00", "10:00:03:00");
    const QByteArray text = SessionText(
        {{"Bob [B]",
          {ClipRow("(cross fade)", "09:59:59:20", "10:00:00:05", "00:00:00:10"),
           ClipRow("first", "10:00:00:00", "10:00:01:00"), broken,
           ClipRow("right", "10:00:02:00", "10:00:03:00", "00:00:01:00", "Unmuted", "2"),
           ClipRow("six", "10:00:06:00", "10:00:07:00", "00:00:01:00", "Muted"),
           ClipRow("(fade out)", "10:00:07:00", "10:00:07:10", "00:00:00:10"),
           ClipRow("(fade in)", "10:00:08:00", "10:00:08:10", "00:00:00:10"), "1\t1\tshort\t10:00:04:00"},
          QString()},
         {"Cap [C]", {ClipRow("(Fade In)", "10:00:00:00", "10:00:01:00")}, "STATE: Inactive Hidden"}});
    // Reads bytes straight through TOrnTEXT without LoadFile or preferences, so the raw row
    // handling can be checked by index.
    TOrnTEXT reader;
    QByteArray crlf = text;
    // Only the break inside "Line one" becomes CR LF, so a CR inside a broken clip name is tested
    // alongside the LF line ends.
    ASSERT_EQ(reader.LoadFromBytes(crlf.replace("Line one\n", "Line one\r\n"), "x.txt"), 1);
    ASSERT_EQ(reader.GetTrackCount(), 2);
    // Bob's state text is an empty QString and Cap's is "Inactive Hidden"; both tracks are
    // expected to be neither active nor visible here.
    EXPECT_FALSE(reader.GetTrackActive(0));
    EXPECT_FALSE(reader.GetTrackVisible(0));
    // Eight rows give 4 clips: the cross fade, "first", the broken name and "six". Fades fold into
    // their neighbours, and the channel-2 row and the short row are not clips.
    ASSERT_EQ(reader.GetClipCount(0), 4);
    EXPECT_EQ(reader.GetClipKind(0, 0), ckCrossFade);
    // "first" starts where the cross fade starts. At the fixture's 25 fps, 09:59:59:20 to
    // 10:00:01:00 is 5 frames plus 1 second, so the duration is 00:00:01:05.
    EXPECT_EQ(reader.GetClipStart(0, 1), "09:59:59:20");
    EXPECT_EQ(reader.GetClipFadeIn(0, 1), "00:00:00:10");
    EXPECT_EQ(reader.GetClipDuration(0, 1), "00:00:01:05");
    // The line break inside the name is dropped, joining both lines with nothing between them.
    EXPECT_EQ(reader.GetClipName(0, 2).left(16), "Line oneline two");
    EXPECT_EQ(reader.GetClipName(0, 3), "six");
    EXPECT_FALSE(reader.GetClipUnmuted(0, 3));
    // The fade-out after the muted "six" extends its end to 10:00:07:10 and becomes its fade out.
    EXPECT_EQ(reader.GetClipEnd(0, 3), "10:00:07:10");
    EXPECT_EQ(reader.GetClipFadeOut(0, 3), "00:00:00:10");
    EXPECT_EQ(reader.GetClipSourceStart(0, 3), "00:00:00:00");
    // The capitalised "(Fade In)" on Cap is read as an ordinary clip, not as a fade.
    EXPECT_EQ(reader.GetClipKind(1, 0), ckClip);
    EXPECT_FALSE(reader.GetTrackActive(1));
    EXPECT_FALSE(reader.GetTrackVisible(1));
}

// Times that repeat (equal durations and fades, a start equal to the end of the clip before) read
// back as the file gives them.
TEST_F(LoadText, RepeatedTimesReadAsTheFileGivesThem) {
    // The fade-in 09:59:59:15 to 10:00:00:00 folds into "one", so its duration at 25 fps is 10
    // frames plus 1 second, 00:00:01:10.
    ASSERT_EQ(Load(SessionText({{"Bob [B]",
                                 {ClipRow("(fade in)", "09:59:59:15", "10:00:00:00", "00:00:00:10"),
                                  ClipRow("one", "10:00:00:00", "10:00:01:00"),
                                  ClipRow("two", "10:00:01:00", "10:00:02:00", "00:00:01:00"),
                                  ClipRow("(fade in)", "10:00:04:15", "10:00:05:00", "00:00:00:10"),
                                  ClipRow("three", "10:00:05:00", "10:00:06:00")}}})),
              1);
    const TTrackData& t = Track("Bob [B]");
    ASSERT_EQ(t.Clips.size(), 3);
    const TClipData &one = t.Clips[0], &two = t.Clips[1], &three = t.Clips[2];
    EXPECT_EQ(one.FadeInTC, "00:00:00:10");
    EXPECT_EQ(one.DurationTC, "00:00:01:10");
    // Timecode values compare equal as objects and as text when the next clip starts on the end of
    // the one before.
    EXPECT_EQ(two.StartTC, one.EndTC);
    EXPECT_EQ(two.StartTC.Text(), "10:00:01:00");
    EXPECT_EQ(three.FadeInTC, one.FadeInTC);
    EXPECT_EQ(three.DurationTC, one.DurationTC);
    EXPECT_EQ(three.StartTC.Text(), "10:00:04:15"); // the fade folded in
    // "three" starts at its fade's start, 10:00:04:15, and not at "two"'s end 10:00:02:00.
    EXPECT_NE(three.StartTC, two.EndTC);
}

TEST_F(LoadText, LineEndsCrLfAndCr) {
    for (const char* eol : {"\r\n", "\r"}) {
        // Each pass uses one line ending throughout, and the "29.97 Drop Frame" header must still
        // be parsed into DropFrame and FrameRate.
        const QByteArray text = SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}}, {},
                                            "29.97 Drop Frame", eol);
        ASSERT_EQ(Load(text), 1) << eol;
        EXPECT_TRUE(session.Info.DropFrame);
        EXPECT_DOUBLE_EQ(session.Info.FrameRate, 29.97);
        EXPECT_EQ(Track("Bob [B]").Clips.size(), 1);
    }
}

struct TBadCase {
    const char* what;
    QByteArray bytes;
    int result; // 2 = refused; -1 = error thrown
    // A substring that the thrown message or the returned reason must contain.
    const char* message;
};

// Combines the fixture with a bad-input case, so each case starts from a fresh session.
class BadInput : public LoadText, public ::testing::WithParamInterface<TBadCase> {};

TEST_P(BadInput, NeverCrashesAndKeepsThePreviousSession) {
    // A good load first, so there is a session whose survival can be checked after the bad load.
    ASSERT_EQ(Load(SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}}), "good.txt"), 1);
    const TBadCase c = GetParam();
    const QString path = WriteFile(prefs.Dir(), "bad.txt", c.bytes);
    // Negative results must throw, and the message must name both the fault and the file.
    if (c.result < 0) {
        try {
            LoadFile(session, path, ".txt");
            FAIL() << "no error for " << c.what;
        } catch (const ELooplineError& e) {
            EXPECT_THAT(e.Message.toStdString(), ::testing::HasSubstr(c.message));
            EXPECT_THAT(e.Message.toStdString(), ::testing::HasSubstr("bad.txt"));
        }
    } else {
        QString reason;
        // No host is given, and the reason is collected for the substring check.
        EXPECT_EQ(LoadFile(session, path, ".txt", nullptr, &reason), c.result) << c.what;
        EXPECT_THAT(reason.toStdString(), ::testing::HasSubstr(c.message));
    }
    // The session that was open is untouched by a load that failed.
    ASSERT_EQ(session.TrackCount(), 1);
    EXPECT_TRUE(session.Info.Path.endsWith("good.txt"));
}

// Takes the array by value, so Good itself is never changed by a case.
QByteArray Replace(QByteArray b, const char* from, const char* to) {
    return b.replace(from, to);
}

const QByteArray Good = SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}});

// The binary cases name the first offending byte and its offset. "header only" keeps the text up
// to BIT DEPTH plus 60 bytes of the session-start line. Unparsable numbers throw, while parsed
// rates outside 1 to 2147483647 samples or 1 to 1000 frames per second are refused with code 2.
// Control bytes in a quoted value are shown escaped as \x01 and \x00.
INSTANTIATE_TEST_SUITE_P(
    Files, BadInput,
    ::testing::Values(
        TBadCase{"empty", QByteArray(), 2, "empty file"},
        TBadCase{"binary", QByteArray("\x00\x01\xff\xfe\x80\x81", 6).repeated(5000), 2,
                 "binary data, not a text export (byte 0x00 at offset 0)"},
        TBadCase{"control characters", QByteArray("SESSION\x1f NAME:\x1b[0m\n").repeated(20), 2,
                 "binary data, not a text export (byte 0x1F at offset 7)"},
        TBadCase{"no session name", Replace(Good, "SESSION NAME:", "NAME:"), 2,
                 "not a Pro Tools session-info export: no SESSION NAME line"},
        TBadCase{"no timecode format", Replace(Good, "TIMECODE FORMAT:", "TC FORMAT:"), 2,
                 "not a Pro Tools session-info export: no TIMECODE FORMAT line"},
        TBadCase{"header only",
                 Good.left(Good.indexOf("BIT DEPTH")) + Good.mid(Good.indexOf("SESSION START"), 60), 2,
                 "only 4 lines, too few for a Pro Tools session-info export"},
        TBadCase{"10 MB single line", QByteArray(10 * 1024 * 1024, 'A'), 2,
                 "not a Pro Tools session-info export: no SESSION NAME line"},
        TBadCase{"sample rate not a number", Replace(Good, "48000.000000", "48k"), -1,
                 "line 2: the sample rate \"48k\" is not a number"},
        TBadCase{"frame rate not a number", Replace(Good, "25 Frame", "PAL Frame"), -1,
                 "line 5: the frame rate"},
        TBadCase{"control characters shown escaped",
                 QByteArray(Good).replace("25 Frame", QByteArray("2\x01\x00"
                                                                 "5 Frame",
                                                                 10)),
                 -1, "the frame rate in the timecode format \"2\\x01\\x005 \" is not a number"},
        TBadCase{"sample rate 0", Replace(Good, "48000.000000", "0"), 2,
                 "line 2: the sample rate \"0\" is not usable (expected 1 to 2147483647 samples per second)"},
        TBadCase{"sample rate negative", Replace(Good, "48000.000000", "-48000"), 2,
                 "the sample rate \"-48000\""},
        TBadCase{"frame rate 0", Replace(Good, "25 Frame", "0 Frame"), 2,
                 "line 5: the frame rate \"0\" is not usable (expected 1 to 1000 frames per second)"},
        TBadCase{"frame rate 0 drop", Replace(Good, "25 Frame", "0 Drop Frame"), 2, "the frame rate \"0\""},
        TBadCase{"frame rate negative", Replace(Good, "25 Frame", "-25 Frame"), 2, "the frame rate \"-25\""},
        TBadCase{"frame rate denormal", Replace(Good, "25 Frame", "1e-310 Frame"), 2,
                 "the frame rate \"1e-310\""},
        TBadCase{"frame rate half", Replace(Good, "25 Frame", "0.5 Frame"), 2, "the frame rate \"0.5\""},
        TBadCase{"frame rate absurd", Replace(Good, "25 Frame", "1e300 Frame"), 2,
                 "the frame rate \"1e300\""},
        TBadCase{"frame rate nan", Replace(Good, "25 Frame", "nan Frame"), -1, "\"nan \" is not a number"}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(LoadText, ClipNameWithAnEmptyLineKeepsTheTracksLaterClips) {
    // The clip name holds an empty line, "\n\n", which must not be read as the end of the track.
    const QByteArray text = SessionText({{"Bob [B]",
                                          {ClipRow("first", "10:00:00:00", "10:00:01:00"),
                                           ClipRow("Line one\n\nline three", "10:00:02:00", "10:00:03:00"),
                                           ClipRow("last", "10:00:04:00", "10:00:05:00")}},
                                         {"Ann [A]", {ClipRow("hers", "10:00:06:00", "10:00:07:00")}}});
    ASSERT_EQ(Load(text), 1);
    // Both breaks are dropped, so the name becomes "Line oneline three".
    EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("first", "Line oneline three", "last"));
    EXPECT_THAT(ClipNames(Track("Ann [A]")), ElementsAre("hers"));
}

TEST_F(LoadText, TruncatedRowNeitherSwallowsTheNextRowNorTheNextTrack) {
    // The first short row has 4 tab-separated fields and the last has 3. Neither may take the
    // following row or the next track's title as its missing columns.
    const QByteArray text = SessionText(
        {{"Bob [B]",
          {"1\t1\tshort\t10:00:04:00", ClipRow("next", "10:00:05:00", "10:00:06:00"), "1\t2\tcut"}},
         {"Ann [A]", {ClipRow("hers", "10:00:06:00", "10:00:07:00")}}});
    ASSERT_EQ(Load(text), 1);
    EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("next"));
    EXPECT_THAT(ClipNames(Track("Ann [A]")), ElementsAre("hers"));
    EXPECT_EQ(session.Problems.size(), 2); // the two short rows
}

TEST_F(LoadText, TrackCommentWithLineBreaksKeepsItsClipsAndTheNextTrack) {
    // Runs once with LF and once with CR LF throughout, including inside the track comment.
    for (const char* eol : {"\n", "\r\n"}) {
        const QByteArray text =
            SessionText({{"Bob [B]",
                          {ClipRow("his", "10:00:00:00", "10:00:01:00")},
                          "STATE: ",
                          QString("first line%1%1third line").arg(eol)},
                         {"Ann [A]", {ClipRow("hers", "10:00:06:00", "10:00:07:00")}, "STATE: Inactive"}},
                        {}, "25 Frame", eol);
        ASSERT_EQ(Load(text), 1) << eol;
        EXPECT_THAT(TrackNames(), ElementsAre("Bob [B]", "Ann [A]"));
        // The comment keeps its empty middle line and is stored with LF breaks whichever line
        // ending the file used.
        EXPECT_EQ(Track("Bob [B]").Comment, "first line\n\nthird line");
        // The state line "STATE: " with nothing after it loads as active.
        EXPECT_TRUE(Track("Bob [B]").Active);
        EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("his"));
        EXPECT_THAT(ClipNames(Track("Ann [A]")), ElementsAre("hers"));
        EXPECT_FALSE(Track("Ann [A]").Active);
    }
}

TEST_F(LoadText, MarkerCommentsKeepTheirTabs) {
    ASSERT_EQ(
        LoadFile(session, RealDir + "SessionText_NewLinesAndTabs_DefaultExportOptions_PT2023.6.txt", ".txt"),
        1);
    ASSERT_EQ(session.Markers.size(), 12);
    EXPECT_EQ(session.Markers[5].Name, "Normal Marker Name");
    // Tabs inside marker comments stay in the comment and are not taken as column breaks.
    EXPECT_EQ(session.Markers[5].Comments, "Comments Here\tWith Tab");
    EXPECT_EQ(session.Markers[8].Comments, "Comment Here\tWith Tab\tAnd Another Tab");
    EXPECT_EQ(session.Markers[11].Comments, "Comment Here\tWith Tab And Newline");
}

struct TEncodingCase {
    const char* what;
    // Sets TextEncodingUTF8 to this value and TextEncodingMac to its opposite.
    bool utf8Preference;
    QByteArray name; // the track name's bytes in the file
    // The name that the loaded track must have, whatever the preference.
    QString expected;
};

class Encoding : public LoadText, public ::testing::WithParamInterface<TEncodingCase> {};

TEST_P(Encoding, TrackNamesDecodeAsWritten) {
    const TEncodingCase c = GetParam();
    prefs->TextEncodingMac.SetValue(!c.utf8Preference);
    prefs->TextEncodingUTF8.SetValue(c.utf8Preference);
    QByteArray text = SessionText({{"@@", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}});
    // The raw bytes are placed after SessionText has built the text, so the helper never
    // re-encodes them.
    text.replace("@@", c.name);
    ASSERT_EQ(Load(text), 1);
    ASSERT_EQ(session.Tracks.size(), 1);
    EXPECT_EQ(session.Tracks[0].Name, c.expected);
    EXPECT_EQ(session.Info.SessionName, "Fixture"); // no byte-order mark in front of the first line
}

// Each byte sequence is expected to decode to the same name under either preference, so the bytes
// decide the decoding and not only the preference.
INSTANTIATE_TEST_SUITE_P(
    Files, Encoding,
    ::testing::Values(TEncodingCase{"utf8 under Mac Roman", false, "Caf\xC3\xA9 \xE2\x80\x94", u"Café —"_s},
                      TEncodingCase{"Mac Roman under Mac Roman", false, "Caf\x8E", u"Café"_s},
                      TEncodingCase{"Mac Roman under UTF-8", true, "Caf\x8E \xD1", u"Café —"_s},
                      TEncodingCase{"utf8 under UTF-8", true, "Caf\xC3\xA9", u"Café"_s}),
    [](const auto& info) { return TestName(info.param.what); });

TEST_F(LoadText, ByteOrderMarkMeansUtf8) {
    const QByteArray text =
        "\xEF\xBB\xBF" + SessionText({{"Caf\xC3\xA9", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}});
    ASSERT_EQ(Load(text), 1);
    // The session name is exact, so the mark is not taken into the first line.
    EXPECT_EQ(session.Info.SessionName, "Fixture");
    EXPECT_EQ(session.Tracks[0].Name, u"Café"_s);
}

// Clip starts, ends and durations per track, then the marker locations: what a time format changes.
QStringList Times(const TPTSessionData& s) {
    // Clip lines are "track: name start end duration"; the ": " after the track name is what later
    // tests use to tell clip lines from marker lines.
    QStringList out;
    for (const TTrackData& t : s.Tracks)
        for (const TClipData& c : t.Clips)
            out << QString("%1: %2 %3 %4 %5").arg(t.Name, c.Name, c.StartTC, c.EndTC, c.DurationTC);
    for (const TMarkerData& m : s.Markers)
        out << QString("marker %1 %2 %3").arg(m.Number).arg(m.Name, m.Location);
    return out;
}

QString TimeFormatsFile(const char* format) {
    // For example, "Samples" gives "SessionText_TimeFormats_Samples_PT2022.9.txt".
    return RealDir + "SessionText_TimeFormats_" + format + "_PT2022.9.txt";
}

// One session exported by Pro Tools in every time format (its Feet+Frames rate is 24): the formats
// that convert exactly give the times of its Timecode export, the others are refused.
TEST_F(LoadText, EveryTimeFormatOfARealSessionConvertsExactlyOrIsRefusedWithTheReason) {
    TPTSessionData timecode;
    ASSERT_EQ(LoadFile(timecode, TimeFormatsFile("Timecode"), ".txt"), 1);
    const QStringList expected = Times(timecode);
    ASSERT_EQ(expected.size(), 6); // two clips and the markers track's two, two markers
    // A Timecode export needs no conversion, so the source format is left empty.
    EXPECT_TRUE(timecode.Info.SourceTimeFormat.isEmpty());
    const struct {
        const char* file;
        const char* converted; // the source format the session names, or
        const char* refused;   // the reason's format
    } cases[] = {{"Samples", "Samples", nullptr},
                 {"Samples_ShowSubframes", "Samples", nullptr},
                 {"MinSecs_ShowSubframes", "Min:Secs", nullptr},
                 {"FeetFrames_ShowSubframes", "Feet+Frames at 24 fps", nullptr},
                 {"MinSecs", nullptr, "Min:Secs without milliseconds"},
                 {"FeetFrames", nullptr, "Feet+Frames without subframes"},
                 {"BarsBeats", nullptr, "Bars|Beats"},
                 {"BarsBeats_ShowSubframes", nullptr, "Bars|Beats"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        TPTSessionData s;
        QString reason;
        const uint8_t result =
            LoadFile(s, TimeFormatsFile(c.file), ".txt", nullptr, &reason, TLoadOptions{24});
        if (c.converted) {
            ASSERT_EQ(result, 1) << reason.toStdString();
            EXPECT_EQ(Times(s), expected);
            EXPECT_EQ(s.Info.SourceTimeFormat, c.converted);
            // Every converted format must land on the same session start as the Timecode export.
            EXPECT_EQ(s.Info.StartTC, "23:57:00:00");
            EXPECT_TRUE(s.Problems.isEmpty());
        } else {
            // Refused formats give 2, with a reason naming the format after "in " and telling the
            // user how to export the file again.
            EXPECT_EQ(result, 2);
            EXPECT_THAT(reason.toStdString(), ::testing::HasSubstr(std::string("in ") + c.refused));
            EXPECT_THAT(reason.toStdString(),
                        ::testing::HasSubstr(
                            "export the session info again with the time format Timecode or Samples"));
        }
    }
}

// Answers the Feet+Frames question as told, counting the questions.
class TRateHost : public TLoadHost {
  public:
    // Both the answer and the rate are fixed for every question.
    TRateHost(TAnswer answer, double rate) : answer(answer), rate(rate) {}
    void ShowProgress(const QStringList&) override {}
    void CloseProgress() override {}
    // Records the file asked about, writes the preset rate into r, and returns the preset answer.
    TAnswer AskFeetFramesRate(const QString& fileName, double& r) override {
        asked.append(fileName);
        r = rate;
        return answer;
    }
    TAnswer answer;
    double rate;
    // One entry per question, so tests can count how many times the host was asked.
    QStringList asked;
};

TEST_F(LoadText, FeetFramesNeedTheRateGivenOrAsked) {
    ASSERT_EQ(Load(SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}}), "good.txt"), 1);
    const QString path = TimeFormatsFile("FeetFrames_ShowSubframes");
    // Without a rate, and a host that cannot ask: refused naming what is missing; the open session stays.
    QString reason;
    // With no host and no rate, the load is refused with a reason naming the three rates it
    // accepts.
    EXPECT_EQ(LoadFile(session, path, ".txt", nullptr, &reason), 2);
    EXPECT_THAT(reason.toStdString(),
                ::testing::HasSubstr("the session's Feet+Frames rate (23.976, 24 or 25)"));
    // A host that answers NotAsked is treated like having no host, so the result is still 2.
    TRateHost cannot(TLoadHost::TAnswer::NotAsked, 0);
    EXPECT_EQ(LoadFile(session, path, ".txt", &cannot, &reason), 2);
    TRateHost cancels(TLoadHost::TAnswer::Cancelled, 0);
    // Cancelling gives 0, not 2, after exactly one question about this path; the earlier session
    // stays.
    EXPECT_EQ(LoadFile(session, path, ".txt", &cancels), 0);
    EXPECT_EQ(cancels.asked, QStringList{path});
    EXPECT_TRUE(session.Info.Path.endsWith("good.txt"));
    // A rate given to the load is not asked for; one the host gives is used.
    TRateHost gives(TLoadHost::TAnswer::Given, 23.976);
    // The rate in the options wins: the host offering 23.976 is never asked, and the 24 fps rate
    // is used.
    ASSERT_EQ(LoadFile(session, path, ".txt", &gives, nullptr, TLoadOptions{24}), 1);
    EXPECT_TRUE(gives.asked.isEmpty());
    EXPECT_EQ(session.Info.SourceTimeFormat, "Feet+Frames at 24 fps");
    // Without options, the host is asked once and its 23.976 is used.
    ASSERT_EQ(LoadFile(session, path, ".txt", &gives), 1);
    EXPECT_EQ(gives.asked.size(), 1);
    EXPECT_EQ(session.Info.SourceTimeFormat, "Feet+Frames at 23.976 fps");
    // At a Feet+Frames rate of 23.976 the end 57+09.60 is frame 921.6 of the session, not 920.7.
    EXPECT_EQ(session.Tracks.last().Clips[0].EndTC, "23:57:21:17");
    // The second track's first clip end is also pinned at the 23.976 rate.
    EXPECT_EQ(session.Tracks[1].Clips[0].EndTC, "23:57:38:09");
}

// A 29.97 drop-frame session in Samples and in Min:Secs with milliseconds, written from timecode
// labels as Pro Tools writes them: a clip on a frame sits on the sample nearest to it, Min:Secs cut
// that sample's time to the millisecond.
struct TDropFrameExport {
    // The same clips and markers written as three texts: timecode labels, sample counts and
    // Min:Secs with milliseconds.
    QByteArray timecode, samples, minSecs;
};

TDropFrameExport DropFrameExports(const QList<QStringList>& clips, const QStringList& markers) {
    // The session start; every time is measured from here, so it becomes sample 0 and "0:00.000".
    const QString start = "09:59:50:00";
    const double rate = 29.97;
    // The rounding is done in integers. The numerator and denominator are doubled so that adding
    // 30000, half the denominator, rounds to the nearest sample. For k = 1: 96096000 + 30000 =
    // 96126000, divided by 60000 is 1602.
    auto samples = [&](const QString& label) {
        const int64_t k = TextToFrames(label, true, rate) - TextToFrames(start, true, rate);
        return (2 * k * 48000 * 1001 + 30000) / 60000; // nearest sample of k x 1601.6
    };
    auto minSecs = [&](const QString& label) {
        // Milliseconds are cut, not rounded: 1602 samples times 1000, divided by 48000, is 33.375,
        // which becomes 33 and is written as "0:00.033".
        const int64_t ms = samples(label) * 1000 / 48000;
        return QString("%1:%2.%3")
            .arg(ms / 60000)
            .arg(ms / 1000 % 60, 2, 10, QChar(u'0'))
            .arg(ms % 1000, 3, 10, QChar(u'0'));
    };
    TDropFrameExport out;
    // Format 0 is timecode labels, 1 is samples and 2 is Min:Secs.
    for (int format = 0; format < 3; ++format) {
        auto time = [&](const QString& label) {
            return format == 0 ? label : format == 1 ? QString::number(samples(label)) : minSecs(label);
        };
        QStringList rows, marks;
        for (const QStringList& c : clips)
            rows << ClipRow(c[0], time(c[1]), time(c[2]), format == 0 ? "00:00:01:00" : time(start));
        for (int m = 0; m < markers.size(); ++m)
            marks << QString("%1\t%2\tMark %1").arg(m + 1).arg(time(markers[m]));
        QByteArray text = SessionText({{"Bob [B]", rows}}, marks, "29.97 Drop Frame");
        // The fixture's marker rows say Samples with a reference of 0: these are in the LOCATION.
        text.replace("\t0                 \tSamples  \t", "\t                  \t         \t");
        (format == 0 ? out.timecode : format == 1 ? out.samples : out.minSecs) = text;
    }
    return out;
}

TEST_F(LoadText, DropFrameSamplesAndMinSecsConvertBackToTheTimecodeLabels) {
    const TDropFrameExport e = DropFrameExports(
        {{"on the start", "09:59:50:00", "09:59:51:15"},
         {"one frame in", "09:59:50:01", "09:59:52:00"},  // frame 1: inside its cut millisecond
         {"over the drop", "09:59:59:29", "10:01:00:02"}, // 10:01:00;00 and ;01 do not exist
         {"ten minutes", "10:09:59:29", "10:10:00:00"},   // the minute that keeps its labels
         {"hour on", "10:59:00:02", "11:00:00:00"},
         {"late", "11:20:00:04", "11:21:00:02"}},
        {"10:00:00:00", "10:01:00:02", "10:10:00:00"});
    // The timecode export is the reference whose labels the converted times must match.
    ASSERT_EQ(Load(e.timecode, "timecode.txt"), 1);
    const QStringList labels = Times(session);
    for (const auto& [text, format] : {std::pair{e.samples, "Samples"}, std::pair{e.minSecs, "Min:Secs"}}) {
        SCOPED_TRACE(format);
        TPTSessionData s;
        // Each converted text is written under its format's name and loaded into its own session.
        ASSERT_EQ(LoadFile(s, WriteFile(prefs.Dir(), QString("%1.txt").arg(format), text), ".txt"), 1);
        const QStringList converted = Times(s);
        ASSERT_EQ(converted.size(), labels.size());
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (!labels[i].contains(": ")) EXPECT_EQ(converted[i], labels[i]); // markers
        // Clips: start and end as labelled (the durations are the session start's, zero).
        for (qsizetype i = 0; i < labels.size(); ++i)
            if (labels[i].contains(": "))
                EXPECT_EQ(converted[i].section(' ', 0, -2), labels[i].section(' ', 0, -2));
        EXPECT_EQ(s.Info.SourceTimeFormat, format);
        if (QString(format) == "Samples") {
            // Samples resolve every frame exactly, so no problem lines are expected.
            EXPECT_TRUE(s.Problems.isEmpty());
        } else {
            // A clip on a frame nearly always has that frame's first sample inside the millisecond
            // its time is cut to; the text cannot tell it from the frame before, so each says so.
            // Frame 1 is 1602 samples in, 0:00.033375 cut to 0:00.033.
            ASSERT_FALSE(s.Problems.isEmpty());
            for (const TErrorLine& p : s.Problems)
                EXPECT_TRUE(p.ErrorText.endsWith(": it may be one frame late")) << p.ErrorText.toStdString();
            const auto oneFrameIn =
                std::find_if(s.Problems.begin(), s.Problems.end(),
                             [](const TErrorLine& p) { return p.LineText.contains("one frame in"); });
            ASSERT_NE(oneFrameIn, s.Problems.end());
            EXPECT_EQ(oneFrameIn->TrackName, "Bob [B]");
            // The problem carries the track, the row's line in the file (23) and a message quoting
            // the cut time and the frame it was read as.
            EXPECT_EQ(oneFrameIn->LineNumber, 23);
            EXPECT_EQ(
                oneFrameIn->ErrorText,
                "a frame begins inside the cut millisecond of the start 0:00.033 (read as 09:59:50:01): it "
                "may be one frame late");
        }
    }
}

TEST_F(LoadText, ATimeNotOfTheExportsFormatLeavesItsClipOutWithAProblemLine) {
    // In a "25 Frame" session, 48000 samples at 48 kHz is one second, so "kept" must read back
    // with the duration 00:00:01:00.
    const QByteArray text = SessionText(
        {{"Bob [B]",
          {ClipRow("kept", "480000", "528000", "48000"), ClipRow("garbled", "480000", "52x000", "48000"),
           ClipRow("after", "576000", "624000", "48000")}}},
        {}, "25 Frame");
    ASSERT_EQ(Load(text), 1);
    // Only the clip with "52x000" is left out; the clips before and after it on the same track
    // stay.
    EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("kept", "after"));
    EXPECT_EQ(Track("Bob [B]").Clips[0].StartTC, "10:00:00:00");
    EXPECT_EQ(Track("Bob [B]").Clips[0].DurationTC, "00:00:01:00");
    ASSERT_EQ(session.Problems.size(), 1);
    EXPECT_EQ(session.Problems[0].ErrorText,
              "the end \"52x000\" is not a Samples time that can be placed: not read");
}

// The TIMESTAMP column of an export with user time stamps, added to a real export's clip rows as
// Pro Tools writes it: between DURATION and STATE, absolute, in the export's time format.
QByteArray WithTimeStamps(const QByteArray& text) {
    // Split on LF only, so a CR at a line end stays in the line and goes back unchanged on join.
    QList<QByteArray> lines = text.split('\n');
    // True while inside a clip table, from its title row to the next blank line.
    bool rows = false;
    for (QByteArray& l : lines) {
        if (l.startsWith("CHANNEL \tEVENT")) {
            // The TIMESTAMP title goes before STATE, where the rows get their new column.
            l.replace("\tSTATE", "\tTIMESTAMP         \tSTATE");
            rows = true;
        } else if (rows && !l.trimmed().isEmpty()) {
            QList<QByteArray> cols = l.split('\t');
            // The stamp is the row's column 3 (START TIME), trimmed and padded, inserted just
            // before the last column (STATE). Each stamp is therefore the clip's own start in the
            // export's format.
            cols.insert(cols.size() - 1, "    " + cols[3].trimmed() + "    ");
            l = cols.join('\t');
        } else {
            // A blank or non-table line ends the table, so marker and other sections are left
            // alone.
            rows = false;
        }
    }
    return lines.join('\n');
}

TEST_F(LoadText, UserTimeStampsAreReadAndLeaveEveryOtherColumnInItsPlace) {
    for (const QString& file :
         {TimeFormatsFile("Timecode"), TimeFormatsFile("Timecode_ShowSubframes"),
          TimeFormatsFile("FeetFrames_ShowSubframes"),
          RealDir + "SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt"}) {
        SCOPED_TRACE(file.toStdString());
        const QByteArray plain = ReadFileBytes(file);
        const QByteArray stamped = WithTimeStamps(plain);
        // The plain and stamped texts must differ, or the comparison below would prove nothing.
        ASSERT_NE(stamped, plain);
        for (const bool loadMuted : {true, false}) {
            prefs->LoadMutedClips.SetValue(loadMuted);
            TPTSessionData without, with;
            // Rate 24 lets the Feet+Frames file convert with no host.
            ASSERT_EQ(LoadFile(without, WriteFile(prefs.Dir(), "plain.txt", plain), ".txt", nullptr, nullptr,
                               TLoadOptions{24}),
                      1);
            ASSERT_EQ(LoadFile(with, WriteFile(prefs.Dir(), "stamped.txt", stamped), ".txt", nullptr, nullptr,
                               TLoadOptions{24}),
                      1);
            // The extra column must not shift any time or mute state, with muted clips loaded or
            // skipped.
            EXPECT_EQ(Times(with), Times(without));
            ASSERT_EQ(with.Tracks.size(), without.Tracks.size());
            int clips = 0;
            for (qsizetype t = 0; t < with.Tracks.size(); ++t) {
                const TTrackData& a = with.Tracks[t];
                ASSERT_EQ(a.Clips.size(), without.Tracks[t].Clips.size());
                for (qsizetype c = 0; c < a.Clips.size(); ++c) {
                    EXPECT_EQ(a.Clips[c].Unmuted, without.Tracks[t].Clips[c].Unmuted);
                    // Stamped clips must carry a stamp, and the plain ones none; the markers track
                    // is left out of the stamp check.
                    if (!a.IsMarkerTrack) EXPECT_FALSE(a.Clips[c].TimeStamp.isEmpty());
                    EXPECT_TRUE(without.Tracks[t].Clips[c].TimeStamp.isEmpty());
                    clips += !a.IsMarkerTrack;
                }
            }
            // At least one real clip was compared, so the loops did not pass on empty tracks.
            EXPECT_GT(clips, 0);
            EXPECT_TRUE(with.Problems.isEmpty());
        }
    }
    // As written, the export's own format: subframes and all.
    ASSERT_EQ(Load(WithTimeStamps(ReadFileBytes(TimeFormatsFile("Timecode_ShowSubframes")))), 1);
    // The stamp keeps the export's own text with subframes, ".50", while StartTC drops them, as
    // TimecodeWithSubframesDropsThem shows.
    EXPECT_EQ(session.Tracks.last().Clips[0].TimeStamp, "23:57:08:08.50");
}

TEST_F(LoadText, ColumnsAreFoundByTheirTitles) {
    // Columns are found by their titles. The standard header has 7 columns, so Tabs is 6 and STATE
    // is last at 6; TimeStamp is -1 when there is no such title.
    const TClipColumns standard = ClipColumns(ClipHeader());
    EXPECT_EQ(standard.Tabs, 6);
    EXPECT_EQ(standard.State, 6);
    EXPECT_EQ(standard.TimeStamp, -1);
    const TClipColumns stamped =
        ClipColumns(u"CHANNEL \tEVENT   \tCLIP NAME  \tSTART TIME    \tEND TIME      "
                    u"\tDURATION      \tTIMESTAMP         \tSTATE");
    // One extra column moves STATE to 7 and puts TIMESTAMP at 6, between DURATION and STATE.
    EXPECT_EQ(stamped.Tabs, 7);
    EXPECT_EQ(stamped.Duration, 5);
    EXPECT_EQ(stamped.TimeStamp, 6);
    EXPECT_EQ(stamped.State, 7);
    const TClipColumns reordered =
        ClipColumns(u"CHANNEL \tEVENT\tSTATE\tCLIP NAME\tSTART TIME\tEND TIME\tDURATION");
    // Titles are found wherever they sit, and padding around them does not matter.
    EXPECT_EQ(reordered.State, 2);
    EXPECT_EQ(reordered.Name, 3);
    EXPECT_EQ(reordered.Duration, 6);
}

TEST_F(LoadText, TimecodeWithSubframesDropsThem) {
    ASSERT_EQ(
        LoadFile(session, RealDir + "SessionText_TimeFormats_Timecode_ShowSubframes_PT2022.9.txt", ".txt"),
        1);
    EXPECT_EQ(session.Info.StartTC, "23:57:00:00");
    EXPECT_EQ(session.Markers[0].Location, "23:57:56:02");
    const TTrackData& t = session.Tracks.last();
    ASSERT_EQ(t.Clips.size(), 1);
    // Subframes are dropped from clip times, and the duration is taken from the kept frames,
    // 00:00:13:08.
    EXPECT_EQ(t.Clips[0].StartTC, "23:57:08:08");
    EXPECT_EQ(t.Clips[0].EndTC, "23:57:21:17");
    EXPECT_EQ(t.Clips[0].DurationTC, "00:00:13:08");
}

TEST_F(LoadText, UsableFrameRatesAtTheLimitsLoad) {
    // The lowest and highest whole rates and a drop-frame rate near the top must all load, with
    // TCFormat kept as the header's text.
    for (const char* format : {"1 Frame", "1000 Frame", "119.88 Drop Frame"}) {
        ASSERT_EQ(Load(SessionText({{"Bob [B]", {ClipRow("Hi", "10:00:00:00", "10:00:01:00")}}}, {}, format)),
                  1)
            << format;
        EXPECT_EQ(session.Info.TCFormat, format);
    }
}

TEST_F(LoadText, Utf16WithAByteOrderMarkIsRead) {
    const QString text =
        QString::fromUtf8(SessionText({{"Zoë [Z]", {ClipRow("Où ça", "10:00:00:00", "10:00:01:00")}}}));
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    for (QChar c : text) {
        // Each QChar is one UTF-16 code unit, written low byte first for the le text and high byte
        // first for the be text, each after its own byte-order mark.
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    for (const QByteArray& bytes : {le, be}) {
        ASSERT_EQ(Load(bytes), 1);
        // Non-ASCII letters in both the track and clip names must survive either byte order.
        EXPECT_EQ(ClipNames(Track("Zoë [Z]")), QStringList{"Où ça"});
    }
}

TEST_F(LoadText, AFolderIsNamedAsSuch) {
    QDir(prefs.Dir()).mkdir("folder.txt");
    try {
        LoadFile(session, prefs.Dir() + "/folder.txt", ".txt");
        FAIL();
    } catch (const ELooplineError& e) {
        // The whole message is exact: the quoted path followed by the reason.
        EXPECT_EQ(e.Message, "\"" + prefs.Dir() + "/folder.txt\" is a folder, not a session file");
    }
}

TEST_F(LoadText, MissingFileRaisesNamingTheFile) {
    try {
        LoadFile(session, prefs.Dir() + "/missing.txt", ".txt");
        FAIL();
    } catch (const ELooplineError& e) {
        // The file name must appear in the message.
        EXPECT_THAT(e.Message.toStdString(), ::testing::HasSubstr("missing.txt"));
    }
}

TEST_F(LoadText, RowsWithTooFewOrTooManyColumnsAreProblemLines) {
    ASSERT_EQ(Load(SessionText(
                  {{"Bob [B]",
                    {ClipRow("ok", "10:00:00:00", "10:00:01:00"),
                     ClipRow("extra", "10:00:02:00", "10:00:03:00") + "\tmore",
                     ClipRow("ok2", "10:00:04:00", "10:00:05:00"),
                     ClipRow("other channel", "10:00:04:00", "10:00:05:00", "00:00:01:00", "Unmuted", "2") +
                         "\tmore"}}})),
              1);
    // The row with one extra column is left out, while the clips around it stay.
    EXPECT_THAT(ClipNames(Track("Bob [B]")), ElementsAre("ok", "ok2"));
    // Only channel 1 is read: the other channel's row is no loss.
    ASSERT_EQ(session.Problems.size(), 1);
    EXPECT_EQ(session.Problems[0].TrackName, "Bob [B]");
    EXPECT_EQ(session.Problems[0].ErrorText,
              "the row has 8 columns where the track's column titles have 7: not read");
    EXPECT_THAT(session.Problems[0].LineText.toStdString(), ::testing::HasSubstr("extra"));
    // The problem gives the file line of the "extra" row, the track name and both column counts, 8
    // against the title's 7.
    EXPECT_EQ(session.Problems[0].LineNumber, 23);
}

TEST_F(LoadText, ExampleSessionLoads) {
    // The shipped example file must load on its own terms.
    ASSERT_EQ(LoadFile(session, QString(LOOPLINE_SOURCE_DIR) + "/examples/ShortFilm_SessionInfo.txt", ".txt"),
              1);
    EXPECT_EQ(session.Info.Title, "The Last Ferry");
    EXPECT_EQ(session.SceneListCount(), 5);
    EXPECT_EQ(session.Problems.size(), 1);
    // The example's long track name, with its tags, must come through whole, with that track
    // marked Held.
    EXPECT_TRUE(Track("Mrs Álvarez [MA] {Lucía Ferrer} [C101]").Held);
    EXPECT_EQ(Track("Owen Price [OP] {Daniel Kaye}").DupCount, 1);
}
} // namespace
