// Numbering a track against the numbers of an earlier version: kept numbers stay, new cues get
// a number between their neighbours that no cue ever had.
#include "SessionTestSupport.h"

namespace {

QStringList Split(const char* list) {
    return QString::fromLatin1(list).split(u',', Qt::KeepEmptyParts);
}

class KeepNumbers : public testing::Test {
  protected:
    TScratchPrefs prefs;
    TPTSessionData s;

    QStringList CueNumbers(int32_t track) const { return ::CueNumbers(s, track); }
};

TEST_F(KeepNumbers, NewCuesBetweenKeptOnes) {
    struct TRow {
        const char* what;
        const char* kept;    // per clip; empty for a new cue
        const char* used;    // numbers the earlier version gave or retired
        const char* numbers; // expected, without the tag
        const char* retired; // expected RetiredCues
    };
    const TRow rows[] = {
        {"one between", "012,,013", "012,013", "012,012A,013", ""},
        {"two between", "012,,,013", "012,013", "012,012A,012B,013", ""},
        {"after a letter: the next letter", "012,012A,,013", "012,012A,013", "012,012A,012B,013", ""},
        {"the next letter taken: one more letter", "012,012A,,012B", "012,012A,012B", "012,012A,012AA,012B",
         ""},
        {"letters run out", "012,,013",
         "012,012A,012B,012C,012D,012E,012F,012G,012H,012I,012J,012K,012L,012M,012N,012O,012P,012Q,012R,012S,"
         "012T,012U,012V,012W,012X,012Y,012Z,013",
         "012,012ZA,013",
         "012A,012B,012C,012D,012E,012F,012G,012H,012I,012J,012K,012L,012M,012N,012O,012P,012Q,012R,012S,"
         "012T,"
         "012U,012V,012W,012X,012Y,012Z"},
        {"before the first cue", ",001,002", "001,002", "000,001,002", ""},
        {"two before the first", ",,001", "001", "000,000A,001", ""},
        {"before the first, 000 removed earlier", ",001", "000,001", "000A,001", "000"},
        {"before a first cue numbered 000: out of order, but new", ",000", "000", "001,000", ""},
        {"after the last: the next whole number", "001,002,", "001,002", "001,002,003", ""},
        {"a removed number is not given again", "001,002,", "001,002,003", "001,002,004", "003"},
        {"a removed number in the middle is retired", "001,,003", "001,002,003", "001,001A,003", "002"},
        {"every cue new", ",", "001,002", "003,004", "001,002"},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.what);
        const QStringList kept = Split(r.kept);
        s.Clear();
        s.Tracks.append(MakeTrack("Hélène", "HD", int(kept.size())));
        TKeptNumbers k;
        k.Matched = true;
        k.Kept = kept;
        k.Used = Split(r.used);
        s.KeepCueNumbers({k}, "v1.txt");
        QStringList expected;
        for (const QString& n : Split(r.numbers))
            expected << "HD" + n;
        EXPECT_EQ(CueNumbers(0), expected);
        EXPECT_EQ(s.Tracks[0].RetiredCues, QString(r.retired).isEmpty() ? QStringList() : Split(r.retired));
        EXPECT_EQ(s.Info.NumbersKeptFrom, "v1.txt");
    }
}

// A hand-set number stands outside the sequence: a new cue after one follows the kept number
// before it.
TEST_F(KeepNumbers, NewCuesPassOverHandSetNumbers) {
    s.Tracks.append(MakeTrack("Hélène", "HD", 4));
    s.Tracks[0].Clips[1].CustomCue = "15A";
    TKeptNumbers k{true, {"007", "", "", "009"}, {"007", "008", "009"}};
    s.KeepCueNumbers({k}, "v2.json");
    EXPECT_EQ(CueNumbers(0), QStringList({"HD007", "HD15A", "HD007A", "HD009"}));
    EXPECT_EQ(s.Tracks[0].RetiredCues, QStringList({"008"}));
}

TEST_F(KeepNumbers, RetiredNumbersOfEarlierVersionsStayRetired) {
    s.Tracks.append(MakeTrack("Hélène", "HD", 3));
    s.Tracks[0].RetiredCues = {"003", "004"};
    TKeptNumbers k{true, {"001", "002", ""}, {"001", "002"}};
    s.KeepCueNumbers({k}, "v2.json");
    EXPECT_EQ(CueNumbers(0), QStringList({"HD001", "HD002", "HD005"}));
    EXPECT_EQ(s.Tracks[0].RetiredCues, QStringList({"003", "004"}));
}

TEST_F(KeepNumbers, AlternatesExtrasAndHandSetNumbers) {
    TTrackData t = MakeTrack("Hélène", "HD", 5);
    t.Clips[1].CustomCue = "15A"; // a new cue with a number set by hand
    t.Clips[3].AltChar = u'A';    // a new alternate of the kept cue before it
    t.Clips[4].Extra = true;      // a new extra cue at the end
    s.Tracks.append(t);
    s.Tracks.append(MakeTrack("New character", "NC", 2));
    s.Tracks[1].Clips[1].AltChar = u'A';
    TKeptNumbers k{true, {"001", "", "002", "", ""}, {"001", "002"}};
    s.KeepCueNumbers({k, TKeptNumbers()}, "v1.txt");
    // The hand-set number stays; the alternate takes its cue's number with a letter even with no
    // cue after it; the last cue takes the next whole number above all, the hand-set one too.
    EXPECT_EQ(CueNumbers(0), QStringList({"HD001", "HD15A", "HD002", "HD002A", "HD016"}));
    // A track the earlier version did not have is numbered as it would be anyway.
    EXPECT_EQ(CueNumbers(1), QStringList({"NC001", "NC001A"}));
}

TEST_F(KeepNumbers, TheNumbersFollowThePrefixPreferences) {
    s.Tracks.append(MakeTrack("Hélène", "HD", 3));
    s.Info.Reel = "2";
    TKeptNumbers k{true, {"012", "", "013"}, {"012", "013"}};
    s.KeepCueNumbers({k}, "v1.txt");
    EXPECT_EQ(CueNumbers(0), QStringList({"HD012", "HD012A", "HD013"}));
    prefs->CueNumbering.SetValue(OrnReelNumbering);
    prefs->SeparatorCharacter.SetValue("-");
    s.NumberAllCues();
    EXPECT_EQ(CueNumbers(0), QStringList({"2-HD-012", "2-HD-012A", "2-HD-013"}));
    // A tag edited later: the kept numbers stay, under the new tag.
    s.SetTrackTag(0, "HX");
    EXPECT_EQ(CueNumbers(0), QStringList({"2-HX-012", "2-HX-012A", "2-HX-013"}));
}

TEST_F(KeepNumbers, NumberingStateSwapsBack) {
    s.Tracks.append(MakeTrack("Hélène", "HD", 2));
    s.NumberAllCues();
    const TNumberingState before = s.NumberingState();
    s.KeepCueNumbers({TKeptNumbers{true, {"", "007"}, {"007"}}}, "v1.txt");
    EXPECT_EQ(CueNumbers(0), QStringList({"HD006", "HD007"}));
    const TNumberingState after = s.NumberingState();
    bool modified = false;
    s.OnModificationChanged = [&](bool m) { modified = m; };
    s.SetNumberingState(before);
    EXPECT_EQ(CueNumbers(0), QStringList({"HD001", "HD002"}));
    EXPECT_TRUE(s.Info.NumbersKeptFrom.isEmpty());
    EXPECT_TRUE(modified);
    s.SetNumberingState(after);
    EXPECT_EQ(CueNumbers(0), QStringList({"HD006", "HD007"}));
    EXPECT_EQ(s.Info.NumbersKeptFrom, "v1.txt");
}

} // namespace
