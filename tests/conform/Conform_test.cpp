// Two versions of a session: how cues are matched and classified, and the numbers the newer
// version keeps.
#include "BkpRestoreJSON.h"
#include "ConformFixture.h"

#include <gmock/gmock.h>

namespace {
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

const QString Bob = "Bob [BB] {Ann}";

struct TCase {
    const char* what;
    QStringList older, newer; // clip rows of Bob's track
    QStringList numbers;      // of the newer version, numbered against the older
    QStringList changes;      // Summary
};

TEST_F(ConformTest, EachClassificationWithTheNumbersKept) {
    const QString a = Cue("Where were you?", 10, 12), b = Cue("At the harbour.", 20, 22),
                  c = Cue("All night?", 30, 32);
    const TCase cases[] = {
        {"nothing changed", {a, b, c}, {a, b, c}, {"BB001", "BB002", "BB003"}, {}},
        {"a cue inserted before others: no other number changes",
         {a, b, c},
         {a, Cue("Say something.", 15, 17), b, c},
         {"BB001", "BB001A", "BB002", "BB003"},
         {"added BB001A"}},
        {"two cues inserted between two",
         {a, b, c},
         {a, Cue("Say something.", 14, 15), Cue("Anything.", 16, 17), b, c},
         {"BB001", "BB001A", "BB001B", "BB002", "BB003"},
         {"added BB001A", "added BB001B"}},
        {"a cue inserted before the first",
         {a, b, c},
         {Cue("Hey.", 5, 6), a, b, c},
         {"BB000", "BB001", "BB002", "BB003"},
         {"added BB000"}},
        {"the last cue removed: its number is not given to the cue appended after",
         {a, b, c},
         {a, b, Cue("Go home.", 40, 42)},
         {"BB001", "BB002", "BB004"},
         {"removed BB003", "added BB004"}},
        {"a cue removed in the middle", {a, b, c}, {a, c}, {"BB001", "BB003"}, {"removed BB002"}},
        {"the whole reel shifted: every cue moved, none changed",
         {a, b, c},
         {Cue("Where were you?", 12, 14), Cue("At the harbour.", 22, 24), Cue("All night?", 32, 34)},
         {"BB001", "BB002", "BB003"},
         {"moved BB001 +50", "moved BB002 +50", "moved BB003 +50"}},
        {"a line re-worded: changed, not removed and added",
         {a, Cue("I never said that to him.", 20, 22), c},
         {a, Cue("I never told him that.", 20, 22), c},
         {"BB001", "BB002", "BB003"},
         {"changed BB002 text"}},
        {"a re-worded line also moved and made longer",
         {a, Cue("Hello there", 20, 22), c},
         {a, Cue("Hallo there!", 20.4, 23), c},
         {"BB001", "BB002", "BB003"},
         {"changed BB002 +10 text,length"}},
        {"two identical lines are matched in time order",
         {Cue("Yes.", 10, 11), Cue("Yes.", 20, 21)},
         {Cue("Yes.", 20, 21), Cue("Yes.", 30, 31)},
         {"BB001", "BB002"},
         {"moved BB001 +250", "moved BB002 +250"}},
        {"three identical lines, the first gone: the others keep theirs",
         {Cue("Yes.", 10, 11), Cue("Yes.", 20, 21), Cue("Yes.", 30, 31)},
         {Cue("Yes.", 20, 21), Cue("Yes.", 30, 31)},
         {"BB002", "BB003"},
         {"removed BB001"}},
        {"two identical lines, one left, as near to both: the earlier is kept",
         {Cue("Yes.", 10, 11), Cue("Yes.", 20, 21)},
         {Cue("Yes.", 15, 16)},
         {"BB001"},
         {"moved BB001 +125", "removed BB002"}},
        {"blanks and letter case do not make another line",
         {Cue("Where were  you?", 10, 12)},
         {Cue("where were you?", 10, 12)},
         {"BB001"},
         {"changed BB001 text"}},
        {"annotations changed",
         {Cue("Where were you? [P2] {soft}", 10, 12), Cue("At the harbour. [TBW] [R2]", 20, 22)},
         {Cue("Where were you? [P3] {soft} [ADD]", 10, 12),
          Cue("At the harbour. [F sync] [R2] [R4]", 20, 22)},
         {"BB001", "BB002"},
         {"changed BB001 priority,ADD", "changed BB002 TBW,flag,reasons"}},
        {"a hand-set number holds the cue even with other text and time",
         {Cue("Where were you? [C7]", 10, 12)},
         {Cue("Something else entirely [C7]", 50, 52)},
         {"BB7"},
         {"changed BB7 +1000 text"}},
        {"a far line with the same text is the same line, moved",
         {a, b},
         {b, Cue("Where were you?", 40, 42)},
         {"BB002", "BB001"},
         {"moved BB001 +750"}},
        {"an overlapping line of other words is another line",
         {a},
         {Cue("Completely different words here", 10, 12)},
         {"BB002"},
         {"removed BB001", "added BB002"}},
    };
    for (const TCase& t : cases) {
        SCOPED_TRACE(t.what);
        const auto older = Load({Track(Bob, t.older)});
        const auto newer = Load({Track(Bob, t.newer)});
        const TChangeList list = DiffSessions(*older, *newer);
        EXPECT_EQ(Summary(list), t.changes);
        // Keeping the older numbers numbers the cues as the list shows them.
        KeepNumbersFrom(*newer, *older, "older.txt");
        EXPECT_EQ(Numbers(*newer, 0), t.numbers);
        EXPECT_EQ(HasChanges(list), !t.changes.isEmpty());
    }
}

// A number removed in one version stays unused in every later one numbered against it.
TEST_F(ConformTest, RemovedNumbersStayRetiredAcrossVersions) {
    const QString a = Cue("Where were you?", 10, 12), b = Cue("At the harbour.", 20, 22),
                  c = Cue("All night?", 30, 32);
    const auto v1 = Load({Track(Bob, {a, b, c})});
    const auto v2 = Load({Track(Bob, {a, b})});
    KeepNumbersFrom(*v2, *v1, "v1.txt");
    EXPECT_EQ(v2->Tracks[0].RetiredCues, QStringList({"003"}));
    const auto v3 = Load({Track(Bob, {a, b, Cue("Go home.", 40, 42)})});
    KeepNumbersFrom(*v3, *v2, "v2.txt");
    EXPECT_EQ(Numbers(*v3, 0), QStringList({"BB001", "BB002", "BB004"}));
    EXPECT_EQ(v3->Tracks[0].RetiredCues, QStringList({"003"}));
}

TEST_F(ConformTest, TrackChanges) {
    const QStringList lines = {Cue("Where were you?", 10, 12), Cue("At the harbour.", 20, 22)};
    struct TTrackCase {
        const char* what;
        QList<TFixtureTrack> older, newer;
        QStringList changes;
    };
    const TTrackCase cases[] = {
        {"renamed, same tag",
         {Track(Bob, lines)},
         {Track("Robert [BB] {Ann}", lines)},
         {"renamed Bob -> Robert"}},
        {"renamed with a new tag: found by its lines",
         {Track(Bob, lines), Track("Eve [EV]", {Cue("Hi.", 5, 6)})},
         {Track("Robert [RB] {Ann}", lines), Track("Eve [EV]", {Cue("Hi.", 5, 6)})},
         {"renamed Bob -> Robert", "tag BB -> RB"}},
        {"another actor", {Track(Bob, lines)}, {Track("Bob [BB] {Joan}", lines)}, {"actor Ann -> Joan"}},
        {"a track added",
         {Track(Bob, lines)},
         {Track(Bob, lines), Track("Eve [EV]", {Cue("Hi.", 5, 6)})},
         {"track added  -> Eve", "added EV001"}},
        {"a track removed",
         {Track(Bob, lines), Track("Eve [EV]", {Cue("Hi.", 5, 6)})},
         {Track(Bob, lines)},
         {"track removed Eve -> ", "removed EV001"}},
        {"two tracks of one character pair in order",
         {Track("Bob [B1]", {Cue("One.", 5, 6)}), Track("Bob [B2]", {Cue("Two.", 7, 8)})},
         {Track("Bob [B1]", {Cue("One.", 5, 6)}), Track("Bob [B2]", {Cue("Two.", 7, 8)})},
         {}},
    };
    for (const TTrackCase& t : cases) {
        SCOPED_TRACE(t.what);
        const auto older = Load(t.older);
        const auto newer = Load(t.newer);
        const TChangeList list = DiffSessions(*older, *newer);
        EXPECT_EQ(Summary(list), t.changes);
        // The cues of a renamed character keep their numbers (with the new tag).
        KeepNumbersFrom(*newer, *older, "older.txt");
        if (newer->Tracks[0].Clips.size() == 2) {
            EXPECT_EQ(Numbers(*newer, 0),
                      QStringList({newer->Tracks[0].Tag + "001", newer->Tracks[0].Tag + "002"}));
        }
    }
}

// Merged duplicate tracks: alternates share their cue's number with a letter, supplementary
// lines are part of their cue.
TEST_F(ConformTest, AlternatesAndSupplementaryLines) {
    const TFixtureTrack base =
        Track(Bob, {Cue("Where were you?", 10, 14), Cue("At the harbour.", 20, 22), Cue("Fine.", 30, 32)});
    const TFixtureTrack dup =
        Track(Bob + ".dup1", {Cue("Where were you? (alt)", 10, 14), Cue("(breath) [SUP]", 11, 11.5)});
    const auto older = Load({base, dup});
    ASSERT_EQ(older->TrackCount(), 1);
    EXPECT_EQ(Numbers(*older, 0), QStringList({"BB001", "BB001A", "BB002", "BB003"}));

    // A second alternate, the supplementary line later, and the alternate re-worded.
    const TFixtureTrack dup2 = Track(Bob + ".dup2", {Cue("Where were you? (alt 2)", 10, 14)});
    const TFixtureTrack dupMoved =
        Track(Bob + ".dup1", {Cue("Where were you (alt)", 10, 14), Cue("(breath) [SUP]", 12, 12.5)});
    const auto newer = Load({base, dupMoved, dup2});
    const TChangeList list = DiffSessions(*older, *newer);
    KeepNumbersFrom(*newer, *older, "older.txt");
    EXPECT_EQ(Numbers(*newer, 0), QStringList({"BB001", "BB001A", "BB001B", "BB002", "BB003"}));
    EXPECT_EQ(Summary(list),
              QStringList({"changed BB001 supplementary lines", "changed BB001A text", "added BB001B"}));

    // A cue moved with its supplementary line is moved, nothing more.
    const TFixtureTrack shiftedBase =
        Track(Bob, {Cue("Where were you?", 11, 15), Cue("At the harbour.", 20, 22), Cue("Fine.", 30, 32)});
    const TFixtureTrack shiftedDup =
        Track(Bob + ".dup1", {Cue("Where were you? (alt)", 11, 15), Cue("(breath) [SUP]", 12, 12.5)});
    const auto shifted = Load({shiftedBase, shiftedDup});
    EXPECT_EQ(Summary(DiffSessions(*older, *shifted)), QStringList({"moved BB001 +25", "moved BB001A +25"}));
}

TEST_F(ConformTest, DropFrameOffsetsCountTheDroppedLabels) {
    // 01:00:59;29 to 01:01:00;02 is one frame: labels ;00 and ;01 of minute 1 do not exist.
    const auto older = Load({Track(Bob, {ClipRow("Late.", "01:00:59;29", "01:01:02;00"),
                                         ClipRow("Later.", "01:09:59;29", "01:10:01;00")})},
                            "29.97 Drop Frame");
    const auto newer = Load({Track(Bob, {ClipRow("Late.", "01:01:00;02", "01:01:02;01"),
                                         ClipRow("Later.", "01:10:00;00", "01:10:01;01")})},
                            "29.97 Drop Frame");
    ASSERT_TRUE(newer->Info.DropFrame);
    const TChangeList list = DiffSessions(*older, *newer);
    ASSERT_EQ(list.Characters.size(), 1);
    ASSERT_EQ(list.Characters[0].Cues.size(), 2);
    const TCueChange& late = list.Characters[0].Cues[0];
    EXPECT_EQ(late.Kind, TCueChangeKind::Moved);
    EXPECT_EQ(late.OffsetFrames, 1);
    EXPECT_EQ(late.OffsetTC, "+00:00:00:01");
    // Minute 10 keeps its labels: 59;29 to 00;00 is one frame too.
    EXPECT_EQ(list.Characters[0].Cues[1].OffsetFrames, 1);
    KeepNumbersFrom(*newer, *older, "older.txt");
    EXPECT_EQ(Numbers(*newer, 0), QStringList({"BB001", "BB002"}));
}

TEST_F(ConformTest, SimilarityMeasure) {
    struct TPair {
        const char* a;
        const char* b;
        bool similar;
    };
    const TPair pairs[] = {
        {"I never said that to him.", "I never told him that.", true}, // words in common
        {"Hello", "Hallo", true},                                      // one letter
        {"Where IS everyone?", "where is   everyone", true},
        {"Get out.", "Completely different words here", false},
        {"Yes.", "No.", false},
        {"", "Something", false},
    };
    for (const TPair& p : pairs) {
        SCOPED_TRACE(std::string(p.a) + " / " + p.b);
        EXPECT_EQ(TextSimilarity(p.a, p.b) >= SimilarText, p.similar);
        EXPECT_EQ(TextSimilarity(p.a, p.b), TextSimilarity(p.b, p.a));
    }
}

// The demo session and an edited copy of it: the same result every time, and the comparison the
// other way round reports the mirror of it.
TEST_F(ConformTest, DeterministicAndSymmetric) {
    const QString demo = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
    const QString edited = QStringLiteral(LOOPLINE_TEST_DATA "/conform/ShortFilm_v2_SessionInfo.txt");
    const auto a = Open(demo), b = Open(edited);
    const TChangeList forward = DiffSessions(*a, *b);
    EXPECT_EQ(DiffSessions(*a, *Open(edited)), forward);
    const TChangeList backward = DiffSessions(*b, *a);

    struct TPairKey {
        QString oldStart, newStart, kind;
        QStringList fields;
        bool operator<(const TPairKey& o) const {
            return std::tie(oldStart, newStart, kind) < std::tie(o.oldStart, o.newStart, o.kind);
        }
        bool operator==(const TPairKey&) const = default;
    };
    const auto keys = [](const TChangeList& l, bool mirror) {
        QList<TPairKey> k;
        for (const TCharacterChanges& g : l.Characters)
            for (const TCueChange& c : g.Cues) {
                QString kind = CueChangeText(c.Kind);
                if (mirror && c.Kind == TCueChangeKind::Added)
                    kind = "removed";
                else if (mirror && c.Kind == TCueChangeKind::Removed)
                    kind = "added";
                QStringList fields;
                for (const TFieldChange& f : c.Fields)
                    fields.append(f.Field);
                k.append(mirror ? TPairKey{c.NewStartTC, c.OldStartTC, kind, fields}
                                : TPairKey{c.OldStartTC, c.NewStartTC, kind, fields});
            }
        std::sort(k.begin(), k.end());
        return k;
    };
    EXPECT_EQ(keys(forward, false), keys(backward, true));
    const TChangeCounts f = CountChanges(forward), r = CountChanges(backward);
    EXPECT_EQ(f.Unchanged, r.Unchanged);
    EXPECT_EQ(f.Moved, r.Moved);
    EXPECT_EQ(f.Changed, r.Changed);
    EXPECT_EQ(f.Added, r.Removed);
    EXPECT_EQ(f.Removed, r.Added);
    EXPECT_EQ(f.TrackChanges, r.TrackChanges);
    ASSERT_GT(f.Moved + f.Changed + f.Added + f.Removed, 0);
}
} // namespace

namespace {
// The track of a character and the clip of a line in it.
int TrackOf(const TPTSessionData& s, const QString& character) {
    for (int t = 0; t < s.TrackCount(); ++t)
        if (s.Tracks[t].Character == character) return t;
    ADD_FAILURE() << "no character " << character.toStdString();
    return -1;
}
const TClipData& Line(const TPTSessionData& s, const QString& character, const QString& text) {
    const int t = TrackOf(s, character);
    for (const TClipData& c : s.Tracks[t].Clips)
        if (c.Name.simplified() == text) return c;
    ADD_FAILURE() << "no line " << text.toStdString();
    static const TClipData none;
    return none;
}
int ClipOf(const TPTSessionData& s, int t, const QString& text) {
    for (int c = 0; c < s.Tracks[t].Clips.size(); ++c)
        if (s.Tracks[t].Clips[c].Name.simplified() == text) return c;
    ADD_FAILURE() << "no line " << text.toStdString();
    return -1;
}
} // namespace

// The supervisor's work on the demo session, saved as a backup, carried over to a re-spotted copy.
TEST_F(ConformTest, KeepingNumbersCarriesTheAnnotationsOver) {
    const auto first = Open(QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt"));
    TPTSessionData& s = *first;
    const int hd = TrackOf(s, QString::fromUtf8("Hélène Dubois")), op = TrackOf(s, "Owen Price"),
              cn = TrackOf(s, QString::fromUtf8("Captain Nørgaard"));
    s.SetClipPriority(hd, ClipOf(s, hd, "Where is everyone?"), 2);
    s.SetClipNote(hd, ClipOf(s, hd, "Hand me the rope, quickly."), "breathy");
    s.SetClipTBW(hd, ClipOf(s, hd, "Merci. Keep the change."), true);          // re-worded in the new version
    s.SetClipFlag(hd, ClipOf(s, hd, "Don't look at me like that."), "retake"); // gone in the new version
    s.SetClipPriority(op, ClipOf(s, op, "Get in, we're leaving."), 5);         // the new version sets 4
    s.SetClipAdd(cn, ClipOf(s, cn, "Steady as she goes."), true);
    s.SetTrackCharacter(TrackOf(s, "Kid"), "Kid (Ben)");
    s.SetTrackActor(TrackOf(s, "Officer Berg"), "Thomas Berg"); // the new version names another
    const QString backup = dir.filePath("v1 SESSION BACKUP.json");
    WriteJSONBackup(s, backup);

    const auto older = Open(backup);
    const auto newer = Open(QStringLiteral(LOOPLINE_TEST_DATA "/conform/ShortFilm_v2_SessionInfo.txt"));
    const int newCn = TrackOf(*newer, QString::fromUtf8("Captain Nørgaard"));
    const int16_t addsBefore = newer->Tracks[newCn].AddCount;
    const TChangeList list = KeepNumbersFrom(*newer, *older, backup);
    const TPTSessionData& n = *newer;
    const QString helene = QString::fromUtf8("Hélène Dubois");

    // Kept where the new version left the field at its default.
    EXPECT_EQ(Line(n, helene, "Where is everyone?").Priority, 2);
    EXPECT_EQ(Line(n, helene, "Hand me the rope, quickly.").Note, "breathy");
    EXPECT_TRUE(Line(n, helene, "Merci. Keep the rest.").TBW);
    EXPECT_TRUE(Line(n, QString::fromUtf8("Captain Nørgaard"), "Steady as she goes.").Add);
    EXPECT_EQ(n.Tracks[newCn].AddCount, addsBefore + 1);
    EXPECT_GE(TrackOf(n, "Kid (Ben)"), 0);
    // Both set, differently: the new version's stands, listed as a conflict.
    EXPECT_EQ(Line(n, "Owen Price", "Get in, we're leaving.").Priority, 4);
    EXPECT_EQ(n.Tracks[TrackOf(n, "Officer Berg")].Actor, "Tom Bergman");
    const QStringList summary = Summary(list);
    EXPECT_TRUE(summary.contains("changed OP003 priority!")) << summary.join('\n').toStdString();
    EXPECT_TRUE(summary.contains("actor Thomas Berg -> Tom Bergman (conflict)"))
        << summary.join('\n').toStdString();
    EXPECT_EQ(CountChanges(list).Conflicts, 2);
    // Nothing carried to a cue without a match; the removed cue's flag went with it.
    const TClipData& added = Line(n, helene, "Wait, I forgot my bag.");
    EXPECT_EQ(added.CueNumber, "HD002A");
    EXPECT_TRUE(added.Note.isEmpty() && added.Flag.isEmpty() && added.Priority == 0 && !added.TBW);
    for (const TTrackData& t : n.Tracks)
        for (const TClipData& c : t.Clips)
            EXPECT_NE(c.Flag, "retake") << c.Name.toStdString();
    // The numbers of the old paperwork, the removed one retired; the change list is kept with them.
    EXPECT_EQ(Line(n, helene, "Tell him I'm sorry.").CueNumber,
              Line(*older, helene, "Tell him I'm sorry.").CueNumber);
    EXPECT_TRUE(n.Tracks[TrackOf(n, helene)].RetiredCues.contains("008"));
    EXPECT_EQ(n.Info.NumbersKeptFrom, backup);
    EXPECT_EQ(n.Changes, list);
    EXPECT_EQ(list.OldVersion, "v1 SESSION BACKUP.json");
    EXPECT_TRUE(n.Modified);
}
