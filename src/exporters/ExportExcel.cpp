/*
 * Writes the export's Excel workbooks: an ADR summary and six ADR lists, music lists in track and
 * timecode order, and one workbook per character. Each public write method first calls
 * ReadSettings to copy preferences into settings, then builds workbooks row by row. A row is
 * started with AddRow, and its AddText or AddNumber cells follow left to right. ListHeading and
 * BrandingRows write the top of each workbook, and SectionHead with ADRSection or MusicSection
 * writes one block per export entry. Every finished workbook goes to Save inside a TSaveBatch, and
 * the method calls Finish on that batch before it returns.
 */
#include "ExportExcel.h"

#include "ExportFiles.h"
#include "ExportHost.h"
#include "ExportLists.h"
#include "ExportText.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"
#include "XlsxWorkbook.h"

#include <QFileInfo>

namespace {
// Section name passed to SectionReportPath for every ADR workbook, the summary included.
const QString Master = QStringLiteral("MASTER SUMMARY TBW ADD FLAG");
const QString Music = QStringLiteral("MUSIC");

// A column title cell and the width set right after it.
struct TTitle {
    const char* Text;
    int Width;
};

// Eight titles, one for each of the eight cells Summary writes per character row.
const TTitle SummaryTitles[] = {{"Character Name", 300}, {"Character Code", 150}, {"Actor Name", 300},
                                {"Mins Per Cue", 100},   {"Total Cues", 75},      {"(ADD)", 75},
                                {"(TBW)", 75},           {"Hr:Min", 75}};
const TTitle ADRCharacterTitles[] = {
    {"Track/Character Name", 200}, {"Character Code", 150}, {"Actor Name", 150}};
// Twelve titles in the same order as the cells ADRSection writes after the optional character
// columns.
const TTitle ADRTitles[] = {{"Cue Number", 100}, {"Start Time", 100}, {"End Time", 100}, {"Duration", 100},
                            {"Text", 800},       {"Note", 400},       {"Flag", 400},     {"Priority", 75},
                            {"Reason(s)", 200},  {"Scene", 50},       {"ADD", 50},       {"TBW", 50}};
const TTitle MusicCharacterTitles[] = {{"Track Name", 150}};
const TTitle MusicTitles[] = {{"Start Time", 100}, {"End Time", 100}, {"Source Time", 100},
                              {"Duration", 100},   {"MM:SS", 50},     {"Clipname", 800}};

// Each title adds one text cell and then its width, so the widths follow the columns left to
// right.
template <size_t N> void AddTitles(TXlsxWorkbook& book, const TTitle (&titles)[N]) {
    for (const TTitle& t : titles) {
        book.AddText(QString::fromLatin1(t.Text));
        book.SetColumnWidth(t.Width);
    }
}

// Starts a new row with the text in its first cell; callers that leave out fontSize pass 0 on to
// AddText.
void TextRow(TXlsxWorkbook& book, const QString& text, double fontSize = 0) {
    book.AddRow();
    book.AddText(text, fontSize);
}

// Used for the ADD and TBW columns: "Y" when set, an empty cell otherwise.
QString YesOrEmpty(bool on) {
    return on ? QStringLiteral("Y") : QString();
}

// Timecode order lists mix clips from several tracks, so each row names its character, or the
// track name when the clip has no character.
QString TrackColumn(const TClipData& cue) {
    return cue.Character.isEmpty() ? cue.TrackName : cue.Character;
}

// Closing a workbook (its XML and compression) costs about as much as filling it, so inside a
// save batch it runs on a worker while the next workbook is filled. Every path gets the same bytes.
void Save(std::unique_ptr<TXlsxWorkbook> workbook, const QStringList& paths) {
    // A shared_ptr lets the lambda capture the workbook by copy, which a unique_ptr would not
    // allow.
    std::shared_ptr<TXlsxWorkbook> book(std::move(workbook));
    // paths.front() needs at least one path; every caller passes one or two.
    RunReportWrite(paths.front(), [book, paths] {
        // Close runs once, and each path gets the resulting bytes.
        const QByteArray bytes = book->Close();
        for (const QString& path : paths)
            SaveReportFile(path, bytes);
    });
}
} // namespace

void TPTExcelExport::ReadSettings() {
    const TPrefs& p = Prefs();
    settings.BrandingImage = p.BrandingImage.Value();
    // The branding image is used only when its path is not empty and names an existing file;
    // otherwise no image row is written and NewWorkbook is told there is no image.
    settings.HasBrandingImage =
        !settings.BrandingImage.isEmpty() && QFileInfo(settings.BrandingImage).isFile();
    settings.BrandingImageWidth = p.BrandingImageWidth.Value();
    settings.BrandingImageHeight = p.BrandingImageHeight.Value();
    settings.BrandingText = p.BrandingText.Value();
    // The preference is stored one lower than the minutes used, so a CueEstimate of 2 gives 3
    // minutes per cue in the summary.
    settings.MinutesPerCue = p.CueEstimate.Value() + 1;
    settings.HideColumnTitles = p.HideColumnTitles.Value();
    settings.HideSectionTrackName = p.HideSectionTrackName.Value();
    settings.HideSectionTrackComments = p.HideSectionTrackComments.Value();
    settings.RemoveSuffixes = p.RemoveCommonSuffixes.Value();
}

std::unique_ptr<TXlsxWorkbook> TPTExcelExport::NewWorkbook(const QString& path) const {
    return std::make_unique<TXlsxWorkbook>(path, session.Info.Title, settings.HasBrandingImage);
}

QString TPTExcelExport::CueText(const QString& name) const {
    return settings.RemoveSuffixes ? RemoveCommonSuffixes(name) : name;
}

// With an image, an empty row carries it at offset 10,10, and the row is made 10 taller than the
// height AddImage returns (60 gives 70). The branding text row at size 13 and a blank row are
// always written.
void TPTExcelExport::BrandingRows(TXlsxWorkbook& book) const {
    if (settings.HasBrandingImage) {
        TextRow(book, QString());
        const int height = book.AddImage(settings.BrandingImage, 10, 10, settings.BrandingImageWidth,
                                         settings.BrandingImageHeight);
        book.SetRowHeight(height + 10);
    }
    TextRow(book, settings.BrandingText, 13);
    book.AddRow();
}

// Unlike Summary, only filled-in fields are listed, each followed by a blank row; the timecode
// labels share their rows with their values.
void TPTExcelExport::ListHeading(TXlsxWorkbook& book) const {
    const TSessionData& i = session.Info;
    BrandingRows(book);
    TextRow(book, QStringLiteral("Title: ") + i.Title, 13);
    book.AddRow();
    const std::pair<const char*, const QString*> fields[] = {
        {"Episode: ", &i.Episode}, {"Reel: ", &i.Reel},         {"Cut: ", &i.Cut},
        {"Version: ", &i.Version}, {"Director: ", &i.Director}, {"Supervisor: ", &i.Supervisor},
        {"Notes: ", &i.Note}};
    for (const auto& [label, value] : fields) {
        if (value->isEmpty()) continue;
        TextRow(book, QString::fromLatin1(label) + *value, 12);
        book.AddRow();
    }
    // TextRow puts the label in a new row and AddText puts the value in the next cell of that row.
    TextRow(book, QStringLiteral("Start Timecode:"));
    book.AddText(i.StartTC);
    TextRow(book, QStringLiteral("Timecode Format:"));
    book.AddText(i.TCFormat);
    book.AddRow();
    book.AddRow();
}

// The comments row depends only on HideSectionTrackComments and is written for non-ADR entries
// alone, even when the name rows are hidden.
void TPTExcelExport::SectionHead(TXlsxWorkbook& book, const TExportTrack& entry) const {
    if (!settings.HideSectionTrackName) {
        book.AddRow();
        if (entry.IsADRTrack) {
            TextRow(book, QStringLiteral("Character Name:\t") + entry.Character);
            TextRow(book, QStringLiteral("Character Code:\t") + entry.Tag);
            TextRow(book, QStringLiteral("Actor Name:\t") + entry.Actor);
        } else {
            TextRow(book, QStringLiteral("Track Name:\t") + entry.Name);
        }
    }
    if (!settings.HideSectionTrackComments && !entry.IsADRTrack)
        TextRow(book, QStringLiteral("Comments:\t") + entry.Comment);
}

// cues picks which clips become rows: Every keeps all, Add keeps clips with Add set, TBW keeps
// clips with TBW set. characterColumns adds three leading columns for character, code and actor.
void TPTExcelExport::ADRSection(TXlsxWorkbook& book, const TExportTrack& entry, TCues cues,
                                bool characterColumns) const {
    SectionHead(book, entry);
    if (!settings.HideColumnTitles) {
        book.AddRow();
        if (characterColumns) AddTitles(book, ADRCharacterTitles);
        AddTitles(book, ADRTitles);
    }
    for (qsizetype j = 0; j < entry.Clips.size(); ++j) {
        const auto& cue = entry.Clips[j];
        if ((cues == TCues::Add && !cue.Add) || (cues == TCues::TBW && !cue.TBW)) continue;
        book.AddRow();
        // Cells must stay in the order of ADRCharacterTitles followed by ADRTitles, or values land
        // under the wrong headings.
        if (characterColumns) {
            book.AddText(TrackColumn(cue));
            book.AddText(cue.Tag);
            book.AddText(cue.Actor);
        }
        book.AddText(cue.CueNumber);
        book.AddText(cue.StartTC);
        book.AddText(cue.EndTC);
        book.AddText(cue.DurationTC);
        book.AddText(CueText(cue.Name));
        book.AddText(cue.Note);
        book.AddText(cue.Flag);
        // Priority is the only numeric cell of the row; the rest are text.
        book.AddNumber(cue.Priority);
        book.AddText(cue.ReasonText);
        book.AddText(cue.Scene);
        book.AddText(YesOrEmpty(cue.Add));
        book.AddText(YesOrEmpty(cue.TBW));
    }
}

// Music sections have no cue filter; each clip gives one row, and its MM:SS cell is derived from
// DurationTC by TTextExport::MinutesSeconds.
void TPTExcelExport::MusicSection(TXlsxWorkbook& book, const TExportTrack& entry,
                                  bool characterColumns) const {
    SectionHead(book, entry);
    if (!settings.HideColumnTitles) {
        book.AddRow();
        if (characterColumns) AddTitles(book, MusicCharacterTitles);
        AddTitles(book, MusicTitles);
    }
    for (qsizetype j = 0; j < entry.Clips.size(); ++j) {
        const auto& cue = entry.Clips[j];
        book.AddRow();
        if (characterColumns) book.AddText(TrackColumn(cue));
        book.AddText(cue.StartTC);
        book.AddText(cue.EndTC);
        book.AddText(cue.SourceStartTC);
        book.AddText(cue.DurationTC);
        book.AddText(TTextExport::MinutesSeconds(cue.DurationTC));
        book.AddText(CueText(cue.Name));
    }
}

// The heading here is packed into fixed rows: episode, reel, cut and version share one row,
// director and supervisor another, and empty fields still print their labels. It is followed by
// one row per ExportTracks entry and a totals row. The workbook is returned unclosed for the
// caller to pass to Save.
std::unique_ptr<TXlsxWorkbook> TPTExcelExport::Summary(const QString& path) const {
    const TSessionData& i = session.Info;
    auto workbook = NewWorkbook(path);
    TXlsxWorkbook& book = *workbook;
    BrandingRows(book);
    TextRow(book, QStringLiteral("Title: ") + i.Title, 13);
    TextRow(book, QStringLiteral("Episode: ") + i.Episode, 12);
    book.AddText(QStringLiteral("Reel: ") + i.Reel, 12);
    book.AddText(QStringLiteral("Cut: ") + i.Cut, 12);
    book.AddText(QStringLiteral("Version: ") + i.Version, 12);
    TextRow(book, QStringLiteral("Director: ") + i.Director, 12);
    book.AddText(QStringLiteral("Supervisor: ") + i.Supervisor, 12);
    TextRow(book, QStringLiteral("Notes: ") + i.Note, 12);
    TextRow(book, QStringLiteral("Start Timecode: ") + i.StartTC);
    book.AddText(QStringLiteral("Timecode Format: ") + i.TCFormat);
    book.AddRow();
    book.AddRow();
    AddTitles(book, SummaryTitles);

    const TExportList& entries = session.ExportTracks;
    for (qsizetype e = 0; e < entries.size(); ++e) {
        LetPendingEventsRun();
        const TExportTrack& entry = entries[e];
        book.AddRow();
        book.AddText(entry.Character);
        book.AddText(entry.Tag);
        book.AddText(entry.Actor);
        // An entry's own ETA is shown when positive; zero or negative falls back to the preference
        // value.
        book.AddNumber(entry.ETA > 0 ? entry.ETA : settings.MinutesPerCue);
        book.AddNumber(double(entry.Clips.size()));
        book.AddNumber(entry.AddCount);
        book.AddNumber(entry.TBWCount);
        book.AddText(FormatHoursMinutes(session.TrackMinutes(entry)));
    }
    // Three empty cells put "Total:" under Mins Per Cue, so the four totals line up under Total
    // Cues, (ADD), (TBW) and Hr:Min.
    book.AddRow();
    for (int k = 0; k < 3; ++k)
        book.AddText(QString());
    book.AddText(QStringLiteral("Total:"));
    book.AddNumber(session.ExportCueCount());
    book.AddNumber(session.ExportAddCount());
    book.AddNumber(session.ExportTBWCount());
    book.AddText(FormatHoursMinutes(session.ExportMinutes()));
    return workbook;
}

// section decides the layout of each entry's block, so one routine serves both the ADR and the
// music lists.
void TPTExcelExport::SaveList(const QString& path, const TExportList& entries,
                              const TSection& section) const {
    auto book = NewWorkbook(path);
    ListHeading(*book);
    for (qsizetype e = 0; e < entries.size(); ++e) {
        LetPendingEventsRun();
        section(*book, entries[e]);
    }
    Save(std::move(book), {path});
}

// name is appended directly to the path that SectionReportPath returns for the music section.
void TPTExcelExport::WriteMusicList(const QString& folder, const QString& name, const TExportList& entries,
                                    bool characterColumns) {
    ReadSettings();
    TSaveBatch saves;
    SaveList(
        SectionReportPath(session, folder, Music) + name, entries,
        [&](TXlsxWorkbook& book, const TExportTrack& entry) { MusicSection(book, entry, characterColumns); });
    saves.Finish();
}

void TPTExcelExport::WriteMusicWorkbook(const QString& folder) {
    WriteMusicList(folder, QStringLiteral("MUSIC LIST TRACK ORDER.xlsx"), session.ExportTracks, false);
}

void TPTExcelExport::WriteTimelineMusicWorkbook(const QString& folder) {
    WriteMusicList(folder, QStringLiteral("MUSIC LIST TIMECODE ORDER.xlsx"), session.ExportTimeline, true);
}

// Writes seven workbooks under the master summary section: the summary first, then six lists.
// Character order lists read ExportTracks without character columns; timecode order lists read
// ExportTimeline with them.
void TPTExcelExport::WriteADRWorkbooks(const QString& folder) {
    ReadSettings();
    const QString base = SectionReportPath(session, folder, Master);
    // The entries are references into the session's lists, and each lambda captures list by
    // reference; both are used only during the SaveList call of their own loop step.
    const struct {
        const char* Name;
        const TExportList& Entries;
        TCues Cues;
        bool CharacterColumns;
    } lists[] = {
        {"ADR LIST CHARACTER ORDER.xlsx", session.ExportTracks, TCues::Every, false},
        {"ADR LIST TIMECODE ORDER.xlsx", session.ExportTimeline, TCues::Every, true},
        {"ADR ADD LIST CHARACTER ORDER.xlsx", session.ExportTracks, TCues::Add, false},
        {"ADR TBW LIST CHARACTER ORDER.xlsx", session.ExportTracks, TCues::TBW, false},
        {"ADR LIST ADD TIMECODE ORDER.xlsx", session.ExportTimeline, TCues::Add, true},
        {"ADR LIST TBW TIMECODE ORDER.xlsx", session.ExportTimeline, TCues::TBW, true},
    };
    TSaveBatch saves;
    const QString summary = base + QStringLiteral("ADR SUMMARY.xlsx");
    Save(Summary(summary), {summary});
    for (const auto& list : lists)
        SaveList(base + QString::fromLatin1(list.Name), list.Entries,
                 [&](TXlsxWorkbook& book, const TExportTrack& entry) {
                     ADRSection(book, entry, list.Cues, list.CharacterColumns);
                 });
    saves.Finish();
}

// Each character's workbook is closed once and the same bytes go to its EXCEL folder path and its
// grouped path.
void TPTExcelExport::WriteCharacterWorkbooks(const QString& folder) {
    ReadSettings();
    const TExportList& entries = session.ExportTracks;
    TSaveBatch saves;
    for (qsizetype e = 0; e < entries.size(); ++e) {
        BeforeCharacterFiles(e, entries.size());
        // The path helpers take the entry index as int32_t.
        const int32_t i = int32_t(e);
        const QString path =
            TrackReportPath(session, folder + QStringLiteral("/EXCEL"), QStringLiteral(".xlsx"), i);
        auto book = NewWorkbook(path);
        ListHeading(*book);
        ADRSection(*book, entries[e], TCues::Every, false);
        Save(std::move(book), {path, GroupedReportPath(session, folder, QStringLiteral(".xlsx"), i)});
    }
    saves.Finish();
}
