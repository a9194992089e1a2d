#pragma once
// Reader of the tab-separated session report that Pro Tools exports as text.

#include "ImportInterface.h"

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

class TOrnTEXT : public TTableImporter {
  public:
    // Reads the report from memory instead of a file (the fuzzer and tests use this).
    uint8_t LoadFromBytes(const QByteArray& bytes, const QString& fileName);

    QString GetClipFadeIn(int32_t t, int32_t c) override { return Clip(t, c).FadeInTC; }
    QString GetClipFadeOut(int32_t t, int32_t c) override { return Clip(t, c).FadeOutTC; }
    bool Prepare(const QString&) override { return true; }
    uint8_t Load(const QString& fileName) override;
    QString LoadFailureReason() override { return failureReason; }

  private:
    void CollectLines(const QList<QStringView>& raw, bool onlyADR);
    bool ReadHeader();
    QString RefusalReason(const QByteArray& bytes) const;
    void ReadMarkers();
    void ReadTracks(bool loadMuted);
    void ReadClipRow(TTextTrackData& track, QStringView row, qsizetype headerTabs, bool loadMuted);
    void FoldFades();
    // The name of the export's time format when its times are not timecode; empty for timecode.
    QString TimeFormat() const;

    QString fileName;
    QString failureReason;
    QString text;             // the decoded file, while Load runs
    QList<QStringView> lines; // into text, or into joinedRows
    QStringList joinedRows;   // rows put back together from several lines
    QList<int> lineNumbers;   // 1-based line in the file of each kept line, for error messages
    int trackListingLine = 0;
    int markerListingLine = 0;
};

// Code page for session-info text files from the text-encoding preferences.
int TextImportCodePage();
