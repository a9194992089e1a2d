// The main window's rules that need no widget.
#include "UiFixture.h"
#include "UiRules.h"

#include <gtest/gtest.h>

namespace {
// LoadStatus with first argument 2 ignores its count of 5 and shows only "Import Failed". Only the
// two cases that have errors to read want yellow. Every other case wants #7FFFD4, including
// LoadStatus(0, 0), whose text is empty.
TEST(UiRules, LoadAndRestoreStatus) {
    struct TCase {
        TStatus status;
        QString text;
        bool yellow;
    } cases[] = {
        {LoadStatus(1, 0), "Import Completed", false},
        {LoadStatus(1, 3), "3 Error(s) Encountered. Click for details", true},
        {LoadStatus(2, 5), "Import Failed", false},
        {LoadStatus(3, 0), "Import Failed, Unknown Format", false},
        {LoadStatus(0, 0), "", false},
        {RestoreStatus(0), "Restore Completed", false},
        {RestoreStatus(2), "2 Errors Restored (From Original Import). Click for details", true},
    };
    for (const TCase& c : cases) {
        // Text and Suffix are compared joined, so the test does not fix where the split between
        // them falls.
        EXPECT_EQ(c.status.Text + c.status.Suffix, c.text);
        EXPECT_EQ(StatusColour(c.status), c.yellow ? QColor("#FFFF00") : QColor("#7FFFD4"))
            << c.text.toStdString();
    }
}

// Minutes split into hours and minutes, each padded to two digits, and hours have no upper limit:
// 125 gives 2 h 5 min, shown as "02:05", and 6001 gives 100 h 1 min, shown as "100:01".
TEST(UiRules, MinutesShowHoursAndMinutesWithTwoDigitsAtLeast) {
    const std::pair<int, const char*> cases[] = {
        {0, "00:00"}, {59, "00:59"}, {125, "02:05"}, {600, "10:00"}, {6001, "100:01"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(MinutesText(minutes), QString(text)) << minutes;
}

TEST(UiRules, CharacterCellShowsDupes) {
    EXPECT_EQ(CharacterCellText("JOHN", 2), QString("JOHN (Inc 2 Dupes)"));
    // With zero dupes the bare character name comes back, with no suffix.
    EXPECT_EQ(CharacterCellText("JOHN", 0), QString("JOHN"));
}

TEST(UiRules, ReadOnlyRule) {
    TTrackData plain, markers, scenes;
    markers.IsMarkerTrack = true;
    scenes.IsScenesTrack = true;
    // On a plain track columns 1 to 4 and 11 are editable. On a marker or scenes track only column
    // 11 is.
    for (int c = 0; c < 12; ++c) {
        EXPECT_EQ(TrackCellEditable(plain, c), (c >= 1 && c <= 4) || c == 11) << c;
        EXPECT_EQ(TrackCellEditable(markers, c), c == 11) << c;
        EXPECT_EQ(TrackCellEditable(scenes, c), c == 11) << c;
    }
}

TEST(UiRules, ExportNeedsAnIncludedTrackOtherThanScenes) {
    TPTSessionData s;
    // Each step adds one condition. An empty session, an included scenes track and a plain track
    // left out all keep export off. Only including the plain track turns it on.
    EXPECT_FALSE(ExportEnabled(s));
    TTrackData scenes;
    scenes.IsScenesTrack = true;
    scenes.Included = true;
    s.Tracks << scenes;
    EXPECT_FALSE(ExportEnabled(s));
    TTrackData t;
    s.Tracks << t;
    EXPECT_FALSE(ExportEnabled(s));
    s.Tracks[1].Included = true;
    EXPECT_TRUE(ExportEnabled(s));
}

// Any extension is replaced by lower-case ".json", including ".JSON". A dot in a folder name, as
// in a.b, is not taken for an extension.
TEST(UiRules, BackupPathGetsExactlyJson) {
    const std::pair<const char*, const char*> cases[] = {
        {"/x/take.txt", "/x/take.json"},  {"/x/take.json", "/x/take.json"},    {"/x/take", "/x/take.json"},
        {"/x/take.JSON", "/x/take.json"}, {"/x/a.b/take", "/x/a.b/take.json"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(BackupFilePath(in), QString(out)) << in;
}

TEST(UiRules, FilterFromControls) {
    // Times become timecode text with frames "00". The range-end text is filled in even though its
    // flag is off.
    const TExportFilter f = FilterFromControls(9, true, QTime(1, 2, 3), false, QTime(23, 59, 59));
    EXPECT_EQ(f.MinPriority, 9);
    EXPECT_TRUE(f.UseRangeStart);
    EXPECT_EQ(f.RangeStartTC, QString("01:02:03:00"));
    EXPECT_FALSE(f.UseRangeEnd);
    EXPECT_EQ(f.RangeEndTC, QString("23:59:59:00"));
}

// The first argument picks the layout of parts, the second joins them, and the third goes straight
// before the number: (2, "", "P") gives "Reel5CharIDP001".
TEST(UiRules, ExampleCueNumbers) {
    EXPECT_EQ(ExampleCueNumber(0, "_", "X"), QString("CharID_X001"));
    EXPECT_EQ(ExampleCueNumber(1, "-", ""), QString("Episode-2-CharID-001"));
    EXPECT_EQ(ExampleCueNumber(2, "", "P"), QString("Reel5CharIDP001"));
    EXPECT_EQ(ExampleCueNumber(3, "_", "X"), QString("Reel_5_Cut_1_Version_3_CharID_X001"));
}

TEST(UiRules, VersionNumbers) {
    // Each dotted part is worth a factor of 1000 over the next: "1.2.3" is 1·1000000 + 2·1000 + 3
    // = 1002003. Surrounding whitespace is trimmed, leading zeros are read as numbers, the empty
    // part in "1..2" is skipped, and empty text gives 0.
    const std::pair<const char*, qint64> cases[] = {
        {"1.2.3", 1002003}, {"2.10", 2010}, {"", 0},        {"1.4.0\n", 1004000},
        {"\n 1.5", 1005},   {"1.02", 1002}, {"1..2", 1002},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(VersionNumber(text), std::optional<qint64>(number)) << text;
    // A non-digit, or a number too large to hold, gives no value at all rather than 0.
    EXPECT_EQ(VersionNumber("1.4b"), std::nullopt);
    EXPECT_EQ(VersionNumber("99999999999999.1.1"), std::nullopt);
}

// The version is the text after the last "=": "x=1=2.0.0" yields 2.0.0, and a body with no "=" is
// used whole. An empty own version counts as 0, so 0.0.1 is newer. If the server's version is
// higher the result is red, if it is lower it is a green pre-release, and if equal it is the
// latest. A non-200 status or an unreadable body gives Unknown.
TEST(UiRules, VersionResults) {
    struct TCase {
        int status;
        const char* body;
        const char* own;
        TVersionKind kind;
        const char* text;
        const char* style;
    } cases[] = {
        {200, "version=1.4.0", "1.4.0", VersionLatest, "Latest version installed: 1.4.0", "buttonstyle"},
        {200, "version=1.5", "1.4.9", VersionPreRelease, "Pre-release version installed: 1.4.9",
         "buttonstylegreen"},
        {200, "x=1=2.0.0", "1.9.9", VersionNewer, "Newer version available: 2.0.0", "buttonstylered"},
        {200, "version=1.4.0\n", "1.4.0", VersionLatest, "Latest version installed: 1.4.0", "buttonstyle"},
        {200, "0.0.1", "", VersionNewer, "Newer version available: 0.0.1", "buttonstylered"},
        {404, "version=1.4.0", "1.4.0", VersionUnknown, "Couldn't Get Version Info", "buttonstyle"},
        {200, "version=abc", "1.4.0", VersionUnknown, "Couldn't Get Version Info", "buttonstyle"},
    };
    for (const TCase& c : cases) {
        const TVersionResult r = VersionResult(c.status, c.body, c.own);
        EXPECT_EQ(r.Kind, c.kind) << c.body;
        EXPECT_EQ(r.Text, QString(c.text));
        EXPECT_EQ(r.Style, QString(c.style));
    }
}

TEST(UiRules, ContrastRatios) {
    const struct {
        QColor a, b;
        double ratio;
    } cases[] = {
        {Qt::black, Qt::white, 21.0},
        {Qt::white, Qt::black, 21.0}, // the order does not matter
        {QColor("#3F3F3F"), QColor("#3F3F3F"), 1.0},
        {QColor("#777777"), Qt::white, 4.478}, // the grey just below 4.5
        {QColor("#BCBCBC"), Qt::white, 1.899}, // a light tick on a white box
        {QColor("#7FFFD4"), QColor("#3F3F3F"), 8.604},
        {QColor("#FF0000"), Qt::white, 3.998},
    };
    // Ratios run from 1, for identical colours, to 21, for black against white, with a tolerance
    // of 0.001.
    for (const auto& c : cases)
        EXPECT_NEAR(ContrastRatio(c.a, c.b), c.ratio, 0.001)
            << c.a.name().toStdString() << " " << c.b.name().toStdString();
}
} // namespace
