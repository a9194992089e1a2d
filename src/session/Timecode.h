#pragma once
// SMPTE timecode as text HH:MM:SS:FF and frame counts at a session rate.
// All arithmetic is 32-bit with truncating division, as the reports depend on it.

#include <QString>
#include <cstdint>

struct TTimecode {
    int32_t Hours = 0;
    int32_t Minutes = 0;
    int32_t Seconds = 0;
    int32_t Frames = 0;
    bool operator==(const TTimecode&) const = default;
};

// Round to nearest, halves to even.
int32_t RoundHalfEven(double v);

TTimecode ParseTimecode(const QString& text);
QString TimecodeToText(const TTimecode& tc);
TTimecode AddSeconds(const TTimecode& tc, uint32_t seconds);
int32_t TimecodeToFrames(const TTimecode& tc, bool dropFrame, double rate);
int32_t TextToFrames(const QString& text, bool dropFrame, double rate);
// A rate that rounds below 1 frame per second gives 00:00:00:00.
TTimecode FramesToTimecode(int32_t frames, bool dropFrame, double rate);
QString FramesToText(int32_t frames, bool dropFrame, double rate);
// Timecode labels in a day (0 when the rate rounds below 1).
int32_t FramesPerDay(double rate, bool dropFrame);
// Whether drop-frame counting skips this label: frames 0 and 1 (0 to 3 at 59.94) of every
// minute but each tenth.
bool IsDroppedLabel(const TTimecode& tc, double rate);
uint32_t TimecodeDigits(const QString& text);
QString StripTimecodeSeparators(const QString& text);
QString FormatHoursMinutes(int32_t minutes);

// Frame rates a session can run at: at least one frame a second, and few enough that a day of
// frames fits 32 bits. Anything else (0, NaN, a denormal, a negative or absurd value) cannot come
// from a real session and would make every frame count, and the outputs sized by them, runaway.
constexpr double MinFrameRate = 1;
constexpr double MaxFrameRate = 1000;
bool UsableFrameRate(double rate);
