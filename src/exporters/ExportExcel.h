#pragma once
// Spreadsheet reports (.xlsx): the ADR summary, the ADR lists in character and timecode
// order (every cue, ADD cues, TBW cues), one ADR workbook per character with its grouped
// copy, and the two music lists. Each workbook has one worksheet named after the title.

#include "PTSession.h"

#include <QString>

#include <functional>
#include <memory>

class TXlsxWorkbook;

class TPTExcelExport {
  public:
    explicit TPTExcelExport(TPTSessionData& session) : session(session) {}

    // The track-order music list.
    void WriteMusicWorkbook(const QString& folder);
    // The timecode-order music list.
    void WriteTimelineMusicWorkbook(const QString& folder);
    // The summary and the six ADR lists.
    void WriteADRWorkbooks(const QString& folder);
    // One workbook per character, and its copy in the character's grouped folder.
    void WriteCharacterWorkbooks(const QString& folder);

  private:
    using TExportList = QList<TExportTrack>;
    enum class TCues { Every, Add, TBW };

    struct TSettings {
        QString BrandingImage;
        bool HasBrandingImage = false; // the setting names an existing file
        int BrandingImageWidth = 0;
        int BrandingImageHeight = 0;
        QString BrandingText;
        int MinutesPerCue = 0;
        bool HideColumnTitles = false;
        bool HideSectionTrackName = false;
        bool HideSectionTrackComments = false;
        bool RemoveSuffixes = false;
    };

    void ReadSettings();
    void BrandingRows(TXlsxWorkbook& book) const;
    void ListHeading(TXlsxWorkbook& book) const;
    void SectionHead(TXlsxWorkbook& book, const TExportTrack& entry) const;
    void ADRSection(TXlsxWorkbook& book, const TExportTrack& entry, TCues cues, bool characterColumns) const;
    void MusicSection(TXlsxWorkbook& book, const TExportTrack& entry, bool characterColumns) const;
    QString CueText(const QString& name) const;
    std::unique_ptr<TXlsxWorkbook> NewWorkbook(const QString& path) const;
    // The filled summary workbook, to be closed and saved.
    std::unique_ptr<TXlsxWorkbook> Summary(const QString& path) const;
    // A list workbook: the list heading, then a section for each entry.
    using TSection = std::function<void(TXlsxWorkbook&, const TExportTrack&)>;
    void SaveList(const QString& path, const TExportList& entries, const TSection& section) const;
    void WriteMusicList(const QString& folder, const QString& name, const TExportList& entries,
                        bool characterColumns);

    TPTSessionData& session;
    TSettings settings;
};
