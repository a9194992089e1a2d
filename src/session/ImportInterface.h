#pragma once
// The pull contract between the loader and the session readers. A reader parses the
// whole file in Load, then answers by index; it never touches the model.

#include <QString>
#include <QStringList>
#include <cstdint>

enum ClipKind : uint8_t {
    ckClip = 0,
    ckCrossFade = 1,
    ckFadeOut = 2,
    ckFadeIn = 3,
    ckPTXClip1 = 4, // first clip table of a .ptx
    ckPTXClip2 = 5, // second clip table of a .ptx
};

inline bool IsFadeKind(uint8_t kind) {
    return kind >= ckCrossFade && kind <= ckFadeIn;
}

// A problem met while loading, shown in the problems window.
struct TErrorLine {
    int32_t LineNumber = 0;
    QString TrackName;
    QString ErrorText;
    QString LineText;
};

class TLoadHost;

class IImporter {
  public:
    virtual ~IImporter() = default;
    virtual QString GetSessionName() = 0;
    virtual int32_t GetTrackCount() = 0;
    virtual int32_t GetReportedTrackCount() = 0;
    virtual int32_t GetMarkerCount() = 0;
    virtual int32_t GetSampleRate() = 0;
    virtual QString GetStartTimecode() = 0;
    virtual QString GetTimecodeFormat() = 0;
    virtual double GetFrameRate() = 0;
    virtual bool GetDropFrame() = 0;
    virtual bool GetTrackStateUnknown() = 0;
    virtual QString GetTrackName(int32_t track) = 0;
    virtual QString GetTrackComments(int32_t track) = 0;
    virtual bool GetTrackActive(int32_t track) = 0;
    virtual bool GetTrackVisible(int32_t track) = 0;
    virtual QString GetClipName(int32_t track, int32_t clip) = 0;
    virtual int32_t GetClipCount(int32_t track) = 0;
    virtual uint8_t GetClipKind(int32_t track, int32_t clip) = 0;
    virtual QString GetClipStart(int32_t track, int32_t clip) = 0;
    virtual QString GetClipEnd(int32_t track, int32_t clip) = 0;
    virtual QString GetClipDuration(int32_t track, int32_t clip) = 0;
    virtual QString GetClipFadeIn(int32_t track, int32_t clip) = 0;
    virtual QString GetClipFadeOut(int32_t track, int32_t clip) = 0;
    virtual QString GetClipSourceStart(int32_t track, int32_t clip) = 0;
    virtual QString GetClipSourceEnd(int32_t track, int32_t clip) = 0;
    virtual bool GetClipUnmuted(int32_t track, int32_t clip) = 0;
    virtual int16_t GetMarkerNumber(int32_t marker) = 0;
    virtual QString GetMarkerTimecode(int32_t marker) = 0;
    virtual QString GetMarkerName(int32_t marker) = 0;
    virtual QString GetMarkerComments(int32_t marker) = 0;
    virtual bool Prepare(const QString& fileName) = 0;
    virtual uint8_t Load(const QString& fileName) = 0;
    // Why Load answered 2, for the user; empty when the reader has nothing to add.
    virtual QString LoadFailureReason() { return {}; }
    // The host of the load, for a reader that asks the user something in Prepare.
    virtual void SetLoadHost(TLoadHost*) {}
    // Problems the reader met in the file (rows it could not read), for the problems list.
    virtual QList<TErrorLine> GetImportProblems() { return {}; }
    // The time stamp column of a clip row (an export with user time stamps); empty for none.
    virtual QString GetClipTimeStamp(int32_t /*track*/, int32_t /*clip*/) { return {}; }
    // The format the reader converted the times from; empty when they were timecode.
    virtual QString GetSourceTimeFormat() { return {}; }
};

struct TSheet;
struct TColumnMapping;

// What a load shows of itself: the GUI opens its progress window, the CLI prints to stderr.
class TLoadHost {
  public:
    virtual ~TLoadHost() = default;
    virtual void ShowProgress(const QStringList& lines) = 0;
    virtual void CloseProgress() = 0;
    // Called between the steps of a load, so that a window can repaint while a large session loads.
    virtual void ProcessPendingEvents() {}
    // How far a long step has come: `done` of `total` things, named by `unit` ("clips read").
    virtual void ShowCount(int64_t done, int64_t total, const QString& unit) {
        (void)done, (void)total, (void)unit;
    }
    // The spreadsheet reader's column mapping: the host shows the sheet with the proposed
    // mapping, lets the user change it and answers false when the user cancels.
    virtual bool MapColumns(const QString& /*fileName*/, const TSheet&, TColumnMapping&) { return true; }
    // The session's Feet+Frames rate (23.976, 24 or 25) for an export whose times are in
    // Feet+Frames, which does not carry it and was loaded without it. The window asks the user.
    enum class TAnswer { NotAsked, Cancelled, Given };
    virtual TAnswer AskFeetFramesRate(const QString& /*fileName*/, double& /*rate*/) { return TAnswer::NotAsked; }
};
