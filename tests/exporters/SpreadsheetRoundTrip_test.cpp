// Our own ADR workbooks (timecode order, character order, one per character), read back with
// the mapping the spreadsheet reader proposes, give the session they were written from.
#include "ExportExcel.h"
#include "ExportFixture.h"
#include "ExportLists.h"
#include "LoadFile.h"
#include "Timecode.h"
#include "common/TestSupport.h"
#include "importers/SessionTextFixture.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace {

const QString Master = QStringLiteral("/MASTER SUMMARY TBW ADD FLAG/");

struct TRate {
    const char* format;
    double rate;
    bool drop;
};
const TRate Rate25{"25 Frame", 25, false};
const TRate Rate2997DF{"29.97 Drop Frame", 30000.0 / 1001.0, true};

QString Label(int32_t frames, const TRate& r) {
    QString text = FramesToText(frames, r.drop, r.rate);
    if (r.drop) text[8] = u';';
    return text;
}

// A session-info export at another rate: the times keep their fields, a label drop frame skips
// moves to the first one it keeps, and each clip row's duration is its end less its start.
QByteArray AtRate(const QByteArray& text, const TRate& r) {
    QString s = QString::fromLatin1(text); // byte for byte, whatever the code page
    s.replace(QRegularExpression("TIMECODE FORMAT:\t[^\n]*"), QString("TIMECODE FORMAT:\t") + r.format);
    static const QRegularExpression tc("\\b(\\d\\d):(\\d\\d):(\\d\\d)[:;](\\d\\d)\\b");
    QString out;
    qsizetype last = 0;
    for (auto it = tc.globalMatch(s); it.hasNext();) {
        const auto m = it.next();
        TTimecode t{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                    m.captured(4).toInt()};
        if (r.drop && IsDroppedLabel(t, r.rate)) t.Frames = 2;
        out += s.mid(last, m.capturedStart() - last) + Label(TimecodeToFrames(t, r.drop, r.rate), r);
        last = m.capturedEnd();
    }
    out += s.mid(last);
    QStringList lines = out.split(u'\n');
    for (QString& line : lines) {
        QStringList f = line.split(u'\t');
        if (f.size() < 7 || !tc.match(f[3]).hasMatch() || !tc.match(f[4]).hasMatch()) continue;
        const int32_t start = TextToFrames(f[3].trimmed(), r.drop, r.rate);
        const int32_t end = TextToFrames(f[4].trimmed(), r.drop, r.rate);
        if (end >= start) f[5] = "   " + Label(end - start, r);
        line = f.join(u'\t');
    }
    return lines.join(u'\n').toLatin1();
}

QByteArray Demo() {
    QFile f(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A session with every kind of markup: production information, scenes, markers, character
// tracks with tags, actors, estimates, a first cue number, a held track, a duplicate track
// with a supplementary line, and clips with every tag, notes, brackets and full stops.
QByteArray EveryMarkup() {
    const TRate r = Rate25;
    const int32_t t0 = TimecodeToFrames({10, 0, 0, 0}, false, 25);
    auto row = [&](const QString& name, int32_t start, int32_t length, const QString& state = "Unmuted") {
        return ClipRow(name, Label(t0 + start, r), Label(t0 + start + length, r), Label(length, r), state);
    };
    const QList<TFixtureTrack> tracks = {
        {"=PRODINFO=",
         {row("Title=Night Run", 0, 10), row("Episode=7", 10, 10), row("Reel=2", 20, 10),
          row("Director=Ann Lee", 30, 10), row("Supervisor=Sam Poe", 40, 10), row("Notes=Temp mix", 50, 10)}},
        {"=SCENENOS=", {row("12 {Harbour}", 0, 1500), row("13 {Deck}", 1500, 3000)}},
        {"Hélène Dubois [HD] {Marie Curie} [T4]",
         {row("Où es-tu ? [R2] [TBW]", 100, 60), row("Come back. [P3] [F check sync] {quiet}", 200, 75),
          row("Line [S4A{Car}][R2][R-too quiet][TBW]", 300, 50), row("Extra one [X]", 400, 25),
          row("Hand made [C15A]", 500, 40), row("First half", 600, 30), row("second half [AP]", 640, 30),
          row("[ADD] Added line", 700, 20), row("Ends with dots...", 800, 20),
          row("Brackets ] inside [ [P2]", 900, 20),
          row("Custom [r-plane overhead] [P1] [R20] [r3]", 1000, 40), row("Two notes {one} {two}", 1100, 45),
          row("Timed [T3] [p9] [add] [tbw] [f]", 1200, 30), row("Muted line", 1300, 20, "Muted"),
          row("Tabs and \"quotes\" ; semicolon, comma", 1400, 20)}},
        {"Owen Price [OP] {Daniel Kaye}",
         {row("You're late. [R4]", 150, 40), row("Get in. [P3]", 1600, 50), row("Hold this.", 1700, 60)}},
        {"Owen Price [OP] {Daniel Kaye}.dup1",
         {row("You're late. (alt)", 150, 40), row("(grunt) [SUP]", 1710, 10), row("Later take", 1900, 30)}},
        {"##Mrs Álvarez [MA] {Lucía Ferrer} [C101]",
         {row("Tickets, please.", 250, 50), row("Thank you.", 350, 50)}},
        {"Walla [WL]", {row("crowd murmur [R8]", 50, 500)}},
        {"Narrator", {row("Once upon a time", 20, 100)}},
    };
    const QStringList markers = {"1\t" + Label(t0, r) + "\tFFOA\t",
                                 "2\t" + Label(t0 + 1500, r) + "\tReel break\t"};
    return SessionText(tracks, markers, r.format);
}

class SpreadsheetRoundTrip : public ::testing::TestWithParam<std::tuple<const char*, TRate>> {
  protected:
    TTempPrefs prefs;

    // The session loaded from a session-info export and numbered, as an export numbers it.
    static void Load(TPTSessionData& s, const QString& path) {
        ASSERT_EQ(LoadFile(s, path, FileExtension(path)), 1) << path.toStdString();
        s.SelectAll();
        PrepareExportLists(s, {});
    }
};

struct TCueKey {
    uint32_t tc;
    QString cue;
    bool operator<(const TCueKey& o) const { return std::tie(tc, cue) < std::tie(o.tc, o.cue); }
};

QList<const TClipData*> InTimeOrder(const TTrackData& t) {
    QList<const TClipData*> out;
    for (const TClipData& c : t.Clips)
        out.append(&c);
    std::stable_sort(out.begin(), out.end(), [](const TClipData* a, const TClipData* b) {
        return TCueKey{TimecodeDigits(a->StartTC), a->CueNumber} <
               TCueKey{TimecodeDigits(b->StartTC), b->CueNumber};
    });
    return out;
}

const TTrackData* FindTrack(const TPTSessionData& s, const QString& character) {
    for (const TTrackData& t : s.Tracks)
        if (t.Character == character && !t.IsMarkerTrack) return &t;
    return nullptr;
}

// The reimported cues of each given track equal the original's on every field a list carries.
// Returns the number of cues whose end stood before their start: a list cannot carry those.
int ExpectSameTracks(const TPTSessionData& a, const TPTSessionData& b,
                     const QList<const TTrackData*>& tracks) {
    const bool drop = a.Info.DropFrame;
    int backwards = 0;
    for (const TTrackData* t : tracks) {
        SCOPED_TRACE(t->Character.toStdString());
        const TTrackData* back = FindTrack(b, t->Character);
        if (!back) {
            ADD_FAILURE() << "the track is missing";
            continue;
        }
        EXPECT_EQ(back->Tag, t->Tag);
        EXPECT_EQ(back->Actor, t->Actor);
        const QList<const TClipData*> x = InTimeOrder(*t), y = InTimeOrder(*back);
        if (x.size() != y.size()) {
            ADD_FAILURE() << x.size() << " cues written, " << y.size() << " read";
            continue;
        }
        for (qsizetype i = 0; i < x.size(); ++i) {
            const TClipData& c = *x[i];
            const TClipData& d = *y[i];
            SCOPED_TRACE((c.CueNumber + " " + c.StartTC).toStdString());
            EXPECT_EQ(d.CueNumber, c.CueNumber);
            EXPECT_EQ(d.StartTC, c.StartTC);
            const int32_t start = TextToFrames(c.StartTC, drop, a.Info.FrameRate);
            const int32_t end = TextToFrames(c.EndTC, drop, a.Info.FrameRate);
            if (end < start) {
                ++backwards; // read back as a cue of no length, with a problem line
                EXPECT_EQ(d.EndTC, c.StartTC);
            } else {
                EXPECT_EQ(d.EndTC, c.EndTC);
                // The model writes the lengths it computes (joined and faded clips) with ":".
                if (drop && !c.DurationTC.Text().contains(u';'))
                    EXPECT_EQ(TextToFrames(d.DurationTC, true, a.Info.FrameRate), end - start);
                else
                    EXPECT_EQ(d.DurationTC, c.DurationTC);
            }
            EXPECT_EQ(d.Name, c.Name);
            EXPECT_EQ(d.Note, c.Note);
            EXPECT_EQ(d.Priority, c.Priority);
            EXPECT_EQ(d.Add, c.Add);
            EXPECT_EQ(d.TBW, c.TBW);
            EXPECT_EQ(d.Flag, c.Flag);
            EXPECT_EQ(d.CustomReason, c.CustomReason);
            EXPECT_EQ(d.Reasons, c.Reasons);
            EXPECT_EQ(d.ReasonText, c.ReasonText);
            // A scene named by the scenes track keeps the blank before its description; markup
            // (and so a list) trims it.
            EXPECT_EQ(d.Scene, c.Scene.trimmed());
        }
    }
    return backwards;
}

void ExpectSameMarkers(const TPTSessionData& a, const TPTSessionData& b) {
    ASSERT_EQ(b.Markers.size(), a.Markers.size());
    for (qsizetype i = 0; i < a.Markers.size(); ++i) {
        EXPECT_EQ(b.Markers[i].Number, a.Markers[i].Number);
        EXPECT_EQ(b.Markers[i].Location, a.Markers[i].Location);
        EXPECT_EQ(b.Markers[i].Name, a.Markers[i].Name);
    }
}

// The problem lines of a list read back: a cue whose end stood before its start (counted), and
// the unbalanced brackets the original had too.
int BackwardsProblems(const TPTSessionData& s) {
    int n = 0;
    for (const TErrorLine& p : s.Problems) {
        if (p.ErrorText == UnbalancedProblemText) continue;
        EXPECT_TRUE(p.ErrorText.contains("is before the IN-TC")) << p.ErrorText.toStdString();
        ++n;
    }
    return n;
}

TEST_P(SpreadsheetRoundTrip, OurOwnAdrWorkbooksReadBackWhole) {
    const auto& [name, rate] = GetParam();
    const QByteArray text = AtRate(std::string(name) == "demo" ? Demo() : EveryMarkup(), rate);
    ASSERT_FALSE(text.isEmpty());
    TPTSessionData original;
    Load(original, WriteFile(prefs.Dir(), "session.txt", text));
    ASSERT_EQ(original.Info.DropFrame, rate.drop);
    ASSERT_GT(original.Markers.size(), 0);
    const QString out = prefs.Dir() + "/out";
    TPTExcelExport writer(original);
    writer.WriteADRWorkbooks(out);
    writer.WriteCharacterWorkbooks(out);

    QList<const TTrackData*> listed;
    for (const TTrackData& t : original.Tracks)
        if (t.Included && !t.Clips.isEmpty() && !t.IsMarkerTrack) listed.append(&t);
    ASSERT_GE(listed.size(), 5);

    for (const char* list : {"ADR LIST TIMECODE ORDER.xlsx", "ADR LIST CHARACTER ORDER.xlsx"}) {
        SCOPED_TRACE(list);
        QDirIterator files(out + Master, {QString("* ") + list});
        ASSERT_TRUE(files.hasNext());
        TPTSessionData back;
        Load(back, files.next());
        EXPECT_EQ(back.Info.TCFormat, original.Info.TCFormat);
        EXPECT_EQ(back.Info.StartTC, original.Info.StartTC);
        EXPECT_EQ(back.Info.Title, original.Info.Title);
        EXPECT_EQ(back.Info.Episode, original.Info.Episode);
        EXPECT_EQ(back.TrackCount(), listed.size() + 1); // and the markers track
        ExpectSameMarkers(original, back);
        EXPECT_EQ(ExpectSameTracks(original, back, listed), BackwardsProblems(back));
    }

    // One workbook per character: each reads back as its character alone.
    int workbooks = 0;
    for (QDirIterator files(out + "/EXCEL", {"*.xlsx"}); files.hasNext();) {
        const QString path = files.next();
        SCOPED_TRACE(path.toStdString());
        TPTSessionData back;
        Load(back, path);
        ++workbooks;
        if (path.contains("(MARKERS)")) {
            ExpectSameMarkers(original, back);
            continue;
        }
        ASSERT_EQ(back.TrackCount(), 1);
        const TTrackData* track = FindTrack(original, back.Tracks[0].Character);
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(ExpectSameTracks(original, back, {track}), BackwardsProblems(back));
    }
    EXPECT_EQ(workbooks, listed.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(Sessions, SpreadsheetRoundTrip,
                         ::testing::Combine(::testing::Values("demo", "every_markup"),
                                            ::testing::Values(Rate25, Rate2997DF)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param)) +
                                    (std::get<1>(info.param).drop ? "_2997df" : "_25");
                         });

} // namespace
