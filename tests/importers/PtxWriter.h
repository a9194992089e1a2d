#pragma once
// Builds scrambled .ptx files from blocks, for tests, the fuzzer's seeds and the benchmark.
// The entry layouts follow the sessions Pro Tools writes; every field can be set so that a
// test can place exact bytes (widths, flags, counts, sizes) where it needs them.

#include <QByteArray>
#include <QList>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

namespace PtxWriter {

inline QByteArray UInt(uint64_t v, int bytes) {
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
    return out;
}
inline QByteArray U8(uint8_t v) {
    return UInt(v, 1);
}
inline QByteArray U16(uint16_t v) {
    return UInt(v, 2);
}
inline QByteArray U32(uint32_t v) {
    return UInt(v, 4);
}
inline QByteArray U64(uint64_t v) {
    return UInt(v, 8);
}
inline QByteArray Counted(const QByteArray& text) {
    return U32(uint32_t(text.size())) + text;
}

// Mark, block type, size (bytes after the size field), content type, content.
inline QByteArray Block(uint16_t contentType, const QByteArray& content, uint16_t blockType = 1) {
    return U8(0x5A) + U16(blockType) + U32(uint32_t(content.size() + 2)) + U16(contentType) + content;
}

// A table block: entry count, then the entries (each itself a block).
inline QByteArray Table(uint16_t contentType, const QList<QByteArray>& entries,
                        std::optional<uint32_t> count = std::nullopt) {
    QByteArray content = U32(count ? *count : uint32_t(entries.size()));
    for (const QByteArray& e : entries)
        content += e;
    return Block(contentType, content);
}

inline QByteArray SampleRateBlock(uint32_t rate) {
    return Block(0x1028, U16(0x0300) + U32(rate) + QByteArray(8, 0));
}

inline QByteArray TimecodeBlock(uint8_t code, int32_t startFrame) {
    return Block(0x204D, U8(code) + QByteArray(8, 0) + U32(uint32_t(startFrame)) + QByteArray(8, 0));
}

// Musical positions count ticks from 10^12; bit 0x40 of the top byte marks them.
constexpr uint64_t ZeroTicks = 0xE8D4A51000ULL;
inline uint64_t TicksPosition(int64_t ticks) {
    return (uint64_t(0x40) << 56) | (ZeroTicks + uint64_t(ticks));
}

struct TTempo {
    TTempo(int64_t ticks = 0, double bpm = 120, uint64_t ticksPerBeat = 960000)
        : Ticks(ticks), BeatsPerMinute(bpm), TicksPerBeat(ticksPerBeat) {}
    int64_t Ticks = 0;
    double BeatsPerMinute = 120;
    uint64_t TicksPerBeat = 960000;
};
inline QByteArray TempoBlock(const QList<TTempo>& tempos) {
    QByteArray content = QByteArray("Tempo") + U16(2) + U32(0) + U32(uint32_t(tempos.size()));
    for (const TTempo& t : tempos) {
        uint64_t bits = 0;
        std::memcpy(&bits, &t.BeatsPerMinute, sizeof bits);
        QByteArray ev = QByteArray(34, 0) + U64(ZeroTicks + uint64_t(t.Ticks)) + U16(0) + U64(bits) +
                        U64(t.TicksPerBeat) + U8(0);
        content += ev;
    }
    return Block(0x2028, content + QByteArray(17, 0));
}

// Width of the smallest little-endian number that holds v (0 for 0).
inline int WidthOf(uint64_t v) {
    int w = 0;
    while (v) {
        ++w;
        v >>= 8;
    }
    return w;
}

struct TClip {
    TClip(QByteArray name = {}, uint64_t head = 0, uint64_t length = 0, uint64_t source = 0,
          uint64_t fourth = 0)
        : Name(std::move(name)), HeadOffset(head), Length(length), SourceOffset(source), Fourth(fourth) {}
    QByteArray Name;
    uint64_t HeadOffset = 0;
    uint64_t Length = 0;
    uint64_t SourceOffset = 0;
    uint64_t Fourth = 0;
    // Widths in bytes; unset means the smallest that holds the value.
    std::optional<int> HeadWidth, LengthWidth, SourceWidth, FourthWidth;
    QByteArray Skip; // bytes before the numbers; their count goes in the high nibble of T+1
};
inline QByteArray ClipEntry(const TClip& c) {
    const int wh = c.HeadWidth.value_or(WidthOf(c.HeadOffset));
    const int wl = c.LengthWidth.value_or(WidthOf(c.Length));
    const int ws = c.SourceWidth.value_or(WidthOf(c.SourceOffset));
    const int w4 = c.FourthWidth.value_or(WidthOf(c.Fourth));
    auto num = [](uint64_t v, int w) { return w >= 1 && w <= 5 ? UInt(v, w) : QByteArray(); };
    const QByteArray inner = Counted(c.Name) + U8(0) + U8(uint8_t(c.Skip.size() << 4)) +
                             U8(uint8_t((wl << 4) | (wh & 0x0F))) + U8(uint8_t((w4 << 4) | (ws & 0x0F))) +
                             U8(0) + c.Skip + num(c.HeadOffset, wh) + num(c.Length, wl) +
                             num(c.SourceOffset, ws) + num(c.Fourth, w4) + QByteArray(12, char(0xFF));
    return Block(0x2629, Block(0x2628, inner, 2) + U32(0), 5);
}

struct TFade {
    TFade(uint64_t positionOffset = 0, uint64_t length = 0, uint8_t kind = 3)
        : PositionOffset(positionOffset), Length(length), Kind(kind) {}
    uint64_t PositionOffset = 0;
    uint64_t Length = 0;
    uint8_t Kind = 3; // 1 cross fade, 2 fade out, 3 fade in
};
inline QByteArray FadeEntry(const TFade& f) {
    const int wp = WidthOf(f.PositionOffset);
    const int wl = WidthOf(f.Length);
    const QByteArray content = QByteArray(5, 0) + U8(uint8_t((wl << 4) | wp)) + QByteArray(2, 0) +
                               UInt(f.PositionOffset, wp) + UInt(f.Length, wl) + U8(f.Kind) + U8(2) +
                               QByteArray(10, 0);
    return Block(0x262F, content, 2);
}

struct TEvent {
    TEvent(uint32_t index = 0, uint64_t position = 0, bool muted = false, bool fade = false,
           bool second = false)
        : Index(index), Position(position), Muted(muted), Fade(fade), SecondTable(second) {}
    uint32_t Index = 0;
    uint64_t Position = 0; // raw 64-bit field: samples, or TicksPosition(...)
    bool Muted = false;
    bool Fade = false;
    bool SecondTable = false;
};
inline QByteArray EventEntry(const TEvent& e) {
    // The nested block's content starts at D = E + 18.
    const QByteArray d = U8(e.Muted ? 1 : 0) + U8(0) + U32(e.Index) + U8(0) + U64(e.Position) + U8(3) +
                         U16(0xFFFE) + U8(e.SecondTable ? 1 : 0) + QByteArray(3, 0) +
                         QByteArray(8, char(0xFF)) + QByteArray(5, 0);
    return Block(0x1050, Block(0x104F, d, 10) + U8(e.Fade ? 1 : 0) + U8(1), 2);
}

struct TPlaylist {
    TPlaylist(QByteArray name = {}, QList<TEvent> events = {}, std::optional<uint32_t> count = std::nullopt)
        : Name(std::move(name)), Events(std::move(events)), Count(count) {}
    QByteArray Name;
    QList<TEvent> Events;
    std::optional<uint32_t> Count; // the stored event count, when it must differ
};
inline QByteArray PlaylistEntry(const TPlaylist& p) {
    QByteArray content = Counted(p.Name) + U32(p.Count ? *p.Count : uint32_t(p.Events.size()));
    for (const TEvent& e : p.Events)
        content += EventEntry(e);
    return Block(0x1052, content + U16(1), 2);
}

struct TTrack {
    TTrack(QByteArray name = {}, uint16_t playlistIndex = 0)
        : Name(std::move(name)), PlaylistIndex(playlistIndex) {}
    QByteArray Name;
    uint16_t PlaylistIndex = 0;
};
inline QByteArray TrackEntry(const TTrack& t) {
    return Block(0x1014, Counted(t.Name) + U8(0) + U32(1) + U16(t.PlaylistIndex) + QByteArray(5, 0), 2);
}

struct TMarker {
    TMarker(uint16_t number = 1, QByteArray name = {}, uint8_t flags = 2,
            std::optional<uint64_t> position = {})
        : Number(number), Name(std::move(name)), Flags(flags), Position(position) {}
    uint16_t Number = 1;
    QByteArray Name;
    uint8_t Flags = 2;                // bit 1: the location has a position in samples
    std::optional<uint64_t> Position; // raw 64-bit field after the name; none writes no bytes
};
inline QByteArray MarkerEntry(const TMarker& m) {
    QByteArray content = U16(m.Number) + U8(m.Flags) + U8(9) + U16(0) + Counted(m.Name);
    if (m.Position) content += U64(*m.Position) + U64(*m.Position);
    return Block(0x2077, content + QByteArray(16, 0), 14);
}

// The 20-byte header and the blocks, scrambled the way Pro Tools 10 and later do it.
inline QByteArray Scrambled(const QByteArray& blocks, uint8_t seed = 0x3C, uint8_t type = 5) {
    QByteArray file;
    file.append(char(0x03));
    file.append("0010111100101011");
    file.append(char(0));
    file.append(char(type));
    file.append(char(seed));
    file += blocks;
    const uint8_t step = uint8_t(seed * 93);
    for (qsizetype i = 20; i < file.size(); ++i)
        file[i] = char(uint8_t(file[i]) ^ uint8_t(((i >> 12) & 0xFF) * step));
    return file;
}

// A whole session; unset timing fields leave their block out.
struct TSession {
    std::optional<uint32_t> SampleRate = 48000;
    std::optional<uint8_t> RateCode = 7;
    int32_t StartFrame = 0;
    QList<TTempo> Tempos; // empty: no tempo block
    QList<TClip> Clips;
    QList<TClip> Clips2;
    QList<TFade> Fades;
    QList<TPlaylist> Playlists;
    QList<TTrack> Tracks;
    QList<TMarker> Markers;
    QByteArray Extra; // blocks appended after the others

    QByteArray Blocks() const {
        QByteArray out = Block(0x87F2, U32(0));
        if (SampleRate) out += SampleRateBlock(*SampleRate);
        if (RateCode) out += TimecodeBlock(*RateCode, StartFrame);
        if (!Tempos.isEmpty()) out += TempoBlock(Tempos);
        QList<QByteArray> entries;
        for (const TClip& c : Clips2)
            entries.append(ClipEntry(c));
        out += Table(0x262C, entries);
        entries.clear();
        for (const TClip& c : Clips)
            entries.append(ClipEntry(c));
        out += Table(0x262A, entries);
        entries.clear();
        for (const TFade& f : Fades)
            entries.append(FadeEntry(f));
        out += Table(0x2630, entries);
        entries.clear();
        for (const TPlaylist& p : Playlists)
            entries.append(PlaylistEntry(p));
        out += Table(0x1054, entries);
        entries.clear();
        for (const TTrack& t : Tracks)
            entries.append(TrackEntry(t));
        out += Table(0x1015, entries);
        entries.clear();
        for (const TMarker& m : Markers)
            entries.append(MarkerEntry(m));
        out += Table(0x2030, entries);
        return out + Extra;
    }
    QByteArray File(uint8_t seed = 0x3C) const { return Scrambled(Blocks(), seed); }
};

} // namespace PtxWriter
