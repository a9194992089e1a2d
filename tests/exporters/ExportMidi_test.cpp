// The MIDI writer: every event of small sessions decoded with its delta, the files of an
// export, and the same files read back by an independent MIDI reader (python3-mido).
#include "CodePage.h"
#include "ExportMidi.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "StringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values readably in this file's failure messages.
static void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// ---- a strict reader of what the writer produces ----

struct TDecoded {
    // -1 marks a header field that was never read. Error stays empty only when the whole file
    // decoded.
    int format = -1, trackCount = -1, division = -1;
    QList<QStringList> tracks; // per track: "<delta ticks> <event bytes in hex>"
    QString error;
};

// A cursor over a byte array, used both for the file and for each track's data. Every read checks
// its bounds and throws std::runtime_error, which Decode turns into its error text. It holds a
// reference, so the array must outlive the reader.
class TReader {
  public:
    explicit TReader(const QByteArray& b) : b(b) {}
    bool AtEnd() const { return pos >= b.size(); }
    qsizetype Pos() const { return pos; }
    uint8_t Byte() {
        if (pos >= b.size()) throw std::runtime_error("read past the end");
        return uint8_t(b[pos++]);
    }
    // Reads n bytes big-endian. For example, 00 00 25 80 gives 9600.
    uint32_t BE(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 8) | Byte();
        return v;
    }
    // Each byte gives seven bits, and the high bit is set on every byte except the last. For
    // example, 81 48 gives 1 * 128 + 0x48 = 200. A fifth byte is rejected, which caps a delta at
    // 0x0FFFFFFF.
    uint32_t VLQ() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint8_t c = Byte();
            v = (v << 7) | (c & 0x7F);
            if (!(c & 0x80)) return v;
        }
        throw std::runtime_error("VLQ longer than four bytes");
    }
    QByteArray Take(qsizetype n) {
        // A negative length, or one past the end, throws before anything is copied.
        if (n < 0 || pos + n > b.size()) throw std::runtime_error("chunk or event runs past the end");
        const QByteArray r = b.mid(pos, n);
        pos += n;
        return r;
    }

  private:
    const QByteArray& b;
    qsizetype pos = 0;
};

// Bytes as uppercase hex pairs separated by spaces, such as "FF 2F 00".
QString Hex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// Decodes a whole file; any byte the format does not account for is an error.
TDecoded Decode(const QByteArray& file) {
    TDecoded d;
    try {
        TReader r(file);
        // The header chunk must carry exactly six bytes of format, track count and division.
        if (r.Take(4) != "MThd" || r.BE(4) != 6) throw std::runtime_error("bad header chunk");
        d.format = int(r.BE(2));
        d.trackCount = int(r.BE(2));
        d.division = int(r.BE(2));
        for (int t = 0; t < d.trackCount; ++t) {
            if (r.Take(4) != "MTrk") throw std::runtime_error("missing MTrk");
            // Each track's bytes get their own reader, so an event that runs past its chunk is an
            // error even when later chunks follow.
            const QByteArray data = r.Take(r.BE(4));
            TReader e(data);
            QStringList events;
            bool ended = false;
            while (!e.AtEnd()) {
                // End of track must be the last event in its chunk.
                if (ended) throw std::runtime_error("events after end of track");
                const uint32_t delta = e.VLQ();
                const qsizetype start = e.Pos();
                // Running status is rejected. Every event must carry its own status byte, and only
                // meta, sysex, note-on and note-off are known.
                const uint8_t status = e.Byte();
                if (status == 0xFF) {
                    const uint8_t type = e.Byte();
                    e.Take(e.VLQ());
                    ended = type == 0x2F;
                } else if (status == 0xF0) {
                    e.Take(e.VLQ());
                } else if ((status & 0xF0) == 0x80 || (status & 0xF0) == 0x90) {
                    // Note and velocity must both be 7-bit data bytes.
                    if (e.Byte() > 0x7F || e.Byte() > 0x7F) throw std::runtime_error("data byte above 7F");
                } else {
                    throw std::runtime_error("unexpected status byte (running status?)");
                }
                // Each event is recorded as its delta, then its full bytes from the status byte
                // on.
                events.append(QString::number(delta) + u' ' + Hex(data.mid(start, e.Pos() - start)));
            }
            if (!ended) throw std::runtime_error("track without end of track");
            d.tracks.append(events);
        }
        // The track count in the header must account for every byte of the file.
        if (!r.AtEnd()) throw std::runtime_error("bytes after the last track");
    } catch (const std::exception& ex) {
        d.error = QString::fromLatin1(ex.what());
    }
    return d;
}

// Expected event strings.
QString Ev(uint32_t delta, const QByteArray& bytes) {
    return QString::number(delta) + u' ' + Hex(bytes);
}
// Writes the length as a single byte, so it matches only texts under 128 bytes. Longer texts are
// built by hand in the tests.
QString Meta(uint32_t delta, uint8_t type, const QByteArray& text) {
    QByteArray b;
    b.append(char(0xFF)).append(char(type)).append(char(text.size())).append(text);
    return Ev(delta, b);
}
QString H(uint32_t delta, const char* hex) {
    return Ev(delta, QByteArray::fromHex(hex));
}

// These are the three timing events that lead the first track. The mido check reads them as a
// tempo of 500000 and a 4/4 time signature. At 500000 microseconds per beat and a division of
// 9600, one second is 19200 ticks, so one frame is 768 ticks at 25 fps.
const QString Tempo = H(0, "FF510307A120");
const QString TimeSig = H(0, "FF580404021808");
const QString End = H(0, "FF2F00");

// ---- fixture ----

class MidiTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    TPTSessionData session;

    // Each test gets its preferences from an INI file in its own temp folder, so unset preferences
    // take their defaults. The session starts at 10:00:00:00 at 25 fps.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(dir.filePath("p.ini"))));
        TSessionData& i = session.Info;
        i.SessionName = "Night Run";
        i.Title = "Night";
        i.StartTC = "10:00:00:00";
        i.FrameRate = 25;
        i.Timebase = 25;
    }
    // Drops the preferences before the temp folder holding their INI file is removed with the
    // fixture.
    void TearDown() override { SetPrefs(nullptr); }

    static TClipData Cue(const QString& start, const QString& number, const QString& name) {
        TClipData c;
        c.StartTC = start;
        c.CueNumber = number;
        c.Name = name;
        return c;
    }
    // One character whose cues are given; at 25 fps one frame is 768 ticks.
    void SetCues(const QList<TClipData>& cues) {
        TTrackData t;
        t.Actor = "Ann Lee";
        t.Character = "JOHN";
        t.Clips = cues;
        session.Tracks = {t};
        // Rebuilds the single export entry from the stored track, so ExportTracks matches Tracks
        // after every call.
        session.ExportTracks = {TExportTrack(std::as_const(session.Tracks)[0])};
    }
    // The cues are 125, 127 and 250 frames after the start, and the supplementary cue is 300
    // frames after it.
    void ThreeCues() {
        TClipData c3 = Cue("10:00:10:00", "JN3", "Go");
        c3.SuppCues = {"10:00:12:00"};
        SetCues({Cue("10:00:05:00", "JN1", "Hello"), Cue("10:00:05:02", "JN2", "Again"), c3});
    }
    // Decodes the writer's bytes for export entry 0. It expects no error, format 1, division 9600,
    // and as many tracks as the header counts.
    TDecoded File() {
        const TDecoded d = Decode(MidiFileBytes(session, 0));
        EXPECT_EQ(d.error, QString());
        EXPECT_EQ(d.format, 1);
        EXPECT_EQ(d.division, 9600);
        EXPECT_EQ(d.trackCount, d.tracks.size());
        return d;
    }
};

TEST_F(MidiTest, DefaultSettingsWriteMarkersAndStreamersWithSysex) {
    ThreeCues();
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 2);
    EXPECT_EQ(d.tracks[0], QStringList({Tempo, TimeSig, H(0, "FF54052A00000000"),
                                        Meta(0, 0x03, "ADR Markers"), Meta(96000, 0x06, "JN1"),
                                        Meta(1536, 0x06, "JN2"), Meta(94464, 0x06, "JN3"), End}));
    // Advance 2 s = 50 frames, note 72 (the count-off note setting), velocity 80, length 3 frames;
    // sysex colour 7 and duration 20. The second cue falls inside the first note: no streamer.
    // The supplementary cue at 10:00:12:00 gets its own.
    const QString sysex = H(0, "F0047F1714F7");
    // 57600 ticks is 75 frames, the first cue at 125 less the 50-frame advance. 93696 is 122
    // frames, from the note-off at 78 to 200. 36096 is 47 frames, to 250, which is the
    // supplementary cue at 300 less 50.
    EXPECT_EQ(d.tracks[1], QStringList({Meta(0, 0x03, "Streamers"), H(57600, "904850"), sysex,
                                        H(2304, "804850"), H(93696, "904850"), sysex, H(2304, "804850"),
                                        H(36096, "904850"), sysex, H(2304, "804850"), End}));
}

TEST_F(MidiTest, CountOffAndOneFrameAt2997) {
    session.Info.StartTC = "01:00:00:00";
    session.Info.FrameRate = 29.97002997003;
    session.Info.Timebase = 30;
    Prefs().GenerateMIDIStreamers.SetValue(false);
    Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
    Prefs().GenerateMIDICountOff.SetValue(true);
    // Frames from the start: 300, 301, 319, 340. One frame is 19200 / 29.97 = 640.64 -> 641 ticks.
    SetCues({Cue("01:00:10:00", "A1", ""), Cue("01:00:10:01", "A2", ""), Cue("01:00:10:19", "A3", ""),
             Cue("01:00:11:10", "A4", "")});
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 2);
    // 192192 is 300 * 640.64, so the markers are placed from the exact frame length and not from
    // the rounded 641. 300 * 641 would give 192300.
    EXPECT_EQ(d.tracks[0],
              QStringList({Tempo, TimeSig, H(0, "FF54056100000000"), Meta(0, 0x03, "ADR Markers"),
                           Meta(192192, 0x06, "A1"), Meta(641, 0x06, "A2"), Meta(11532, 0x06, "A3"),
                           Meta(13453, 0x06, "A4"), End}));
    // Two beeps 16 frames apart, 4 frames long, note 107 at velocity 80: they start 32 and 16
    // frames before the cue (frames 268 and 284 for the cue at 300). The cues at 301 and 319 would
    // need beeps before the last one has ended (288) and get none; the cue at 340 gets its two.
    EXPECT_EQ(d.tracks[1], QStringList({Meta(0, 0x03, "Count Off"), H(171692, "906B50"), H(2563, "806B50"),
                                        H(7688, "906B50"), H(2563, "806B50"), H(12813, "906B50"),
                                        H(2563, "806B50"), H(7688, "906B50"), H(2563, "806B50"), End}));
}

TEST_F(MidiTest, OnlyTextCuesMakeOneTrackWithTheTimingEvents) {
    Prefs().GenerateMIDIMarkers.SetValue(false);
    Prefs().GenerateMIDIStreamers.SetValue(false);
    Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
    Prefs().GenerateMIDITextCues.SetValue(true);
    ThreeCues();
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 1);
    // With only text cues enabled, the timing events and the text events share one track. Each
    // text is a 0x07 meta event, placed at the same ticks the markers would use.
    EXPECT_EQ(d.tracks[0], QStringList({Tempo, TimeSig, H(0, "FF54052A00000000"), Meta(0, 0x03, "Text Cues"),
                                        Meta(96000, 0x07, "Hello"), Meta(1536, 0x07, "Again"),
                                        Meta(94464, 0x07, "Go"), End}));
}

TEST_F(MidiTest, SysexWithoutStreamerNotes) {
    Prefs().GenerateMIDIMarkers.SetValue(false);
    Prefs().GenerateMIDIStreamers.SetValue(false);
    Prefs().MIDIStreamerColour.SetValue(2);
    Prefs().MIDIStreamersNoteAdvance.SetValue(1.5);
    ThreeCues();
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 1);
    // Advance 1.5 s = 38 frames (37.5 to even); a sysex has no length, so the second cue gets one too.
    const QByteArray sysex = QByteArray::fromHex("F0047F120FF7");
    EXPECT_EQ(d.tracks[0], QStringList({Tempo, TimeSig, H(0, "FF54052A00000000"), Meta(0, 0x03, "Streamers"),
                                        Ev(87 * 768, sysex), Ev(2 * 768, sysex), Ev(123 * 768, sysex),
                                        Ev(50 * 768, sysex), End}));
}

TEST_F(MidiTest, CuesOutOfTimeOrderAreWrittenInTimeOrder) {
    // Priority order lists a later cue first; one cue lies before the session start; a
    // supplementary cue one frame after its cue would need a negative delta.
    TClipData c1 = Cue("10:00:05:00", "JN1", "");
    c1.SuppCues = {"10:00:05:01"};
    SetCues({Cue("10:00:10:00", "JN3", ""), c1, Cue("09:59:59:00", "JN0", "")});
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 2);
    // mid(4) skips the tempo, time signature, SMPTE offset and track name. JN0 lies before the
    // session start and gets no marker. JN1 and JN3 are 125 and 250 frames in.
    EXPECT_EQ(d.tracks[0].mid(4), QStringList({Meta(96000, 0x06, "JN1"), Meta(96000, 0x06, "JN3"), End}));
    // JN1's note covers frames 75 to 78. Its supplementary cue at frame 126 would start at 76,
    // inside that note, so it gets none. JN3 at 250 starts at 200, which is 122 frames after the
    // note-off. JN0 gets no streamer.
    EXPECT_EQ(d.tracks[1], QStringList({Meta(0, 0x03, "Streamers"), H(57600, "904850"), H(0, "F0047F1714F7"),
                                        H(2304, "804850"), H(122 * 768, "904850"), H(0, "F0047F1714F7"),
                                        H(2304, "804850"), End}));
}

TEST_F(MidiTest, StreamerTooCloseToTheSessionStartIsLeftOut) {
    Prefs().GenerateMIDIMarkers.SetValue(false);
    SetCues({Cue("10:00:01:00", "A", ""), Cue("10:00:03:00", "B", "")});
    const TDecoded d = File();
    // B at frame 75 less the 50-frame advance starts its note at frame 25. With the markers off,
    // the streamers are the only track besides the timing events.
    ASSERT_EQ(d.trackCount, 1);
    // The first cue is 25 frames after the start, less than the 50-frame advance.
    EXPECT_EQ(d.tracks[0].mid(4),
              QStringList({H(25 * 768, "904850"), H(0, "F0047F1714F7"), H(2304, "804850"), End}));
}

TEST_F(MidiTest, SupplementaryStreamersOnlyFollowTheCuesOwn) {
    Prefs().GenerateMIDIMarkers.SetValue(false);
    // A is too close to the session start, C too close to B: neither gets a streamer, and so
    // neither do their supplementary lines.
    TClipData a = Cue("10:00:01:00", "A", "");
    a.SuppCues = {"10:00:06:00"};
    TClipData c = Cue("10:00:08:02", "C", "");
    c.SuppCues = {"10:00:12:00"};
    SetCues({a, Cue("10:00:08:00", "B", ""), c});
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 1);
    // B at frame 200 starts at 150. C at 202 would start at 152, inside B's note from 150 to 153.
    // A's supplementary cue at 150 and C's at 300 are dropped because their own cues got no
    // streamer.
    EXPECT_EQ(d.tracks[0].mid(4),
              QStringList({H(150 * 768, "904850"), H(0, "F0047F1714F7"), H(2304, "804850"), End}));
}

TEST_F(MidiTest, StoredNoteLengthZeroMeansFourFrames) {
    Prefs().GenerateMIDIMarkers.SetValue(false);
    Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
    Prefs().MIDIStreamersNoteFrameLength.SetValue(0);
    Prefs().MIDIStreamersVelocity.SetValue(100);
    Prefs().MIDICountOffNote.SetValue(60);
    SetCues({Cue("10:00:05:00", "A", "")});
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 1);
    // The note 60 (3C) and velocity 100 (64) apply to the streamer notes. The single cue at 125
    // less 50 starts the note at frame 75.
    EXPECT_EQ(d.tracks[0].mid(4), QStringList({H(75 * 768, "903C64"), H(4 * 768, "803C64"), End}));
}

TEST_F(MidiTest, StoredBeepCountZeroWritesOneBeepOnEachCue) {
    Prefs().GenerateMIDIMarkers.SetValue(false);
    Prefs().GenerateMIDIStreamers.SetValue(false);
    Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
    Prefs().GenerateMIDICountOff.SetValue(true);
    Prefs().MIDICountOffBeepCount.SetValue(0);
    Prefs().MIDICountOffFrameSpacing.SetValue(10);
    SetCues({Cue("10:00:01:00", "A", ""), Cue("10:00:02:00", "B", ""), Cue("10:00:02:02", "C", "")});
    // With a beep count of 0, one beep sits on the cue itself, so the 10-frame spacing plays no
    // part.
    const TDecoded d = File();
    // Frames 25 and 50; the cue at 52 falls inside the beep of 50..54.
    EXPECT_EQ(d.tracks[0].mid(4), QStringList({H(25 * 768, "906B50"), H(4 * 768, "806B50"),
                                               H(21 * 768, "906B50"), H(4 * 768, "806B50"), End}));
}

TEST_F(MidiTest, MarkerTextsAreCodePageBytesWithTheirLength) {
    Prefs().GenerateMIDIStreamers.SetValue(false);
    Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
    Prefs().GenerateMIDITextCues.SetValue(true);
    const QString longCue(200, u'x');
    SetCues({Cue("10:00:01:00", QString::fromUtf8("Zoë"), QString::fromUtf8("Café \u2603")),
             Cue("10:00:02:00", longCue, "")});
    const TDecoded d = File();
    ASSERT_EQ(d.trackCount, 2);
    // The marker bytes depend on the system's text code page. Characters it cannot hold, such as
    // the snowman, become "?".
    const bool win = SystemTextCodePage() == CodePageWindows1252;
    const QByteArray zoe = win ? QByteArray("Zo\xEB") : QByteArray("Zo\x89");
    const QByteArray cafe = win ? QByteArray("Caf\xE9 ?") : QByteArray("Caf\x8E ?");
    EXPECT_EQ(d.tracks[0][4], Meta(25 * 768, 0x06, zoe));
    // A text of 200 bytes has a two-byte length (81 48), so no reader mistakes its first byte for the length.
    EXPECT_EQ(d.tracks[0][5], Ev(25 * 768, QByteArray::fromHex("FF068148") + QByteArray(200, 'x')));
    // The text cues are in the second track, just after its name event.
    EXPECT_EQ(d.tracks[1][1], Meta(25 * 768, 0x07, cafe));
}

TEST_F(MidiTest, DeltaBeyondFourBytesIsCarriedByEmptyTextEvents) {
    Prefs().GenerateMIDIStreamers.SetValue(false);
    Prefs().GenerateMIDIStreamersSYSEX.SetValue(false);
    session.Info.StartTC = "00:00:00:00";
    SetCues({Cue("05:00:00:00", "LATE", "")});
    const TDecoded d = File();
    // Five hours at 25 fps is 345,600,000 ticks; a delta holds at most 0x0FFFFFFF.
    EXPECT_EQ(d.tracks[0].mid(4),
              QStringList({H(0x0FFFFFFF, "FF0100"), Meta(345600000 - 0x0FFFFFFF, 0x06, "LATE"), End}));
}

TEST_F(MidiTest, SmpteOffsetRateBits) {
    struct TCase {
        uint16_t timebase;
        double rate;
        bool drop;
        const char* start;
        const char* bytes;
    } cases[] = {
        {25, 25, false, "10:00:00:00", "2A00000000"},
        {24, 24, false, "01:02:03:04", "0102030400"},
        {30, 29.97, true, "10:00:00:00", "4A00000000"},
        {30, 30, false, "23:59:59:29", "773B3B1D00"},
        // Sessions read from Pro Tools files carry no timebase: the nearest rate decides.
        {0, 23.976, false, "00:59:52:00", "003B340000"},
        {0, 25, false, "10:00:00:00", "2A00000000"},
        {0, 29.97, true, "10:00:00:00", "4A00000000"},
        {0, 29.97, false, "10:00:00:00", "6A00000000"},
        {0, 50, false, "10:00:00:00", "2A00000000"},
    };
    // With no cues, the first track still holds the SMPTE offset as its third event.
    SetCues({});
    for (const TCase& c : cases) {
        session.Info.Timebase = c.timebase;
        session.Info.FrameRate = c.rate;
        session.Info.DropFrame = c.drop;
        session.Info.StartTC = c.start;
        const TDecoded d = File();
        ASSERT_FALSE(d.tracks.isEmpty());
        // The first byte holds the hour with the rate in bits 5 and 6, as the mido note below
        // says. For example, 0x2A is 0x20, rate 1, plus hour 10. A timebase of 0 leaves the rate
        // to the frame rate and drop flag, so 50 fps writes the same rate bits as 25.
        EXPECT_EQ(d.tracks[0][2], Ev(0, QByteArray::fromHex("FF5405") + QByteArray::fromHex(c.bytes)))
            << c.timebase << " " << c.rate;
    }
}

TEST_F(MidiTest, SessionInfoText) {
    session.Info.StartTC = "00:59:52:00";
    EXPECT_EQ(
        MidiSessionInfoBytes(session),
        QByteArray("Session start time for correct alignment of markers / cue beeps:\n\n00:59:52:00\n"));
}

TEST_F(MidiTest, ExportWritesEachCharacterWithItsGroupedCopyAndTheSessionInfo) {
    ThreeCues();
    TExportTrack second = session.ExportTracks[0];
    second.Actor = "Bob";
    second.Character = "MR. O'NEIL";
    session.ExportTracks.append(second);
    const QString e = dir.filePath("out");
    WriteMidiFiles(session, e);

    const QString prefix = "Night ";
    const QString john = prefix + "Ann Lee (JOHN)";
    const QString oneil = prefix + "Bob (MR. O_NEIL)";
    auto read = [](const QString& p) {
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << p.toStdString();
        return f.readAll();
    };
    // The session info file goes only into the MIDI folder, with the production prefix in its
    // name.
    EXPECT_EQ(read(e + "/MIDI/" + prefix + "MIDI SESSION INFO.txt"), MidiSessionInfoBytes(session));
    EXPECT_EQ(read(e + "/MIDI/" + john + " .mid"), MidiFileBytes(session, 0));
    // The grouped copy lives in a folder named like the file, without the extension, and holds the
    // same bytes.
    EXPECT_EQ(read(e + "/GROUPED BY CHARACTER/" + john + "/" + john + " .mid"), MidiFileBytes(session, 0));
    EXPECT_EQ(read(e + "/MIDI/" + oneil + " .mid"), MidiFileBytes(session, 1));
    EXPECT_EQ(read(e + "/GROUPED BY CHARACTER/" + oneil + "/" + oneil + " .mid"), MidiFileBytes(session, 1));
    // Two character files and the session info, and nothing else.
    EXPECT_EQ(QDir(e + "/MIDI").entryList(QDir::Files).size(), 3);
}

TEST_F(MidiTest, NothingIsWrittenWithoutCharactersOrWithEveryTrackOff) {
    const QString e = dir.filePath("none");
    SetCues({});
    session.ExportTracks.clear();
    WriteMidiFiles(session, e);
    // With no export entries, not even the MIDI folder is created.
    EXPECT_FALSE(QFileInfo::exists(e + "/MIDI"));

    ThreeCues();
    for (auto* p :
         {&Prefs().GenerateMIDIMarkers, &Prefs().GenerateMIDIStreamers, &Prefs().GenerateMIDIStreamersSYSEX,
          &Prefs().GenerateMIDICountOff, &Prefs().GenerateMIDITextCues})
        p->SetValue(false);
    // Cues exist, but with every MIDI generator off nothing is written and no folder appears.
    WriteMidiFiles(session, e);
    EXPECT_FALSE(QFileInfo::exists(e + "/MIDI"));
}

TEST_F(MidiTest, AnUnusableFrameRateWritesNothing) {
    ThreeCues();
    const QString e = dir.filePath("out");
    // Zero, a negative rate, a subnormal value and NaN each give the same error.
    for (double rate : {0.0, -25.0, 1e-310, std::nan("")}) {
        session.Info.FrameRate = rate;
        try {
            WriteMidiFiles(session, e);
            ADD_FAILURE() << "no error for " << rate;
        } catch (const ELooplineError& err) {
            EXPECT_TRUE(err.Message.startsWith("Cannot write the MIDI files: the session's frame rate "))
                << err.Message.toStdString();
        }
        // MidiFileBytes refuses the same rates, so no tick values are computed from them.
        EXPECT_THROW(MidiFileBytes(session, 0), ELooplineError);
    }
    // The rate is checked before any folder is made.
    EXPECT_FALSE(QFileInfo::exists(e));
}

TEST_F(MidiTest, FolderThatCannotBeCreatedRaisesTheProjectError) {
    ThreeCues();
    // A file where the export folder should be: no folder can be made below it.
    const QString blocker = dir.filePath("blocker");
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    try {
        WriteMidiFiles(session, blocker);
        FAIL() << "no error";
    } catch (const ELooplineError& e) {
        // The message must contain the blocker's path as it was passed in.
        EXPECT_TRUE(e.Message.contains(blocker)) << e.Message.toStdString();
    }
}

// ---- the same files through python3-mido ----

QString PythonWithMido() {
    // Tries the fixed interpreter path first, then python3 from PATH, allowing 20 seconds each.
    // Returns empty when neither can import mido.
    for (const QString& py : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
        QProcess p;
        p.start(py, {"-c", "import mido"});
        if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return py;
    }
    return {};
}

TEST_F(MidiTest, IndependentReaderSeesTheSameEvents) {
    const QString py = PythonWithMido();
    if (py.isEmpty()) GTEST_SKIP() << "python3-mido is not installed (scripts/bootstrap installs it)";
    Prefs().GenerateMIDICountOff.SetValue(true);
    Prefs().GenerateMIDITextCues.SetValue(true);
    // A cue number of 130 characters needs a two-byte length, which mido must read too. The script
    // shortens it to ccc...130.
    TClipData first = Cue("10:00:05:00", QString(130, u'c'), "Hello");
    SetCues({first, Cue("10:00:05:02", "JN2", "Again"), Cue("10:00:10:00", "JN3", "Go")});
    session.Tracks[0].Clips[2].SuppCues = {"10:00:12:00"};
    // The supplementary cue was set on the stored track, so the export entry is rebuilt to carry
    // it.
    session.ExportTracks = {TExportTrack(std::as_const(session.Tracks)[0])};
    const QString path = dir.filePath("t.mid");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(MidiFileBytes(session, 0));
    }
    // Prints type, division and track count, then each track's name and events as delta, kind and
    // sorted fields. The SMPTE branch rebuilds the hour byte so the rate bits can be compared.
    const char* script = R"(
import sys, mido
m = mido.MidiFile(sys.argv[1])
print(m.type, m.ticks_per_beat, len(m.tracks))
for t in m.tracks:
    print('--', t.name)
    for e in t:
        d = e.dict()
        time = d.pop('time'); kind = d.pop('type')
        if kind == 'smpte_offset':
            # mido 1.2 takes the rate from bits 6-7 of the hour byte; the format has it in bits 5-6.
            raw = ({24: 0, 25: 1, 29.97: 2, 30: 3}[d.pop('frame_rate')] << 6) | d.pop('hours')
            d['rate_bits'] = (raw >> 5) & 3; d['hours'] = raw & 0x1F
        if kind == 'marker' and len(d['text']) > 20:
            d['text'] = d['text'][:3] + '...%d' % len(d['text'])
        print(time, kind, ' '.join('%s=%s' % (k, list(v) if isinstance(v, tuple) else v) for k, v in sorted(d.items())))
)";
    QProcess p;
    p.start(py, {"-c", script, path});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    const QStringList expected = {
        "1 9600 4",
        "-- ADR Markers",
        "0 set_tempo tempo=500000",
        "0 time_signature clocks_per_click=24 denominator=4 notated_32nd_notes_per_beat=8 numerator=4",
        "0 smpte_offset frames=0 hours=10 minutes=0 rate_bits=1 seconds=0 sub_frames=0",
        "0 track_name name=ADR Markers",
        "96000 marker text=ccc...130",
        "1536 marker text=JN2",
        "94464 marker text=JN3",
        "0 end_of_track ",
        "-- Streamers",
        "0 track_name name=Streamers",
        "57600 note_on channel=0 note=72 velocity=80",
        "0 sysex data=[127, 23, 20]",
        "2304 note_off channel=0 note=72 velocity=80",
        "93696 note_on channel=0 note=72 velocity=80",
        "0 sysex data=[127, 23, 20]",
        "2304 note_off channel=0 note=72 velocity=80",
        "36096 note_on channel=0 note=72 velocity=80",
        "0 sysex data=[127, 23, 20]",
        "2304 note_off channel=0 note=72 velocity=80",
        "0 end_of_track ",
        "-- Count Off",
        "0 track_name name=Count Off",
        // Beeps at frames 93 and 109 for the cue at 125 (the last ends at 113); the cue at 127 is too
        // close; then 218 and 234 for the cue at 250.
        "71424 note_on channel=0 note=107 velocity=80",
        "3072 note_off channel=0 note=107 velocity=80",
        "9216 note_on channel=0 note=107 velocity=80",
        "3072 note_off channel=0 note=107 velocity=80",
        "80640 note_on channel=0 note=107 velocity=80",
        "3072 note_off channel=0 note=107 velocity=80",
        "9216 note_on channel=0 note=107 velocity=80",
        "3072 note_off channel=0 note=107 velocity=80",
        "0 end_of_track ",
        "-- Text Cues",
        "0 track_name name=Text Cues",
        "96000 cue_marker text=Hello",
        "1536 cue_marker text=Again",
        "94464 cue_marker text=Go",
        "0 end_of_track ",
    };
    // Compares line by line up to the shorter list, so a mismatch names its line. A separate check
    // then catches missing or extra lines.
    for (qsizetype i = 0; i < std::min(lines.size(), expected.size()); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
    EXPECT_EQ(lines.size(), expected.size());
}

} // namespace
