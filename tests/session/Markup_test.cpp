#include "SessionTestSupport.h"

#include <initializer_list>
#include <tuple>
#include <vector>

namespace {

// The cue fields a clip name's markup can set, with the values of a fresh record as defaults.
struct TParsed {
    QString Name{};
    int16_t Priority = 0;
    int16_t ETA = 0;
    QString Flag{};
    QString CustomCue{};
    QString Scene{};
    QString SceneDescription{};
    bool SceneTagged = false;
    QString CustomReason{};
    std::vector<int> Reasons{};
    QString Note{};
    bool Extra = false, Sup = false, AP = false, TBW = false, Add = false, Unbalanced = false;
};

std::vector<int> SetReasons(const TClipData& c) {
    std::vector<int> r;
    for (int n = 0; n <= ReasonCount; ++n)
        if (c.Reasons[n]) r.push_back(n);
    return r;
}

void ExpectParsed(const QString& name, const TParsed& e) {
    SCOPED_TRACE(name.toStdString());
    TClipData c;
    c.Name = name;
    ParseClipMarkup(c);
    EXPECT_EQ(c.Name, e.Name);
    EXPECT_EQ(c.Priority, e.Priority);
    EXPECT_EQ(c.ETA, e.ETA);
    EXPECT_EQ(c.Flag, e.Flag);
    EXPECT_EQ(c.CustomCue, e.CustomCue);
    EXPECT_EQ(c.Scene, e.Scene);
    EXPECT_EQ(c.SceneDescription, e.SceneDescription);
    EXPECT_EQ(c.SceneTagged, e.SceneTagged);
    EXPECT_EQ(c.CustomReason, e.CustomReason);
    EXPECT_EQ(SetReasons(c), e.Reasons);
    EXPECT_EQ(c.Note, e.Note);
    EXPECT_EQ(c.Extra, e.Extra);
    EXPECT_EQ(c.Sup, e.Sup);
    EXPECT_EQ(c.AP, e.AP);
    EXPECT_EQ(c.TBW, e.TBW);
    EXPECT_EQ(c.Add, e.Add);
    EXPECT_EQ(c.Unbalanced, e.Unbalanced);
}

struct TClipRow {
    const char* name;
    TParsed expected;
};

void ExpectRows(std::initializer_list<TClipRow> rows) {
    for (const TClipRow& r : rows)
        ExpectParsed(QString::fromUtf8(r.name), r.expected);
}

TEST(ClipMarkup, Examples) {
    ExpectRows({
        {"Hello [P2] there", {.Name = "Hello  there", .Priority = 2}},
        {"Line [S4A{Car}][R2][R-too quiet][TBW]",
         {.Name = "Line ",
          .Scene = "4A",
          .SceneDescription = "Car",
          .SceneTagged = true,
          .CustomReason = "too quiet",
          .Reasons = {2},
          .TBW = true}},
        {"Line [Sup]", {.Name = "Line ", .Scene = "up", .SceneTagged = true}},
        {"Hi {one} {two}", {.Name = "Hi  {two}", .Note = "one"}},
        {"Plain line", {.Name = "Plain line"}},
        {"", {}},
        {"x { spaced } y", {.Name = "x  y", .Note = " spaced "}}, // the note is not trimmed
        {"[C 12A ][F urgent ][T5]Go", {.Name = "Go", .ETA = 5, .Flag = "urgent", .CustomCue = "12A"}},
        {"[R1][r20][R3][R-Noise on set]", {.CustomReason = "Noise on set", .Reasons = {1, 3, 20}}},
        {"[r Noise]", {.CustomReason = "Noise"}},
        {"[Q5][?][]text", {.Name = "text"}}, // unknown tags are removed all the same
    });
}

// Keywords are matched in full capitals or full small letters, before the one-letter tags.
TEST(ClipMarkup, KeywordOrderAndCase) {
    ExpectRows({
        {"[X]", {.Extra = true}},
        {"[x]", {.Extra = true}},
        {"[SUP]", {.Sup = true}},
        {"[sup]", {.Sup = true}},
        {"[AP]", {.AP = true}},
        {"[ap]", {.AP = true}},
        {"[APP]", {.AP = true}},
        {"[app]", {.AP = true}},
        {"[TBW]", {.TBW = true}},
        {"[tbw]", {.TBW = true}},
        {"[ADD]", {.Add = true}},
        {"[add]", {.Add = true}},
        {"[Tbw]", {}}, // a T tag whose text bw is no number
        {"[T12]", {.ETA = 12}},
        {"[Sup]", {.Scene = "up", .SceneTagged = true}}, // an S tag
        {"[SUPER]", {.Scene = "UPER", .SceneTagged = true}},
        {"[App]", {}}, // no tag begins with A
        {"[Add]", {}},
        {"[XX]", {}},
        {"[F]", {}}, // one character other than X is ignored
        {"[P]", {}},
        {"[S]", {}},
        {"[R]", {}},
        {"[c7]", {.CustomCue = "7"}},
        {"[f late ]", {.Flag = "late"}},
        {"[p3]", {.Priority = 3}},
        {"[t4]", {.ETA = 4}},
        {"[s9]", {.Scene = "9", .SceneTagged = true}},
    });
}

TEST(ClipMarkup, NestedAndUnbalancedBrackets) {
    ExpectRows({
        // The tag runs from the first "[" to the first "]".
        {"a [b [P3] c] d", {.Name = "a  c] d"}},
        {"x [P[3]]", {.Name = "x ]"}},
        {"[F[a]]", {.Name = "]", .Flag = "[a"}},
        // A "]" before the first "[" stops the tag pass; the totals still balance.
        {"a] [P1] [", {.Name = "a] [P1] ["}},
        {"}{", {.Name = "}{"}},
        // Unbalanced names are flagged and parsed as far as possible.
        {"Go [P2", {.Name = "Go [P2", .Unbalanced = true}},
        {"Go [P2]]", {.Name = "Go ]", .Priority = 2, .Unbalanced = true}},
        {"Go {note", {.Name = "Go {note", .Unbalanced = true}},
        {"Go [P2] {a} }", {.Name = "Go   }", .Priority = 2, .Note = "a", .Unbalanced = true}},
        {"[[TBW]", {.Unbalanced = true}}, // the tag is "[TBW", which is no keyword
    });
}

TEST(ClipMarkup, SceneTagWithDescription) {
    ExpectRows({
        {"[S12{Kitchen, night}]", {.Scene = "12", .SceneDescription = "Kitchen, night", .SceneTagged = true}},
        {"[S3{ Hall }]", {.Scene = "3", .SceneDescription = "Hall", .SceneTagged = true}},
        {"[S 5 ]", {.Scene = "5", .SceneTagged = true}},
        {"[S{Porch}]", {.SceneDescription = "Porch", .SceneTagged = true}},
        {"[S7}x{]", {.Scene = "7}x{", .SceneTagged = true}}, // braces out of order stay in the scene
        {"Say it [S2{Yard}] {quietly}",
         {.Name = "Say it  ",
          .Scene = "2",
          .SceneDescription = "Yard",
          .SceneTagged = true,
          .Note = "quietly"}},
    });
}

TEST(ClipMarkup, NumbersInTags) {
    ExpectRows({
        {"[P 2]", {.Priority = 2}},
        {"[P2 ]", {}}, // a trailing blank is not a number
        {"[P-2]", {.Priority = -2}},
        {"[P+4]", {.Priority = 4}},
        {"[P$A]", {.Priority = 10}},
        {"[P0x1F]", {.Priority = 31}},
        {"[Px10]", {.Priority = 16}},
        {"[PX1f]", {.Priority = 31}},
        {"[P70000]", {.Priority = 4464}}, // low 16 bits
        {"[P40000]", {.Priority = -25536}},
        {"[P2.5]", {}},
        {"[T 3]", {.ETA = 3}},
        {"[T3 ]", {}},
        {"[T$F]", {.ETA = 15}},
        {"[R0x14]", {.Reasons = {20}}},
        {"[R21][R0][R-]", {}},
        {"[R1 ]", {}},                    // the number does not read, so nothing is set
        {"[R$5]", {.CustomReason = "5"}}, // "$" is not a digit: a custom reason
    });
}

TEST(ClipMarkup, NoteIsKeptWhenNameHasNone) {
    TClipData c;
    c.Name = "Line [P1]";
    c.Note = "kept";
    ParseClipMarkup(c);
    EXPECT_EQ(c.Note, "kept");
    EXPECT_EQ(c.Name, "Line ");
}

// Long names with many tags are taken apart in one pass each (a load parses every clip).
TEST(ClipMarkup, ManyTagsInOneName) {
    QString name = "Start";
    for (int i = 0; i < 5000; ++i)
        name += QString(" [R%1]").arg(i % 25 + 1);
    TClipData c;
    c.Name = name;
    ParseClipMarkup(c);
    EXPECT_EQ(c.Name, "Start" + QString(5000, u' '));
    for (int n = 1; n <= ReasonCount; ++n)
        EXPECT_TRUE(c.Reasons[n]) << n;
    EXPECT_FALSE(c.Unbalanced);
}

// Tags the markup does not read are kept, for the checker to point at, and change nothing else.
TEST(ClipMarkup, TagsNotReadAreKeptInOrder) {
    const struct {
        const char* name;
        QStringList unread;
    } rows[] = {
        {"Line [TBW] [ADD] [x] [sup] [AP] [app] [P2] [T 3] [R4] [R-noise] [S12] [C5] [Fred]", {}},
        {"Line [TWB] [Sup]", {"TWB", "Sup"}}, // a typo, and a keyword in mixed case read as a scene
        {"Line [Tbw] [Add] [aPP]", {"Tbw", "Add", "aPP"}},
        {"Line [P2 ] [Pri] [T] [Tx]", {"P2 ", "Pri", "T", "Tx"}}, // numbers that do not read
        {"Line [R21] [R0] [R2x]", {"R21", "R0", "R2x"}},
        {"Line [] [A] [Q7] [Note]", {"", "A", "Q7", "Note"}},
        {"Line [P0] [T-1] [R20]", {}}, // numbers that read, whatever their value
    };
    for (const auto& r : rows) {
        TClipData c;
        c.Name = r.name;
        ParseClipMarkup(c);
        EXPECT_EQ(c.UnreadTags, r.unread) << r.name;
        // Every tag leaves the name, read or not.
        EXPECT_EQ(c.Name, "Line" + QString(QString(r.name).count(u'['), u' ')) << r.name;
    }
}

// A name from which no tag is taken keeps its characters instead of a copy. Taking a tag in front
// of the same name first sends it through the whole tag pass: both must give the same record.
TEST(ClipMarkup, ANameWithoutTagsReadsAsWithATagTakenInFront) {
    for (const char* text :
         {"Plain line", "a] b", "}{", "a] [P1] [", "Go {note", "Go } {", "Hi {one} {two}", "x { spaced } y",
          "Go [P2", "Go [P2]]", "Go [P2] {a} }", "Line [S4A{Car}][R2][R-too quiet][TBW]", "[X] extra", "[R1]",
          "[F[a]]", "Line [TWB] [Sup]", "Ünïcode – {“quoted”}"}) {
        const QString name = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        TClipData direct, full;
        direct.Name = name;
        full.Name = "[X]" + name;
        ParseClipMarkup(direct);
        ParseClipMarkup(full);
        EXPECT_TRUE(full.Extra);
        auto fields = [](const TClipData& c, bool extra) {
            return std::make_tuple(c.Name, c.Note, c.Flag, c.Scene, c.SceneDescription, c.SceneTagged,
                                   c.CustomCue, c.Priority, c.ETA, c.TBW, c.Add, extra, c.Sup, c.AP,
                                   c.CustomReason, c.Reasons, c.UnreadTags, c.Unbalanced, c.Name.isNull());
        };
        EXPECT_EQ(fields(direct, direct.Extra), fields(full, direct.Extra));
        EXPECT_EQ(direct.Extra, name.contains("[X]"));
        if (direct.Name == name) { // nothing taken out
            EXPECT_EQ(direct.Name.constData(), name.constData()) << "the name was copied";
        }
        if (direct.Name.isEmpty()) {
            EXPECT_EQ(direct.Name.capacity(), 0) << "an empty name holds a buffer";
        }
    }
    // A record without a name comes out with an empty one, as before.
    TClipData none;
    ParseClipMarkup(none);
    EXPECT_FALSE(none.Name.isNull());
}

struct TTrackExpect {
    QString Name{}, Tag{}, Actor{}, Character{}, DupBaseName{};
    int16_t CueSeed = 0;
    int16_t ETA = 0;
    bool IsADRTrack = false, Held = false, IsScenesTrack = false, IsProdInfoTrack = false;
};

TEST(TrackMarkup, NamesAndSpecialTracks) {
    struct Row {
        const char* name;
        TTrackExpect e;
    } rows[] = {
        {"Narrator", {.Name = "Narrator", .Character = "Narrator", .CueSeed = 1}},
        {"##Jane Doe [JD] {Ann Smith} [C50] [T3]",
         {.Name = "Jane Doe [JD] {Ann Smith} [C50] [T3]",
          .Tag = "JD",
          .Actor = "Ann Smith",
          .Character = "Jane Doe",
          .CueSeed = 50,
          .ETA = 3,
          .IsADRTrack = true,
          .Held = true}},
        {"=scenenos=", {.Name = "SCENES TRACK", .Character = "SCENES", .IsScenesTrack = true}},
        {"=SceneNos=", {.Name = "SCENES TRACK", .Character = "SCENES", .IsScenesTrack = true}},
        {"[prodinfo]", {.Name = "PRODUCTION INFO", .Character = "PRODINFO", .IsProdInfoTrack = true}},
        {"=PRODINFO=", {.Name = "PRODUCTION INFO", .Character = "PRODINFO", .IsProdInfoTrack = true}},
        {"Bob [BOB] [T20]",
         {.Name = "Bob [BOB] [T20]",
          .Tag = "BOB",
          .Character = "Bob",
          .CueSeed = 1,
          .ETA = 15,
          .IsADRTrack = true}},
        {"Bob [T20]",
         {.Name = "Bob [T20]", .Tag = "T20", .Character = "Bob", .CueSeed = 1, .IsADRTrack = true}},
        {"##Narrator", {.Name = "Narrator", .Character = "Narrator", .CueSeed = 1, .Held = true}},
        {"Bob ] [x", {.Name = "Bob ] [x", .Character = "Bob ] [x", .CueSeed = 1}},
        {"Vox.dup1", {.Name = "Vox.dup1", .Character = "Vox.dup1", .DupBaseName = "Vox", .CueSeed = 1}},
        {"Ann [ A1 ] [C1000]",
         {.Name = "Ann [ A1 ] [C1000]",
          .Tag = "A1",
          .Character = "Ann",
          .CueSeed = 1000,
          .IsADRTrack = true}},
        {"Ann [A] [Cabc]",
         {.Name = "Ann [A] [Cabc]", .Tag = "A", .Character = "Ann", .CueSeed = 1, .IsADRTrack = true}},
        {"Ann [A] [C$10]",
         {.Name = "Ann [A] [C$10]", .Tag = "A", .Character = "Ann", .CueSeed = 16, .IsADRTrack = true}},
        {"[JD] {Ann} [TBW] [ADD] [P2] [Sfoo] Jane",
         {.Name = "[JD] {Ann} [TBW] [ADD] [P2] [Sfoo] Jane",
          .Tag = "JD",
          .Actor = "Ann",
          .Character = "Jane",
          .CueSeed = 1,
          .IsADRTrack = true}},
        {"Ann [] x", {.Name = "Ann [] x", .Character = "Ann  x", .CueSeed = 1, .IsADRTrack = true}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TTrackData t;
        InitTrackFromName(t, QString::fromUtf8(r.name));
        EXPECT_EQ(t.Name, r.e.Name);
        EXPECT_EQ(t.Tag, r.e.Tag);
        EXPECT_EQ(t.Actor, r.e.Actor);
        EXPECT_EQ(t.Character, r.e.Character);
        EXPECT_EQ(t.DupBaseName, r.e.DupBaseName);
        EXPECT_EQ(t.CueSeed, r.e.CueSeed);
        EXPECT_EQ(t.ETA, r.e.ETA);
        EXPECT_EQ(t.IsADRTrack, r.e.IsADRTrack);
        EXPECT_EQ(t.Held, r.e.Held);
        EXPECT_EQ(t.IsScenesTrack, r.e.IsScenesTrack);
        EXPECT_EQ(t.IsProdInfoTrack, r.e.IsProdInfoTrack);
    }
}

TEST(TrackMarkup, InitClearsTheRecordFirst) {
    TTrackData t = MakeTrack("Old", "OLD", 3);
    t.Included = true;
    t.TBWCount = 2;
    t.Comment = "c";
    InitTrackFromName(t, "New");
    EXPECT_TRUE(t.Clips.isEmpty());
    EXPECT_FALSE(t.Included);
    EXPECT_EQ(t.TBWCount, 0);
    EXPECT_EQ(t.Comment, "");
    EXPECT_EQ(t.Tag, "");
    EXPECT_EQ(t.Character, "New");
}

TEST(ComposeClipName, PartsInOrder) {
    TClipData c;
    c.Name = "Go now";
    c.Note = "quiet";
    c.Flag = "1";
    c.Priority = 2;
    c.TBW = true;
    c.Reasons[3] = true;
    EXPECT_EQ(ComposeClipName(c), "Go now{quiet}[F1][P2][TBW][R3]");

    TClipData all;
    all.Name = "N";
    all.Note = "n";
    all.Flag = "f";
    all.Scene = "12";
    all.SceneDescription = "not written";
    all.CustomCue = "7A";
    all.Priority = -3;
    all.ETA = 4;
    all.TBW = all.Add = all.Extra = all.Sup = all.AP = true;
    all.CustomReason = "why";
    all.Reasons[20] = all.Reasons[1] = true;
    EXPECT_EQ(ComposeClipName(all), "N{n}[Ff][S12][C7A][P-3][T4][TBW][ADD][X][SUP][AP][R-why][R1][R20]");

    EXPECT_EQ(ComposeClipName(TClipData()), "");
}

TEST(ComposeClipName, CutAt242AndTrailingFullStops) {
    struct Row {
        QString name;
        QString flag;
        QString expected;
    } rows[] = {
        {QString(250, u'a'), {}, QString(242, u'a')},
        {QString(240, u'a'), "xyz", QString(240, u'a') + "[F"},
        {QString(242, u'a'), {}, QString(242, u'a')},
        {"Wait...", {}, "Wait"},
        {"...", {}, ""},
        {"Wait...", "x", "Wait...[Fx]"},
        {QString(241, u'a') + ".", "x", QString(241, u'a')}, // the cut bares a full stop, which goes too
        {QString(230, u'a') + QString(20, u'.'), {}, QString(230, u'a')},
        {"Wait\u2026", {}, "Wait\u2026"}, // only "." is removed here
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name.left(20).toStdString() + "... (" + std::to_string(r.name.size()) + ")");
        TClipData c;
        c.Name = r.name;
        c.Flag = r.flag;
        EXPECT_EQ(ComposeClipName(c), r.expected);
    }
}

// A name is measured in UTF-16 units; the cut never leaves half of a surrogate pair behind.
TEST(ComposeClipName, CutKeepsCharactersWhole) {
    TClipData c;
    c.Name = QString(241, u'a') + QString::fromUtf8("\U0001F600") + "tail";
    const QString composed = ComposeClipName(c);
    EXPECT_EQ(composed, QString(241, u'a'));
    c.Name = QString(240, u'a') + QString::fromUtf8("\U0001F600") + "tail";
    EXPECT_EQ(ComposeClipName(c), QString(240, u'a') + QString::fromUtf8("\U0001F600"));
}

// What the remote control writes back into Pro Tools reads back as the same cue.
TEST(ComposeClipName, ParsesBackToTheSameFields) {
    TClipData c;
    c.Name = "Take that";
    c.Note = "whisper";
    c.Flag = "ask";
    c.Scene = "4B";
    c.CustomCue = "9";
    c.Priority = 7;
    c.ETA = 2;
    c.TBW = c.Add = c.Extra = c.Sup = c.AP = true;
    c.CustomReason = "hum";
    c.Reasons[4] = c.Reasons[19] = true;

    TClipData back;
    back.Name = ComposeClipName(c);
    ParseClipMarkup(back);
    EXPECT_EQ(back.Name, c.Name);
    EXPECT_EQ(back.Note, c.Note);
    EXPECT_EQ(back.Flag, c.Flag);
    EXPECT_EQ(back.Scene, c.Scene);
    EXPECT_TRUE(back.SceneTagged);
    EXPECT_EQ(back.CustomCue, c.CustomCue);
    EXPECT_EQ(back.Priority, c.Priority);
    EXPECT_EQ(back.ETA, c.ETA);
    EXPECT_EQ(back.TBW, c.TBW);
    EXPECT_EQ(back.Add, c.Add);
    EXPECT_EQ(back.Extra, c.Extra);
    EXPECT_EQ(back.Sup, c.Sup);
    EXPECT_EQ(back.AP, c.AP);
    EXPECT_EQ(back.CustomReason, c.CustomReason);
    EXPECT_EQ(SetReasons(back), SetReasons(c));
    EXPECT_FALSE(back.Unbalanced);
}

TEST(ComposeClipName, RegionAndMarkerForClip) {
    TPTSessionData s;
    TTrackData t = MakeTrack("Jane", "JD", 2);
    t.Clips[1].EndTC = "01:00:03:00";
    t.Clips[1].CueNumber = "JD002";
    t.Clips[1].Flag = "x";
    s.AddTrack(t);

    EXPECT_EQ(s.ComposeClipName(0, 1), "line 2[Fx]");
    const TRegionData r = s.RegionForClip(0, 1);
    EXPECT_EQ(r.StartTC, "01:00:01:00");
    EXPECT_EQ(r.EndTC, "01:00:03:00");
    EXPECT_EQ(r.ClipName, "line 2[Fx]");
    const TMarkerData m = s.MarkerForClip(0, 1);
    EXPECT_EQ(m.Location, "01:00:01:00");
    EXPECT_EQ(m.Name, "JD002");
    EXPECT_EQ(m.Comments, "line 2[Fx]");
    EXPECT_EQ(m.Number, 0);
    EXPECT_THROW(s.RegionForClip(0, 2), std::out_of_range);
}

} // namespace
