#pragma once
// The time formats of a Pro Tools session-info export besides timecode, turned into frame counts
// after the session start. Every rule is integer arithmetic on exact rates, so that a clip placed
// on a frame lands on that frame and not on the one before it.

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

// A rate as a fraction: 24000/1001 for 23.976 frames per second.
struct TExactRate {
    int64_t Num = 0;
    int64_t Den = 1;
    bool operator==(const TExactRate&) const = default;
};

// The exact rate a written one stands for: the pulled-down rates (23.976, 29.97, 59.94, ...) as
// n x 1000/1001, a whole rate as itself, anything else to a thousandth; 0/1 for a rate not in
// (0, 1000].
TExactRate ExactRate(double rate);

// The Feet+Frames rates a Pro Tools session offers: 23.976, 24 or 25 (the text as written, blanks
// around it ignored); nullopt for anything else.
std::optional<double> ParseFeetFramesRate(QStringView text);
// "23.976", "24" or "25".
QString FeetFramesRateText(double rate);

enum class TTimeFormat {
    Timecode,        // 01:00:00:00, maybe with subframes (also anything not below)
    Samples,         // 1201200
    MinSecs,         // 0:25.025, milliseconds cut, not rounded
    FeetFrames,      // 37+08.60, with subframes
    MinSecsWhole,    // 0:25: up to a second off
    FeetFramesWhole, // 37+08: up to a frame off
    BarsBeats,       // 13|3| 048: needs the tempo and meter map
};

// The format a time text of the export is written in.
TTimeFormat TimeFormatOf(QStringView text);
// "Samples", "Min:Secs", "Feet+Frames", "Bars|Beats", ...
QString TimeFormatName(TTimeFormat format);
// Why a format cannot be converted exactly; empty for the formats that can.
QString TimeFormatRefusal(TTimeFormat format);

// A frame count read from a converted time text.
struct TConvertedTime {
    int64_t Frames = 0;
    // Min:Secs: a frame begins inside the cut millisecond, so the time may mean the frame before.
    bool MayBeOneFrameLate = false;
};

// Samples from the session start: floor((n + 1/2) x fps / sample rate). A clip on a frame sits a
// fraction of a sample before the exact boundary, which a plain floor would put a frame early.
std::optional<int64_t> SamplesToFrames(QStringView text, int64_t sampleRate, TExactRate fps);
// Minutes:seconds.milliseconds from the session start, the milliseconds cut: floor((t + 0.001) x fps).
std::optional<TConvertedTime> MinSecsToFrames(QStringView text, TExactRate fps);
// Feet+frames.subframes from the session start, 16 frames a foot at the Feet+Frames rate:
// floor((feet x 16 + frames + subframes / 100) / feetFramesRate x fps).
std::optional<int64_t> FeetFramesToFrames(QStringView text, TExactRate feetFramesRate, TExactRate fps);

// What the conversions of one export need.
struct TSourceTiming {
    TTimeFormat Format = TTimeFormat::Timecode;
    int64_t SampleRate = 0;
    TExactRate FrameRate;
    TExactRate FeetFramesRate; // Feet+Frames only
};

// The text in the timing's format (Samples, MinSecs or FeetFrames) as frames from the session
// start; nullopt when it is not a time of that format.
std::optional<TConvertedTime> ConvertSourceTime(QStringView text, const TSourceTiming& timing);

// "converted from Samples" for a session whose times were converted; empty for one whose were not.
QString ConvertedTimesText(const QString& sourceTimeFormat);
