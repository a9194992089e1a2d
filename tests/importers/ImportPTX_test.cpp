// The .ptx reader on sessions saved by Pro Tools and on files built byte by byte.
#include "ImportPTX.h"
#include "LoadFile.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "PTSession.h"
#include "common/TestSupport.h"
#include "importers/PtxWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace PtxWriter;
using ::testing::HasSubstr;

namespace {
// Directory of the real sessions under the test-data root. File names are appended to it directly,
// so it must end in a slash.
const QString RealDir = QString(LOOPLINE_TEST_DATA) + "/third_party/ptx/";
// Path passed to LoadFromBytes alongside the in-memory bytes, so the synthetic sessions need no
// file on disk.
const QString SyntheticName = "/sessions/Synthetic.ptx";

// Converts to std::string so that gtest can print the text in failure messages and the HasSubstr
// matchers can compare it.
std::string S(const QString& s) {
    return s.toStdString();
}

// Names are collected by index from 0 to GetTrackCount()-1, so comparing with a QStringList checks
// both the count and the order.
QStringList TrackNames(TOrnPTX& r) {
    QStringList names;
    for (int t = 0; t < r.GetTrackCount(); ++t)
        names << r.GetTrackName(t);
    return names;
}

// Every row of the track is listed, fade rows included, as RegionTest's "(fade in)" entry shows.
QStringList ClipNames(TOrnPTX& r, int track) {
    QStringList names;
    for (int c = 0; c < r.GetClipCount(track); ++c)
        names << r.GetClipName(track, c);
    return names;
}

// One event per clip row, all on one track.
TSession OneTrack(const QList<TClip>& clips, const QList<TEvent>& events) {
    // At 48 kHz with 25 frames a second, 1920 samples make one frame, so 48000 samples read as
    // exactly one second of timecode.
    TSession s;
    s.SampleRate = 48000;
    s.RateCode = 2; // 25 frames: 1920 samples a frame
    s.Clips = clips;
    // The single playlist "Bob" holds the given events. Each event names its clip or fade row by
    // index.
    s.Playlists = {{"Bob", events, {}}};
    // The single track takes its clips from playlist 0.
    s.Tracks = {{"Bob [BB]", 0}};
    return s;
}

// --- Real sessions ---------------------------------------------------------------------------

struct TRealCase {
    // Path of the session file, relative to RealDir.
    const char* File;
    int32_t SampleRate;
    const char* StartTC;
    const char* Format;
    // Expected track names, in the reader's order.
    QStringList Tracks;
    // Expected row names on track 0. They are checked only when Tracks is not empty, because a
    // session with no tracks has no track 0.
    QStringList FirstTrackClips;
};

// Needs no fixture state; each case is read fresh from its own file.
class RealSession : public ::testing::TestWithParam<TRealCase> {};

TEST_P(RealSession, LoadsWithSensibleHeaderTracksAndClips) {
    const TRealCase& c = GetParam();
    TOrnPTX r;
    // Load returns 1 on success. Otherwise the reader's reason is printed before the test stops.
    ASSERT_EQ(r.Load(RealDir + c.File), 1) << S(r.FailureReason());
    // The session name is the file name without its last extension: "RegionTest.ptx" gives
    // "RegionTest".
    EXPECT_EQ(r.GetSessionName(), QFileInfo(c.File).completeBaseName());
    EXPECT_EQ(r.GetSampleRate(), c.SampleRate);
    EXPECT_EQ(r.GetStartTimecode(), c.StartTC);
    EXPECT_EQ(r.GetTimecodeFormat(), c.Format);
    EXPECT_EQ(TrackNames(r), c.Tracks);
    if (!c.Tracks.isEmpty()) {
        EXPECT_EQ(ClipNames(r, 0), c.FirstTrackClips);
    }

    // Nothing garbled anywhere: well-formed timecodes, clips that end after they start
    // (in timecode digits, all these sessions stay inside one day), named clips.
    const QRegularExpression tc("^\\d\\d:\\d\\d:\\d\\d:\\d\\d$");
    // This walk covers every row of every track, fades included, so a misread offset anywhere in
    // the tables shows up here.
    for (int t = 0; t < r.GetTrackCount(); ++t)
        for (int k = 0; k < r.GetClipCount(t); ++k) {
            const uint8_t kind = r.GetClipKind(t, k);
            // Kinds outside 1..5 can only come from a garbled row; ASSERT stops at the first such
            // row instead of flooding the output.
            ASSERT_TRUE(kind >= 1 && kind <= 5) << t << "," << k;
            for (const QString& v :
                 {r.GetClipStart(t, k), r.GetClipEnd(t, k), r.GetClipDuration(t, k), r.GetClipFadeIn(t, k),
                  r.GetClipFadeOut(t, k), r.GetClipSourceStart(t, k), r.GetClipSourceEnd(t, k)})
                EXPECT_TRUE(tc.match(v).hasMatch()) << S(v);
            // Only kinds 4 and 5 must carry a name and a positive length. Lower kinds are checked
            // for timecode shape only.
            if (kind >= 4) {
                EXPECT_FALSE(r.GetClipName(t, k).isEmpty());
                // Comparing the strings works as a time comparison because every timecode has
                // fixed-width two-digit fields and these sessions stay within one day.
                EXPECT_LT(r.GetClipStart(t, k), r.GetClipEnd(t, k));
            }
        }
}

// The name generator turns each file name into a test name such as "RegionTest". Every base name
// here uses only letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(
    Sessions, RealSession,
    ::testing::Values(
        TRealCase{"RegionTest.ptx",
                  44100,
                  "00:00:00:00",
                  "30 Frame",
                  {"Track_Name", "Audio 1", "Audio 2", "Audio 3"},
                  {"(fade in)", "region_name_region-01"}},
        TRealCase{
            "TestPTX.ptx", 48000, "00:00:00:00", "23.976 Frame", {"monoTone", "stereoTone"}, {"monoTone"}},
        TRealCase{"DurationDetectTest.ptx",
                  44100,
                  "00:00:00:00",
                  "30 Frame",
                  {"Audio 1", "Audio 2"},
                  {"Audio 1_01", "Audio 1_01", "Audio 1_01"}},
        TRealCase{"MetadataFields.ptx", 44100, "01:00:00:00", "30 Frame", {}, {}},
        TRealCase{"RegionPosLimits.ptx",
                  48000,
                  "00:00:00:00",
                  "23.976 Frame",
                  {"Audio in samples", "Audio in ticks"},
                  {"Audio in samples_01", "Audio in samples_01-01"}},
        TRealCase{"TempoTimeKeySig.ptx",
                  44100,
                  "01:00:00:00",
                  "30 Frame",
                  {"Audio 1", "Audio 2"},
                  {"Audio 1_01", "Audio 1_01-04", "Audio 1_01-05", "Audio 1_01-04", "Audio 1_01",
                   "Audio 1_01", "Audio 1_01"}},
        TRealCase{"Untitled32.ptx", 44100, "01:00:00:00", "30 Frame", {}, {}},
        TRealCase{"big_duration_mess.ptx",
                  44100,
                  "00:00:00:00",
                  "30 Frame",
                  {"Audio 1", "file_example_WAV_1MG"},
                  {"Audio 1_01"}}),
    [](const auto& info) { return QFileInfo(info.param.File).completeBaseName().toStdString(); });

TEST(RealSessionDetail, RegionTestKeepsFadesThatSitAtTheClipEdges) {
    // Pro Tools stores a fade-in starting at its clip's start and a fade-out ending at its
    // clip's end; those are the clip's fades, and the clip itself is unchanged.
    TOrnPTX r;
    ASSERT_EQ(r.Load(RealDir + "RegionTest.ptx"), 1);
    // 490000 / 44100 is 11.11 s. The .11 s times 30 frames is 3.3, which gives frame 03.
    EXPECT_EQ(r.GetClipFadeIn(0, 1), "00:00:11:03"); // 490000 samples at 44.1 kHz
    EXPECT_EQ(r.GetClipFadeOut(0, 1), "00:00:00:00");
    // 450000 / 44100 is 10.204 s; 0.204 times 30 is 6.1, which gives frame 06.
    EXPECT_EQ(r.GetClipFadeOut(1, 0), "00:00:10:06"); // 450000 samples
    EXPECT_EQ(r.GetClipKind(3, 0), ckFadeIn);
    EXPECT_EQ(r.GetClipName(3, 1), "region_name_region-03");
    // 950000 / 44100 is 21.54 s; 0.542 times 30 is 16.3, which gives frame 16.
    EXPECT_EQ(r.GetClipStart(3, 1), "00:00:21:16"); // 950000 samples
    // The end is 2240000 samples, 1523.8 frames at 30 fps. Only rounding to the nearest frame
    // (1524 frames, 50 s and 24) gives this label.
    EXPECT_EQ(r.GetClipEnd(3, 1), "00:00:50:24");   // + 1290000
    EXPECT_EQ(r.GetClipFadeIn(3, 1), "00:00:05:06");
    EXPECT_EQ(r.GetClipFadeOut(3, 1), "00:00:06:17");
    // ClipTable(1) is the first clip table. Row 2 is the clip that track 3 shows at index 1, and
    // its length is kept in samples.
    EXPECT_EQ(r.ClipTable(1)[2].Length, 1290000);
    EXPECT_EQ(r.GetClipSourceStart(3, 1), "00:00:21:16");
}

TEST(RealSessionDetail, BarBeatPositionsAreConvertedWithTheTempoMap) {
    // "Audio in ticks" places its clips in ticks (bit 0x40 in the top byte of the position);
    // read as plain samples they would lie 4.6e18 samples away. The session runs at 500 bpm.
    TOrnPTX r;
    ASSERT_EQ(r.Load(RealDir + "RegionPosLimits.ptx"), 1);
    // Playlist 1 holds the "Audio in ticks" track.
    const TPTPlaylist& ticks = r.Playlists()[1];
    ASSERT_EQ(ticks.Events.size(), 3);
    // 7680000 ticks / 960000 ticks a beat is 8 beats. At 500 bpm a beat lasts 0.12 s, so 8 beats
    // are 0.96 s, or 46080 samples at 48 kHz.
    EXPECT_EQ(ticks.Events[0].Position, 46080);  // 7680000 ticks = 8 beats
    // 16 beats are 1.92 s, which is 92160 samples.
    EXPECT_EQ(ticks.Events[1].Position, 92160);  // 16 beats
    // 40 beats are 4.8 s, which is 230400 samples.
    EXPECT_EQ(ticks.Events[2].Position, 230400); // 40 beats
    // 46080 samples are 0.96 s. At 23.976 fps that is 23.02 frames, which gives frame 23.
    EXPECT_EQ(r.GetClipStart(1, 0), "00:00:00:23");
    EXPECT_EQ(r.GetClipStart(0, 0), "00:00:02:00"); // the sample-based track as it was
}

TEST(RealSessionDetail, TempoTimeKeySigMemoryLocationsHaveTheirBarBeatPositions) {
    TOrnPTX r;
    ASSERT_EQ(r.Load(RealDir + "TempoTimeKeySig.ptx"), 1);
    ASSERT_EQ(r.GetMarkerCount(), 4);
    EXPECT_EQ(r.GetMarkerNumber(0), 1);
    EXPECT_EQ(r.GetMarkerName(0), "Location 1");
    // Tick 0 maps to sample 0, which is the session's start timecode.
    EXPECT_EQ(r.GetMarkerTimecode(0), "01:00:00:00"); // tick 0
    EXPECT_EQ(r.GetMarkerName(1), "Location 2");
    EXPECT_GT(r.Markers()[1].Position, 0);
    EXPECT_EQ(r.GetMarkerNumber(3), 4);
    EXPECT_TRUE(r.GetMarkerComments(0).isEmpty());
    // The bar|beat track lands among the sample-based one's clips, not 10^18 samples away.
    EXPECT_EQ(r.GetClipStart(1, 3).left(5), "02:25");
}

TEST(RealSessionDetail, BlockChainCoversTheWholeFile) {
    QByteArray bytes = ReadFileBytes(RealDir + "RegionTest.ptx");
    QString why;
    // UnscramblePTX rewrites the bytes in place. On failure it returns false and fills in the
    // reason.
    ASSERT_TRUE(UnscramblePTX(bytes, why)) << S(why);
    QString problem;
    const QList<TPTXBlock> chain = PTXBlockChain(bytes, &problem);
    EXPECT_TRUE(problem.isEmpty()) << S(problem);
    ASSERT_FALSE(chain.isEmpty());
    // The first block begins right after the 20-byte file header.
    EXPECT_EQ(chain.first().Offset, 20);
    for (qsizetype i = 1; i < chain.size(); ++i)
        EXPECT_EQ(chain[i].Offset, chain[i - 1].Offset + 7 + chain[i - 1].Size);
    // The last block ends exactly at the end of the file; no trailing bytes are left unread.
    EXPECT_EQ(chain.last().Offset + 7 + chain.last().Size, bytes.size());
    // 0x1054 is the playlists block, the type that the damage reasons call "(playlists)".
    EXPECT_TRUE(
        std::any_of(chain.begin(), chain.end(), [](const TPTXBlock& b) { return b.ContentType == 0x1054; }));
    // Every byte after the header is scrambled, the last one too: the file ends in zeros.
    EXPECT_EQ(bytes.back(), 0);
}

// The preferences object lives as long as each test, and its Dir() gives a folder for files the
// tests write.
class PtxPipeline : public ::testing::Test {
  protected:
    TTempPrefs prefs;
};

TEST_F(PtxPipeline, LoadFileTakesPtxAndSkipsFades) {
    // Turns off the filter on track names, so that "Track_Name" and the other tracks are all
    // loaded.
    Prefs().OnlyLoadADRTracks.SetValue(false);
    TPTSessionData session;
    QString reason;
    const QString path = RealDir + "RegionTest.ptx";
    // LoadFile picks the reader from the extension. It returns 1 on success, and 2 on refusal with
    // the reason filled in.
    ASSERT_EQ(LoadFile(session, path, FileExtension(path), nullptr, &reason), 1) << S(reason);
    EXPECT_EQ(session.Info.SampleRate, 44100u);
    EXPECT_EQ(session.Info.TCFormat, "30 Frame");
    // A .ptx session carries no track state, as the reader's GetTrackStateUnknown reports.
    EXPECT_TRUE(session.Info.TrackStateUnknown);
    ASSERT_GE(session.Tracks.size(), 1);
    const TTrackData& first = session.Tracks[0];
    EXPECT_EQ(first.Name, "Track_Name");
    ASSERT_EQ(first.Clips.size(), 1); // the fade-in is not a cue
    EXPECT_EQ(first.Clips[0].Name, "region_name_region-01");
    // The fade-in folded into the clip reaches the session model as the cue's fade-in timecode.
    EXPECT_EQ(first.Clips[0].FadeInTC, "00:00:11:03");
}

TEST_F(PtxPipeline, RefusedFileLeavesTheOpenSessionAndGivesTheReason) {
    // Writes a file with scrambling type 1 in its header, a type the reader refuses.
    const QString path = WriteFile(prefs.Dir(), "Old.ptx", Scrambled(TSession().Blocks(), 0x3C, 1));
    TPTSessionData session;
    session.Info.Title = "kept";
    QString reason;
    // The refusal returns 2 and gives its reason, and the session that was already open keeps its
    // title.
    EXPECT_EQ(LoadFile(session, path, ".ptx", nullptr, &reason), 2);
    EXPECT_EQ(session.Info.Title, "kept");
    EXPECT_THAT(S(reason), HasSubstr("scrambling type 1"));
}

// --- Timing ----------------------------------------------------------------------------------

struct TTimingCase {
    uint8_t Code;
    int32_t StartFrame;
    const char* Format;
    double FrameRate;
    bool DropFrame;
    const char* StartTC;
};

class PtxTiming : public ::testing::TestWithParam<TTimingCase> {};

// Each case sets only the rate code and the start frame in the timecode block. Everything else
// uses the TSession defaults.
TEST_P(PtxTiming, RateCodeGivesFormatRateAndStart) {
    const TTimingCase& c = GetParam();
    TSession s;
    s.RateCode = c.Code;
    s.StartFrame = c.StartFrame;
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1) << S(r.FailureReason());
    EXPECT_EQ(r.GetTimecodeFormat(), c.Format);
    EXPECT_DOUBLE_EQ(r.GetFrameRate(), c.FrameRate);
    EXPECT_EQ(r.GetDropFrame(), c.DropFrame);
    EXPECT_EQ(r.GetStartTimecode(), c.StartTC);
}

// An hour of drop frame holds 108000 labels minus 2 in each of the 54 minutes that are not
// multiples of ten, so 107892 frames give 01:00:00:00. 1800 frames land on 00:01:00:02 because
// labels 00 and 01 of minute 1 are skipped, and 17982 frames make ten minutes. A start of -25 is
// one second before midnight.
INSTANTIATE_TEST_SUITE_P(
    Codes, PtxTiming,
    ::testing::Values(TTimingCase{1, 86400, "24 Frame", 24, false, "01:00:00:00"},
                      TTimingCase{2, 90000, "25 Frame", 25, false, "01:00:00:00"},
                      TTimingCase{3, 108000, "29.97 Frame", 30000.0 / 1001, false, "01:00:00:00"},
                      TTimingCase{5, 107892, "29.97 Drop Frame", 30000.0 / 1001, true, "01:00:00:00"},
                      TTimingCase{5, 1800, "29.97 Drop Frame", 30000.0 / 1001, true, "00:01:00:02"},
                      TTimingCase{5, 17982, "29.97 Drop Frame", 30000.0 / 1001, true, "00:10:00:00"},
                      TTimingCase{7, 108000, "30 Frame", 30, false, "01:00:00:00"},
                      TTimingCase{8, 107892, "30 Drop Frame", 30, true, "01:00:00:00"},
                      // At 30 drop frame ten minutes and a day count labels, as at 29.97.
                      TTimingCase{8, 17982, "30 Drop Frame", 30, true, "00:10:00:00"},
                      TTimingCase{8, 1800 + 17982, "30 Drop Frame", 30, true, "00:11:00:02"},
                      // A day of 29.97 and 23.976 non-drop still holds 30 (24) x 86400 labels.
                      TTimingCase{3, 30 * 86400 - 1, "29.97 Frame", 30000.0 / 1001, false, "23:59:59:29"},
                      TTimingCase{9, 24 * 86400 - 1, "23.976 Frame", 24000.0 / 1001, false, "23:59:59:23"},
                      TTimingCase{9, 86400, "23.976 Frame", 24000.0 / 1001, false, "01:00:00:00"},
                      TTimingCase{2, -25, "25 Frame", 25, false, "23:59:59:00"}));

TEST(PtxTimingRefusal, RateCodesWithoutAFrameRateAreRefused) {
    // Each of these codes lies outside the set that the timing cases accept: 1, 2, 3, 5, 7, 8 and
    // 9.
    for (int code : {0, 4, 6, 10, 255}) {
        TSession s;
        s.RateCode = uint8_t(code);
        TOrnPTX r;
        EXPECT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 2) << code;
        // The trailing space keeps "rate code 1" from matching a reason that names a longer code.
        EXPECT_THAT(S(r.FailureReason()), HasSubstr(QString("rate code %1 ").arg(code).toStdString()));
        EXPECT_THAT(S(r.FailureReason()), HasSubstr("block 0x204d (timecode) at offset"));
        // A refused file leaves the track table empty.
        EXPECT_EQ(r.GetTrackCount(), 0);
    }
}

TEST(PtxTimingDefaults, MissingTimecodeBlockGivesTheDefaults) {
    TSession s;
    // With no rate code, the writer leaves the timecode block (0x204D) out of the file entirely.
    s.RateCode.reset();
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    EXPECT_EQ(r.GetTimecodeFormat(), "24 Frame");
    EXPECT_EQ(r.GetFrameRate(), 24);
    EXPECT_EQ(r.GetStartTimecode(), "00:00:00:00");
}

TEST(PtxTimingDefaults, SampleRateZeroIsRefused) {
    TSession s;
    // A sample rate of 0 is refused rather than used to turn sample positions into timecode.
    s.SampleRate = 0;
    TOrnPTX r;
    EXPECT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 2);
    EXPECT_THAT(S(r.FailureReason()), HasSubstr("sample rate 0"));
}

TEST(PtxClipTimes, PositionsBecomeSessionTimecodeAndDropFrameNumbers) {
    // A single clip of 2882880 samples starts at sample 0.
    TSession s = OneTrack({{"line", 0, 2882880, 0}}, {{0, 2882880}});
    s.RateCode = 5;
    s.StartFrame = 107892;
    TOrnPTX r;
    // At 29.97 fps, 48000 × 1001 / 30000 is 1601.6 samples a frame, so 2882880 samples are exactly
    // 1800 frames.
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    // 2882880 samples are exactly 1800 frames at 29.97: one minute of counting, two numbers dropped.
    EXPECT_EQ(r.GetClipStart(0, 0), "01:01:00:02");
    // The duration is labelled in drop-frame counting too, as if it started from 00:00:00:00.
    EXPECT_EQ(r.GetClipDuration(0, 0), "00:01:00:02");
    // SessionTimecode turns a sample position into a label; position 0 is the session start.
    EXPECT_EQ(r.SessionTimecode(0), "01:00:00:00");
}

TEST(PtxClipTimes, ClipBeforeTheSessionStartWrapsIntoThePreviousDay) {
    TClip clip{"early", 1920, 48000, 0};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(OneTrack({clip}, {{0, 0}}).File(), SyntheticName), 1);
    EXPECT_EQ(r.GetClipStart(0, 0), "23:59:59:24"); // one 25 fps frame before 00:00:00:00
    EXPECT_EQ(r.GetClipEnd(0, 0), "00:00:00:24");
}

TEST(PtxClipTimes, AbsurdPositionsStillGiveWellFormedTimecode) {
    // The values 0xFFFFFFFFFF fill five bytes.
    TClip clip{"far", 0, 0xFFFFFFFFFFull, 0xFFFFFFFFFFull};
    TOrnPTX r;
    // The position's top byte, 0x3F, leaves the 0x40 ticks bit clear, so the value is read as
    // about 4.6e18 samples. The test only asks for well-formed labels, not particular ones.
    ASSERT_EQ(r.LoadFromBytes(OneTrack({clip}, {{0, 0x3FFFFFFFFFFFFFFFull}}).File(), SyntheticName), 1);
    const QRegularExpression tc("^\\d\\d:\\d\\d:\\d\\d:\\d\\d$");
    for (const QString& v :
         {r.GetClipStart(0, 0), r.GetClipEnd(0, 0), r.GetClipDuration(0, 0), r.GetClipSourceEnd(0, 0)})
        EXPECT_TRUE(tc.match(v).hasMatch()) << S(v);
}

// --- Clip table layout ------------------------------------------------------------------------

TEST(PtxClipTable, WidthNibblesSkipBytesAndFiveByteNumbers) {
    // The fifth value needs all five bytes of its field, and the length needs only three.
    TClip widths{"w", 0, 0x123456, 0, 0xFFFFFFFFFFull};
    // A width of 0 stores no bytes, and the value reads as 0.
    widths.HeadWidth = 0;
    widths.LengthWidth = 3;
    widths.SourceWidth = 0;
    widths.FourthWidth = 5; // bytes T+2 = 0x30, T+3 = 0x50
    TClip five{"five", 0, 4294967296ull, 7};
    five.LengthWidth = 5; // 00 00 00 00 01
    // Three bytes sit between the fields, and the reader must step over them without losing its
    // place.
    TClip skip{"skip", 2, 96000, 480000};
    skip.Skip = QByteArray("\x11\x22\x33", 3);
    TClip wide{"wide", 0, 48000, 0};
    wide.HeadWidth = 6; // too wide: 0, no bytes taken
    TSession s;
    s.Clips = {widths, five, skip, wide};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1) << S(r.FailureReason());
    const QList<TPTAudioClipInfo>& t = r.ClipTable(1);
    // The four rows come back in file order, so t[i] is the i-th TClip.
    ASSERT_EQ(t.size(), 4);
    EXPECT_EQ(t[0].HeadOffset, 0);
    EXPECT_EQ(t[0].Length, 0x123456);
    EXPECT_EQ(t[0].SourceOffset, 0);
    // 2^32 needs the fifth byte and a 64-bit length; a 32-bit read would give 0.
    EXPECT_EQ(t[1].Length, 4294967296ll);
    EXPECT_EQ(t[1].SourceOffset, 7);
    EXPECT_EQ(t[2].HeadOffset, 2);
    EXPECT_EQ(t[2].Length, 96000);
    EXPECT_EQ(t[2].SourceOffset, 480000);
    // The too-wide head reads as 0, and the length after it is still right, which shows that no
    // bytes were consumed for the head.
    EXPECT_EQ(t[3].HeadOffset, 0);
    EXPECT_EQ(t[3].Length, 48000);
}

TEST(PtxClipTable, ControlCharactersInClipNamesBecomeBlanks) {
    TOrnPTX r;
    // Tab, newline and carriage return each become a space. The accented letter survives the UTF-8
    // round trip unchanged.
    ASSERT_EQ(r.LoadFromBytes(OneTrack({{"a\tb\nc\rd é", 0, 48000, 0}}, {{0, 0}}).File(), SyntheticName), 1);
    EXPECT_EQ(r.GetClipName(0, 0), QString::fromUtf8("a b c d é"));
}

TEST(PtxClipTable, SecondTableMutedAndSourceTimes) {
    // The third event field mutes the event, and the fifth selects the second clip table.
    TSession s = OneTrack({{"first", 0, 48000, 96000}}, {{0, 0, true}, {0, 96000, false, false, true}});
    s.Clips2 = {{"second", 0, 24000, 0}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    EXPECT_EQ(r.GetClipKind(0, 0), ckPTXClip1);
    EXPECT_FALSE(r.GetClipUnmuted(0, 0));
    // The source offset of 96000 samples is 2 s, and the source end adds the length of 48000: 3 s.
    EXPECT_EQ(r.GetClipSourceStart(0, 0), "00:00:02:00");
    EXPECT_EQ(r.GetClipSourceEnd(0, 0), "00:00:03:00");
    EXPECT_EQ(r.GetClipKind(0, 1), ckPTXClip2);
    EXPECT_TRUE(r.GetClipUnmuted(0, 1));
    EXPECT_EQ(r.GetClipName(0, 1), "second");
    // 24000 samples are 12 frames of 1920 samples.
    EXPECT_EQ(r.GetClipDuration(0, 1), "00:00:00:12");
}

// --- Fades ------------------------------------------------------------------------------------

TEST(PtxFades, FadeInBeforeAClipMovesItsStartBack) {
    // Fade at 48000 for 960 samples; the clip starts 480 samples later.
    TSession s = OneTrack({{"line", 0, 48000, 1000}}, {{0, 48000, false, true}, {0, 48480}});
    // The fade row has offset 0, length 960 and kind 3, a fade-in. It spans 48000..48960, and the
    // clip starts inside it at 48480.
    s.Fades = {{0, 960, 3}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    const TPTPlaylistEvent& clip = r.Playlists()[0].Events[1];
    EXPECT_EQ(clip.Position, 48000);
    EXPECT_EQ(clip.FadeInLength, 960);
    EXPECT_EQ(r.ClipTable(1)[0].Length, 48480);
    // The clip moved back 480 samples, so its source offset falls by 480 as well: 1000 - 480 =
    // 520.
    EXPECT_EQ(r.ClipTable(1)[0].SourceOffset, 520);
    EXPECT_EQ(clip.Position + r.ClipTable(1)[0].Length, 48480 + 48000); // the end stays
    EXPECT_EQ(r.GetClipKind(0, 0), ckFadeIn);
    EXPECT_EQ(r.GetClipName(0, 0), "(fade in)");
}

TEST(PtxFades, FadeOutOverhangLengthensTheClipBefore) {
    // The fade is stored at its end and moved back by its position offset: 48920 - 1920 = 47000.
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{0, 0}, {0, 48920, false, true}});
    // The fade row has offset 1920, length 1920 and kind 2, a fade-out. It covers 47000..48920,
    // while the clip before it ends at 48000.
    s.Fades = {{1920, 1920, 2}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    EXPECT_EQ(r.Playlists()[0].Events[1].Position, 47000);
    EXPECT_EQ(r.Playlists()[0].Events[0].Position, 0); // the start stays
    EXPECT_EQ(r.Playlists()[0].Events[0].FadeOutLength, 1920);
    // The clip is lengthened by the 920-sample overhang to reach the fade's end.
    EXPECT_EQ(r.ClipTable(1)[0].Length, 48920);
    // 1920 samples are exactly one 25 fps frame.
    EXPECT_EQ(r.GetClipFadeOut(0, 0), "00:00:00:01");
    EXPECT_EQ(r.GetClipDuration(0, 1), "00:00:00:01");
}

TEST(PtxFades, CrossFadeFoldsIntoBothNeighbours) {
    TSession s =
        OneTrack({{"a", 0, 48000, 0}, {"b", 0, 48000, 0}}, {{0, 0}, {0, 47040, false, true}, {1, 48000}});
    s.Fades = {{0, 1920, 1}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    const QList<TPTPlaylistEvent>& ev = r.Playlists()[0].Events;
    EXPECT_EQ(ev[0].FadeOutLength, 1920);
    // Clip a is extended by 960 samples, to the fade's end at 48960.
    EXPECT_EQ(r.ClipTable(1)[0].Length, 48960);
    EXPECT_EQ(ev[2].FadeInLength, 1920);
    // Clip b moves back by 960 samples to the fade's start, and its length grows by the same
    // amount.
    EXPECT_EQ(ev[2].Position, 47040);
    EXPECT_EQ(r.ClipTable(1)[1].Length, 48960);
    EXPECT_EQ(r.GetClipName(0, 1), "(cross fade)");
}

TEST(PtxFades, FadesAtTheClipEdgesOnlySetTheFadeLengths) {
    TSession s =
        OneTrack({{"line", 0, 48000, 0}}, {{0, 96000, false, true}, {0, 96000}, {1, 144000, false, true}});
    s.Fades = {{0, 4800, 3}, {4800, 4800, 2}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    const TPTPlaylistEvent& clip = r.Playlists()[0].Events[1];
    EXPECT_EQ(clip.FadeInLength, 4800);
    EXPECT_EQ(clip.FadeOutLength, 4800);
    EXPECT_EQ(clip.Position, 96000);
    // Because both fades sit exactly on the clip's edges, the clip's position and length stay as
    // stored.
    EXPECT_EQ(r.ClipTable(1)[0].Length, 48000);
}

TEST(PtxFades, FadeInsideTheClipIsNotFolded) {
    // This fade-out covers 30000..31920, well inside the clip, which runs 0..48000.
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{0, 0}, {0, 30000, false, true}});
    s.Fades = {{0, 1920, 2}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    EXPECT_EQ(r.Playlists()[0].Events[0].FadeOutLength, 0);
    EXPECT_EQ(r.ClipTable(1)[0].Length, 48000);
}

TEST(PtxFades, SharedClipRowShowsTheFoldOnEveryEvent) {
    // Events 0 and 2 both use clip row 0. The fade-out after event 0 lengthens that row to 48920
    // samples.
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{0, 0}, {0, 48920, false, true}, {0, 96000}});
    s.Fades = {{1920, 1920, 2}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    EXPECT_EQ(r.GetClipDuration(0, 0), r.GetClipDuration(0, 2));
    // Event 2 has no fade, yet it ends 48920 samples after its start, because the length belongs
    // to the shared row.
    EXPECT_EQ(r.GetClipEnd(0, 2), r.SessionTimecode(96000 + 48920));
    EXPECT_EQ(r.Playlists()[0].Events[2].FadeOutLength, 0); // the length is the row's, the fade the event's
}

TEST(PtxFades, FadeNeighboursThatAreFadesOrMissingAreLeftAlone) {
    // The first fade-in has no clip after it, the fade-out that follows comes right after a fade,
    // and the last fade-in has nothing after it.
    TSession s = OneTrack({{"line", 0, 48000, 0}},
                          {{0, 5000, false, true}, {1, 5000, false, true}, {0, 9000, false, true}});
    s.Fades = {{0, 1920, 3}, {0, 1920, 2}}; // fade-in first, fade-out after it, fade-in last
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    for (const TPTPlaylistEvent& e : r.Playlists()[0].Events) {
        EXPECT_EQ(e.FadeInLength, 0);
        EXPECT_EQ(e.FadeOutLength, 0);
    }
    // No neighbour is a clip, so the clip row keeps its stored length.
    EXPECT_EQ(r.ClipTable(1)[0].Length, 48000);
}

// --- Tracks, markers, tables out of range ------------------------------------------------------

TEST(PtxTracks, EmptyTrackNameTakesThePlaylistName) {
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{0, 0}});
    s.Playlists.append({"Second playlist", {}, {}});
    // The first track has no name and points at playlist 1. The second track has its own name and
    // points at playlist 0.
    s.Tracks = {{"", 1}, {"Own name", 0}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    EXPECT_EQ(TrackNames(r), QStringList({"Second playlist", "Own name"}));
    // "Second playlist" has no events, so track 0 has no clips.
    EXPECT_EQ(r.GetClipCount(0), 0);
    EXPECT_EQ(r.GetClipCount(1), 1);
    // Both tracks are reported, the one with no name included.
    EXPECT_EQ(r.GetReportedTrackCount(), 2);
    EXPECT_TRUE(r.GetTrackStateUnknown());
    // With no track state in the file, every track reads as active and visible, with no comments.
    EXPECT_TRUE(r.GetTrackActive(0) && r.GetTrackVisible(0));
    EXPECT_TRUE(r.GetTrackComments(0).isEmpty());
}

TEST(PtxTracks, IndexesOutsideTheirTablesGiveEmptyAnswers) {
    // Event 0 names clip row 5, and event 1 names fade row 9; neither row exists.
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{5, 96000}, {9, 1000, false, true}});
    // Playlists 7 and 9 do not exist.
    s.Tracks = {{"Bob [BB]", 0}, {"Lost", 7}, {"", 9}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    // A clip row that is not there: no name, no length, at its place.
    EXPECT_EQ(r.GetClipKind(0, 0), ckPTXClip1);
    EXPECT_EQ(r.GetClipName(0, 0), "");
    // 96000 samples are 2 s at 48 kHz. The missing row has length 0, so its end equals its start.
    EXPECT_EQ(r.GetClipStart(0, 0), "00:00:02:00");
    EXPECT_EQ(r.GetClipEnd(0, 0), "00:00:02:00");
    EXPECT_EQ(r.GetClipDuration(0, 0), "00:00:00:00");
    // A fade row that is not there: an unknown kind.
    EXPECT_EQ(r.GetClipKind(0, 1), 0);
    EXPECT_EQ(r.GetClipName(0, 1), "");
    // For an unknown kind, the duration field carries a message with the row id instead of a
    // timecode.
    EXPECT_EQ(r.GetClipDuration(0, 1), "Unknown clip type clip ID: 9");
    EXPECT_EQ(r.GetClipStart(0, 1), "00:00:00:00");
    // A playlist that is not there: no clips.
    EXPECT_EQ(r.GetTrackName(1), "Lost");
    EXPECT_EQ(r.GetClipCount(1), 0);
    EXPECT_EQ(r.GetTrackName(2), "");
    // Asking for a clip on a track with no clips gives an empty name.
    EXPECT_EQ(r.GetClipName(1, 0), "");
}

TEST(PtxMarkers, WithAndWithoutLocationAndInBarsAndBeats) {
    TSession s;
    s.RateCode = 2;
    s.StartFrame = 90000; // 01:00:00:00
    // A tempo of 60 bpm from tick 0, with 960000 ticks a beat, makes each beat last 1 s.
    s.Tempos = {{0, 60, 960000}};
    // The third field says how a marker is placed: 2 with a sample position, 0 with no position,
    // and 1 with a position in ticks.
    s.Markers = {{3, "Scene 1", 2, 48000ull * 60},
                 {4, "Wide view", 0, std::nullopt},
                 {5, "Bar 3", 1, TicksPosition(2 * 960000)},
                 {65535, "High", 2, 0}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1) << S(r.FailureReason());
    // By location, then number.
    ASSERT_EQ(r.GetMarkerCount(), 4);
    // The marker without a location gets " - VIEW" added to its name and sits at the session
    // start.
    EXPECT_EQ(r.GetMarkerName(0), "Wide view - VIEW");
    EXPECT_EQ(r.GetMarkerTimecode(0), "01:00:00:00");
    // Wide view (4) and High (65535) share the session start, and 4 comes first, so High's -1 is
    // not what puts it in order.
    EXPECT_EQ(r.GetMarkerName(1), "High");
    EXPECT_EQ(r.GetMarkerNumber(1), -1); // the interface's 16-bit signed number
    EXPECT_EQ(r.GetMarkerName(2), "Bar 3");
    // 2 × 960000 ticks are two beats, which is 2 s at 60 bpm.
    EXPECT_EQ(r.GetMarkerTimecode(2), "01:00:02:00"); // two beats at 60 bpm
    EXPECT_EQ(r.GetMarkerNumber(3), 3);
    EXPECT_EQ(r.GetMarkerName(3), "Scene 1");
    // 48000 × 60 samples are one minute after 01:00:00:00.
    EXPECT_EQ(r.GetMarkerTimecode(3), "01:01:00:00");
}

// Markers made out of time order come in the order of the session's text export: by location,
// then by number.
TEST(PtxMarkers, ListedByLocationThenNumber) {
    TSession s;
    s.RateCode = 2;
    s.StartFrame = 90000;
    // Together A (number 3) and Together B (7) share 30 s. They are listed here in reverse order,
    // so the expected order can only come from sorting.
    s.Markers = {{1, "Last", 2, 48000ull * 90},
                 {2, "First", 2, 48000ull * 10},
                 {7, "Together B", 2, 48000ull * 30},
                 {3, "Together A", 2, 48000ull * 30}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1) << S(r.FailureReason());
    QStringList order;
    for (int32_t m = 0; m < r.GetMarkerCount(); ++m)
        order
            << QString("%1 %2 %3").arg(r.GetMarkerNumber(m)).arg(r.GetMarkerName(m), r.GetMarkerTimecode(m));
    EXPECT_EQ(order, QStringList({"2 First 01:00:10:00", "3 Together A 01:00:30:00",
                                  "7 Together B 01:00:30:00", "1 Last 01:01:30:00"}));
}

TEST(PtxTempo, TempoChangesApplyFromTheirPosition) {
    // 120 bpm for 4 beats (2 s), then 60 bpm: beat 6 is 2 s + 2 s.
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{0, TicksPosition(6 * 960000)}});
    // From tick 0 the tempo is 120 bpm; from beat 4 on it is 60 bpm. Each entry also gives its
    // ticks per beat.
    s.Tempos = {{0, 120, 960000}, {4 * 960000, 60, 960000}};
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(s.File(), SyntheticName), 1);
    // Beat 6 lands at 4 s, which is 192000 samples.
    EXPECT_EQ(r.Playlists()[0].Events[0].Position, 4 * 48000);
}

// --- Damaged and foreign files -----------------------------------------------------------------

QByteArray ValidBlocks() {
    // Two events, one marker and a single track. The blocks are returned without the 20-byte file
    // header, which Scrambled adds.
    TSession s = OneTrack({{"line", 0, 48000, 0}}, {{0, 0}, {0, 48000}});
    s.Markers = {{1, "m", 2, 0}};
    return s.Blocks();
}

// Offset of the first top-level block of a content type in ValidBlocks() + 20.
int64_t BlockAt(uint16_t type) {
    QByteArray file = Scrambled(ValidBlocks());
    QString why;
    // The result is not checked. If unscrambling failed, no block would match, and the case would
    // fail on its reason.
    UnscramblePTX(file, why);
    for (const TPTXBlock& b : PTXBlockChain(file))
        if (b.ContentType == type) return b.Offset;
    // -1 means that no top-level block has this type.
    return -1;
}

struct TDamageCase {
    // Used as the name of the test case.
    const char* Name;
    // Builds the file bytes when the test runs, so a case can depend on BlockAt.
    std::function<QByteArray()> Make;
    // A substring the refusal reason must contain.
    const char* Reason;
};

class PtxDamage : public ::testing::TestWithParam<TDamageCase> {};

TEST_P(PtxDamage, IsRefusedWithAReasonAndEmptyTables) {
    const TDamageCase& c = GetParam();
    TOrnPTX r;
    // 2 is a refusal. All the tables must then stay empty.
    EXPECT_EQ(r.LoadFromBytes(c.Make(), SyntheticName), 2);
    EXPECT_THAT(S(r.FailureReason()), HasSubstr(c.Reason));
    EXPECT_EQ(r.GetTrackCount(), 0);
    EXPECT_EQ(r.GetMarkerCount(), 0);
    // Asking for track 0 when there are no tracks still answers 0.
    EXPECT_EQ(r.GetClipCount(0), 0);
}

// Unscrambled blocks with one change at an offset inside the file, then scrambled again.
QByteArray Patched(int64_t fileOffset, const QByteArray& bytes) {
    QByteArray blocks = ValidBlocks();
    // File offsets count the 20-byte header, but the unscrambled blocks do not, so the header
    // length is subtracted.
    blocks.replace(fileOffset - 20, bytes.size(), bytes);
    return Scrambled(blocks);
}

// Offsets are counted from each block's start. The size word is at +3, the first entry of a list
// block at +13, and the 0x1054 block's entry count at +9.
INSTANTIATE_TEST_SUITE_P(
    Files, PtxDamage,
    ::testing::Values(
        TDamageCase{"ScramblingType1", [] { return Scrambled(ValidBlocks(), 0x3C, 1); }, "scrambling type 1"},
        TDamageCase{"UnknownScrambling", [] { return Scrambled(ValidBlocks(), 0x3C, 9); },
                    "scrambling type 9"},
        TDamageCase{"WrongSignature",
                    [] {
                        QByteArray f = Scrambled(ValidBlocks());
                        // Byte 5 lies inside the signature at the start of the header.
                        f[5] = 'x';
                        return f;
                    },
                    "signature"},
        TDamageCase{"NineteenBytes", [] { return Scrambled({}).left(19); }, "too short"},
        TDamageCase{"Empty", [] { return QByteArray(); }, "too short"},
        TDamageCase{"CutInsideTheTracks", [] { return Scrambled(ValidBlocks()).left(BlockAt(0x1015) + 12); },
                    "block 0x1015 at offset"},
        TDamageCase{"CutInsideABlockHeader",
                    [] { return Scrambled(ValidBlocks()).left(BlockAt(0x1015) + 4); },
                    "header runs past the end"},
        TDamageCase{"BlockSizeBelowTwo", [] { return Patched(BlockAt(0x1054) + 3, U32(1)); },
                    "impossible size 1"},
        TDamageCase{"EntryCountTooLarge", [] { return Patched(BlockAt(0x1054) + 9, U32(0x7FFFFFFF)); },
                    "block 0x1054 (playlists) at offset"},
        TDamageCase{"EntrySizePastTheBlock", [] { return Patched(BlockAt(0x1015) + 13 + 3, U32(100000)); },
                    "does not fit"},
        TDamageCase{"EntryWithoutMark", [] { return Patched(BlockAt(0x1015) + 13, QByteArray("\x00", 1)); },
                    "block mark"},
        TDamageCase{"NameRunsPastItsEntry", [] { return Patched(BlockAt(0x1015) + 13 + 9, U32(5000)); },
                    "text at offset"},
        TDamageCase{"EventCountTooLarge", [] { return Patched(BlockAt(0x1054) + 13 + 9 + 4 + 3, U32(1000)); },
                    "event count 1000"},
        TDamageCase{"SignatureAlone", [] { return Scrambled(QByteArray(1, 0)); },
                    "no sample rate block (0x1028)"},
        TDamageCase{"NoSampleRateBlock", [] { return Scrambled(ValidBlocks().mid(BlockAt(0x204D) - 20)); },
                    "no sample rate block (0x1028)"},
        TDamageCase{"CutBeforeTheTracks", [] { return Scrambled(ValidBlocks()).left(BlockAt(0x1015)); },
                    "no tracks block (0x1015)"},
        TDamageCase{"SampleRateBlockTooShort", [] { return Scrambled(Block(0x1028, U16(0))); },
                    "lie outside"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Tries every prefix of a valid file, from empty to whole.
TEST(PtxDamage, EveryTruncationIsRefusedOrLoadsWholeBlocks) {
    const QByteArray file = Scrambled(ValidBlocks());
    QByteArray plain = file;
    QString why;
    ASSERT_TRUE(UnscramblePTX(plain, why));
    // A session cut short before the end of its track list is refused too.
    QSet<int64_t> ends;
    int64_t tracksEnd = -1;
    for (const TPTXBlock& b : PTXBlockChain(plain)) {
        // Collects the end offsets of all blocks. A prefix can only be complete if it ends on one
        // of them.
        ends.insert(b.Offset + 7 + b.Size);
        if (b.ContentType == 0x1015) tracksEnd = b.Offset + 7 + b.Size;
    }
    ASSERT_GT(tracksEnd, 0);
    for (qsizetype n = 0; n <= file.size(); ++n) {
        TOrnPTX r;
        const uint8_t result = r.LoadFromBytes(file.left(n), SyntheticName);
        // A prefix loads only if it stops exactly at a block end and already contains the whole
        // tracks block. Every other length must be refused.
        EXPECT_EQ(result, ends.contains(n) && n >= tracksEnd ? 1 : 2) << n;
        if (result == 2) {
            EXPECT_FALSE(r.FailureReason().isEmpty());
        }
        // Every answer stays defined on whatever was read.
        for (int t = 0; t <= r.GetTrackCount(); ++t)
            for (int c = 0; c <= r.GetClipCount(t); ++c)
                (void)(r.GetClipName(t, c) + r.GetClipStart(t, c) + r.GetClipEnd(t, c) +
                       r.GetClipDuration(t, c));
    }
}

TEST(PtxScrambling, TheLastByteIsUnscrambledToo) {
    // The timecode block last in a file longer than 4 KB, so that the last byte's key is not 0.
    TSession s;
    s.RateCode.reset();
    // The block ends with the start frame, so the file's last byte is its top byte.
    s.Extra = Block(0x7777, QByteArray(5000, 'x')) + Block(0x204D, U8(5) + QByteArray(8, 0) + U32(107892));
    const QByteArray file = s.File(0x3C);
    // (offset >> 12) is 0 for any byte in the first 4096, and that gives a key of 0, which leaves
    // the byte unchanged. This checks that the last byte's key is not 0, so skipping that byte
    // would show.
    ASSERT_NE((((file.size() - 1) >> 12) * uint8_t(0x3C * 93)) & 0xFF, 0);
    TOrnPTX r;
    ASSERT_EQ(r.LoadFromBytes(file, SyntheticName), 1) << S(r.FailureReason());
    // If the top byte of the start frame were left scrambled, the start would not decode to
    // 01:00:00:00.
    EXPECT_EQ(r.GetStartTimecode(), "01:00:00:00");
}

TEST(PtxFile, MissingFileRaisesAnErrorNamingIt) {
    TOrnPTX r;
    try {
        // A file that cannot be opened throws instead of returning 2.
        r.Load("/no/such/dir/Session.ptx");
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        EXPECT_THAT(S(e.Message), HasSubstr("/no/such/dir/Session.ptx"));
    }
}
} // namespace
