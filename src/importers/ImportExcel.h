#pragma once
// Reader of cue lists kept in spreadsheets (.xlsx, .xls, .csv, .tsv). The first worksheet is
// read as the text a user sees in its cells; the user (or --columns) gives each column a
// type, and Load turns the rows into tracks and clips whose names carry the usual markup,
// so loading, numbering and the exports treat them like any other session.

#include "ImportInterface.h"
#include "ImportText.h"
#include "Timecode.h"

#include <QList>
#include <QStringList>
#include <optional>

// The first worksheet of a workbook as text, row by row (sheet row r is Rows[r]).
struct TSheet {
    QList<QStringList> Rows;
    int32_t ColumnCount = 0; // the longest row
    QString Cell(int32_t row, int32_t column) const {
        if (row < 0 || row >= Rows.size()) return {};
        const QStringList& r = Rows[row];
        return column >= 0 && column < r.size() ? r[column] : QString();
    }
};

// A sheet is refused beyond these: a cue list never comes near them, a hostile file does.
constexpr int32_t MaxSheetRows = 250000;
constexpr int32_t MaxSheetColumns = 1024;
constexpr qint64 MaxXlsxPartBytes = 128LL * 1024 * 1024; // uncompressed, per part of the zip

// What a column holds. CUE to SCENE fill the cue fields that markup tags give.
enum TColumnType : uint8_t {
    ctNone,
    ctCharacter,
    ctActor,
    ctTag,
    ctInTC,
    ctOutTC,
    ctText,
    ctNotes,
    ctCue,      // the cue number, kept as the cue's own number
    ctPriority, // a whole number
    ctAdd,      // "Y" (any text but N, No, False, 0 or -) for an added line
    ctTBW,      // the same for a line still to be written
    ctFlag,
    ctReasons, // reason names or R-numbers, a custom reason first, separated by commas
    ctScene,
};

// The drop-down entries, in TColumnType order: "Column Type" (no type), "CHARACTER", ... "SCENE".
const QStringList& ExcelColumnTypeNames();
// The types' names as options list them: "CHARACTER, ACTOR, ... SCENE or -".
QString ColumnTypeChoices();
// "CHARACTER" ... "SCENE" by name; "-", "" and "Column Type" give ctNone; nullopt for anything else.
std::optional<TColumnType> ColumnTypeFromName(const QString& name);
// The type's name on the command line: "-" for none.
QString ColumnTypeOption(TColumnType type);

struct TExcelRate {
    QString Name;   // the timecode format, as Pro Tools names it
    QString Option; // the --frame-rate value
    double FrameRate;
    bool DropFrame;
};
const QList<TExcelRate>& ExcelFrameRates();
// Index into ExcelFrameRates of a --frame-rate value or a format name; -1 when none matches.
int32_t FindExcelRate(const QString& text);

struct TColumnMapping {
    QList<TColumnType> Types; // per sheet column
    int32_t HeaderRow = -1;   // sheet row of the column titles; -1 when the sheet has none
    int32_t RateIndex = 2;    // into ExcelFrameRates
    QString StartTC = "00:00:00:00";
};

// The type a column title suggests ("Character" -> CHARACTER, "TC In" -> IN-TC, ...).
TColumnType ProposeColumnType(const QString& title);
// Header row, column types, frame rate and start timecode proposed from the sheet.
TColumnMapping ProposeMapping(const TSheet& sheet);
// Why a mapping cannot be converted; empty when it can.
QString MappingProblem(const TColumnMapping& mapping);

// A timecode as cue lists write it: HH:MM:SS:FF (":" ";" "." or "," before the frames,
// one-digit fields, Pro Tools subframes after a fourth "."), HH:MM:SS, or eight digits.
// The hour and frame fields are not checked against a rate here.
std::optional<TTimecode> ReadCellTimecode(const QString& text);
// Why a timecode is not a label of the rate: "has hour 25; ...", "has frame 27, beyond ...",
// or for a label drop frame skips "01:01:00;00 does not exist in 29.97 drop frame"; empty
// when it is one.
QString TimecodeProblem(const TTimecode& tc, const TExcelRate& rate);
// The label as the rate writes it: ";" before the frames with drop frame.
QString LabelText(const TTimecode& tc, bool dropFrame);
// "E12" for sheet row 11, column 4.
QString CellName(int32_t row, int32_t column);

// The spreadsheet reader's tables have the text reader's shape.
using TExcelClipData = TTextClipData;
using TExcelTrackData = TTextTrackData;
using TExcelMarkerData = TTextMarkerData;
struct TExcelPluginData {
    QString Name;
};

// The track name the loader reads back as this character, tag and actor.
QString ComposeExcelTrackName(const QString& character, const QString& tag, const QString& actor);

struct TExcelConversion {
    QList<TExcelTrackData> Tracks;
    QList<TExcelMarkerData> Markers;
    QList<TErrorLine> Problems;
    // "Key=Value" lines of the production information that the rows above the header give
    // ("Title: ...", "Episode: ...", as Loopline's own lists write them).
    QStringList ProductionInfo;
};
// Rows after the header row with a readable IN-TC become clips on the track of their
// character, or markers when they are marker rows of Loopline's own lists (cue number
// "Marker:N", or the markers track as character). mergeByCharacter ("Merge Excel track") keys
// tracks on the character alone (letter case ignored) instead of on character, tag and actor.
// A row without a character takes the one of its section ("Character Name:" rows of
// Loopline's lists), else goes to a track named fallbackCharacter.
TExcelConversion ConvertSheet(const TSheet& sheet, const TColumnMapping& mapping,
                              const QString& fallbackCharacter, bool mergeByCharacter);

// Readers. Each throws ELooplineError with the cause when the file cannot be read.
TSheet ReadXlsx(const QByteArray& bytes);
TSheet ReadXls(const QByteArray& bytes);
TSheet ReadDelimitedText(const QByteArray& bytes);
// By extension: ".xls" (Excel 97-2003), ".xlsx", anything else as delimited text.
TSheet ReadSheetFile(const QString& path);

// A clip's duration is the length from start to end (a sheet has no duration column).
class TOrnEXCEL : public TTableImporter {
  public:
    QString GetClipFadeIn(int32_t, int32_t) override { return QStringLiteral("00:00:00:00"); }
    QString GetClipFadeOut(int32_t, int32_t) override { return QStringLiteral("00:00:00:00"); }
    void SetLoadHost(TLoadHost* h) override { host = h; }
    // Reads the sheet and asks the host for the column mapping (without a host the proposal
    // stands). A file that cannot be read is not refused here: Load answers 2 with the reason.
    bool Prepare(const QString& fileName) override;
    uint8_t Load(const QString& fileName) override;
    QString LoadFailureReason() override { return failure; }
    QList<TErrorLine> GetImportProblems() override { return problems; }

    const TColumnMapping& Mapping() const { return mapping; }

  private:
    TLoadHost* host = nullptr;
    QString fileName;
    QList<TErrorLine> problems;
    TSheet sheet;
    TColumnMapping mapping;
    QString failure;
};
