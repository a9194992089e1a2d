/*
 * Checks TPTSessionData as an editable model: which callbacks each edit fires and in what order,
 * and how edits change tracks and clips. It also covers selection, index checks, reason names,
 * Clear and clash detection. The Model fixture builds a numbered three-track session, then sets
 * every On... callback to a lambda that appends a line to log. A test runs an operation and
 * compares log with the lines it expects. Track 0 is tagged with one flagged clip, track 1 is held
 * and tagged, and track 2 is untagged. FindClashes tests build plain sessions of their own.
 */
#include "SessionTestSupport.h"

#include <functional>
#include <stdexcept>

namespace {

// A session of three tracks whose every event writes a line into a log.
class Model : public testing::Test {
  protected:
    TScratchPrefs prefs;
    TPTSessionData s;
    // One line per fired event, in firing order, formatted with the event's arguments.
    QStringList log;

    // Build runs again for each table row, so rows never see each other's edits.
    void SetUp() override { Build(); }

    // Three tracks, numbered, every event subscribed, nothing logged yet.
    void Build() {
        // Build also runs on an already subscribed session, so Clear may fire into the old
        // lambdas; that is why the log is cleared only at the end.
        s.Clear();
        TTrackData jane = MakeTrack("Jane", "JD", 3);
        jane.Clips[1].Flag = "f";
        // Kept equal to the one flagged clip, so the flag edits below start from a count of 1.
        jane.FlagsCount = 1;
        s.AddTrack(jane);
        TTrackData held = MakeTrack("Held", "HD", 2);
        held.Held = true;
        s.AddTrack(held);
        s.AddTrack(MakeTrack("Narrator", "", 2));
        // Numbered before subscribing, so this CueNumbers event reaches no row's log.
        s.NumberAllCues();
        Subscribe();
        log.clear();
    }

    void Subscribe() {
        s.OnTotalsChanged = [this] { log << "Totals"; };
        s.OnModificationChanged = [this](bool m) {
            log << QString("Modified(%1)").arg(m ? "true" : "false");
        };
        s.OnUpdateCueNumbers = [this] { log << "CueNumbers"; };
        s.OnFlagCountEdited = [this](int32_t t, int32_t n) {
            log << QString("FlagCount(%1,%2)").arg(t).arg(n);
        };
        s.OnAddCountEdited = [this](int32_t t, int32_t n) {
            log << QString("AddCount(%1,%2)").arg(t).arg(n);
        };
        s.OnTBWCountEdited = [this](int32_t t, int32_t n) {
            log << QString("TBWCount(%1,%2)").arg(t).arg(n);
        };
        s.OnCuesCharacterEdited = [this](int32_t t, const QString& v) {
            log << QString("CuesCharacter(%1,%2)").arg(t).arg(v);
        };
        s.OnCuesActorEdited = [this](int32_t t, const QString& v) {
            log << QString("CuesActor(%1,%2)").arg(t).arg(v);
        };
        s.OnCuesTagEdited = [this](int32_t t, const QString& v) {
            log << QString("CuesTag(%1,%2)").arg(t).arg(v);
        };
        s.OnMainCharacterEdited = [this](const QString& v) { log << QString("MainCharacter(%1)").arg(v); };
        s.OnMainActorEdited = [this](const QString& v) { log << QString("MainActor(%1)").arg(v); };
        s.OnMainTagEdited = [this](const QString& v) { log << QString("MainTag(%1)").arg(v); };
    }

    QList<bool> IncludedFlags() const {
        QList<bool> out;
        for (const auto& t : s.Tracks)
            out << t.Included;
        return out;
    }
};

using TOp = std::function<void(TPTSessionData&)>;

// One operation under test, its SCOPED_TRACE label and the exact log it must produce.
struct TEventRow {
    const char* what;
    TOp op;
    QStringList events;
};

// Which events fire, with which arguments and in which order; and which stay silent.
TEST_F(Model, EventsOfEachOperation) {
    // Rows show the firing order: Modified(true), then Totals, then the track's count event with
    // the recounted value. A clip edit that leaves the stored value unchanged fires nothing.
    // SetTrackETA with -4 clamps to the existing 0, so it counts as unchanged. SetModified fires
    // even when the flag does not change. Name, note, scene and priority edits fire only Modified,
    // and selection changes fire only Totals.
    const TEventRow rows[] = {
        {"SelectAll", [](auto& m) { m.SelectAll(); }, {"Totals"}},
        {"SelectNone", [](auto& m) { m.SelectNone(); }, {"Totals"}},
        {"ToggleSelection", [](auto& m) { m.ToggleSelection(); }, {"Totals"}},
        {"SelectNotHeld", [](auto& m) { m.SelectNotHeld(); }, {"Totals"}},
        {"SetIncluded changed", [](auto& m) { m.SetIncluded(0, true); }, {"Totals"}},
        {"SetIncluded same", [](auto& m) { m.SetIncluded(0, false); }, {}},
        {"SetModified false again", [](auto& m) { m.SetModified(false); }, {"Modified(false)"}},
        {"SetModified true", [](auto& m) { m.SetModified(true); }, {"Modified(true)"}},
        {"SetTrackETA changed", [](auto& m) { m.SetTrackETA(0, "5"); }, {"Modified(true)", "Totals"}},
        {"SetTrackETA same", [](auto& m) { m.SetTrackETA(0, "0"); }, {}},
        {"SetTrackETA same after clamping", [](auto& m) { m.SetTrackETA(0, "-4"); }, {}},
        {"SetClipFlag set",
         [](auto& m) { m.SetClipFlag(0, 0, "x"); },
         {"Modified(true)", "Totals", "FlagCount(0,2)"}},
        {"SetClipFlag cleared",
         [](auto& m) { m.SetClipFlag(0, 1, ""); },
         {"Modified(true)", "Totals", "FlagCount(0,0)"}},
        {"SetClipFlag same", [](auto& m) { m.SetClipFlag(0, 1, "f"); }, {}},
        {"SetClipAdd",
         [](auto& m) { m.SetClipAdd(1, 1, true); },
         {"Modified(true)", "Totals", "AddCount(1,1)"}},
        {"SetClipAdd same", [](auto& m) { m.SetClipAdd(1, 1, false); }, {}},
        {"SetClipTBW",
         [](auto& m) { m.SetClipTBW(2, 0, true); },
         {"Modified(true)", "Totals", "TBWCount(2,1)"}},
        {"SetClipTBW same", [](auto& m) { m.SetClipTBW(2, 0, false); }, {}},
        {"SetClipName", [](auto& m) { m.SetClipName(0, 0, "new"); }, {"Modified(true)"}},
        {"SetClipName same", [](auto& m) { m.SetClipName(0, 0, "line 1"); }, {}},
        {"SetClipNote", [](auto& m) { m.SetClipNote(0, 0, "n"); }, {"Modified(true)"}},
        {"SetClipNote same", [](auto& m) { m.SetClipNote(0, 0, ""); }, {}},
        {"SetClipScene", [](auto& m) { m.SetClipScene(0, 0, "4"); }, {"Modified(true)"}},
        {"SetClipScene same", [](auto& m) { m.SetClipScene(0, 0, ""); }, {}},
        {"SetClipPriority", [](auto& m) { m.SetClipPriority(0, 0, 3); }, {"Modified(true)"}},
        {"SetClipPriority same", [](auto& m) { m.SetClipPriority(0, 0, 0); }, {}},
        // Track edits fire their form's event whether or not the value changed.
        {"SetTrackCharacter",
         [](auto& m) { m.SetTrackCharacter(0, "Janet"); },
         {"Modified(true)", "MainCharacter(Janet)"}},
        {"SetTrackCharacter same", [](auto& m) { m.SetTrackCharacter(0, "Jane"); }, {"MainCharacter(Jane)"}},
        {"SetCuesTrackCharacter",
         [](auto& m) { m.SetCuesTrackCharacter(1, "Hal"); },
         {"Modified(true)", "CuesCharacter(1,Hal)"}},
        {"SetCuesTrackCharacter same",
         [](auto& m) { m.SetCuesTrackCharacter(1, "Held"); },
         {"CuesCharacter(1,Held)"}},
        {"SetTrackActor", [](auto& m) { m.SetTrackActor(0, "Ann"); }, {"Modified(true)", "MainActor(Ann)"}},
        {"SetTrackActor same", [](auto& m) { m.SetTrackActor(0, ""); }, {"MainActor()"}},
        {"SetCuesTrackActor",
         [](auto& m) { m.SetCuesTrackActor(2, "Ann"); },
         {"Modified(true)", "CuesActor(2,Ann)"}},
        {"SetTrackTag", [](auto& m) { m.SetTrackTag(0, "JX"); }, {"Modified(true)", "MainTag(JX)"}},
        {"SetTrackTag same", [](auto& m) { m.SetTrackTag(0, "JD"); }, {"MainTag(JD)"}},
        {"SetCuesTrackTag", [](auto& m) { m.SetCuesTrackTag(2, "NA"); }, {"Modified(true)", "CuesTag(2,NA)"}},
        {"SetCuesTrackTag same", [](auto& m) { m.SetCuesTrackTag(2, ""); }, {"CuesTag(2,)"}},
        {"Clear", [](auto& m) { m.Clear(); }, {"Modified(false)"}},
        {"NumberAllCues", [](auto& m) { m.NumberAllCues(); }, {"CueNumbers"}},
        {"NumberTrackCues", [](auto& m) { m.NumberTrackCues(0); }, {}},
        {"SetReasonText", [](auto& m) { m.SetReasonText(1, "Diction"); }, {}},
        {"FindClashes", [](auto& m) { m.FindClashes(); }, {}},
    };
    for (const TEventRow& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh session and an empty log for each row.
        Build();
        r.op(s);
        EXPECT_EQ(log, r.events);
    }
}

// Every operation also runs with no subscriber at all.
TEST_F(Model, EmptySlotsAreSkipped) {
    // No callbacks are assigned, so every operation must run without calling an empty one.
    TPTSessionData bare;
    bare.AddTrack(MakeTrack("Jane", "JD", 2));
    bare.SelectAll();
    bare.SetIncluded(0, false);
    bare.SetTrackETA(0, "3");
    bare.SetClipFlag(0, 0, "x");
    bare.SetClipAdd(0, 0, true);
    bare.SetClipTBW(0, 0, true);
    bare.SetTrackCharacter(0, "J");
    bare.SetCuesTrackActor(0, "A");
    bare.SetCuesTrackTag(0, "T");
    bare.NumberAllCues();
    bare.Clear();
    // Clear removes the tracks too.
    EXPECT_EQ(bare.TrackCount(), 0);
}

TEST_F(Model, EditsUpdateTheModel) {
    s.SetClipFlag(0, 0, "x");
    // One existing flag plus the new one on clip 0.
    EXPECT_EQ(s.FlagsCount(0), 2);
    s.Tracks[0].FlagsCount = 9; // a stale count is recounted from the clips, not stepped
    s.SetClipFlag(0, 2, "y");
    EXPECT_EQ(s.FlagsCount(0), 3);
    s.SetClipAdd(0, 0, true);
    s.SetClipAdd(0, 2, true);
    // Add is set on clips 0 and 2, then cleared on 0, leaving a count of 1.
    s.SetClipAdd(0, 0, false);
    EXPECT_EQ(s.AddCount(0), 1);
    s.SetClipTBW(1, 0, true);
    EXPECT_EQ(s.TBWCount(1), 1);
    EXPECT_TRUE(s.TBW(1, 0));
    EXPECT_TRUE(s.Modified);

    // Clip edits do not re-parse markup or renumber.
    s.SetClipName(0, 0, "Now [P5] [X]");
    EXPECT_EQ(s.Name(0, 0), "Now [P5] [X]");
    EXPECT_EQ(s.Priority(0, 0), 0);
    EXPECT_EQ(s.CueNumber(0, 0), "JD001");
    // Priority, note and scene change only through their own setters.
    s.SetClipPriority(0, 0, 4);
    s.SetClipNote(0, 1, "soft");
    s.SetClipScene(0, 2, "12");
    EXPECT_EQ(s.Priority(0, 0), 4);
    EXPECT_EQ(s.Note(0, 1), "soft");
    EXPECT_EQ(s.Scene(0, 2), "12");
}

TEST_F(Model, TrackETAIsReadAndClamped) {
    struct Row {
        const char* text;
        int16_t expected;
    } rows[] = {
        {"abc", 0}, {"150", 99}, {"-3", 0},    {"5", 5},     {"0", 0},     {"99", 99}, {"100", 99}, {" 7", 7},
        {"7 ", 0},  {"$A", 10},  {"65537", 1}, {"65535", 0}, {"32768", 0}, {"", 0},    {"1", 1},
    };
    // Text that fails to read gives 0, including a trailing space and empty text, while a leading
    // space is accepted. Readings are clamped to 0..99. The rows also expect $A to read as 10, and
    // 65537, 65535 and 32768 to read as 1, 0 and 0.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        // Set to 42 first, so every row shows that the setter wrote a value instead of keeping the
        // old one.
        s.Tracks[0].ETA = 42;
        s.SetTrackETA(0, r.text);
        EXPECT_EQ(s.ETA(0), r.expected);
    }
}

TEST_F(Model, TrackTagEdit) {
    // The tag is trimmed, so all-space text leaves it empty and the track no longer counts as an
    // ADR track.
    s.SetTrackTag(0, "  ");
    EXPECT_EQ(s.Tag(0), "");
    EXPECT_FALSE(s.IsADRTrack(0));

    s.SetTrackTag(2, " NA\t");
    EXPECT_EQ(s.Tag(2), "NA");
    EXPECT_TRUE(s.IsADRTrack(2));
    // renumbered with the new tag, and the clips carry it
    EXPECT_EQ(s.CueNumber(2, 0), "NA001");
    EXPECT_EQ(s.Tracks[2].Clips[1].Tag, "NA");

    // hd against track 1's HD counts as a clash, so case is ignored, and the list keeps the text
    // as entered.
    s.SetTrackTag(2, "hd");
    EXPECT_EQ(s.Info.TagClashCount, 1);
    EXPECT_EQ(s.TagClashes, QStringList{"hd"});
}

TEST_F(Model, TrackCharacterAndActorEdits) {
    // Lets an untagged track be numbered after its character name.
    prefs->UseTrackNameAsBackup.SetValue(true);
    // An ADR track keeps its numbers.
    s.SetTrackCharacter(0, "Janet");
    EXPECT_EQ(s.Character(0), "Janet");
    EXPECT_EQ(s.Tracks[0].Clips[2].Character, "Janet");
    // The character is copied onto each clip, while the tag-based numbers stay as they were.
    EXPECT_EQ(s.CueNumber(0, 0), "JD001");
    // A track without a tag is numbered after its character.
    s.SetCuesTrackCharacter(2, "Voice");
    // Renumbered with the new character, so the second clip reads Voice002.
    EXPECT_EQ(s.CueNumber(2, 1), "Voice002");
    // The clash lists follow.
    s.SetTrackCharacter(2, "JANET");
    // The all-capitals name matches track 0's character when case is ignored.
    EXPECT_EQ(s.Info.CharacterClashCount, 1);
    EXPECT_EQ(s.CharacterClashes, QStringList{"JANET"});

    s.SetTrackActor(1, "Hal Smith");
    EXPECT_EQ(s.Actor(1), "Hal Smith");
    // Actor edits likewise reach every clip of the track.
    EXPECT_EQ(s.Tracks[1].Clips[0].Actor, "Hal Smith");
    EXPECT_EQ(s.Tracks[1].Clips[1].Actor, "Hal Smith");
}

TEST_F(Model, SelectionOperations) {
    // Only track 1 is held, so it alone stays out.
    s.SelectNotHeld();
    EXPECT_EQ(IncludedFlags(), (QList<bool>{true, false, true}));
    // Toggle inverts each track's flag.
    s.ToggleSelection();
    EXPECT_EQ(IncludedFlags(), (QList<bool>{false, true, false}));
    s.SelectAll();
    EXPECT_EQ(IncludedFlags(), (QList<bool>{true, true, true}));
    s.SetIncluded(1, false);
    EXPECT_FALSE(s.GetIncluded(1));
    EXPECT_EQ(s.IncludedTrackCount(), 2);
    s.SelectNone();
    EXPECT_EQ(IncludedFlags(), (QList<bool>{false, false, false}));
    EXPECT_EQ(s.IncludedTrackCount(), 0);

    TTrackData scenes = MakeTrack("SCENES TRACK");
    scenes.IsScenesTrack = true;
    s.AddTrack(scenes);
    s.SelectAll();
    EXPECT_EQ(s.IncludedTrackCount(), 3); // the scenes track never counts
    // The two ADR tracks are the tagged tracks 0 and 1.
    EXPECT_EQ(s.ADRTrackCount(), 2);
}

TEST_F(Model, AccessorsAndIndexErrors) {
    EXPECT_EQ(s.TrackCount(), 3);
    EXPECT_EQ(s.ClipCount(0), 3);
    EXPECT_TRUE(s.Held(1));
    EXPECT_EQ(s.Flag(0, 1), "f");
    EXPECT_EQ(s.StartTC(0, 2), "01:00:02:00");
    EXPECT_EQ(s.MarkerListCount(), 0);
    EXPECT_EQ(s.SceneListCount(), 0);

    // Indices are checked on reads and on every setter, and a negative or past-the-end index
    // throws std::out_of_range.
    EXPECT_THROW(s.TrackAt(3), std::out_of_range);
    EXPECT_THROW(s.TrackAt(-1), std::out_of_range);
    EXPECT_THROW(s.ClipAt(0, 3), std::out_of_range);
    EXPECT_THROW(s.Name(2, -1), std::out_of_range);
    EXPECT_THROW(s.SetIncluded(5, true), std::out_of_range);
    EXPECT_THROW(s.SetClipFlag(1, 2, "x"), std::out_of_range);
    EXPECT_THROW(s.SetTrackETA(-1, "3"), std::out_of_range);
    EXPECT_THROW(s.SetTrackTag(3, "X"), std::out_of_range);
    EXPECT_TRUE(log.isEmpty()); // a rejected index changes nothing and tells nobody
    EXPECT_FALSE(s.Modified);
}

TEST_F(Model, ReasonTexts) {
    const char* defaults[] = {"Clarity",     "Noise",      "Additional", "Script Change",   "Overlap",
                              "Performance", "Continuity", "Low Level",  "Off-mic",         "Distortion",
                              "Machinery",   "Temp",       "Requested",  "Accent",          "Sound Edit",
                              "Mute",        "Alternate",  "Profanity",  "Airline Version", "TV Version"};
    // Reason numbers 1 to 20 each have a default name.
    for (int n = 1; n <= 20; ++n)
        EXPECT_EQ(s.GetReasonText(n), defaults[n - 1]) << n;
    // Numbers outside 1..20 have no name.
    EXPECT_EQ(s.GetReasonText(0), "");
    EXPECT_EQ(s.GetReasonText(21), "");

    struct Row {
        int n;
        const char* text;
        const char* stored; // ReasonTexts entry afterwards
        const char* name;   // GetReasonText afterwards
    } rows[] = {
        {1, "Clarity", "", "Clarity"},
        {1, "clarity", "clarity", "clarity"}, // exact comparison
        {1, "", "", "Clarity"},
        {3, "Extra line", "Extra line", "Extra line"},
        {3, "Additional", "", "Additional"},
        {20, "TV", "TV", "TV"},
    };
    // Storing the default name or empty text stores empty and falls back to the default. Any other
    // text, even one that differs only in case, is stored and used. Rows run in order on one
    // session, so the third row undoes the second row's clarity.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.n << ' ' << r.text);
        s.SetReasonText(r.n, r.text);
        // ReasonTexts is read by reason number, so it holds an entry at index 20.
        EXPECT_EQ(s.ReasonTexts[r.n], r.stored);
        EXPECT_EQ(s.GetReasonText(r.n), r.name);
    }
    // Out-of-range numbers are ignored, and index 0 stays empty.
    s.SetReasonText(0, "x");
    s.SetReasonText(21, "x");
    s.SetReasonText(-5, "x");
    EXPECT_EQ(s.ReasonTexts[0], "");
    EXPECT_EQ(s.GetReasonText(0), "");
}

TEST_F(Model, ClearKeepsOnlyTheDefaultSupervisorAndReasonNames) {
    // DefaultSupervisor outlives Clear and becomes the new Supervisor.
    s.Info.DefaultSupervisor = "Sue";
    s.Info.Supervisor = "Bob";
    s.Info.Title = "Film";
    s.Info.Path = "/x/y.txt";
    s.Info.Loaded = true;
    s.Info.FrameRate = 25;
    s.Info.DropFrame = true;
    s.Info.SampleRate = 48000;
    s.Info.TagClashCount = 2;
    s.Info.Episode = "104";
    s.Problems << TErrorLine{1, "Jane", "e", "t"};
    s.Markers << TMarkerData{1, "01:00:00:00", "m", "c"};
    s.Scenes << TSceneData{"1", "d", "01:00:00:00", "01:01:00:00"};
    s.TagClashes << "JD";
    s.CharacterClashes << "Jane";
    for (auto* list : {&s.ExportTracks, &s.ExportTimeline, &s.ExportAddTracks, &s.ExportAddTimeline,
                       &s.ExportTBWTracks, &s.ExportTBWTimeline, &s.ExportFlagTracks, &s.ExportFlagTimeline})
        *list << TExportTrack();
    // A renamed reason, to show that reason names outlive Clear.
    s.SetReasonText(2, "Hiss");
    s.SetModified(true);
    // Drops the setup events so only Clear's own events remain.
    log.clear();

    s.Clear();

    // Only Modified(false) fires, with no Totals or CueNumbers event.
    EXPECT_EQ(log, QStringList{"Modified(false)"});
    EXPECT_FALSE(s.Modified);
    EXPECT_EQ(s.Info.DefaultSupervisor, "Sue");
    EXPECT_EQ(s.Info.Supervisor, "Sue");
    EXPECT_EQ(s.Info.Title, "");
    EXPECT_EQ(s.Info.Path, "");
    EXPECT_FALSE(s.Info.Loaded);
    EXPECT_EQ(s.Info.FrameRate, 0.0);
    EXPECT_FALSE(s.Info.DropFrame);
    EXPECT_EQ(s.Info.SampleRate, 0u);
    EXPECT_EQ(s.Info.TagClashCount, 0);
    EXPECT_EQ(s.Info.Episode, "");
    EXPECT_TRUE(s.Tracks.isEmpty());
    EXPECT_TRUE(s.Problems.isEmpty());
    EXPECT_TRUE(s.Markers.isEmpty());
    EXPECT_TRUE(s.Scenes.isEmpty());
    EXPECT_TRUE(s.TagClashes.isEmpty());
    EXPECT_TRUE(s.CharacterClashes.isEmpty());
    for (auto* list : {&s.ExportTracks, &s.ExportTimeline, &s.ExportAddTracks, &s.ExportAddTimeline,
                       &s.ExportTBWTracks, &s.ExportTBWTimeline, &s.ExportFlagTracks, &s.ExportFlagTimeline})
        EXPECT_TRUE(list->isEmpty());
    EXPECT_EQ(s.GetReasonText(2), "Hiss");
}

// --- clashes ---------------------------------------------------------------------------

struct TClashTrack {
    const char* character;
    const char* tag;
    // Sets IsADRTrack directly; a tag only counts toward clashes on tracks marked this way.
    bool adr;
};

TEST(FindClashes, CountsRepeatedTagsAndCharacters) {
    struct Row {
        const char* what;
        QList<TClashTrack> tracks;
        int tagCount;
        QStringList tagClashes;
        int characterCount;
        QStringList characterClashes;
    } rows[] = {
        {"tags JD, jd, JD",
         {{"A", "JD", true}, {"B", "jd", true}, {"C", "JD", true}},
         2,
         {"jd", "JD"},
         0,
         {}},
        {"characters", {{"Bob", "", false}, {"BOB", "", false}, {"Ann", "", false}}, 0, {}, 1, {"BOB"}},
        {"three of a character",
         {{"Bob", "B1", true}, {"bob", "B2", true}, {"Bob", "B3", true}},
         0,
         {},
         2,
         {"bob", "Bob"}},
        {"tag of a track that is no ADR track", {{"A", "JD", false}, {"B", "JD", true}}, 0, {}, 0, {}},
        {"empty texts", {{"", "", true}, {"", "", true}, {"", "", false}}, 0, {}, 0, {}},
        {"both", {{"Jane", "J", true}, {"jane", "j", true}}, 1, {"j"}, 1, {"jane"}},
        {"none", {{"A", "A", true}, {"B", "B", true}}, 0, {}, 0, {}},
        {"no tracks", {}, 0, {}, 0, {}},
    };
    // Each track whose tag or character matches an earlier track's, ignoring case, adds one to the
    // count and puts its own text on the list in track order: JD, jd, JD give 2 and {jd, JD}. Tags
    // count only on ADR tracks, characters count on every track, and empty texts never clash.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        // A plain session, with no fixture, prefs or callbacks.
        TPTSessionData s;
        for (const TClashTrack& ct : r.tracks) {
            TTrackData t;
            t.Character = ct.character;
            t.Tag = ct.tag;
            t.IsADRTrack = ct.adr;
            s.AddTrack(t);
        }
        // Stale results from an earlier run are replaced, not added to.
        s.TagClashes << "stale";
        s.CharacterClashes << "stale";
        s.Info.TagClashCount = 7;
        s.Info.CharacterClashCount = 7;
        // Two runs must give the same result, so FindClashes resets its lists and counts before
        // counting.
        for (int run = 0; run < 2; ++run) {
            s.FindClashes();
            EXPECT_EQ(s.Info.TagClashCount, r.tagCount);
            EXPECT_EQ(s.TagClashes, r.tagClashes);
            EXPECT_EQ(s.Info.CharacterClashCount, r.characterCount);
            EXPECT_EQ(s.CharacterClashes, r.characterClashes);
        }
    }
}

} // namespace
