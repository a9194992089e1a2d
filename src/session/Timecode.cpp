#include "Timecode.h"

#include <algorithm>

#include "StringUtils.h"

#include <cmath>

int32_t RoundHalfEven(double v) {
    if (!std::isfinite(v)) return 0;
    const double r = std::nearbyint(v); // default rounding mode is to nearest, ties to even
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return int32_t(r);
}

namespace {
// Wrapping 32-bit arithmetic: the results are defined even for absurd inputs.
inline int32_t Add(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}
inline int32_t Mul(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) * uint32_t(b));
}
inline int32_t Div(int32_t a, int32_t b) {
    return (a == INT32_MIN && b == -1) ? a : a / b;
}
inline int32_t Mod(int32_t a, int32_t b) {
    return (b == -1) ? 0 : a % b;
}

struct TRateInts {
    int32_t fr;  // frames per second
    int32_t d;   // dropped frames per minute
    int32_t day; // frames per day
    int32_t ten; // frames per ten minutes
};

// Day and ten-minute lengths count timecode labels, not real time: at 29.97 non-drop a day
// still has 30 x 86400 labels, and 30 drop-frame drops like 29.97. Lengths taken from the real
// rate would wrap 23:59 back to 00:00 at 23.976 and 29.97 non-drop, and misplace every
// ten-minute boundary at 30 and 60 drop-frame.
TRateInts RateInts(double rate, bool dropFrame) {
    const int32_t fr = RoundHalfEven(rate);
    const int32_t d = RoundHalfEven(rate * 0.066666);
    if (!dropFrame) return {fr, d, Mul(fr, 86400), Mul(fr, 600)};
    const int32_t ten = Sub(Mul(fr, 600), Mul(9, d));
    return {fr, d, Mul(ten, 144), ten};
}

int32_t FieldAt(const QString& s, int pos) {
    // Fixed positions; a field cut short reads what is there.
    return StrToIntDef(s.mid(pos, 2), 0, /*allowHex=*/false);
}

QString Pad2(int32_t v) {
    return QString::asprintf("%.2d", v);
}
} // namespace

TTimecode ParseTimecode(const QString& text) {
    // The usual "HH:MM:SS:FF" read in place: comparing versions converts every cue's times.
    if (text.size() == 11) {
        const QChar* c = text.constData();
        const auto digit = [c](int i) { return c[i] >= u'0' && c[i] <= u'9'; };
        const auto field = [c](int i) {
            return int32_t((c[i].unicode() - u'0') * 10 + (c[i + 1].unicode() - u'0'));
        };
        if (digit(0) && digit(1) && digit(3) && digit(4) && digit(6) && digit(7) && digit(9) && digit(10))
            return {field(0), field(3), field(6), field(9)};
    }
    const QString s = TrimControl(text);
    return {FieldAt(s, 0), FieldAt(s, 3), FieldAt(s, 6), FieldAt(s, 9)};
}

QString TimecodeToText(const TTimecode& tc) {
    const int32_t fields[4] = {tc.Hours, tc.Minutes, tc.Seconds, tc.Frames};
    if (std::all_of(std::begin(fields), std::end(fields), [](int32_t v) { return v >= 0 && v < 100; })) {
        // The usual case without formatting calls: large loads make millions of these.
        QString s(11, u':');
        for (int i = 0; i < 4; ++i) {
            s[3 * i] = QChar(u'0' + fields[i] / 10);
            s[3 * i + 1] = QChar(u'0' + fields[i] % 10);
        }
        return s;
    }
    return Pad2(tc.Hours) + ':' + Pad2(tc.Minutes) + ':' + Pad2(tc.Seconds) + ':' + Pad2(tc.Frames);
}

TTimecode AddSeconds(const TTimecode& tc, uint32_t n) {
    const uint32_t total = uint32_t(tc.Hours) * 3600u + uint32_t(tc.Minutes) * 60u + uint32_t(tc.Seconds) + n;
    return {int32_t((total / 3600u) % 24u), int32_t((total / 60u) % 60u), int32_t(total % 60u), tc.Frames};
}

int32_t TimecodeToFrames(const TTimecode& tc, bool dropFrame, double rate) {
    const TRateInts r = RateInts(rate, dropFrame);
    const int32_t secs = Add(Add(Mul(tc.Hours, 3600), Mul(tc.Minutes, 60)), tc.Seconds);
    int32_t frames = Add(Mul(secs, r.fr), tc.Frames);
    if (dropFrame) {
        const int32_t m = Add(Mul(tc.Hours, 60), tc.Minutes);
        frames = Sub(frames, Mul(r.d, Sub(m, Div(m, 10))));
    }
    return frames;
}

int32_t TextToFrames(const QString& text, bool dropFrame, double rate) {
    return TimecodeToFrames(ParseTimecode(text), dropFrame, rate);
}

TTimecode FramesToTimecode(int32_t frames, bool dropFrame, double rate) {
    const TRateInts r = RateInts(rate, dropFrame);
    if (r.fr < 1 || r.day < 1 || (dropFrame && r.ten < 1)) return {};
    if (frames < 0) frames = Add(frames, r.day);
    int32_t n;
    if (!dropFrame) {
        n = Mod(frames, r.day);
    } else {
        const int32_t f = Mod(frames, r.day);
        const int32_t q = Div(f, r.ten);
        const int32_t rem = Mod(f, r.ten);
        n = Add(f, Mul(Mul(9, r.d), q));
        const int32_t perMinute = Sub(Mul(r.fr, 60), r.d);
        if (rem > r.d && perMinute != 0) n = Add(n, Mul(r.d, Div(Sub(rem, r.d), perMinute)));
    }
    const int32_t secs = Div(n, r.fr);
    return {Div(secs, 3600), Mod(Div(secs, 60), 60), Mod(secs, 60), Mod(n, r.fr)};
}

QString FramesToText(int32_t frames, bool dropFrame, double rate) {
    return TimecodeToText(FramesToTimecode(frames, dropFrame, rate));
}

int32_t FramesPerDay(double rate, bool dropFrame) {
    const TRateInts r = RateInts(rate, dropFrame);
    return r.fr < 1 || (dropFrame && r.ten < 1) ? 0 : std::max(r.day, 0);
}

bool IsDroppedLabel(const TTimecode& tc, double rate) {
    const TRateInts r = RateInts(rate, true);
    return tc.Seconds == 0 && tc.Frames >= 0 && tc.Frames < r.d && tc.Minutes % 10 != 0;
}

uint32_t TimecodeDigits(const QString& text) {
    uint32_t value = 0;
    for (QChar c : text)
        if (c >= u'0' && c <= u'9') value = value * 10u + uint32_t(c.unicode() - u'0');
    return value;
}

QString StripTimecodeSeparators(const QString& text) {
    QString s = text;
    s.remove(u':');
    s.remove(u';');
    return s;
}

QString FormatHoursMinutes(int32_t minutes) {
    return Pad2(Div(minutes, 60)) + ':' + Pad2(Mod(minutes, 60));
}

bool UsableFrameRate(double rate) {
    return rate >= MinFrameRate && rate <= MaxFrameRate; // false for NaN too
}
