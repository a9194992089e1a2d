/*
 * Reads a scrambled session file into tables of clips, fades, playlists, tracks and memory
 * locations, and answers per-track and per-marker queries as timecode text. LoadFromBytes
 * unscrambles the bytes in place with UnscramblePTX, splits them into a chain of size-prefixed
 * blocks with PTXBlockChain, then has Decode read the first block of each known content type
 * through a bounds-checked TCursor. Any out-of-range read throws TDamage, which becomes a refusal
 * that resets all state. Decode's order matters: timing and the tempo map come before positions,
 * and fades before playlists, which FoldFades then adjusts. The getters turn sample positions into
 * frames with exact integer arithmetic, then into text through the timecode module.
 */
#include "ImportPTX.h"

#include "LooplineError.h"
#include "Timecode.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace {
// Compared against the first 18 bytes; byte 18 then holds the scrambling type and byte 19 the key
// seed, so the plain header is 20 bytes.
const uint8_t Signature[18] = {0x03, '0', '0', '1', '0', '1', '1', '1', '1',
                               '0',  '0', '1', '0', '1', '0', '1', '1', 0x00};
constexpr int64_t HeaderSize = 20;
constexpr uint8_t BlockMark = 0x5A;
// A block is the mark byte, two unread bytes, a 32-bit little-endian size at +3 and a 16-bit
// content type at +7; the size counts from +7, so a block spans 7 + Size bytes and its content
// starts at +9.
constexpr int64_t BlockHeaderSize = 9;

// Matched against the 16-bit content type in each block header.
enum : uint16_t {
    ctSampleRate = 0x1028,
    ctTimecode = 0x204D,
    ctTempo = 0x2028,
    ctClips1 = 0x262A,
    ctClips2 = 0x262C,
    ctFades = 0x2630,
    ctPlaylists = 0x1054,
    ctTracks = 0x1015,
    ctMarkers = 0x2030,
};

// Sample positions are kept within +-2^60 so that sums of a few of them never overflow.
constexpr int64_t SampleLimit = int64_t(1) << 60;
// Musical (bar|beat) positions count ticks from 10^12 and carry this bit in their top byte.
constexpr uint64_t ZeroTicks = 0xE8D4A51000ULL;
constexpr uint64_t TicksFlag = uint64_t(0x40) << 56;
constexpr uint64_t Low48 = (uint64_t(1) << 48) - 1;

// NaN is the only value unequal to itself and maps to 0; other values are clamped before the cast
// so the conversion cannot overflow, and the cast truncates toward zero.
int64_t ClampSamples(long double v) {
    if (!(v == v)) return 0;
    if (v > SampleLimit) return SampleLimit;
    if (v < -SampleLimit) return -SampleLimit;
    return int64_t(v);
}
int64_t ClampSamples(int64_t v) {
    return std::clamp(v, -SampleLimit, SampleLimit);
}

// Rounds the quotient toward negative infinity where C++ truncates: FloorDiv(-7, 2) is -4, not -3,
// and FloorMod(-7, 2) is 1. b must not be 0.
int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
int64_t FloorMod(int64_t a, int64_t b) {
    return a - FloorDiv(a, b) * b;
}

// What the cursor throws; Load turns it into a refusal naming the block.
struct TDamage {
    QString What;
};

// Bounds-checked reads over [begin, end) of the unscrambled data.
class TCursor {
  public:
    // A negative number marks a top-level cursor whose messages carry no kind, number and offset
    // prefix.
    TCursor(const uint8_t* data, int64_t begin, int64_t end, const char* kind, int64_t number = -1)
        : data(data), begin(begin), end(end), kind(kind), number(number) {}

    int64_t Begin() const { return begin; }
    int64_t End() const { return end; }
    // Written as n <= end - at so that at + n is never formed and cannot overflow.
    bool Contains(int64_t at, int64_t n) const { return at >= begin && n >= 0 && n <= end - at; }

    // Entry cursors prefix the message, e.g. "playlist 3 at offset 1200: ...", so nested failures
    // say which entry broke.
    [[noreturn]] void Fail(const QString& what) const {
        throw TDamage{
            number < 0 ? what : QString("%1 %2 at offset %3: %4").arg(kind).arg(number).arg(begin).arg(what)};
    }

    void Need(int64_t at, int64_t n) const {
        if (!Contains(at, n))
            Fail(QString("%1 byte(s) at offset %2 lie outside %3 (offsets %4 to %5)")
                     .arg(n)
                     .arg(at)
                     .arg(number < 0 ? kind : "it")
                     .arg(begin)
                     .arg(end - 1));
    }
    uint8_t U8(int64_t at) const {
        Need(at, 1);
        return data[at];
    }
    uint16_t U16(int64_t at) const { return uint16_t(UInt(at, 2)); }
    uint32_t U32(int64_t at) const { return uint32_t(UInt(at, 4)); }
    uint64_t U64(int64_t at) const { return UInt(at, 8); }
    // Little-endian unsigned integer of n bytes (n <= 8).
    uint64_t UInt(int64_t at, int n) const {
        Need(at, n);
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | data[at + i];
        return v;
    }
    // A 32-bit byte count followed by that many bytes; after gets the first byte past it.
    QByteArray Text(int64_t at, int64_t& after) const {
        const uint32_t n = U32(at);
        if (!Contains(at + 4, n))
            Fail(QString("the text at offset %1 (%2 bytes) runs past the end").arg(at).arg(n));
        after = at + 4 + n;
        return QByteArray(reinterpret_cast<const char*>(data + at + 4), qsizetype(n));
    }
    // The block (same header as a top-level block) that starts at `at`, inside this one.
    TCursor Entry(int64_t at, const char* entryKind, int64_t entryNumber) const {
        const TCursor entry(data, at, end, entryKind, entryNumber);
        if (!Contains(at, BlockHeaderSize))
            entry.Fail(QString("its header runs past the end of %1").arg(Label()));
        if (data[at] != BlockMark) entry.Fail("it does not start with a block mark");
        const uint32_t size = U32(at + 3);
        if (size < 2 || !Contains(at, int64_t(size) + 7))
            entry.Fail(
                QString("its size %1 at offset %2 does not fit in %3").arg(size).arg(at + 3).arg(Label()));
        return TCursor(data, at, at + 7 + size, entryKind, entryNumber);
    }
    // A 32-bit entry count, checked against the bytes that could hold that many entries.
    uint32_t Count(int64_t at, const char* what) const {
        const uint32_t n = U32(at);
        if (n > (end - at - 4) / BlockHeaderSize)
            Fail(QString("%1 count %2 at offset %3 is more than the %4 bytes after it can hold")
                     .arg(what)
                     .arg(n)
                     .arg(at)
                     .arg(end - at - 4));
        return n;
    }
    // Walks the counted entries that follow the count at `at`, one cursor each.
    template <class F>
    void ForEachEntry(int64_t at, const char* countWhat, const char* entryKind, F&& f) const {
        const uint32_t n = Count(at, countWhat);
        int64_t p = at + 4;
        for (uint32_t i = 0; i < n; ++i) {
            const TCursor e = Entry(p, entryKind, i);
            f(e);
            p = e.End();
        }
    }

  private:
    QString Label() const { return number < 0 ? QString(kind) : QString("%1 %2").arg(kind).arg(number); }
    const uint8_t* data;
    int64_t begin;
    int64_t end;
    const char* kind;
    int64_t number;
};

// Variable-width numbers: 1 to 5 bytes; any other width is 0 and takes no bytes.
int64_t TakeNumber(const TCursor& c, int64_t& at, int width) {
    if (width < 1 || width > 5) return 0;
    const int64_t v = int64_t(c.UInt(at, width));
    at += width;
    return v;
}

// Tabs and line breaks become spaces, so a clip name never holds them.
QString ClipNameText(QByteArray bytes) {
    for (char& ch : bytes)
        if (ch == '\t' || ch == '\n' || ch == '\r') ch = ' ';
    return QString::fromUtf8(bytes);
}

// Rates is indexed by the session's rate code; rows with Num 0 have no rate and Decode refuses
// them.
struct TRate {
    const char* Name;
    int64_t Num; // frames per second as Num / Den; 0 when the code has no rate
    int64_t Den;
    bool DropFrame;
    double FrameRate() const { return Den ? double(Num) / double(Den) : 0; }
};
const TRate Rates[10] = {
    {"NONE", 0, 0, false},
    {"24 Frame", 24, 1, false},
    {"25 Frame", 25, 1, false},
    {"29.97 Frame", 30000, 1001, false},
    {"", 0, 0, false},
    {"29.97 Drop Frame", 30000, 1001, true},
    {"", 0, 0, false},
    {"30 Frame", 30, 1, false},
    {"30 Drop Frame", 30, 1, true},
    {"23.976 Frame", 24000, 1001, false},
};

// Timecode only needs positions within a few centuries; this keeps the exact frame
// arithmetic below inside 64 bits.
constexpr int64_t FrameArithmeticLimit = int64_t(1) << 47;

// nearbyint follows the current rounding mode, half to even by default, before clamping.
int64_t RoundLong(long double v) {
    return ClampSamples(std::nearbyint(v));
}

} // namespace

// Checks length, signature and scrambling type, then XORs every byte after the header with one
// table entry chosen by the byte's 4096-byte page, the page number wrapping after 256. bytes is
// changed in place only when true is returned; reason is set only on false.
bool UnscramblePTX(QByteArray& bytes, QString& reason) {
    if (bytes.size() < HeaderSize) {
        reason = QString("the file is too short (%1 bytes) to be a Pro Tools session").arg(bytes.size());
        return false;
    }
    if (std::memcmp(bytes.constData(), Signature, sizeof Signature) != 0) {
        reason = "not a Pro Tools session (the signature is missing)";
        return false;
    }
    const uint8_t type = uint8_t(bytes[18]);
    if (type != 5) {
        reason = type == 1
                     ? QString("scrambling type 1 is a Pro Tools 5 to 9 session; only Pro Tools 10 and "
                               "later sessions (.ptx) can be read")
                     : QString("unknown scrambling type %1; only Pro Tools 10 and later sessions (.ptx, "
                               "type 5) can be read")
                           .arg(type);
        return false;
    }
    uint8_t table[256];
    // The product is taken modulo 256, as is each table entry.
    const uint8_t step = uint8_t(uint8_t(bytes[19]) * 93);
    for (int i = 0; i < 256; ++i)
        table[i] = uint8_t(i * step);
    // Every byte after the header is scrambled, the last one too.
    char* p = bytes.data();
    const int64_t n = bytes.size();
    for (int64_t i = HeaderSize; i < n; ++i)
        p[i] = char(uint8_t(p[i]) ^ table[(i >> 12) & 0xFF]);
    return true;
}

// Walks blocks from the end of the header while the mark byte is present, stopping quietly at the
// first other byte or the end. A cut-off header, a size below 2 or a size past the end sets
// problem and returns the blocks before it; problem is left untouched otherwise, so callers pass
// it in empty.
QList<TPTXBlock> PTXBlockChain(const QByteArray& bytes, QString* problem) {
    QList<TPTXBlock> chain;
    const auto* d = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int64_t n = bytes.size();
    auto fail = [&](const QString& what) {
        if (problem) *problem = what;
    };
    int64_t p = HeaderSize;
    while (p < n && d[p] == BlockMark) {
        if (n - p < BlockHeaderSize) {
            fail(QString(
                     "the block at offset %1 is cut off: its header runs past the end of the data (%2 bytes)")
                     .arg(p)
                     .arg(n));
            break;
        }
        TPTXBlock b;
        b.Offset = p;
        // The top byte is widened to uint32_t first so shifting it by 24 cannot reach int's sign
        // bit.
        b.Size = uint32_t(d[p + 3] | d[p + 4] << 8 | d[p + 5] << 16 | uint32_t(d[p + 6]) << 24);
        b.ContentType = uint16_t(d[p + 7] | d[p + 8] << 8);
        if (b.Size < 2) {
            fail(QString("block 0x%1 at offset %2 has the impossible size %3")
                     .arg(b.ContentType, 4, 16, QChar(u'0'))
                     .arg(p)
                     .arg(b.Size));
            break;
        }
        // Done in 64 bits; n - p - 7 is at least 2 here, since the header check passed.
        if (int64_t(b.Size) > n - p - 7) {
            fail(QString("block 0x%1 at offset %2 is cut off: its size %3 runs past the end of the data (%4 "
                         "bytes)")
                     .arg(b.ContentType, 4, 16, QChar(u'0'))
                     .arg(p)
                     .arg(b.Size)
                     .arg(n));
            break;
        }
        chain.append(b);
        p += 7 + int64_t(b.Size);
    }
    return chain;
}

// Unknown types give an empty string.
QString PTXContentTypeName(uint16_t contentType) {
    switch (contentType) {
    case ctSampleRate:
        return "sample rate";
    case ctTimecode:
        return "timecode";
    case ctTempo:
        return "tempo map";
    case ctClips1:
        return "clips";
    case ctClips2:
        return "second clip table";
    case ctFades:
        return "fades";
    case ctPlaylists:
        return "playlists";
    case ctTracks:
        return "tracks";
    case ctMarkers:
        return "memory locations";
    default:
        return {};
    }
}

// Open and read errors throw ELooplineError; a file that reads but is not a usable session returns
// 2 with failureReason set, via LoadFromBytes.
uint8_t TOrnPTX::Load(const QString& name) {
    QFile f(name);
    if (!f.open(QIODevice::ReadOnly))
        throw ELooplineError(QString("Cannot open \"%1\": %2").arg(name, f.errorString()));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw ELooplineError(QString("Cannot read \"%1\": %2").arg(name, f.errorString()));
    f.close();
    return LoadFromBytes(std::move(bytes), name);
}

// The tempo map is never left empty, because TicksToSamples dereferences its first element.
void TOrnPTX::Reset() {
    sampleRate = 48000;
    SetTiming(1, 0);
    tempoMap = {TTempo{}};
    clips1.clear();
    clips2.clear();
    fades.clear();
    playlists.clear();
    tracks.clear();
    markers.clear();
}

// Returns 1 on success and 2 on refusal; a refusal resets every table so no half-read session
// survives. bytes is taken by value because unscrambling rewrites it.
uint8_t TOrnPTX::LoadFromBytes(QByteArray bytes, const QString& name) {
    fileName = name;
    sessionName = QFileInfo(name).completeBaseName();
    failureReason.clear();
    Reset();
    auto refuse = [&](const QString& why) {
        Reset();
        failureReason = why;
        return uint8_t(2);
    };
    QString why;
    if (!UnscramblePTX(bytes, why)) return refuse(why);
    const QList<TPTXBlock> chain = PTXBlockChain(bytes, &why);
    if (!why.isEmpty()) return refuse(why);
    try {
        Decode(bytes, chain);
    } catch (const TDamage& d) {
        return refuse(d.What);
    }
    // Every session Pro Tools writes has both; without them the file is cut short or no session.
    for (const uint16_t type : {ctSampleRate, ctTracks})
        if (std::none_of(chain.begin(), chain.end(),
                         [type](const TPTXBlock& b) { return b.ContentType == type; }))
            return refuse(QString("the session has no %1 block (0x%2): the file is cut short or damaged")
                              .arg(PTXContentTypeName(type))
                              .arg(type, 4, 16, QChar(u'0')));
    return 1;
}

// decode reads the first block of a type through a cursor over its content and skips types with no
// block; a TDamage is rethrown with the block's type, name and offset in front, e.g. "block 0x1015
// (tracks) at offset ...".
void TOrnPTX::Decode(const QByteArray& bytes, const QList<TPTXBlock>& chain) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    // The first block of a content type counts, as a search from the start would find it.
    auto find = [&chain](uint16_t type) -> const TPTXBlock* {
        for (const TPTXBlock& b : chain)
            if (b.ContentType == type) return &b;
        return nullptr;
    };
    auto decode = [&](uint16_t type, auto&& read) {
        const TPTXBlock* b = find(type);
        if (!b) return;
        try {
            read(TCursor(data, b->Offset + BlockHeaderSize, b->Offset + 7 + b->Size, "the block"));
        } catch (const TDamage& d) {
            throw TDamage{QString("block 0x%1 (%2) at offset %3: %4")
                              .arg(type, 4, 16, QChar(u'0'))
                              .arg(PTXContentTypeName(type))
                              .arg(b->Offset)
                              .arg(d.What)};
        }
    };

    decode(ctSampleRate, [&](const TCursor& c) {
        // Must fit in 32-bit signed range and be non-zero; frame arithmetic divides by it.
        const uint32_t rate = c.U32(c.Begin() + 2);
        if (rate == 0 || rate > uint32_t(INT32_MAX))
            c.Fail(QString("the sample rate %1 is not usable").arg(rate));
        sampleRate = rate;
    });
    decode(ctTimecode, [&](const TCursor& c) {
        const uint8_t code = c.U8(c.Begin());
        // The start frame is read as a signed 32-bit value.
        const int32_t start = int32_t(c.U32(c.Begin() + 9));
        // Only codes that index a row with a rate reach SetTiming.
        if (code >= std::size(Rates) || Rates[code].Num == 0)
            c.Fail(QString("the timecode rate code %1 has no frame rate").arg(code));
        SetTiming(code, start);
    });
    // Read before playlists and markers, since TimelinePosition converts bar|beat positions
    // through it.
    ReadTempoMap(bytes, find(ctTempo));

    // Both clip blocks share one layout: name text at +18, then after it a skip count in the high
    // nibble of T+1 and two width bytes at T+2 and T+3. Numbers start at T+5+skip; with skip 0 and
    // w1 = 0x34, the head offset takes 4 bytes from T+5 and the length 3 bytes from T+9.
    auto readClips = [&](QList<TPTAudioClipInfo>& table) {
        return [&table](const TCursor& c) {
            c.ForEachEntry(c.Begin(), "entry", "entry", [&](const TCursor& e) {
                const int64_t E = e.Begin();
                int64_t T = 0;
                TPTAudioClipInfo clip;
                clip.Name = ClipNameText(e.Text(E + 18, T));
                const int skip = e.U8(T + 1) >> 4;
                const uint8_t w1 = e.U8(T + 2);
                const uint8_t w2 = e.U8(T + 3);
                int64_t at = T + 5 + skip;
                clip.HeadOffset = TakeNumber(e, at, w1 & 0x0F);
                clip.Length = TakeNumber(e, at, w1 >> 4);
                clip.SourceOffset = TakeNumber(e, at, w2 & 0x0F);
                table.append(clip);
            });
        };
    };
    decode(ctClips1, readClips(clips1));
    decode(ctClips2, readClips(clips2));

    // The width byte at +14 gives position offset and length widths; the byte after both numbers
    // holds the kind in its low two bits.
    decode(ctFades, [&](const TCursor& c) {
        c.ForEachEntry(c.Begin(), "entry", "entry", [&](const TCursor& e) {
            const int64_t E = e.Begin();
            const uint8_t widths = e.U8(E + 14);
            int64_t at = E + 17;
            TPTFadeClipInfo fade;
            fade.PositionOffset = TakeNumber(e, at, widths & 0x0F);
            fade.Length = TakeNumber(e, at, widths >> 4);
            fade.Kind = e.U8(at) & 3;
            fades.append(fade);
        });
    });

    // Fades must already be read, since a fade event indexes the fade table. An event's nested
    // size at +12 locates the byte that is 1 for fade events; a fade event's position moves back
    // by its fade's offset, not below 0, and clip events pick a table by bit 0 at D + 18.
    decode(ctPlaylists, [&](const TCursor& c) {
        c.ForEachEntry(c.Begin(), "entry", "playlist", [&](const TCursor& e) {
            TPTPlaylist pl;
            int64_t q = 0;
            pl.Name = QString::fromUtf8(e.Text(e.Begin() + 9, q));
            e.ForEachEntry(q, "event", "event", [&](const TCursor& ev) {
                const int64_t E = ev.Begin();
                const int64_t D = E + 18;
                const int64_t nestedSize = ev.U32(E + 12);
                TPTPlaylistEvent event;
                event.Unmuted = (ev.U8(D) & 1) == 0;
                event.Index = ev.U32(D + 2);
                event.Position = TimelinePosition(ev.U64(D + 7));
                const bool second = (ev.U8(D + 18) & 1) != 0;
                if (ev.U8(E + 16 + nestedSize) == 1) {
                    // A fade event whose row is missing keeps kind 0: no name, no times.
                    if (event.Index < uint32_t(fades.size())) {
                        const TPTFadeClipInfo& fade = fades[event.Index];
                        event.Kind = fade.Kind;
                        event.Position = std::max<int64_t>(0, event.Position - fade.PositionOffset);
                    }
                } else {
                    event.Kind = second ? ckPTXClip2 : ckPTXClip1;
                }
                pl.Events.append(event);
            });
            // Cached for GetClipCount.
            pl.EventCount = int32_t(pl.Events.size());
            playlists.append(std::move(pl));
        });
    });

    // Runs once every playlist is read, as it edits events and clip rows together.
    FoldFades();

    // A track with an empty name takes its playlist's name, which needs the playlists read first.
    decode(ctTracks, [&](const TCursor& c) {
        c.ForEachEntry(c.Begin(), "entry", "track", [&](const TCursor& e) {
            TPTAudioTrackInfo track;
            int64_t T = 0;
            track.Name = QString::fromUtf8(e.Text(e.Begin() + 9, T));
            track.PlaylistIndex = e.U16(T + 5);
            if (track.Name.isEmpty() && track.PlaylistIndex < playlists.size())
                track.Name = playlists[track.PlaylistIndex].Name;
            tracks.append(track);
        });
    });

    // Flag bit 1 means a sample location follows the name and must be present; bit 0 alone means
    // an optional 8 bytes that count only as a tick position at or past the tick origin. Markers
    // with no location keep the default position and get " - VIEW" appended.
    decode(ctMarkers, [&](const TCursor& c) {
        c.ForEachEntry(c.Begin(), "entry", "memory location", [&](const TCursor& e) {
            const int64_t E = e.Begin();
            TPTMarkerInfo m;
            m.Number = e.U16(E + 9);
            const uint8_t flags = e.U8(E + 11);
            int64_t at = 0;
            m.Name = QString::fromUtf8(e.Text(E + 15, at));
            uint64_t raw = 0;
            m.HasLocation = (flags & 2) != 0;
            if (m.HasLocation) {
                raw = e.U64(at);
            } else if ((flags & 1) && e.Contains(at, 8)) {
                // Bar|beat locations have bit 0 instead and a position in ticks.
                raw = e.U64(at);
                m.HasLocation = (raw & TicksFlag) && (raw & Low48) >= ZeroTicks;
            }
            if (m.HasLocation)
                m.Position = TimelinePosition(raw);
            else
                m.Name += " - VIEW";
            markers.append(m);
        });
    });
    // The session's own text export lists markers by location, then number; the file holds them
    // in the order they were made.
    std::stable_sort(markers.begin(), markers.end(), [](const TPTMarkerInfo& a, const TPTMarkerInfo& b) {
        // Markers with equal position and number keep file order, since the sort is stable.
        return a.Position != b.Position ? a.Position < b.Position : a.Number < b.Number;
    });
}

// code is not range-checked here; Reset passes 1 and Decode passes only checked codes. The rate
// fields are set before the two texts because FramesToText reads them.
void TOrnPTX::SetTiming(uint8_t code, int32_t start) {
    const TRate& r = Rates[code];
    rateCode = code;
    rateNum = r.Num;
    rateDen = r.Den;
    frameRate = r.FrameRate();
    dropFrame = r.DropFrame;
    startFrame = start;
    startTimecode = FramesToText(start);
    zeroLength = FramesToText(0);
}

// Each 61-byte event from content +15 gives its tick position at +34, the tempo's double bits at
// +44 and ticks per beat at +52. A bad value, an event earlier than the one before, or a failed
// read keeps the single default tempo, since the map is assigned only at the end. Each tempo's
// Samples is accumulated from the previous tempo.
void TOrnPTX::ReadTempoMap(const QByteArray& bytes, const TPTXBlock* block) {
    // Only clips on bar|beat tracks need it; a map we cannot read falls back to 120 bpm
    // in quarter notes rather than refusing the session.
    tempoMap = {TTempo{}};
    if (!block) return;
    constexpr int64_t EventSize = 61;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const TCursor c(data, block->Offset + BlockHeaderSize, block->Offset + 7 + block->Size, "the block");
    QList<TTempo> map;
    try {
        const uint32_t n = c.U32(c.Begin() + 11);
        // Content of 15 + 122 bytes allows at most 2 events; a zero count keeps the default.
        if (n == 0 || n > (c.End() - c.Begin() - 15) / EventSize) return;
        for (uint32_t i = 0; i < n; ++i) {
            const int64_t at = c.Begin() + 15 + int64_t(i) * EventSize;
            const uint64_t pos = c.U64(at + 34);
            const uint64_t bits = c.U64(at + 44);
            const uint64_t beat = c.U64(at + 52);
            TTempo t;
            // memcpy reinterprets the 64 bits as a double without breaking aliasing rules.
            std::memcpy(&t.BeatsPerMinute, &bits, sizeof bits);
            // A NaN tempo fails the range test, as comparisons with NaN are false.
            if (pos < ZeroTicks || pos - ZeroTicks > Low48 ||
                !(t.BeatsPerMinute >= 1 && t.BeatsPerMinute <= 10000) || beat == 0 || beat > Low48)
                return;
            t.Ticks = int64_t(pos - ZeroTicks);
            t.TicksPerBeat = int64_t(beat);
            if (!map.isEmpty()) {
                if (t.Ticks < map.last().Ticks) return;
                t.Samples = SamplesAfter(map.last(), t.Ticks);
            }
            map.append(t);
        }
    } catch (const TDamage&) {
        return;
    }
    tempoMap = map;
}

// At 48000 Hz, 120 bpm and 960 ticks per beat, 1920 ticks past the tempo start is 2 beats, giving
// t.Samples + 2 × 48000 × 60 / 120 = t.Samples + 48000. Ticks before t.Ticks give samples before
// t.Samples.
int64_t TOrnPTX::SamplesAfter(const TTempo& t, int64_t ticks) const {
    const long double beats = (long double)(ticks - t.Ticks) / t.TicksPerBeat;
    return ClampSamples(t.Samples + RoundLong(beats * sampleRate * 60 / t.BeatsPerMinute));
}

int64_t TOrnPTX::TicksToSamples(int64_t ticks) const {
    // The last tempo that starts at or before the position (the map is in order); the
    // first one for a position before it.
    auto it = std::upper_bound(tempoMap.cbegin(), tempoMap.cend(), ticks,
                               [](int64_t t, const TTempo& tempo) { return t < tempo.Ticks; });
    // upper_bound finds the first tempo starting after ticks, so the one before it applies; a
    // position before the first tempo extrapolates backward from it.
    return SamplesAfter(it == tempoMap.cbegin() ? *it : *(it - 1), ticks);
}

// With the tick flag set, the low 48 bits minus the tick origin are converted through the tempo
// map and floored at 0; otherwise raw is a sample count capped at 2^60.
int64_t TOrnPTX::TimelinePosition(uint64_t raw) const {
    if (raw & TicksFlag)
        return std::max<int64_t>(0, TicksToSamples(int64_t(raw & Low48) - int64_t(ZeroTicks)));
    return raw > uint64_t(SampleLimit) ? SampleLimit : int64_t(raw);
}

// Each fade event with a fade row stretches its neighbouring clips to reach across it and records
// the fade length on them. n is read once; the loop adds no events.
void TOrnPTX::FoldFades() {
    for (TPTPlaylist& pl : playlists) {
        QList<TPTPlaylistEvent>& events = pl.Events;
        const qsizetype n = events.size();
        for (qsizetype i = 0; i < n; ++i) {
            const uint8_t kind = events[i].Kind;
            if (!IsFadeKind(kind)) continue;
            const TPTFadeClipInfo* fade = FadeRow(events[i]);
            if (!fade) continue;
            const int64_t P = events[i].Position;
            const int64_t L = fade->Length;
            // A neighbour that is itself a fade, or whose row is missing, has no clip to change.
            auto clipOf = [this](const TPTPlaylistEvent& e) -> TPTAudioClipInfo* {
                QList<TPTAudioClipInfo>* table = e.Kind == ckPTXClip1   ? &clips1
                                                 : e.Kind == ckPTXClip2 ? &clips2
                                                                        : nullptr;
                return table && e.Index < uint32_t(table->size()) ? &(*table)[e.Index] : nullptr;
            };
            // A clip at 1000 with length 500 and head offset 0 ends at 1500; a fade at 1400 of
            // length 200 ends at 1600, so over is 100, the clip grows to 600 and its fade-out is
            // 200.
            if ((kind == ckCrossFade || kind == ckFadeOut) && i > 0) {
                TPTPlaylistEvent& before = events[i - 1];
                if (TPTAudioClipInfo* clip = clipOf(before)) {
                    const int64_t end = before.Position + clip->Length - clip->HeadOffset;
                    const int64_t over = P + L - end;
                    // A fade that ends exactly at the clip's end is its fade-out too.
                    if (over >= 0 && end >= P) {
                        before.FadeOutLength = L;
                        if (over > 0) clip->Length = ClampSamples(clip->Length + over);
                    }
                }
            }
            // A clip starting at 2000 with head offset 0 and a fade at 1900 of length 200 give
            // over 100: the clip moves to 1900, grows by 100, and its source and head offsets
            // shrink by 100, not below 0.
            if ((kind == ckCrossFade || kind == ckFadeIn) && i + 1 < n) {
                TPTPlaylistEvent& after = events[i + 1];
                if (TPTAudioClipInfo* clip = clipOf(after)) {
                    const int64_t start = after.Position - clip->HeadOffset;
                    const int64_t over = start - P;
                    // A fade that starts exactly at the clip's start is its fade-in too.
                    if (over >= 0 && P + L >= start) {
                        after.FadeInLength = L;
                        if (over > 0) {
                            after.Position = ClampSamples(after.Position - over);
                            clip->Length = ClampSamples(clip->Length + over);
                            clip->SourceOffset = std::max<int64_t>(0, clip->SourceOffset - over);
                            clip->HeadOffset = std::max<int64_t>(0, clip->HeadOffset - over);
                        }
                    }
                }
            }
        }
    }
}

// d is never 0: each rate with a non-zero Num has a non-zero Den, and sampleRate is at least 1.
// FloorDiv keeps rest in [0, d) for negative positions too. At 25 fps and 48000 Hz, 1000 samples
// give q 0 and rest 25000; twice 50000 exceeds 48000, so the result is 1 frame.
int64_t TOrnPTX::SamplesToFrames(int64_t samples) const {
    // Exactly n x rate / sample rate, rounded half to even: no platform's long double
    // decides a tie.
    const int64_t n = std::clamp(samples, -FrameArithmeticLimit, FrameArithmeticLimit);
    const int64_t d = rateDen * int64_t(sampleRate);
    const int64_t q = FloorDiv(n, d);
    const int64_t rest = (n - q * d) * rateNum; // below d x 30000 < 2^57
    int64_t frames = q * rateNum + rest / d;
    const int64_t twice = 2 * (rest % d);
    if (twice > d || (twice == d && (frames & 1))) ++frames;
    return frames;
}

// FloorMod wraps negatives forward, so one frame before zero shows as the day's last frame; a
// non-positive day gives all-zero text.
QString TOrnPTX::FramesToText(int64_t t) const {
    // The day wraps first, so the frame count fits the timecode module's 32 bits.
    const int32_t day = FramesPerDay(frameRate, dropFrame);
    if (day <= 0) return "00:00:00:00";
    return ::FramesToText(int32_t(FloorMod(t, day)), dropFrame, frameRate);
}

// Adds the session's start frame, so sample 0 shows the start timecode.
QString TOrnPTX::SessionTimecode(int64_t samples) const {
    return FramesToText(SamplesToFrames(samples) + startFrame);
}

// Lengths get no start offset; zero uses the text cached by SetTiming.
QString TOrnPTX::LengthTimecode(int64_t samples) const {
    if (samples == 0 && !zeroLength.isNull()) return zeroLength;
    return FramesToText(SamplesToFrames(samples));
}

// Out-of-range codes and rows with empty names both give an empty string.
QString TOrnPTX::GetTimecodeFormat() {
    return rateCode < std::size(Rates) ? QString(Rates[rateCode].Name) : QString();
}

// clip is an index into the track's playlist events; any out-of-range track, playlist or clip
// index gives nullptr.
const TPTPlaylistEvent* TOrnPTX::Event(int32_t track, int32_t clip) const {
    if (track < 0 || track >= tracks.size()) return nullptr;
    const uint16_t pl = tracks[track].PlaylistIndex;
    if (pl >= playlists.size() || clip < 0 || clip >= playlists[pl].Events.size()) return nullptr;
    return &playlists[pl].Events[clip];
}

// Only the two clip kinds map to a table; any other kind or a missing row gives nullptr.
const TPTAudioClipInfo* TOrnPTX::ClipRow(const TPTPlaylistEvent& e) const {
    const QList<TPTAudioClipInfo>* table = e.Kind == ckPTXClip1   ? &clips1
                                           : e.Kind == ckPTXClip2 ? &clips2
                                                                  : nullptr;
    return table && e.Index < uint32_t(table->size()) ? &(*table)[e.Index] : nullptr;
}

// The kind is not checked here; callers test IsFadeKind first.
const TPTFadeClipInfo* TOrnPTX::FadeRow(const TPTPlaylistEvent& e) const {
    return e.Index < uint32_t(fades.size()) ? &fades[e.Index] : nullptr;
}

QString TOrnPTX::GetTrackName(int32_t track) {
    return track >= 0 && track < tracks.size() ? tracks[track].Name : QString();
}

QString TOrnPTX::GetTrackComments(int32_t track) {
    return track >= 0 && track < tracks.size() ? tracks[track].Comments : QString();
}

// Uses the count cached when the playlist was read.
int32_t TOrnPTX::GetClipCount(int32_t track) {
    if (track < 0 || track >= tracks.size()) return 0;
    const uint16_t pl = tracks[track].PlaylistIndex;
    return pl < playlists.size() ? playlists[pl].EventCount : 0;
}

uint8_t TOrnPTX::GetClipKind(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    return e ? e->Kind : 0;
}

// Fade kinds get fixed labels; clips with no row and unknown kinds get an empty name.
QString TOrnPTX::GetClipName(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    if (!e) return {};
    switch (e->Kind) {
    case ckCrossFade:
        return "(cross fade)";
    case ckFadeOut:
        return "(fade out)";
    case ckFadeIn:
        return "(fade in)";
    case ckPTXClip1:
    case ckPTXClip2: {
        const TPTAudioClipInfo* row = ClipRow(*e);
        return row ? row->Name : QString();
    }
    default:
        return {};
    }
}

namespace {
bool IsClipKind(uint8_t kind) {
    return kind == ckPTXClip1 || kind == ckPTXClip2;
}
// Used in place of a clip row whose index is past its table, so start and end still follow the
// event's position.
const TPTAudioClipInfo NoClip;
} // namespace

// Non-clip and missing events report session position 0, i.e. the start timecode; a clip starts at
// its position minus its head offset.
QString TOrnPTX::GetClipStart(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    if (!e || !IsClipKind(e->Kind)) return SessionTimecode(0);
    const TPTAudioClipInfo* row = ClipRow(*e);
    if (!row) row = &NoClip;
    return SessionTimecode(e->Position - row->HeadOffset);
}

// The end is the start plus the clip row's length.
QString TOrnPTX::GetClipEnd(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    if (!e || !IsClipKind(e->Kind)) return SessionTimecode(0);
    const TPTAudioClipInfo* row = ClipRow(*e);
    if (!row) row = &NoClip;
    return SessionTimecode(e->Position + row->Length - row->HeadOffset);
}

// Fades report their fade row's length, clips their row's length; any other kind gives a message
// naming the event's index.
QString TOrnPTX::GetClipDuration(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    if (!e) return LengthTimecode(0);
    if (IsFadeKind(e->Kind)) {
        const TPTFadeClipInfo* fade = FadeRow(*e);
        return LengthTimecode(fade ? fade->Length : 0);
    }
    if (IsClipKind(e->Kind)) {
        const TPTAudioClipInfo* row = ClipRow(*e);
        return LengthTimecode(row ? row->Length : 0);
    }
    return QString("Unknown clip type clip ID: %1").arg(e->Index);
}

// Fade lengths are set only by FoldFades.
QString TOrnPTX::GetClipFadeIn(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    return LengthTimecode(e ? e->FadeInLength : 0);
}

QString TOrnPTX::GetClipFadeOut(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    return LengthTimecode(e ? e->FadeOutLength : 0);
}

// Source offsets are shown as lengths, without the session start.
QString TOrnPTX::GetClipSourceStart(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    const TPTAudioClipInfo* row = e && IsClipKind(e->Kind) ? ClipRow(*e) : nullptr;
    return LengthTimecode(row ? row->SourceOffset : 0);
}

QString TOrnPTX::GetClipSourceEnd(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    const TPTAudioClipInfo* row = e && IsClipKind(e->Kind) ? ClipRow(*e) : nullptr;
    return LengthTimecode(row ? row->SourceOffset + row->Length : 0);
}

// A missing event counts as muted.
bool TOrnPTX::GetClipUnmuted(int32_t track, int32_t clip) {
    const TPTPlaylistEvent* e = Event(track, clip);
    return e && e->Unmuted;
}

// The marker number is narrowed to 16 bits; out-of-range indexes give 0.
int16_t TOrnPTX::GetMarkerNumber(int32_t marker) {
    return marker >= 0 && marker < markers.size() ? int16_t(markers[marker].Number) : int16_t(0);
}

// Markers are sorted by position, so indexes follow timeline order; an out-of-range index shows
// the start timecode.
QString TOrnPTX::GetMarkerTimecode(int32_t marker) {
    return SessionTimecode(marker >= 0 && marker < markers.size() ? markers[marker].Position : 0);
}

QString TOrnPTX::GetMarkerName(int32_t marker) {
    return marker >= 0 && marker < markers.size() ? markers[marker].Name : QString();
}

QString TOrnPTX::GetMarkerComments(int32_t marker) {
    return marker >= 0 && marker < markers.size() ? markers[marker].Comments : QString();
}
