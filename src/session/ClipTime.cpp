#include "ClipTime.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <mutex>

namespace {
// Bits of a packed label, low to high: frames (10: 0-999, three digits from 100 on), seconds (6),
// minutes (6), hours (7: 0-99), 1 when ';' stands before the frames; the top two bits say
// what the value is.
constexpr uint32_t KindLabel = 1u << 30;
constexpr uint32_t KindOdd = 2u << 30;
constexpr uint32_t KindMask = 3u << 30;
constexpr uint32_t SemicolonBit = 1u << 29;

// Texts of other shapes, each once, for the life of the program; read by the recovery writer's
// thread as well, hence the lock.
struct TOddTimes {
    std::mutex lock;
    QStringList texts;
    QHash<QString, uint32_t> index;
};
TOddTimes& OddTimes() {
    static TOddTimes table;
    return table;
}

int Digit(QChar c) {
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// Two digits at `pos`, or -1.
int TwoDigits(const QString& s, int pos) {
    const int a = Digit(s[pos]), b = Digit(s[pos + 1]);
    return a < 0 || b < 0 ? -1 : a * 10 + b;
}

uint32_t PackLabel(const QString& s) {
    if ((s.size() != 11 && s.size() != 12) || s[2] != u':' || s[5] != u':' || (s[8] != u':' && s[8] != u';'))
        return 0;
    const int h = TwoDigits(s, 0), m = TwoDigits(s, 3), sec = TwoDigits(s, 6);
    int f = TwoDigits(s, 9);
    if (s.size() == 12) {
        const int last = Digit(s[11]);
        // Three digits only for frame 100 on, as FramesToText writes them.
        if (f < 10 || last < 0) return 0;
        f = f * 10 + last;
    }
    if (h < 0 || m < 0 || m > 59 || sec < 0 || sec > 59 || f < 0) return 0;
    return KindLabel | (s[8] == u';' ? SemicolonBit : 0) | uint32_t(h) << 22 | uint32_t(m) << 16 |
           uint32_t(sec) << 10 | uint32_t(f);
}
} // namespace

uint32_t TClipTime::Pack(const QString& text) {
    if (text.isEmpty()) return 0;
    if (const uint32_t label = PackLabel(text)) return label;
    TOddTimes& odd = OddTimes();
    std::lock_guard<std::mutex> hold(odd.lock);
    auto it = odd.index.constFind(text);
    if (it != odd.index.constEnd()) return KindOdd | *it;
    const uint32_t n = uint32_t(odd.texts.size());
    odd.texts.append(text);
    odd.index.insert(text, n);
    return KindOdd | n;
}

qsizetype TClipTime::Label(char16_t (&text)[12]) const {
    if ((value & KindMask) != KindLabel) return 0;
    const uint32_t f = value & 1023;
    const uint32_t fields[3] = {value >> 22 & 127, value >> 16 & 63, value >> 10 & 63};
    for (int i = 0; i < 3; ++i) {
        text[3 * i] = char16_t(u'0' + fields[i] / 10);
        text[3 * i + 1] = char16_t(u'0' + fields[i] % 10);
        text[3 * i + 2] = u':';
    }
    if (value & SemicolonBit) text[8] = u';';
    qsizetype n = 9;
    if (f >= 100) text[n++] = char16_t(u'0' + f / 100);
    text[n++] = char16_t(u'0' + f / 10 % 10);
    text[n++] = char16_t(u'0' + f % 10);
    return n;
}

// Another shape's text, from the table.
static QString OddText(uint32_t value) {
    TOddTimes& odd = OddTimes();
    std::lock_guard<std::mutex> hold(odd.lock);
    return odd.texts.at(value & ~KindMask);
}

void TClipTime::AppendTo(QString& out) const {
    char16_t text[12];
    if (const qsizetype n = Label(text))
        out.append(QStringView(text, n));
    else if (value != 0)
        out.append(OddText(value));
}

qsizetype TClipTime::Size() const {
    if (value == 0) return 0;
    if ((value & KindMask) == KindLabel) return (value & 1023) >= 100 ? 12 : 11;
    return OddText(value).size();
}

void TClipTime::WriteTo(QChar*& out) const {
    char16_t text[12];
    qsizetype n = Label(text);
    const QString odd = n == 0 && value != 0 ? OddText(value) : QString();
    const char16_t* from = n ? text : reinterpret_cast<const char16_t*>(odd.utf16());
    if (!n) n = odd.size();
    std::copy(from, from + n, reinterpret_cast<char16_t*>(out));
    out += n;
}

QString TClipTime::Text() const {
    QString s;
    if (value == 0) return s;
    if ((value & KindMask) == KindLabel) s.reserve(12);
    AppendTo(s);
    return s;
}
