/*
 * Checks how TPTSessionData builds cue prefixes and numbers, orders clips and tracks, and totals
 * cues, counts and minutes. Each test sets preferences through prefs and fills the session's
 * header, tracks and clips. It then calls a numbering, sorting or totalling method and compares
 * the result with a table of expected values. Table rows share one fixture, so each row overwrites
 * or clears the state it depends on, and SCOPED_TRACE names the failing row.
 */
#include "SessionTestSupport.h"

#include <vector>

namespace {

class Numbering : public testing::Test {
  protected:
    // Preferences read by the session code; each test or row sets them through prefs->...SetValue.
    TScratchPrefs prefs;
    TPTSessionData s;

    // Returns the cue number of every clip of one track, so a whole track can be compared in one
    // EXPECT_EQ.
    QStringList CueNumbers(int32_t track) const { return ::CueNumbers(s, track); }
};

TEST_F(Numbering, CuePrefixForEveryScheme) {
    struct Row {
        int scheme;
        const char* sep;
        const char* custom;
        const char *episode, *reel, *cut, *version;
        const char* tag;
        const char* expected;
    } rows[] = {
        {0, "", "", "", "", "", "", "JD", "JD"},
        {0, "-", "", "", "", "", "", "JD", "JD-"},
        {0, "-", "A", "", "", "", "", "JD", "JD-A"},
        {0, "-", "", "", "", "", "", "", ""},
        {0, "-", "", "104", "2", "C", "B", "JD", "JD-"}, // header parts are not used by scheme 0
        {1, "-", "", "104", "2", "C", "B", "JD", "104-JD-"},
        {1, "-", "", "", "2", "C", "B", "JD", "JD-"},
        {2, "-", "", "104", "3", "C", "B", "JD", "3-JD-"},
        {2, "", "", "104", "3", "C", "B", "JD", "3JD"},
        {3, "-", "", "", "2", "", "B", "JD", "2-B-JD-"},
        {3, "_", "", "", "2", "C", "B", "JD", "2_C_B_JD_"},
        {3, "_", "x", "104", "2", "C", "B", "JD", "2_C_B_JD_x"},
        {3, "..", "", "", "", "", "", "", ""},
        {9, "-", "", "104", "2", "C", "B", "JD", "2-C-B-JD-"}, // stored 9 reads as 3
    };
    // Rows trace each scheme: 0 gives the tag, separator and custom text only; 1 puts the episode
    // first, 2 the reel, and 3 the reel, cut and version. Empty parts drop out along with their
    // separator, so scheme 3 with no cut gives 2-B-JD- and scheme 1 with no episode gives JD-.
    // Custom text follows the last separator (2_C_B_JD_x). An empty tag with no header parts gives
    // an empty prefix.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.scheme << " '" << r.sep << "' " << r.expected);
        prefs->CueNumbering.SetValue(r.scheme);
        prefs->SeparatorCharacter.SetValue(r.sep);
        prefs->CuePrefix.SetValue(r.custom);
        s.Info.Episode = r.episode;
        s.Info.Reel = r.reel;
        s.Info.Cut = r.cut;
        s.Info.Version = r.version;
        EXPECT_EQ(s.CuePrefix(r.tag), r.expected);
    }
}

// A compact clip list: R regular, E extra, C<text> custom cue, a letter after R an alternate.
QList<TClipData> Clips(const QStringList& kinds) {
    QList<TClipData> out;
    for (const QString& k : kinds) {
        TClipData c;
        // C15A gives custom cue 15A, RA gives alternate letter A, and R or any other kind leaves a
        // default clip.
        if (k.startsWith(u'C'))
            c.CustomCue = k.mid(1);
        else if (k == u"E")
            c.Extra = true;
        else if (k.size() == 2)
            c.AltChar = k[1];
        out << c;
    }
    return out;
}

TEST_F(Numbering, SeedsExtrasAlternatesAndCustomCues) {
    struct Row {
        int16_t seed;
        QStringList kinds;
        QStringList expected;
    } rows[] = {
        {1, {"R", "R", "E", "E", "R"}, {"001", "002", "003x1", "003x2", "003"}},
        {1, {"R", "C15A", "R"}, {"001", "15A", "002"}},
        {1000, {"R", "R"}, {"1000", "1001"}},
        {50, {"R", "R"}, {"050", "051"}},
        {998, {"R", "R", "E"}, {"998", "999", "1000x1"}},
        {-2, {"R", "R", "R"}, {"-002", "-001", "000"}},
        {1, {"R", "RA", "RB", "R"}, {"001", "001A", "001B", "002"}},
        {1, {"R", "RA", "E", "R"}, {"001", "001A", "002x1", "002"}},
        {1, {"E", "E", "R"}, {"001x1", "001x2", "001"}},
        {1, {"E", "R", "E"}, {"001x1", "001", "002x1"}},
        {1, {"E", "C7", "E", "R"}, {"001x1", "7", "001x2", "001"}},
        {1, {"R", "RA"}, {"001", "001A"}},
        {1, {}, {}},
    };
    // Rows show the numbering rules. Numbers pad to three digits (50 gives 050, 1000 stays 1000)
    // and keep a minus sign (-2 gives -002). Extras take the next regular number with x1, x2 and
    // do not advance it. An alternate repeats the previous regular number with its letter. A
    // custom cue is written as is and advances nothing. So E after RA gives 002x1, the number the
    // following R receives.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.kinds.join(',').toStdString());
        // Cleared so that the row's track is always index 0.
        s.Tracks.clear();
        TTrackData t = MakeTrack("Jane", "");
        t.CueSeed = r.seed;
        t.Clips = Clips(r.kinds);
        s.AddTrack(t);
        prefs->UseTrackNameAsBackup.SetValue(false); // no prefix: only the numbers
        s.NumberTrackCues(0);
        EXPECT_EQ(CueNumbers(0), r.expected);
    }
}

TEST_F(Numbering, CustomCueWinsOverExtra) {
    TTrackData t = MakeTrack("Jane", "JD");
    t.Clips = Clips({"E", "R"});
    // This clip is both custom and extra: the custom cue wins and still gets the track prefix,
    // giving JD5, and the regular clip after it still starts at 001.
    t.Clips[0].CustomCue = "5";
    s.AddTrack(t);
    s.NumberTrackCues(0);
    EXPECT_EQ(CueNumbers(0), (QStringList{"JD5", "JD001"}));
}

TEST_F(Numbering, PrefixOfTrackWithoutTag) {
    struct Row {
        bool adr;
        bool backup;
        const char* sep;
        QStringList expected;
    } rows[] = {
        {false, true, "", {"Narrator001", "Narrator002"}},
        {false, false, "", {"001", "002"}},
        {false, true, "-", {"Narrator-001", "Narrator-002"}},
        {true, true, "", {"NA001", "NA002"}},
        {true, false, "", {"NA001", "NA002"}},
    };
    // An untagged track uses its name as the prefix when UseTrackNameAsBackup is on, joined by the
    // separator, and shows only numbers when it is off; a tagged track uses its tag either way.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.adr << r.backup << r.sep);
        s.Tracks.clear();
        TTrackData t = MakeTrack("Narrator", r.adr ? "NA" : "", 2);
        s.AddTrack(t);
        prefs->UseTrackNameAsBackup.SetValue(r.backup);
        prefs->SeparatorCharacter.SetValue(r.sep);
        s.NumberTrackCues(0);
        EXPECT_EQ(CueNumbers(0), r.expected);
    }
}

TEST_F(Numbering, SchemesTakeTheHeaderParts) {
    s.Info.Episode = "104";
    s.Info.Reel = "2";
    s.Info.Cut = "C";
    s.Info.Version = "B";
    prefs->SeparatorCharacter.SetValue("-");
    prefs->CuePrefix.SetValue("V");
    s.AddTrack(MakeTrack("Jane", "JD", 1));
    // With separator - and custom V, scheme 0 gives JD-V; the other schemes put the episode, the
    // reel, or the reel, cut and version in front of it.
    const char* expected[] = {"JD-V001", "104-JD-V001", "2-JD-V001", "2-C-B-JD-V001"};
    for (int scheme = 0; scheme < 4; ++scheme) {
        prefs->CueNumbering.SetValue(scheme);
        // Renumbering on each pass replaces the previous scheme's numbers.
        s.NumberTrackCues(0);
        EXPECT_EQ(s.CueNumber(0, 0), expected[scheme]) << scheme;
    }
}

TEST_F(Numbering, ClipsTakeTheTrackTagAndMarkersKeepTheirNumbers) {
    TTrackData markers = MakeTrack("MARKERS TRACK", "", 2);
    markers.IsMarkerTrack = true;
    // These marker numbers must survive NumberAllCues unchanged.
    markers.Clips[0].CueNumber = "Marker:1";
    markers.Clips[1].CueNumber = "Marker:7";
    s.AddTrack(markers);
    TTrackData jane = MakeTrack("Jane", "JD", 2);
    // A stale clip tag, which numbering replaces with the track's tag.
    jane.Clips[0].Tag = "OLD";
    s.AddTrack(jane);

    int updates = 0;
    QStringList seen;
    s.OnUpdateCueNumbers = [&] {
        ++updates;
        seen = CueNumbers(1); // numbers are in place when the event fires
    };
    s.NumberAllCues();
    // One event for the whole session, not one per track.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(CueNumbers(0), (QStringList{"Marker:1", "Marker:7"}));
    EXPECT_EQ(seen, (QStringList{"JD001", "JD002"}));
    EXPECT_EQ(s.Tracks[1].Clips[0].Tag, "JD");
    EXPECT_EQ(s.Tracks[1].Clips[1].Tag, "JD");
}

TEST_F(Numbering, ReasonTextsOfIncludedTracks) {
    TTrackData t = MakeTrack("Jane", "JD", 4);
    t.Included = true;
    t.Clips[0].CustomReason = "too quiet";
    // Reason numbers 1, 2 and 20 carry the default names Clarity, Noise and TV Version.
    t.Clips[0].Reasons[1] = t.Clips[0].Reasons[2] = true;
    t.Clips[1].Reasons[2] = t.Clips[1].Reasons[20] = true;
    t.Clips[2].CustomReason = "hum";
    // A stale text on a clip with no reasons, which the rebuild clears.
    t.Clips[3].ReasonText = "stale";
    s.AddTrack(t);
    TTrackData other = MakeTrack("Bob", "BOB", 1);
    other.Clips[0].Reasons[1] = true;
    // This track is not set as included, so its stale text must survive the rebuild.
    other.Clips[0].ReasonText = "untouched";
    s.AddTrack(other);

    // Each included clip gets its custom reason first, then the names of its set reasons in number
    // order, joined by a comma and a space.
    s.BuildReasonTexts();
    EXPECT_EQ(s.Tracks[0].Clips[0].ReasonText, "too quiet, Clarity, Noise");
    EXPECT_EQ(s.Tracks[0].Clips[1].ReasonText, "Noise, TV Version");
    EXPECT_EQ(s.Tracks[0].Clips[2].ReasonText, "hum");
    EXPECT_EQ(s.Tracks[0].Clips[3].ReasonText, "");
    EXPECT_EQ(s.Tracks[1].Clips[0].ReasonText, "untouched");

    // A renamed reason shows up only at the next rebuild.
    s.SetReasonText(2, "Hiss");
    s.BuildReasonTexts();
    EXPECT_EQ(s.Tracks[0].Clips[1].ReasonText, "Hiss, TV Version");
}

// --- orders ---------------------------------------------------------------------------

TClipData SortClip(const char* label, const char* start, int16_t priority = 0, const char* scene = "",
                   char16_t alt = 0) {
    TClipData c;
    c.Name = label;
    c.StartTC = start;
    c.Priority = priority;
    c.Scene = scene;
    c.AltChar = QChar(alt);
    return c;
}

QStringList Labels(const TTrackData& t) {
    QStringList out;
    for (const auto& c : t.Clips)
        out << c.Name;
    return out;
}

TEST_F(Numbering, EachCueOrder) {
    // Three clips share 01:00:10:00 and priority 3 and differ only in their alternate letter
    // (none, B, A); g starts before the hour and has priority -1.
    const QList<TClipData> clips = {
        SortClip("a", "01:00:30:00", 0, "12A"),         SortClip("b", "01:00:10:00", 3, "3"),
        SortClip("c", "01:00:20:00", 12, "1-2"),        SortClip("d", "01:00:05:00", 3, ""),
        SortClip("e", "01:00:10:00", 3, "3", u'B'),     SortClip("f", "01:00:10:00", 3, "3", u'A'),
        SortClip("g", "00:59:59:24", -1, "4000000000"),
    };
    struct Row {
        int mode;
        QStringList expected;
    } rows[] = {
        // start time, then alternate letter (none first)
        {AscendingTC, {"g", "d", "b", "f", "e", "c", "a"}},
        // 0 counts as 10, so it sorts between 3 and 12
        {AscendingPriority, {"g", "d", "b", "f", "e", "a", "c"}},
        // 0 stays 0 and comes last
        {DescendingPriority, {"c", "d", "b", "f", "e", "a", "g"}},
        // digits of the scene: "" is 0, 12A and 1-2 are both 12 (then by time), 4000000000 last
        {AscendingScene, {"d", "b", "f", "e", "c", "a", "g"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        prefs->CueSorting.SetValue(r.mode);
        QList<TTrackData> tracks{MakeTrack("T")};
        tracks[0].Clips = clips;
        // Ties in priority or scene fall back to start time and then alternate letter. So d at
        // 01:00:05 precedes b, f and e at 01:00:10. In scene order, c (1-2, 01:00:20) precedes a
        // (12A, 01:00:30), since both read as 12.
        SortClips(tracks, 0);
        EXPECT_EQ(Labels(tracks[0]), r.expected);
    }
}

TEST_F(Numbering, PriorityExamples) {
    const QList<TClipData> clips = {SortClip("p0", "01:00:01:00", 0), SortClip("p3", "01:00:02:00", 3),
                                    SortClip("p12", "01:00:03:00", 12)};
    QList<TTrackData> tracks{MakeTrack("T")};
    prefs->CueSorting.SetValue(AscendingPriority);
    tracks[0].Clips = clips;
    SortClips(tracks, 0);
    EXPECT_EQ(Labels(tracks[0]), (QStringList{"p3", "p0", "p12"}));
    // In descending order p0 comes after p3, since it is not read as 10 there.
    prefs->CueSorting.SetValue(DescendingPriority);
    tracks[0].Clips = clips;
    SortClips(tracks, 0);
    EXPECT_EQ(Labels(tracks[0]), (QStringList{"p12", "p3", "p0"}));
}

TEST_F(Numbering, EqualCuesKeepTheirOrder) {
    prefs->CueSorting.SetValue(AscendingPriority);
    QList<TTrackData> tracks{MakeTrack("T")};
    for (const char* label : {"first", "second", "third"})
        tracks[0].Clips << SortClip(label, "01:00:00:00", 2);
    // Inserted first with an earlier start time; the three equal clips after it must keep their
    // insertion order, which needs a stable sort.
    tracks[0].Clips.prepend(SortClip("early", "00:00:00:00", 2));
    SortClips(tracks, 0);
    EXPECT_EQ(Labels(tracks[0]), (QStringList{"early", "first", "second", "third"}));
}

TEST_F(Numbering, TimecodeOrderIgnoresCueSorting) {
    prefs->CueSorting.SetValue(DescendingPriority);
    QList<TTrackData> tracks{MakeTrack("T"), MakeTrack("U")};
    tracks[1].Clips = {SortClip("late", "01:00:20:00", 9), SortClip("b", "01:00:10:00", 1, "", u'B'),
                       SortClip("base", "01:00:10:00", 5), SortClip("a", "01:00:10:00", 1, "", u'A')};
    // Only track 1 is sorted, by start time and then alternate letter, despite the
    // DescendingPriority setting. So base, with no letter, precedes a and b at 01:00:10, and their
    // priorities play no part.
    SortClipsByTC(tracks, 1);
    EXPECT_EQ(Labels(tracks[1]), (QStringList{"base", "a", "b", "late"}));
    EXPECT_TRUE(tracks[0].Clips.isEmpty());
}

TEST_F(Numbering, EachTrackOrder) {
    struct T {
        const char *name, *actor, *tag;
        int clips;
    } tracks[] = {
        {"bob", "Zoe", "B", 12},
        {"Anna", "amy", "AN", 40},
        {"Ann", "Zoe", "", 3},
        {"Zed", "", "Z", 12},
    };
    for (const T& t : tracks) {
        TTrackData d = MakeTrack(t.name, t.tag, t.clips);
        d.Actor = t.actor;
        s.AddTrack(d);
    }
    struct Row {
        int mode;
        QList<int32_t> expected;
    } rows[] = {
        {TrackNoSort, {0, 1, 2, 3}},
        {TrackNameCharacter, {2, 1, 3, 0}}, // by character code: capitals first,
                                            // "Ann" before "Anna"
        {ActorName, {3, 0, 2, 1}},          // "" < "Zoe" < "amy"; the two Zoe keep their order
        {ShortCode, {2, 1, 0, 3}},
        {CueCountAsc, {2, 0, 3, 1}},
        {CueCountDesc, {1, 0, 3, 2}},
    };
    // Equal cue counts of 12 keep index order, track 0 before track 3, in both count directions.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mode);
        prefs->TrackSort.SetValue(r.mode);
        // A junk order, so the test shows that SortedTracks rebuilds TrackOrder as a whole rather
        // than editing it.
        s.TrackOrder = {7, 7};
        s.SortedTracks();
        EXPECT_EQ(s.TrackOrder, r.expected);
    }
}

// --- minutes and totals --------------------------------------------------------------

TEST_F(Numbering, TrackMinutes) {
    struct Row {
        int16_t trackEta;
        int estimate;
        std::vector<int16_t> clipEtas;
        int32_t expected;
    } rows[] = {
        {0, 4, {0, 2, 0}, 12}, {3, 4, {0, 0}, 6},   {0, 0, {0}, 1},
        {0, 14, {0}, 15},      {0, 20, {0, 0}, 30}, // stored 20 reads as 14: 15 minutes
        {0, 4, {}, 0},         {2, 4, {-1, 7}, 9},  // a clip estimate below 1 takes the track's
    };
    // Each clip counts its own ETA when that is at least 1, otherwise the track ETA when set,
    // otherwise the estimate. The rows fit an estimate of n giving n+1 minutes. So clips 0, 2, 0
    // with estimate 4 give 5+2+5=12, a track ETA of 3 over two clips gives 6, and no clips give 0.
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.trackEta << ' ' << r.estimate << ' ' << r.expected);
        prefs->CueEstimate.SetValue(r.estimate);
        TTrackData t = MakeTrack("T", "T", int(r.clipEtas.size()));
        t.ETA = r.trackEta;
        for (size_t i = 0; i < r.clipEtas.size(); ++i)
            t.Clips[qsizetype(i)].ETA = r.clipEtas[i];
        EXPECT_EQ(s.TrackMinutes(t), r.expected);
    }
}

TEST_F(Numbering, TotalsCountIncludedCharacterTracks) {
    TTrackData markers = MakeTrack("MARKERS TRACK", "", 5);
    markers.IsMarkerTrack = true;
    TTrackData scenes = MakeTrack("SCENES TRACK", "", 4);
    scenes.IsScenesTrack = true;
    TTrackData held = MakeTrack("Held", "H", 3);
    held.Held = true;
    held.AddCount = 1;
    held.TBWCount = 2;
    held.FlagsCount = 3;
    held.ETA = 2;
    TTrackData plain = MakeTrack("Plain", "", 2);
    plain.AddCount = 10;
    plain.TBWCount = 20;
    plain.FlagsCount = 30;
    plain.Clips[0].ETA = 7;
    TTrackData excluded = MakeTrack("Out", "O", 6);
    excluded.AddCount = excluded.TBWCount = excluded.FlagsCount = 100;
    // All tracks but the last are included; the marker and scenes tracks still stay out of every
    // total, while the held track counts.
    for (auto* t : {&markers, &scenes, &held, &plain})
        t->Included = true;
    for (const auto* t : {&markers, &scenes, &held, &plain, &excluded})
        s.AddTrack(*t);

    // 5 is the held track's 3 clips plus the plain track's 2.
    EXPECT_EQ(s.TotalCueCount(), 5);
    EXPECT_EQ(s.TotalAddCount(), 11);
    EXPECT_EQ(s.TotalTBWCount(), 22);
    EXPECT_EQ(s.TotalFlagCount(), 33);
    EXPECT_EQ(s.TotalMinutes(), 3 * 2 + (7 + 5)); // held: 2 a cue; plain: its own 7, then the default 5

    // Totals follow the current selection: with no track included, they drop to zero.
    s.SelectNone();
    EXPECT_EQ(s.TotalCueCount(), 0);
    EXPECT_EQ(s.TotalMinutes(), 0);
}

TEST_F(Numbering, ExportCountsOverEveryExportEntry) {
    TTrackData a = MakeTrack("A", "A", 2);
    a.AddCount = 4; // whole-track counts, not the filtered clips
    a.TBWCount = 5;
    TTrackData b = MakeTrack("B", "B", 3);
    b.Included = false;
    b.ETA = 1;
    b.AddCount = 1;
    // Export totals sum every export entry, included or not, using whole-track counts: cues 2+3,
    // adds 4+1, and TBW 5 from a alone.
    s.ExportTracks = {TExportTrack(a), TExportTrack(b)};
    EXPECT_EQ(s.ExportCueCount(), 5);
    EXPECT_EQ(s.ExportAddCount(), 5);
    EXPECT_EQ(s.ExportTBWCount(), 5);
    // a has ETA 0, so its 2 clips take the default 5 each; b's ETA of 1 applies to each of its 3
    // clips.
    EXPECT_EQ(s.ExportMinutes(), 2 * 5 + 3 * 1);
    EXPECT_EQ(s.TotalCueCount(), 0); // Tracks is empty
}

} // namespace
