/*
 * Checks the timecode conversions between labels "hh:mm:ss:ff", TTimecode fields and frame counts
 * at each rate, with and without drop-frame. The Rates table drives the whole-day tests: every
 * minute's first and last label must round-trip and meet the previous minute with no gap, and a
 * count of one day wraps back to midnight. Further tests cover one-way conversions of dropped
 * labels, wrapping of counts below zero or past a day, rates that round below one, extreme counts,
 * fixed-position parsing, second arithmetic, digit extraction and hour-minute formatting.
 */
#include "SessionTestSupport.h"
#include "Timecode.h"

#include <cmath>
#include <limits>

namespace {

// One rate as the whole-day tests use it: the float rate passed to the conversions, whether labels
// drop, how many labels each second has and how many labels each dropped minute skips.
struct TRate {
    const char* name;
    double rate;
    bool drop;
    int fr; // frames per second of the labels
    int d;  // labels dropped per minute
};

// Drop-frame skips 2 labels a minute at 30 labels a second and 4 at 60, except in every tenth
// minute; 23.976 and 29.97 without drop count like 24 and 30.
const TRate Rates[] = {
    {"23.976", 23.976, false, 24, 0}, {"24", 24, false, 24, 0},         {"25", 25, false, 25, 0},
    {"29.97", 29.97, false, 30, 0},   {"29.97 DF", 29.97, true, 30, 2}, {"30", 30, false, 30, 0},
    {"30 DF", 30, true, 30, 2},       {"59.94 DF", 59.94, true, 60, 4},
};

// Valid labels and their frame counts, both ways.
TEST(Timecode, ConvertsBetweenTextAndFrames) {
    // Drop-frame counts are whole labels minus skipped ones: 00:10:00:00 at 29.97 DF is 10 * 1800
    // - 9 * 2 = 17982, and 01:00:00:00 is 108000 - 54 * 2 = 107892; at 59.94 DF ten minutes are
    // 36000 - 9 * 4 = 35964.
    struct Row {
        double rate;
        bool drop;
        const char* text;
        int32_t frames;
    } rows[] = {
        {23.976, false, "00:00:00:00", 0},     {23.976, false, "00:00:01:23", 47},
        {23.976, false, "01:00:00:00", 86400}, {23.976, false, "23:59:59:23", 2073599},
        {24, false, "00:00:01:00", 24},        {24, false, "10:00:00:00", 864000},
        {24, false, "23:59:59:23", 2073599},   {25, false, "00:00:59:24", 1499},
        {25, false, "01:00:00:00", 90000},     {25, false, "23:59:59:24", 2159999},
        {29.97, false, "00:01:00:00", 1800},   {29.97, false, "00:10:00:00", 18000},
        {29.97, false, "01:00:00:00", 108000}, {29.97, false, "23:59:59:29", 2591999},
        {29.97, true, "00:00:59:29", 1799},    {29.97, true, "00:01:00:02", 1800},
        {29.97, true, "00:09:59:29", 17981},   {29.97, true, "00:10:00:00", 17982},
        {29.97, true, "00:11:00:02", 19782},   {29.97, true, "01:00:00:00", 107892},
        {29.97, true, "23:59:59:29", 2589407}, {30, false, "01:00:00:00", 108000},
        {30, false, "23:59:59:29", 2591999},   {30, true, "00:01:00:02", 1800},
        {30, true, "00:10:00:00", 17982},      {30, true, "01:00:00:00", 107892},
        {30, true, "23:59:59:29", 2589407},    {59.94, true, "00:00:59:59", 3599},
        {59.94, true, "00:01:00:04", 3600},    {59.94, true, "00:10:00:00", 35964},
        {59.94, true, "01:00:00:00", 215784},  {59.94, true, "23:59:59:59", 5178815},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << (r.drop ? " DF " : " ND ") << r.text);
        // Each row is checked in both directions, so a label here must be one that drop-frame
        // keeps.
        EXPECT_EQ(TextToFrames(r.text, r.drop, r.rate), r.frames);
        EXPECT_EQ(FramesToText(r.frames, r.drop, r.rate), QString(r.text));
    }
}

// Conversions that only go one way: labels that drop-frame skips, and frame counts written back.
TEST(Timecode, DroppedLabelsAndOneWayConversions) {
    // A dropped label still converts by the same formula, 1800 - 2 = 1798, which is the count of
    // 00:00:59:28, so writing that count back gives a different label.
    EXPECT_EQ(TextToFrames("00:01:00:00", true, 29.97), 1798);
    EXPECT_EQ(TextToFrames("00:10:00:00", true, 29.97), 17982);
    EXPECT_EQ(TextToFrames("00:01:00:00", false, 29.97), 1800);
    EXPECT_EQ(TextToFrames("00:10:00:00", false, 29.97), 18000);
    EXPECT_EQ(FramesToText(1800, true, 29.97), "00:01:00:02");
    EXPECT_EQ(FramesToText(17982, true, 29.97), "00:10:00:00");
    EXPECT_EQ(FramesToText(1799, true, 29.97), "00:00:59:29");
    EXPECT_EQ(TextToFrames("00:01:00:01", true, 59.94), 3597); // a dropped label counts back
    // Without drop the count is plain arithmetic: (3600 + 2 * 60 + 3) * 25 + 4.
    EXPECT_EQ(TimecodeToFrames({1, 2, 3, 4}, false, 25), ((3600 + 120 + 3) * 25) + 4);
}

// A frame count before midnight or past a whole day wraps into the day.
TEST(Timecode, WrapsAroundTheDay) {
    // A day is 24 * 3600 * labels per second, less the dropped labels: 2592000 - 2 * 1296 =
    // 2589408 at 29.97 DF and 5184000 - 4 * 1296 = 5178816 at 59.94 DF, so counts are taken modulo
    // that length and -1 is the day's last label.
    struct Row {
        double rate;
        bool drop;
        int32_t frames;
        const char* text;
    } rows[] = {
        {25, false, -1, "23:59:59:24"},           {25, false, -25, "23:59:59:00"},
        {25, false, 2160000, "00:00:00:00"},      {25, false, 2160000 + 26, "00:00:01:01"},
        {24, false, -1, "23:59:59:23"},           {24, false, 2073600, "00:00:00:00"},
        {23.976, false, -1, "23:59:59:23"},       {23.976, false, 2073600, "00:00:00:00"},
        {29.97, false, -1, "23:59:59:29"},        {29.97, false, 2592000, "00:00:00:00"},
        {29.97, false, -108000, "23:00:00:00"},   {29.97, true, -1, "23:59:59:29"},
        {29.97, true, 2589408, "00:00:00:00"},    {29.97, true, 2589408 + 1800, "00:01:00:02"},
        {29.97, true, -17982, "23:50:00:00"},     {30, false, -1, "23:59:59:29"},
        {30, false, 2592000 + 30, "00:00:01:00"}, {30, true, -1, "23:59:59:29"},
        {30, true, 2589408, "00:00:00:00"},       {59.94, true, -1, "23:59:59:59"},
        {59.94, true, 5178816, "00:00:00:00"},    {59.94, true, -3596, "23:59:00:04"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.rate << (r.drop ? " DF " : " ND ") << r.frames);
        EXPECT_EQ(FramesToText(r.frames, r.drop, r.rate), QString(r.text));
    }
}

// Every minute of the day, at its first and last label: text -> frames -> text gives the same
// label, and the frame counts run on without a gap from one minute to the next.
TEST(Timecode, EveryMinuteOfTheDayRoundTrips) {
    for (const TRate& rate : Rates) {
        SCOPED_TRACE(rate.name);
        // Starting at -1 means the day's first label must convert to frame 0.
        int32_t previousLast = -1;
        // Failures are capped at five per rate, so one broken rate stops after a few reports
        // instead of one for each of 1440 minutes.
        int failures = 0;
        for (int h = 0; h < 24 && failures < 5; ++h)
            for (int m = 0; m < 60 && failures < 5; ++m) {
                // In drop-frame minutes not divisible by ten, labels 0 to d-1 of second 0 do not
                // exist, so the minute's first label is frame d.
                const int firstFrame = (rate.drop && m % 10 != 0) ? rate.d : 0;
                const TTimecode first{h, m, 0, firstFrame};
                const TTimecode last{h, m, 59, rate.fr - 1};
                for (const TTimecode& tc : {first, last}) {
                    const QString text = TimecodeToText(tc);
                    const int32_t frames = TextToFrames(text, rate.drop, rate.rate);
                    if (FramesToText(frames, rate.drop, rate.rate) != text) {
                        ADD_FAILURE() << text.toStdString() << " -> " << frames << " -> "
                                      << FramesToText(frames, rate.drop, rate.rate).toStdString();
                        ++failures;
                    }
                }
                const int32_t firstFrames = TimecodeToFrames(first, rate.drop, rate.rate);
                // The first frame of each minute must directly follow the last frame of the minute
                // before; a gap or overlap means the drop arithmetic miscounts at that boundary.
                if (firstFrames != previousLast + 1) {
                    ADD_FAILURE() << "gap before " << TimecodeToText(first).toStdString();
                    ++failures;
                }
                previousLast = TimecodeToFrames(last, rate.drop, rate.rate);
            }
        // One whole day of labels: the next frame is midnight again.
        EXPECT_EQ(FramesToText(previousLast + 1, rate.drop, rate.rate), "00:00:00:00");
    }
}

// Without a usable rate (Round below 1) the conversions give zero instead of dividing by it.
TEST(Timecode, RateThatRoundsBelowOneGivesZero) {
    // Each of these rounds to zero or is not finite, so the conversions have no usable
    // labels-per-second count and must return zero fields or text rather than divide.
    const double rates[] = {0.0,
                            0.4,
                            0.5,
                            -25.0,
                            std::numeric_limits<double>::quiet_NaN(),
                            std::numeric_limits<double>::infinity()};
    for (double rate : rates)
        for (bool drop : {false, true})
            for (int32_t frames : {0, 1, 100, -1, INT32_MAX, INT32_MIN}) {
                SCOPED_TRACE(testing::Message() << rate << ' ' << drop << ' ' << frames);
                EXPECT_EQ(FramesToText(frames, drop, rate), "00:00:00:00");
                EXPECT_EQ(FramesToTimecode(frames, drop, rate), TTimecode());
                (void)TextToFrames("23:59:59:29", drop, rate); // must not trap
            }
    // Halves go to the even neighbour: 2.5 rounds to 2 frames a second, 1.5 to 2.
    EXPECT_EQ(FramesToText(5, false, 2.5), "00:00:02:01");
    EXPECT_EQ(FramesToText(5, false, 1.5), "00:00:02:01");
    EXPECT_EQ(RoundHalfEven(0.5), 0);
    EXPECT_EQ(RoundHalfEven(1.5), 2);
    EXPECT_EQ(RoundHalfEven(2.5), 2);
    EXPECT_EQ(RoundHalfEven(-2.5), -2);
    EXPECT_EQ(RoundHalfEven(23.976), 24);
}

// The most extreme int32 counts and absurd label fields must convert without an arithmetic trap;
// only counts at or above zero have their hours and frames checked against the day and rate.
TEST(Timecode, ExtremeFrameCountsDoNotTrap) {
    for (const TRate& rate : Rates)
        for (int32_t frames : {INT32_MAX, INT32_MIN, INT32_MIN + 1}) {
            const TTimecode tc = FramesToTimecode(frames, rate.drop, rate.rate);
            // Inside one day the fields stay in their ranges.
            if (frames >= 0) {
                EXPECT_GE(tc.Hours, 0);
                EXPECT_LT(tc.Hours, 24);
                EXPECT_GE(tc.Frames, 0);
                EXPECT_LT(tc.Frames, rate.fr);
            }
        }
    (void)TextToFrames("99:99:99:99", true, 59.94);
    (void)TimecodeToFrames({INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX}, true, 29.97);
}

// Surrounding white space is trimmed first, then fields are read at fixed character positions,
// whatever separator stands between them; a field that is not a decimal number reads as 0, a short
// last field is read as it is, and text after the fourth field is ignored.
TEST(Timecode, ParseReadsFixedPositions) {
    struct Row {
        const char* text;
        TTimecode expected;
    } rows[] = {
        {"01:02:03:04", {1, 2, 3, 4}},
        {"  10:00:00:00 \t\r\n", {10, 0, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"1:02:03:04", {0, 0, 0, 4}}, // fixed positions read "1:", "2:", "3:" and "4"
        {"01:02:03;04", {1, 2, 3, 4}},
        {"01.02.03.04", {1, 2, 3, 4}},
        {"01:02:03:4", {1, 2, 3, 4}}, // last field cut short
        {"01:02", {1, 2, 0, 0}},
        {"ab:02:03:04", {0, 2, 3, 4}},
        {"-1:02:03:04", {-1, 2, 3, 4}},
        {"1 :02:03:04", {0, 2, 3, 4}}, // a trailing blank inside a field is not a number
        {"01: 2:03:04", {1, 2, 3, 4}}, // a leading blank is
        {"x1:02:03:04", {0, 2, 3, 4}}, // no hexadecimal here
        {"$1:02:03:04", {0, 2, 3, 4}},
        {"01:02:03:04:05", {1, 2, 3, 4}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ParseTimecode(r.text), r.expected);
    }
}

TEST(Timecode, TextAndSecondsArithmetic) {
    // Fields are padded to two digits but never cut, so out-of-range values such as 100 hours, 123
    // frames or -1 frames show as they are.
    EXPECT_EQ(TimecodeToText({1, 2, 3, 4}), "01:02:03:04");
    EXPECT_EQ(TimecodeToText({0, 0, 0, 0}), "00:00:00:00");
    EXPECT_EQ(TimecodeToText({100, 0, 5, 123}), "100:00:05:123");
    EXPECT_EQ(TimecodeToText({0, 0, 0, -1}), "00:00:00:-01");

    struct Row {
        TTimecode tc;
        uint32_t seconds;
        TTimecode expected;
    } rows[] = {
        {{23, 59, 59, 10}, 1, {0, 0, 0, 10}},
        {{1, 0, 0, 5}, 3600, {2, 0, 0, 5}},
        {{0, 0, 0, 0}, 90061, {1, 1, 1, 0}}, // 25 h 1 min 1 s
        {{0, 0, 59, 7}, 1, {0, 1, 0, 7}},
        {{0, 0, -1, 0}, 1, {0, 0, 0, 0}}, // unsigned arithmetic wraps to zero
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(TimecodeToText(r.tc).toStdString() + " + " + std::to_string(r.seconds));
        EXPECT_EQ(AddSeconds(r.tc, r.seconds), r.expected);
    }
}

TEST(Timecode, DigitsSeparatorsAndHoursMinutes) {
    struct Row {
        const char* text;
        uint32_t digits;
    } rows[] = {
        {"01:02:03:04", 1020304u},    {"12A", 12u}, {"", 0u}, {"1-2", 12u}, {"abc", 0u},
        {"99999999999", 1215752191u}, // wraps in 32 bits
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(TimecodeDigits(r.text), r.digits);
    }
    // Fixed-form timecodes order by their digits as they do by time.
    EXPECT_LT(TimecodeDigits("00:59:59:29"), TimecodeDigits("01:00:00:00"));

    // Only ':' and ';' are removed; dots and blanks stay.
    EXPECT_EQ(StripTimecodeSeparators("01:02:03;04"), "01020304");
    EXPECT_EQ(StripTimecodeSeparators("a.b c"), "a.b c");

    // The argument is minutes; hours are not limited to two digits, so 6000 gives "100:00".
    EXPECT_EQ(FormatHoursMinutes(125), "02:05");
    EXPECT_EQ(FormatHoursMinutes(7), "00:07");
    EXPECT_EQ(FormatHoursMinutes(6000), "100:00");
    EXPECT_EQ(FormatHoursMinutes(0), "00:00");
}

} // namespace

// A usable rate is finite and between 1 and 1000 inclusive, so 0.999, 1000.001, negative zero, the
// smallest subnormal and NaN are all refused.
TEST(Timecode, UsableFrameRates) {
    for (double rate : {1.0, 23.976, 24000.0 / 1001, 25.0, 29.97, 30.0, 59.94, 119.88, 1000.0})
        EXPECT_TRUE(UsableFrameRate(rate)) << rate;
    for (double rate : {0.0, -0.0, -25.0, 0.5, 0.999, 4.9e-324, 1000.001, 1e300,
                        std::numeric_limits<double>::infinity(), std::nan("")})
        EXPECT_FALSE(UsableFrameRate(rate)) << rate;
}
