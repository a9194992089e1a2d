#pragma once
// Reader of the tab-separated session report that Pro Tools exports as text.

#include "ImportInterface.h"
#include "TimeFormats.h"

#include <QList>
#include <QStringList>

struct TTextClipData {
    QString Name;
    bool Unmuted = false;
    QString StartTC;
    QString EndTC;
    QString DurationTC;
    QString FadeInTC;
    QString FadeOutTC;
    QString TimeStamp;
    int32_t Row = -1; // the row's index in the reader's line list while it loads (for problem lines)
    uint8_t Kind = ckClip;
};

Q_DECLARE_TYPEINFO(TTextClipData, Q_RELOCATABLE_TYPE);

struct TTextTrackData {
    QString Name;
    QString Comments;
    bool Active = false;
    bool Visible = false;
    QList<TTextClipData> Clips;
};

struct TTextMarkerData {
    int16_t Number = 0;
    QString Location;
    QString Name;
    QString Comments;
    // TIME REFERENCE and UNITS of a session-info text, and the row's index in the reader's line list
    // while it loads (initialised, so that the spreadsheet reader's braced records may leave them out).
    QString Reference{};
    QString Units{};
    int32_t Row = -1;
};

// The answers of an importer that reads a session into the tables above: session fields,
// tracks and their clips, markers. Fades and loading are left to the reader.
class TTableImporter : public IImporter {
  public:
    QString GetSessionName() override { return sessionName; }
    int32_t GetTrackCount() override { return int32_t(tracks.size()); }
    int32_t GetReportedTrackCount() override { return reportedTrackCount; }
    int32_t GetSampleRate() override { return sampleRate; }
    QString GetStartTimecode() override { return startTimecode; }
    QString GetTimecodeFormat() override { return timecodeFormat; }
    double GetFrameRate() override { return frameRate; }
    bool GetDropFrame() override { return dropFrame; }
    bool GetTrackStateUnknown() override { return false; }
    QString GetTrackName(int32_t t) override { return tracks.at(t).Name; }
    QString GetTrackComments(int32_t t) override { return tracks.at(t).Comments; }
    bool GetTrackActive(int32_t t) override { return tracks.at(t).Active; }
    bool GetTrackVisible(int32_t t) override { return tracks.at(t).Visible; }
    QString GetClipName(int32_t t, int32_t c) override { return Clip(t, c).Name; }
    int32_t GetClipCount(int32_t t) override { return int32_t(tracks.at(t).Clips.size()); }
    uint8_t GetClipKind(int32_t t, int32_t c) override { return Clip(t, c).Kind; }
    QString GetClipStart(int32_t t, int32_t c) override { return Clip(t, c).StartTC; }
    QString GetClipEnd(int32_t t, int32_t c) override { return Clip(t, c).EndTC; }
    QString GetClipDuration(int32_t t, int32_t c) override { return Clip(t, c).DurationTC; }
    QString GetClipTimeStamp(int32_t t, int32_t c) override { return Clip(t, c).TimeStamp; }
    QString GetClipSourceStart(int32_t, int32_t) override { return QStringLiteral("00:00:00:00"); }
    QString GetClipSourceEnd(int32_t, int32_t) override { return QStringLiteral("00:00:00:00"); }
    bool GetClipUnmuted(int32_t t, int32_t c) override { return Clip(t, c).Unmuted; }
    int32_t GetMarkerCount() override { return int32_t(markers.size()); }
    int16_t GetMarkerNumber(int32_t m) override { return markers.at(m).Number; }
    QString GetMarkerTimecode(int32_t m) override { return markers.at(m).Location; }
    QString GetMarkerName(int32_t m) override { return markers.at(m).Name; }
    QString GetMarkerComments(int32_t m) override { return markers.at(m).Comments; }

  protected:
    const TTextClipData& Clip(int32_t t, int32_t c) const { return tracks.at(t).Clips.at(c); }

    QString sessionName;
    int32_t reportedTrackCount = 0;
    QString startTimecode;
    QString timecodeFormat;
    double frameRate = 0;
    bool dropFrame = false;
    int32_t sampleRate = 0;
    QList<TTextTrackData> tracks;
    QList<TTextMarkerData> markers;
};

// Where a track's clip rows hold each column, from the titles of its column-header line.
struct TClipColumns {
    qsizetype Tabs = 0; // of the header line: a row with another count is not read
    int Channel = 0, Name = 2, Start = 3, End = 4, Duration = 5, TimeStamp = -1, State = 6;
};
TClipColumns ClipColumns(QStringView headerLine);

class TOrnTEXT : public TTableImporter {
  public:
    // The session's Feet+Frames rate (23.976, 24 or 25), a session setting the export does not
    // carry, for an export whose times are in Feet+Frames; 0: not known, the load host is asked.
    void SetFeetFramesRate(double rate) { feetFramesRate = rate; }
    // Reads the report from memory instead of a file (the fuzzer and tests use this).
    uint8_t LoadFromBytes(const QByteArray& bytes, const QString& fileName);

    QString GetClipFadeIn(int32_t t, int32_t c) override { return Clip(t, c).FadeInTC; }
    QString GetClipFadeOut(int32_t t, int32_t c) override { return Clip(t, c).FadeOutTC; }
    bool Prepare(const QString&) override { return true; }
    uint8_t Load(const QString& fileName) override;
    QString LoadFailureReason() override { return failureReason; }
    void SetLoadHost(TLoadHost* h) override { host = h; }
    QList<TErrorLine> GetImportProblems() override { return problems; }
    QString GetSourceTimeFormat() override { return sourceTimeFormat; }

  private:
    void CollectLines(const QList<QStringView>& raw, bool onlyADR);
    bool ReadHeader();
    QString RefusalReason(const QByteArray& bytes) const;
    void ReadMarkers();
    void ReadTracks(bool loadMuted);
    void ReadClipRow(TTextTrackData& track, int32_t row, const TClipColumns& columns, bool loadMuted);
    void FoldFades();
    // The format of the export's times: that of the first time that is not timecode.
    TTimeFormat TimeFormat() const;
    // 1 when the times can be read in this format (Feet+Frames: with a rate given or asked for),
    // 0 when the user declined to give the rate, 2 with failureReason set otherwise.
    uint8_t CheckTimeFormat(TTimeFormat format);
    void DropSubframes();
    void ConvertTimes(const TSourceTiming& timing);
    void AddProblem(int32_t row, const QString& trackName, const QString& text);

    QString fileName;
    QString failureReason;
    TLoadHost* host = nullptr;
    double feetFramesRate = 0;
    QString sourceTimeFormat;
    QList<TErrorLine> problems;
    QString text;             // the decoded file, while Load runs
    QList<QStringView> lines; // into text, or into joinedRows
    QStringList joinedRows;   // rows put back together from several lines
    QList<int> lineNumbers;   // 1-based line in the file of each kept line, for error messages
    int trackListingLine = 0;
    int markerListingLine = 0;
};

// Code page for session-info text files from the text-encoding preferences.
int TextImportCodePage();
