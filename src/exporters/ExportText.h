#pragma once
// Tab-separated text lists: per-character ADR lists with their grouped copies, the two
// master ADR lists and the two music lists.

#include "PTSession.h"

#include <QString>

class TTextExport {
  public:
    explicit TTextExport(TPTSessionData& session) : session(session) {}

    // Per-character files, their grouped copies, the character-order and timecode-order lists.
    void WriteADRTextFiles(const QString& folder);
    // The track-order and timecode-order music lists.
    void WriteMusicTextFiles(const QString& folder);

    // One cue's length as MM:SS, rounded up to the next whole second.
    static QString MinutesSeconds(const QString& durationTC);

  private:
    struct TSettings {
        bool HideColumnTitles = false;
        bool HideSectionTrackName = false;
        bool HideSectionTrackComments = false;
        bool RemoveSuffixes = false;
        int Encoding = 0;
    };

    void ReadSettings();
    void HeaderBlock(QString& out) const;
    QString CueText(const TClipData& cue) const;
    QString CharacterFile(const TExportTrack& entry) const;
    void WriteMasterList(const QString& path, const QList<TExportTrack>& entries) const;
    void WriteMusicList(const QString& path, const QList<TExportTrack>& entries) const;

    TPTSessionData& session;
    TSettings settings;
    bool timecodeOrder = false; // adds the track column while a timecode-order list is written
};
