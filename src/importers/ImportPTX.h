#pragma once
// Reader of Pro Tools 10+ session files (.ptx): a signature, then a chain of tagged
// blocks scrambled with a position-keyed XOR. Every read goes through a bounds-checked
// cursor over the unscrambled bytes.
//
// Damaged files: a top-level block, table entry, counted text or number that runs past
// its block (or the data), a count larger than the bytes that could hold it, a sample
// rate of 0 or a timecode rate code without a frame rate (0, 4, 6, above 9) make Load
// refuse the file (2) with FailureReason naming the block, the entry and the offsets.
// Indexes inside well-formed tables are checked where they are used instead: an event
// whose clip row is missing is a nameless clip of no length at its position, a fade event
// whose fade row is missing has kind 0 (no name, "Unknown clip type"), a track whose
// playlist is missing has no clips. A tempo map that cannot be read falls back to
// 120 bpm; it only places clips and memory locations that sit on bar|beat positions.

#include "ImportInterface.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>

struct TPTAudioClipInfo {
    QString Name;
    int64_t HeadOffset = 0;
    int64_t Length = 0;
    int64_t SourceOffset = 0;
};

struct TPTFadeClipInfo {
    int64_t PositionOffset = 0;
    int64_t Length = 0;
    uint8_t Kind = 0;
};

struct TPTPlaylistEvent {
    uint32_t Index = 0; // row in the clip table or fade table that Kind names
    uint8_t Kind = 0;
    int64_t Position = 0;
    int64_t FadeInLength = 0;
    int64_t FadeOutLength = 0;
    bool Unmuted = false;
};

struct TPTPlaylist {
    QString Name;
    int32_t EventCount = 0;
    QList<TPTPlaylistEvent> Events;
};

struct TPTAudioTrackInfo {
    QString Name;
    QString Comments;
    bool Active = true;
    bool Visible = true;
    uint16_t PlaylistIndex = 0;
};

struct TPTMarkerInfo {
    bool HasLocation = false;
    int64_t Position = 0;
    uint16_t Number = 0;
    QString Name;
    QString Comments;
};

// One block of the top-level chain.
struct TPTXBlock {
    int64_t Offset = 0; // of the 0x5A mark
    uint32_t Size = 0;  // bytes from Offset + 7 to the end of the block
    uint16_t ContentType = 0;
};

// Checks the signature and the scrambling type, then unscrambles the bytes in place.
// False, with the reason, when the bytes are not a session this reader takes.
bool UnscramblePTX(QByteArray& bytes, QString& reason);

// The top-level block chain of unscrambled bytes. It ends at the end of the data or at
// a byte that is not a block mark; a block that runs past the data ends it with a problem.
QList<TPTXBlock> PTXBlockChain(const QByteArray& bytes, QString* problem = nullptr);

// A short description of the content types the reader uses; empty for the others.
QString PTXContentTypeName(uint16_t contentType);

class TOrnPTX : public IImporter {
  public:
    // Reads a session from memory instead of a file (the fuzzer, tests and benchmark use this).
    uint8_t LoadFromBytes(QByteArray bytes, const QString& fileName);
    // Why Load answered 2: what is wrong and where, without the file name (the caller adds it).
    QString LoadFailureReason() override { return failureReason; }
    QString FailureReason() const { return failureReason; }

    QString GetSessionName() override { return sessionName; }
    int32_t GetTrackCount() override { return int32_t(tracks.size()); }
    int32_t GetReportedTrackCount() override { return int32_t(tracks.size()); }
    int32_t GetMarkerCount() override { return int32_t(markers.size()); }
    int32_t GetSampleRate() override { return int32_t(sampleRate); }
    QString GetStartTimecode() override { return startTimecode; }
    QString GetTimecodeFormat() override;
    double GetFrameRate() override { return frameRate; }
    bool GetDropFrame() override { return dropFrame; }
    bool GetTrackStateUnknown() override { return true; }
    QString GetTrackName(int32_t track) override;
    QString GetTrackComments(int32_t track) override;
    bool GetTrackActive(int32_t) override { return true; }
    bool GetTrackVisible(int32_t) override { return true; }
    QString GetClipName(int32_t track, int32_t clip) override;
    int32_t GetClipCount(int32_t track) override;
    uint8_t GetClipKind(int32_t track, int32_t clip) override;
    QString GetClipStart(int32_t track, int32_t clip) override;
    QString GetClipEnd(int32_t track, int32_t clip) override;
    QString GetClipDuration(int32_t track, int32_t clip) override;
    QString GetClipFadeIn(int32_t track, int32_t clip) override;
    QString GetClipFadeOut(int32_t track, int32_t clip) override;
    QString GetClipSourceStart(int32_t track, int32_t clip) override;
    QString GetClipSourceEnd(int32_t track, int32_t clip) override;
    bool GetClipUnmuted(int32_t track, int32_t clip) override;
    int16_t GetMarkerNumber(int32_t marker) override;
    QString GetMarkerTimecode(int32_t marker) override;
    QString GetMarkerName(int32_t marker) override;
    QString GetMarkerComments(int32_t marker) override;
    bool Prepare(const QString&) override { return true; }
    uint8_t Load(const QString& fileName) override;

    // The decoded tables, for tests and diagnostics.
    const QList<TPTAudioClipInfo>& ClipTable(int which) const { return which == 2 ? clips2 : clips1; }
    const QList<TPTFadeClipInfo>& Fades() const { return fades; }
    const QList<TPTPlaylist>& Playlists() const { return playlists; }
    const QList<TPTAudioTrackInfo>& Tracks() const { return tracks; }
    const QList<TPTMarkerInfo>& Markers() const { return markers; }
    uint8_t RateCode() const { return rateCode; }
    int32_t StartFrame() const { return startFrame; }

    // Timecode texts of a sample count: from the session start, and as a plain length.
    QString SessionTimecode(int64_t samples) const;
    QString LengthTimecode(int64_t samples) const;

  private:
    struct TTempo {
        int64_t Ticks = 0;   // from the musical zero
        int64_t Samples = 0; // where the tempo starts on the timeline
        double BeatsPerMinute = 120;
        int64_t TicksPerBeat = 960000;
    };

    void Reset();
    void Decode(const QByteArray& data, const QList<TPTXBlock>& chain);
    void SetTiming(uint8_t code, int32_t start);
    void ReadTempoMap(const QByteArray& data, const TPTXBlock* block);
    int64_t TimelinePosition(uint64_t raw) const;
    int64_t TicksToSamples(int64_t ticks) const;
    int64_t SamplesAfter(const TTempo& tempo, int64_t ticks) const;
    void FoldFades();
    int64_t SamplesToFrames(int64_t samples) const;
    QString FramesToText(int64_t frames) const;
    const TPTPlaylistEvent* Event(int32_t track, int32_t clip) const;
    const TPTAudioClipInfo* ClipRow(const TPTPlaylistEvent& e) const;
    const TPTFadeClipInfo* FadeRow(const TPTPlaylistEvent& e) const;

    QString fileName;
    QString sessionName;
    QString failureReason;
    uint32_t sampleRate = 48000;
    uint8_t rateCode = 1;
    int64_t rateNum = 24;
    int64_t rateDen = 1;
    double frameRate = 24;
    bool dropFrame = false;
    int32_t startFrame = 0;
    QString startTimecode;
    // The length of no samples, made once: most events have no fade.
    QString zeroLength;
    QList<TTempo> tempoMap;
    QList<TPTAudioClipInfo> clips1;
    QList<TPTAudioClipInfo> clips2;
    QList<TPTFadeClipInfo> fades;
    QList<TPTPlaylist> playlists;
    QList<TPTAudioTrackInfo> tracks;
    QList<TPTMarkerInfo> markers;
};
