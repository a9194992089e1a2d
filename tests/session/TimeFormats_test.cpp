/*
 * Tests TimeFormats, which turns the time texts of an exported session into frame counts at an
 * exact frame rate. ExactRate makes the TExactRate fraction from a float rate; TimeFormatOf tells
 * a text's format by its shape, and TimeFormatRefusal names which formats cannot be converted.
 * SamplesToFrames, MinSecsToFrames and FeetFramesToFrames then convert each convertible format,
 * returning nothing for malformed text or an unusable rate, and the minutes-and-seconds conversion
 * also flags a frame that may be one late.
 */
#include "TimeFormats.h"

#include <gtest/gtest.h>

namespace {
// Rates of the 1000/1001 family are kept as exact fractions, so that a time such as 25.025 s comes
// out on a whole frame with no float error.
const TExactRate Fps23976{24000, 1001};
const TExactRate Fps2997{30000, 1001};
const TExactRate Fps24{24, 1};
const TExactRate Fps25{25, 1};

// Rates of the 1000/1001 family map to N*1000/1001, whole rates to N/1, and other rates such as
// 12.5 to thousandths; zero, negative and too-large rates all give {0, 1}.
TEST(TimeFormats, ExactRates) {
    const struct {
        double rate;
        TExactRate exact;
    } cases[] = {{23.976, Fps23976}, {29.97, Fps2997}, {59.94, {60000, 1001}}, {119.88, {120000, 1001}},
                 {24, Fps24},        {25, Fps25},      {1000, {1000, 1}},      {12.5, {12500, 1000}},
                 {0, {0, 1}},        {-24, {0, 1}},    {1e6, {0, 1}}};
    for (const auto& c : cases)
        EXPECT_EQ(ExactRate(c.rate), c.exact) << c.rate;
}

TEST(TimeFormats, FormatOfATimeText) {
    const struct {
        const char* text;
        TTimeFormat format;
    } cases[] = {{"   23:57:25:00", TTimeFormat::Timecode}, {"23:57:25:00.00", TTimeFormat::Timecode},
                 {"01:00:00;02", TTimeFormat::Timecode},    {"1201200", TTimeFormat::Samples},
                 {"  0:25.025", TTimeFormat::MinSecs},      {"0:25", TTimeFormat::MinSecsWhole},
                 {"37+08.60", TTimeFormat::FeetFrames},     {"37+08", TTimeFormat::FeetFramesWhole},
                 {"13|3| 048", TTimeFormat::BarsBeats},     {"58|4", TTimeFormat::BarsBeats}};
    for (const auto& c : cases)
        EXPECT_EQ(TimeFormatOf(QString::fromLatin1(c.text)), c.format) << c.text;
    // Only samples, milliseconds, feet+frames with hundredths and timecode give an empty refusal;
    // the whole-second, whole-frame and bars|beats forms each carry a refusal text.
    for (TTimeFormat f :
         {TTimeFormat::Samples, TTimeFormat::MinSecs, TTimeFormat::FeetFrames, TTimeFormat::Timecode})
        EXPECT_TRUE(TimeFormatRefusal(f).isEmpty());
    for (TTimeFormat f : {TTimeFormat::MinSecsWhole, TTimeFormat::FeetFramesWhole, TTimeFormat::BarsBeats})
        EXPECT_FALSE(TimeFormatRefusal(f).isEmpty());
}

TEST(TimeFormats, SamplesFloorHalfASampleLater) {
    const struct {
        const char* text;
        int64_t sampleRate;
        TExactRate fps;
        std::optional<int64_t> frames;
    } cases[] = {
        {"1201200", 48000, Fps23976, 600}, // 25.025 s exactly: a float rate of 23.976 gives 599
        {"401408", 48000, Fps23976, 200},
        {"0", 48000, Fps2997, 0},
        {"1601", 48000, Fps2997, 0}, // frame 1 begins at 1601.6 samples
        {"1602", 48000, Fps2997, 1}, // frame 1 placed on its nearest sample
        {"3203", 48000, Fps2997, 2}, // 3203.2 rounded down: a plain floor gives 1
        {"3202", 48000, Fps2997, 1},
        {" 48000 ", 48000, Fps25, 25},              // blanks around it
        {"1099511627775", 48000, Fps25, 572662306}, // 2^40 - 1
        {"1099511627776", 48000, Fps25, std::nullopt},
        {"12a", 48000, Fps25, std::nullopt},
        {"", 48000, Fps25, std::nullopt},
        {"-48000", 48000, Fps25, std::nullopt},
        {"48000", 0, Fps25, std::nullopt},
        {"48000", 48000, TExactRate{0, 1}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SamplesToFrames(QString::fromLatin1(c.text), c.sampleRate, c.fps), c.frames) << c.text;
}

// The text is cut to whole milliseconds, so the result is the frame that begins inside the cut
// millisecond [t, t + 1 ms) if there is one, flagged MayBeOneFrameLate; otherwise it is the frame
// under t. Seconds must have two digits and three decimals and stay below 60, while minutes may
// run past 59.
TEST(TimeFormats, MinSecsCutMillisecondsAndTheFrameThatMayBeLate) {
    const struct {
        const char* text;
        TExactRate fps;
        std::optional<int64_t> frames;
        bool late;
    } cases[] = {
        {"0:25.025", Fps23976, 600, false}, // exactly on frame 600
        {"0:08.362", Fps23976, 200, false},
        {"0:56.149", Fps23976, 1346, false},
        {"0:00.033", Fps2997, 1, true}, // frame 1 begins at 0.0333667 s, inside the cut millisecond
        {"0:00.034", Fps2997, 1, false},
        {"0:00.032", Fps2997, 0, false},
        {"9:16.389", Fps2997, 16675, true},
        {"10:00.000", Fps2997, 17982, false}, // 17982 frames are 599.9994 s: the cut time is later
        {"125:00.000", Fps25, 187500, false},
        {"0:60.000", Fps25, std::nullopt, false},
        {"0:5.000", Fps25, std::nullopt, false},
        {"0:05.00", Fps25, std::nullopt, false},
        {"0:05", Fps25, std::nullopt, false},
        {":05.000", Fps25, std::nullopt, false},
    };
    for (const auto& c : cases) {
        const std::optional<TConvertedTime> t = MinSecsToFrames(QString::fromLatin1(c.text), c.fps);
        ASSERT_EQ(t.has_value(), c.frames.has_value()) << c.text;
        if (!t) continue;
        EXPECT_EQ(t->Frames, *c.frames) << c.text;
        EXPECT_EQ(t->MayBeOneFrameLate, c.late) << c.text;
    }
}

// Feet+frames count 16 frames to the foot: 37+08.60 is 37 * 16 + 8.60 = 600.6 frames, which at 24
// is 25.025 s and so exactly 600 frames at 23.976, but at 25 is 24.024 s and 576 frames. A frames
// field of 16 or more, missing hundredths and a zero rate give nothing.
TEST(TimeFormats, FeetFramesAtTheSessionsFeetFramesRate) {
    const struct {
        const char* text;
        TExactRate feetFrames;
        TExactRate fps;
        std::optional<int64_t> frames;
    } cases[] = {
        // The real session's clips at a Feet+Frames rate of 24 and a timecode rate of 23.976.
        {"37+08.60", Fps24, Fps23976, 600},
        {"57+09.60", Fps24, Fps23976, 920},
        {"12+08.70", Fps24, Fps23976, 200},
        {"84+03.58", Fps24, Fps23976, 1346},
        // The same text at another Feet+Frames rate is another time.
        {"37+08.60", Fps23976, Fps23976, 600},
        {"37+08.60", Fps25, Fps23976, 576},
        {"00+00.00", Fps25, Fps25, 0},
        {"100+00.00", Fps25, Fps25, 1600},
        {"37+16.00", Fps24, Fps24, std::nullopt},
        {"37+08", Fps24, Fps24, std::nullopt},
        {"37+08.6", Fps24, Fps24, std::nullopt},
        {"+08.60", Fps24, Fps24, std::nullopt},
        {"37+08.60", TExactRate{0, 1}, Fps24, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FeetFramesToFrames(QString::fromLatin1(c.text), c.feetFrames, c.fps), c.frames)
            << c.text << " at " << c.feetFrames.Num << "/" << c.feetFrames.Den;
}

TEST(TimeFormats, FeetFramesRatesAreTheThreeOfProTools) {
    EXPECT_EQ(ParseFeetFramesRate(u"23.976"), 23.976);
    EXPECT_EQ(ParseFeetFramesRate(u" 24 "), 24.0);
    EXPECT_EQ(ParseFeetFramesRate(u"25"), 25.0);
    for (const char16_t* bad : {u"", u"30", u"23.98", u"24fps", u"0"})
        EXPECT_EQ(ParseFeetFramesRate(bad), std::nullopt) << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(FeetFramesRateText(23.976), "23.976");
    EXPECT_EQ(ConvertedTimesText("Samples"), "converted from Samples");
    EXPECT_EQ(ConvertedTimesText(""), "");
}
} // namespace
