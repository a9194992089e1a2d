#include "ExportMidi.h"

#include "CodePage.h"
#include "ExportFiles.h"
#include "ExportHost.h"
#include "ExportLists.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace {

constexpr int TicksPerQuarter = 9600;
constexpr double TicksPerSecond = 19200.0; // at 500000 microseconds per quarter note
constexpr int64_t MaxDelta = 0x0FFFFFFF;   // the largest four-byte delta
constexpr int BeepLength = 4;              // frames
constexpr uint8_t BeepVelocity = 0x50;

struct TMidiSettings {
    bool markers, streamers, sysex, countOff, textCues;
    int noteLength; // frames
    double advanceSeconds;
    uint8_t velocity, colour, cueNote, beepNote;
    int beepCount, beepSpacing;
    int codePage;

    bool StreamerTrack() const { return streamers || sysex; }
    bool AnyTrack() const { return markers || StreamerTrack() || countOff || textCues; }
};

TMidiSettings ReadSettings() {
    const TPrefs& p = Prefs();
    TMidiSettings s;
    s.markers = p.GenerateMIDIMarkers.Value();
    s.streamers = p.GenerateMIDIStreamers.Value();
    s.sysex = p.GenerateMIDIStreamersSYSEX.Value();
    s.countOff = p.GenerateMIDICountOff.Value();
    s.textCues = p.GenerateMIDITextCues.Value();
    s.noteLength = p.MIDIStreamersNoteFrameLength.Value();
    if (s.noteLength == 0) s.noteLength = 4;
    s.advanceSeconds = p.MIDIStreamersNoteAdvance.Value();
    s.velocity = uint8_t(p.MIDIStreamersVelocity.Value() & 0x7F);
    s.colour = uint8_t(p.MIDIStreamerColour.Value());
    // The cue notes take the count-off note setting and the beeps the streamer note setting.
    s.cueNote = uint8_t(p.MIDICountOffNote.Value() & 0x7F);
    s.beepNote = uint8_t(p.MIDIStreamersNote.Value() & 0x7F);
    s.beepCount = p.MIDICountOffBeepCount.Value();
    s.beepSpacing = p.MIDICountOffFrameSpacing.Value();
    s.codePage = SystemTextCodePage();
    return s;
}

// The rate that frame counts are turned into ticks at: NTSC rates exactly.
double TickRate(double frameRate) {
    if (std::abs(frameRate - 23.976) < 0.0001) return 24000.0 / 1001.0;
    if (std::abs(frameRate - 29.97) < 0.0001) return 30000.0 / 1001.0;
    return frameRate;
}

void AppendVLQ(QByteArray& out, uint32_t v) {
    char bytes[5];
    int n = 0;
    bytes[n++] = char(v & 0x7F);
    while (v >>= 7)
        bytes[n++] = char(0x80 | (v & 0x7F));
    while (n > 0)
        out.append(bytes[--n]);
}

void AppendBE32(QByteArray& out, uint32_t v) {
    out.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
}

// Uint8 bytes to a QByteArray without sign warnings.
template <class... B> QByteArray Bytes(B... b) {
    const char bytes[] = {char(uint8_t(b))...};
    return QByteArray(bytes, qsizetype(sizeof...(b)));
}

// One track's event data. Events are given at absolute frame times that never go backwards;
// each delta is converted to ticks on its own, as the reference writer does.
class TMidiTrack {
  public:
    TMidiTrack(int64_t start, double tickRate) : at(start), tickRate(tickRate) {}

    QByteArray data;

    void Event(int64_t frame, const QByteArray& bytes) {
        const int64_t frames = std::max<int64_t>(frame - at, 0);
        at = std::max(at, frame);
        Delta(Ticks(frames));
        data.append(bytes);
    }
    // Meta events at the very start of the track.
    void StartMeta(const QByteArray& bytes) {
        data.append('\0');
        data.append(bytes);
    }
    void MetaText(int64_t frame, uint8_t type, const QByteArray& text) {
        QByteArray b = Bytes(0xFF, type);
        AppendVLQ(b, uint32_t(text.size()));
        b.append(text);
        Event(frame, b);
    }
    QByteArray Chunk() const {
        QByteArray out("MTrk");
        const QByteArray end = data + Bytes(0x00, 0xFF, 0x2F, 0x00);
        AppendBE32(out, uint32_t(end.size()));
        return out + end;
    }

  private:
    int64_t at; // frame of the last event
    double tickRate;

    int64_t Ticks(int64_t frames) const {
        const double t = std::nearbyint(double(frames) * TicksPerSecond / tickRate);
        if (!(t > 0)) // also NaN from a zero rate
            return 0;
        return t > 1e15 ? int64_t(1e15) : int64_t(t);
    }
    void Delta(int64_t ticks) {
        // A delta beyond four VLQ bytes is carried by empty text events.
        while (ticks > MaxDelta) {
            AppendVLQ(data, uint32_t(MaxDelta));
            data.append(Bytes(0xFF, 0x01, 0x00));
            ticks -= MaxDelta;
        }
        AppendVLQ(data, uint32_t(ticks));
    }
};

uint8_t SmpteRateBits(const TSessionData& info) {
    switch (info.Timebase) {
    case 24:
        return 0x00;
    case 25:
        return 0x20;
    case 30:
        return info.DropFrame ? 0x40 : 0x60;
    default:
        break;
    }
    // Sessions from Pro Tools files carry no timebase: take the nearest SMPTE rate.
    const int32_t r = RoundHalfEven(info.FrameRate);
    if (r == 25 || r == 50) return 0x20;
    if (r == 24 || r == 48) return 0x00;
    return info.DropFrame ? 0x40 : 0x60;
}

// When the streamers and count-offs of an entry's cues fall. A streamer or a count-off is
// written only when the previous one on its track has ended by the time it would start.
struct TMidiTiming {
    QList<int64_t> starts;      // per cue, frames
    QList<qsizetype> order;     // the cues in time order; ties keep list order
    QList<int64_t> streamers;   // the frame each streamer written starts at, ascending
    QList<int64_t> countOffs;   // the frame of each count-off's first beep, ascending
    QList<TMidiCueTiming> cues; // per cue
};

TMidiTiming PlanTiming(const TSessionData& info, const TExportTrack& entry, const TMidiSettings& s) {
    const double rate = info.FrameRate;
    const bool drop = info.DropFrame;
    const int64_t t0 = TextToFrames(info.StartTC, drop, rate);
    const int64_t advance = RoundHalfEven(s.advanceSeconds * rate);
    const int64_t countOffSpan = int64_t(s.beepCount) * s.beepSpacing;
    const int64_t countOffLength = int64_t(std::max(s.beepCount, 1) - 1) * s.beepSpacing + BeepLength;
    // Without the cue note, a sysex streamer holds the track only at its start.
    const int64_t streamerLength = s.streamers ? s.noteLength : 0;

    const TClipRefs& cues = entry.Clips;
    TMidiTiming m;
    m.starts.resize(cues.size());
    m.cues.resize(cues.size());
    for (qsizetype i = 0; i < cues.size(); ++i)
        m.starts[i] = TextToFrames(cues[i].StartTC, drop, rate);
    m.order.resize(cues.size());
    std::iota(m.order.begin(), m.order.end(), qsizetype(0));
    std::stable_sort(m.order.begin(), m.order.end(),
                     [&](qsizetype a, qsizetype b) { return m.starts[a] < m.starts[b]; });

    // The end of the last streamer and count-off written, and the cue they belong to.
    int64_t streamerFree = t0, countOffFree = t0;
    int32_t streamerOwner = -1, countOffOwner = -1;
    auto streamer = [&](int64_t x, qsizetype cue) {
        const int64_t on = x - advance;
        if (on < streamerFree) return false;
        m.streamers.append(on);
        streamerFree = on + streamerLength;
        streamerOwner = int32_t(cue);
        return true;
    };
    for (qsizetype i : m.order) {
        TMidiCueTiming& c = m.cues[i];
        const int64_t t = m.starts[i];
        if (s.StreamerTrack()) {
            c.StreamerBlockedBy = streamerOwner;
            // A cue's supplementary lines get streamers only after the cue's own.
            c.Streamer = streamer(t, i);
            for (const QString& supp : cues[i].SuppCues)
                if (!c.Streamer || !streamer(TextToFrames(supp, drop, rate), i))
                    c.DroppedSuppCues.append(supp);
        }
        if (s.countOff) {
            const int64_t first = t - countOffSpan;
            c.CountOffBlockedBy = countOffOwner;
            if ((c.CountOff = first >= countOffFree)) {
                m.countOffs.append(first);
                countOffFree = first + countOffLength;
                countOffOwner = int32_t(i);
            }
        }
    }
    return m;
}

// The readers refuse such rates, but a backup without "Frame Rate" still gives 0: every delta
// would then be hundreds of megabytes of filler.
void CheckFrameRate(const TSessionData& info) {
    if (!UsableFrameRate(info.FrameRate))
        throw ELooplineError(
            QStringLiteral("Cannot write the MIDI files: the session's frame rate %1 is not usable")
                .arg(info.FrameRate));
}

QByteArray FileBytes(const TPTSessionData& session, const TExportTrack& entry, const TMidiSettings& s) {
    const TSessionData& info = session.Info;
    const double rate = info.FrameRate;
    const bool drop = info.DropFrame;
    const double tickRate = TickRate(rate);
    const int64_t t0 = TextToFrames(info.StartTC, drop, rate);
    const uint8_t sysexDuration = uint8_t(RoundHalfEven(s.advanceSeconds * 10) & 0x7F);

    const bool streamerTrack = s.StreamerTrack();
    TMidiTrack markers(t0, tickRate), streamers(t0, tickRate), countOff(t0, tickRate), textCues(t0, tickRate);
    TMidiTrack* const all[4] = {&markers, &streamers, &countOff, &textCues};
    const bool enabled[4] = {s.markers, streamerTrack, s.countOff, s.textCues};
    static const char* const names[4] = {"ADR Markers", "Streamers", "Count Off", "Text Cues"};

    int trackCount = 0;
    for (int k = 0; k < 4; ++k) {
        if (!enabled[k]) continue;
        if (trackCount++ == 0) {
            const TTimecode tc = ParseTimecode(info.StartTC);
            all[k]->StartMeta(Bytes(0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20));
            all[k]->StartMeta(Bytes(0xFF, 0x58, 0x04, 0x04, 0x02, 0x18, 0x08));
            all[k]->StartMeta(Bytes(0xFF, 0x54, 0x05, SmpteRateBits(info) | (tc.Hours & 0x1F), tc.Minutes,
                                    tc.Seconds, tc.Frames, 0x00));
        }
        QByteArray name = Bytes(0xFF, 0x03);
        AppendVLQ(name, uint32_t(qstrlen(names[k])));
        name.append(names[k]);
        all[k]->StartMeta(name);
    }

    const TMidiTiming timing = PlanTiming(info, entry, s);
    const TClipRefs& cues = entry.Clips;
    for (qsizetype i : timing.order) {
        const int64_t t = timing.starts[i];
        // A file cannot hold an event before its start.
        if (t < t0) continue;
        if (s.markers) markers.MetaText(t, 0x06, EncodeCodePage(cues[i].CueNumber, s.codePage));
        if (s.textCues) textCues.MetaText(t, 0x07, EncodeCodePage(cues[i].Name, s.codePage));
    }
    for (const int64_t on : timing.streamers) {
        if (s.streamers) {
            streamers.Event(on, Bytes(0x90, s.cueNote, s.velocity));
            if (s.sysex) streamers.Event(on, Bytes(0xF0, 0x04, 0x7F, 0x10 + s.colour, sysexDuration, 0xF7));
            streamers.Event(on + s.noteLength, Bytes(0x80, s.cueNote, s.velocity));
        } else {
            streamers.Event(on, Bytes(0xF0, 0x04, 0x7F, 0x10 + s.colour, sysexDuration, 0xF7));
        }
    }
    for (const int64_t first : timing.countOffs)
        for (int b = 0; b < std::max(s.beepCount, 1); ++b) {
            const int64_t on = first + int64_t(b) * s.beepSpacing;
            countOff.Event(on, Bytes(0x90, s.beepNote, BeepVelocity));
            countOff.Event(on + BeepLength, Bytes(0x80, s.beepNote, BeepVelocity));
        }

    QByteArray out("MThd");
    AppendBE32(out, 6);
    out.append(Bytes(0x00, 0x01, 0x00, trackCount, TicksPerQuarter >> 8, TicksPerQuarter & 0xFF));
    for (int k = 0; k < 4; ++k)
        if (enabled[k]) out.append(all[k]->Chunk());
    return out;
}

} // namespace

bool MidiTracksOn() {
    return ReadSettings().AnyTrack();
}

QByteArray MidiFileBytes(const TPTSessionData& session, int32_t entry) {
    if (entry < 0 || entry >= session.ExportTracks.size())
        throw std::out_of_range("ExportTracks entry out of range");
    CheckFrameRate(session.Info);
    return FileBytes(session, session.ExportTracks[entry], ReadSettings());
}

TMidiCueTimings MidiCueTimings(const TPTSessionData& session, int32_t entry) {
    if (entry < 0 || entry >= session.ExportTracks.size())
        throw std::out_of_range("ExportTracks entry out of range");
    const TMidiSettings s = ReadSettings();
    TMidiCueTimings r;
    r.StreamerTrack = s.StreamerTrack();
    r.CountOffTrack = s.countOff;
    r.Cues = PlanTiming(session.Info, session.ExportTracks[entry], s).cues;
    return r;
}

QByteArray MidiSessionInfoBytes(const TPTSessionData& session) {
    return EncodeCodePage(
        QStringLiteral("Session start time for correct alignment of markers / cue beeps:\n\n") +
            session.Info.StartTC + u'\n',
        SystemTextCodePage());
}

void WriteMidiFiles(TPTSessionData& session, const QString& exportFolder) {
    const TMidiSettings settings = ReadSettings();
    if (session.ExportTracks.isEmpty() || !settings.AnyTrack()) return;
    CheckFrameRate(session.Info);
    SaveReportFile(SectionReportPath(session, exportFolder, QStringLiteral("MIDI")) +
                       QStringLiteral("MIDI SESSION INFO.txt"),
                   MidiSessionInfoBytes(session));
    const QString midiFolder = exportFolder + QStringLiteral("/MIDI");
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        BeforeCharacterFiles(i, session.ExportTracks.size());
        const QByteArray bytes = FileBytes(session, session.ExportTracks[i], settings);
        SaveReportFile(TrackReportPath(session, midiFolder, QStringLiteral(".mid"), i), bytes);
        // The grouped copy is written the same atomic way rather than copied.
        SaveReportFile(GroupedReportPath(session, exportFolder, QStringLiteral(".mid"), i), bytes);
    }
}
