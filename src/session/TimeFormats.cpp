/*
 * Classifies export time texts and converts Samples, Min:Secs and Feet+Frames texts to frame
 * counts from the session start. ExactRate turns written rates into fractions, TimeFormatOf picks
 * a format, and ConvertSourceTime uses a TSourceTiming to dispatch to one converter. Each
 * converter trims the text, requires an exact digit layout, bounds its numbers so products fit 64
 * bits, and uses only integer floor division.
 */
#include "TimeFormats.h"

#include "StringUtils.h"

#include <algorithm>
#include <cmath>

namespace {
// Every value is non-negative, so integer division floors. The inputs are held to sizes whose
// products below fit 63 bits (with rates of at most 1000 frames per second): 2^40 samples are 265 days at
// 48 kHz, 2^40 milliseconds 34 years, 2^32 hundredths of a frame 31 days at 16 frames a foot.
constexpr int64_t MaxSamples = int64_t(1) << 40;
constexpr int64_t MaxMilliseconds = int64_t(1) << 40;
constexpr int64_t MaxSubframes = int64_t(1) << 32;

bool AllDigits(QStringView s) {
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// A run of decimal digits of at most 13 characters (so it cannot overflow) as a number.
std::optional<int64_t> Digits(QStringView s) {
    // Rejects empty text, signs and blanks, and also any run longer than 13 digits, even when it
    // has leading zeros.
    if (!AllDigits(s) || s.size() > 13) return std::nullopt;
    int64_t v = 0;
    for (QChar c : s)
        v = v * 10 + (c.unicode() - u'0');
    return v;
}

// ExactRate's 0/1 fails this test, so a rate outside its range makes every conversion return
// nullopt.
bool Usable(TExactRate r) {
    return r.Num > 0 && r.Den > 0;
}
} // namespace

// Traces: 25.0 gives 25/1. 23.976 is 0.000024 from 24000/1001 and gives that fraction. 12.5 rounds
// to 13 and matches neither test, so it gives 12500/1000, unreduced.
TExactRate ExactRate(double rate) {
    if (!std::isfinite(rate) || rate <= 0 || rate > 1000) return {};
    const double nominal = std::round(rate);
    if (std::abs(rate - nominal) < 1e-9) return {int64_t(nominal), 1};
    const double pulledDown = nominal * 1000 / 1001;
    if (std::abs(rate - pulledDown) < 0.001) return {int64_t(nominal) * 1000, 1001};
    return {int64_t(std::llround(rate * 1000)), 1000};
}

std::optional<double> ParseFeetFramesRate(QStringView text) {
    const QStringView t = TrimControl(text);
    // The text must match exactly what FeetFramesRateText writes, so "24" is accepted and "24.0"
    // is refused.
    for (const double rate : {23.976, 24.0, 25.0})
        if (t == FeetFramesRateText(rate)) return rate;
    return std::nullopt;
}

QString FeetFramesRateText(double rate) {
    return QString::number(rate, 'g', 6);
}

TTimeFormat TimeFormatOf(QStringView text) {
    const QStringView v = TrimControl(text);
    // The order of checks matters: '|' and '+' come first, then exactly one ':' or ';'. So
    // "0:25.025" is MinSecs, "0:25" is MinSecsWhole, "1201200" is Samples, and "01:00:00:00" or an
    // empty text is Timecode.
    if (v.contains(u'|')) return TTimeFormat::BarsBeats;
    if (v.contains(u'+')) return v.contains(u'.') ? TTimeFormat::FeetFrames : TTimeFormat::FeetFramesWhole;
    if (v.count(u':') + v.count(u';') == 1)
        return v.contains(u'.') ? TTimeFormat::MinSecs : TTimeFormat::MinSecsWhole;
    if (AllDigits(v)) return TTimeFormat::Samples;
    return TTimeFormat::Timecode;
}

QString TimeFormatName(TTimeFormat format) {
    switch (format) {
    case TTimeFormat::Samples:
        return QStringLiteral("Samples");
    case TTimeFormat::MinSecs:
    case TTimeFormat::MinSecsWhole:
        return QStringLiteral("Min:Secs");
    case TTimeFormat::FeetFrames:
    case TTimeFormat::FeetFramesWhole:
        return QStringLiteral("Feet+Frames");
    case TTimeFormat::BarsBeats:
        return QStringLiteral("Bars|Beats");
    case TTimeFormat::Timecode:
        break;
    }
    // Reached for Timecode and for any value outside the listed enumerators.
    return QStringLiteral("Timecode");
}

QString TimeFormatRefusal(TTimeFormat format) {
    switch (format) {
    case TTimeFormat::BarsBeats:
        return QStringLiteral("Bars|Beats, which cannot be placed without the session's tempo and meter map");
    case TTimeFormat::MinSecsWhole:
        return QStringLiteral("Min:Secs without milliseconds, which can be up to a second off");
    case TTimeFormat::FeetFramesWhole:
        return QStringLiteral("Feet+Frames without subframes, which can be a frame off");
    default:
        return {};
    }
}

std::optional<int64_t> SamplesToFrames(QStringView text, int64_t sampleRate, TExactRate fps) {
    const std::optional<int64_t> n = Digits(TrimControl(text));
    if (!n || *n >= MaxSamples || sampleRate <= 0 || sampleRate > INT32_MAX || !Usable(fps))
        return std::nullopt;
    // Doubling both sides adds half a sample before the floor. Example: 1201200 samples at 48000
    // and 24000/1001 give 2402401 x 24000 / 96096000 = 600 frames.
    return (2 * *n + 1) * fps.Num / (2 * sampleRate * fps.Den);
}

std::optional<TConvertedTime> MinSecsToFrames(QStringView text, TExactRate fps) {
    const QStringView v = TrimControl(text);
    const qsizetype colon = v.indexOf(u':');
    const qsizetype dot = v.indexOf(u'.');
    // Uses the first colon and the first dot, and needs exactly two second digits and three
    // millisecond digits, so "0:25.0" is refused.
    if (colon < 0 || dot != colon + 3 || v.size() != dot + 4 || !Usable(fps)) return std::nullopt;
    const auto minutes = Digits(v.left(colon));
    const auto seconds = Digits(v.mid(colon + 1, 2));
    const auto ms = Digits(v.mid(dot + 1));
    if (!minutes || !seconds || !ms || *seconds >= 60) return std::nullopt;
    if (*minutes >= MaxMilliseconds / 60000) return std::nullopt;
    const int64_t t = (*minutes * 60 + *seconds) * 1000 + *ms;
    const int64_t den = 1000 * fps.Den;
    TConvertedTime r;
    // Frames is taken from the end of the cut millisecond, and the flag is set when the start of
    // that millisecond falls in the frame before. Example: "0:25.066" at 24000/1001 gives 601 from
    // t + 1 but 600 from t.
    r.Frames = (t + 1) * fps.Num / den;
    r.MayBeOneFrameLate = t * fps.Num / den != r.Frames;
    return r;
}

std::optional<int64_t> FeetFramesToFrames(QStringView text, TExactRate feetFramesRate, TExactRate fps) {
    const QStringView v = TrimControl(text);
    const qsizetype plus = v.indexOf(u'+');
    const qsizetype dot = v.indexOf(u'.');
    // Needs two frame digits and two subframe digits, so "37+08.60" passes and "37+8.60" does not.
    if (plus < 0 || dot != plus + 3 || v.size() != dot + 3 || !Usable(feetFramesRate) || !Usable(fps))
        return std::nullopt;
    const auto feet = Digits(v.left(plus));
    const auto frames = Digits(v.mid(plus + 1, 2));
    const auto subframes = Digits(v.mid(dot + 1));
    if (!feet || !frames || !subframes || *frames >= 16 || *feet >= MaxSubframes / 1600) return std::nullopt;
    // Hundredths of a Feet+Frames frame; seconds = x / (100 x feetFramesRate).
    const int64_t x = *feet * 1600 + *frames * 100 + *subframes;
    // Example: "37+08.60" gives x = 60060. With both rates at 24000/1001 this is 60060 / 100 =
    // 600.6, floored to 600 frames.
    return x * feetFramesRate.Den * fps.Num / (100 * feetFramesRate.Num * fps.Den);
}

std::optional<TConvertedTime> ConvertSourceTime(QStringView text, const TSourceTiming& timing) {
    switch (timing.Format) {
    case TTimeFormat::Samples:
        if (const auto f = SamplesToFrames(text, timing.SampleRate, timing.FrameRate))
            return TConvertedTime{*f, false};
        return std::nullopt;
    case TTimeFormat::MinSecs:
        return MinSecsToFrames(text, timing.FrameRate);
    case TTimeFormat::FeetFrames:
        if (const auto f = FeetFramesToFrames(text, timing.FeetFramesRate, timing.FrameRate))
            return TConvertedTime{*f, false};
        return std::nullopt;
    // The Whole formats, BarsBeats and Timecode have no converter here and give nullopt.
    default:
        return std::nullopt;
    }
}

QString ConvertedTimesText(const QString& sourceTimeFormat) {
    return sourceTimeFormat.isEmpty() ? QString() : QStringLiteral("converted from ") + sourceTimeFormat;
}
