#include "ExportCheck.h"

#include "ExportMidi.h"
#include "ExportPDF.h"
#include "ExportRun.h"
#include "OrnPrefs.h"
#include "PdfCanvas.h"
#include "StringUtils.h"
#include "Timecode.h"
#include "XlsxWorkbook.h"

#include <QHash>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

const QList<TCheckCode> Codes = {
    // Errors are exactly what the export cannot write; wrong but writable paperwork is a warning.
    {"report-name-clash", TCheckSeverity::Error, "two characters' reports get one file name"},
    {"unusable-frame-rate", TCheckSeverity::Error, "the MIDI files or the backup need a frame rate"},
    {"text-too-long-for-workbook", TCheckSeverity::Error, "a text longer than a workbook cell holds"},
    {"duplicate-cue-number", TCheckSeverity::Warning, "two cues share one cue number"},
    {"end-before-start", TCheckSeverity::Warning, "a cue ends before it starts"},
    {"before-session-start", TCheckSeverity::Warning, "a cue starts before the session"},
    {"empty-text", TCheckSeverity::Warning, "a cue without text"},
    {"overlapping-cues", TCheckSeverity::Warning, "cues of one character overlap"},
    {"no-streamer", TCheckSeverity::Warning, "the MIDI files give a cue no streamer"},
    {"no-count-off", TCheckSeverity::Warning, "the MIDI files give a cue no count-off"},
    {"dropped-supplementary-streamer", TCheckSeverity::Warning,
     "the MIDI files give a supplementary line no streamer"},
    {"long-cue-number", TCheckSeverity::Warning, "a cue number the cue sheets cannot print whole"},
    {"unprintable-character", TCheckSeverity::Warning, "characters the report fonts cannot draw"},
    {"control-character", TCheckSeverity::Warning, "a control character in a name"},
    {"shortened-file-name", TCheckSeverity::Warning, "report names shortened to fit"},
    {"no-actor", TCheckSeverity::Warning, "an ADR track without an actor"},
    {"tag-clash", TCheckSeverity::Warning, "a tag on more than one track"},
    {"character-clash", TCheckSeverity::Warning, "a character on more than one track"},
    {"unbalanced-markup", TCheckSeverity::Warning, "unbalanced brackets or braces in a clip name"},
    {"unknown-tag", TCheckSeverity::Warning, "a tag Loopline does not read"},
    {"muted-clip", TCheckSeverity::Warning, "a muted clip exported as a cue"},
    {"cue-number-case", TCheckSeverity::Warning, "cue numbers equal but for letter case"},
    {"left-out-by-priority", TCheckSeverity::Warning, "cues the priority filter leaves out"},
};

TCheckSeverity SeverityOf(const char* code) {
    for (const TCheckCode& c : Codes)
        if (qstrcmp(c.Code, code) == 0) return c.Severity;
    Q_UNREACHABLE();
}

QString CodePoint(char32_t c) {
    return QStringLiteral("U+") + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

bool IsControl(QChar c) {
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

// The first control character or broken UTF-16 half of the text, or 0.
char16_t FirstUnusable(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            ++i;
        else if (IsControl(s[i]) || s[i].isSurrogate())
            return s[i].unicode();
    }
    return 0;
}

// The characters of a text the bundled report fonts cannot draw, each once, in order.
class TFontCoverage {
  public:
    QList<char32_t> Missing(std::initializer_list<QStringView> texts) {
        QList<char32_t> missing;
        for (const QStringView text : texts)
            for (qsizetype i = 0; i < text.size(); ++i) {
                char32_t c = text[i].unicode();
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    c = QChar::surrogateToUcs4(text[i], text[i + 1]);
                    ++i;
                }
                if (c < 0x20 || c == 0x7F || CanDraw(c) || missing.contains(c)) continue;
                missing.append(c);
            }
        return missing;
    }

  private:
    // Asking the fonts is slow next to a table of what they answered.
    std::vector<int8_t> known = std::vector<int8_t>(0x10000, -1);
    bool CanDraw(char32_t c) {
        if (c >= 0x10000) return ReportFontsCanDraw(c);
        if (known[c] < 0) known[c] = ReportFontsCanDraw(c);
        return known[c];
    }
};

QString MissingGlyphsText(const QList<char32_t>& missing) {
    QStringList shown;
    for (qsizetype i = 0; i < missing.size() && i < 5; ++i)
        shown.append(QStringLiteral("%1 (%2)").arg(QString::fromUcs4(&missing[i], 1), CodePoint(missing[i])));
    if (missing.size() > 5) shown.append(QStringLiteral("..."));
    return shown.join(QStringLiteral(", "));
}

// What the report names make of a control character or a broken character in a name; empty
// when the name has none.
QString ControlCharacterText(const char* what, const QString& name) {
    const char16_t c = FirstUnusable(name);
    if (!c) return {};
    return QStringLiteral("The %1 \"%2\" contains %3 (%4); the report file names show _ in its place.")
        .arg(QLatin1String(what), VisibleText(name),
             QChar(c).isSurrogate() ? QStringLiteral("a broken character (half of a UTF-16 pair)")
                                    : QStringLiteral("a control character"),
             CodePoint(c));
}

// "the title has 300 bytes and the character name has 260 bytes"
QString CutPartsText(const TFittedName& name) {
    QStringList parts;
    for (const TFittedName::TCut& c : name.CutParts)
        parts.append(QStringLiteral("the %1 has %2 bytes").arg(QLatin1String(c.What)).arg(c.Bytes));
    return parts.join(QStringLiteral(" and "));
}

// Whether the two tags are one edit apart (a letter added, left out, changed or two swapped),
// letter case aside.
bool OneEditApart(const QString& a, const QString& b) {
    const QString x = a.toUpper(), y = b.toUpper();
    if (x == y) return false;
    if (x.size() == y.size()) {
        qsizetype first = 0;
        while (x[first] == y[first])
            ++first;
        const QStringView restX = QStringView(x).mid(first + 1), restY = QStringView(y).mid(first + 1);
        if (restX == restY) return true;
        return first + 1 < x.size() && x[first] == y[first + 1] && x[first + 1] == y[first] &&
               QStringView(x).mid(first + 2) == QStringView(y).mid(first + 2);
    }
    const QString& longer = x.size() > y.size() ? x : y;
    const QString& shorter = x.size() > y.size() ? y : x;
    if (longer.size() != shorter.size() + 1) return false;
    for (qsizetype i = 0; i < longer.size(); ++i)
        if (QString(longer).remove(i, 1) == shorter) return true;
    return false;
}

bool TagIsRead(const QString& tag) {
    TClipData scratch;
    scratch.Name = u'[' + tag + u']';
    ParseClipMarkup(scratch);
    return scratch.UnreadTags.isEmpty();
}

QString UnknownTagText(const QString& tag) {
    static const char* const Keywords[] = {"X", "SUP", "AP", "APP", "TBW", "ADD"};
    const QString shown = QStringLiteral("[%1]").arg(VisibleText(tag));
    for (const char* k : Keywords)
        if (tag.compare(QLatin1String(k), Qt::CaseInsensitive) == 0)
            return QStringLiteral("The tag %1 is not read as [%2]: Loopline reads its tags in capitals or in "
                                  "small letters, not mixed.")
                .arg(shown, QLatin1String(k));
    QStringList near;
    if (tag.trimmed() != tag && !tag.trimmed().isEmpty() && TagIsRead(tag.trimmed()))
        near.append(QStringLiteral("[%1]").arg(tag.trimmed()));
    if (tag.size() >= 2)
        for (const char* k : Keywords)
            if (OneEditApart(tag, QLatin1String(k)))
                near.append(QStringLiteral("[%1]").arg(QLatin1String(k)));
    const QString text = QStringLiteral("Loopline does not read the tag %1").arg(shown);
    if (near.isEmpty()) return text + QStringLiteral("; it is left out of the cue.");
    return text + QStringLiteral("; did you mean %1?").arg(near.join(QStringLiteral(" or ")));
}

struct TChecker {
    const TPTSessionData& session;
    const TExportSwitches on;
    const TExportFilter* filter;                    // the export's, when known
    QList<int32_t> sourceTracks;                    // per ExportTracks entry
    QList<std::pair<int32_t, TCheckFinding>> found; // entry (-1 for the session), finding

    void Add(int32_t entry, const char* code, const TClipData* cue, const QString& text) {
        TCheckFinding f;
        f.Severity = SeverityOf(code);
        f.Code = QString::fromLatin1(code);
        if (entry >= 0) {
            const TExportTrack& e = session.ExportTracks[entry];
            f.Character = e.Character;
            f.Actor = e.Actor;
            f.Track = sourceTracks[entry];
        }
        if (cue) {
            f.CueNumber = cue->CueNumber;
            f.StartTC = cue->StartTC;
            f.Clip = ClipIndex(f.Track, cue);
        }
        f.Text = text;
        found.append({entry, std::move(f)});
    }

    QString CueName(int32_t entry, qsizetype cue) const {
        const TExportTrack& e = session.ExportTracks[entry];
        return QStringLiteral("%1 (%2 at %3)")
            .arg(VisibleText(e.Clips[cue].CueNumber), VisibleText(e.Character), e.Clips[cue].StartTC);
    }

    void FindSourceTracks();
    int32_t ClipIndex(int32_t track, const TClipData* clip) const; // -1 when not the track's
    void SessionFindings(TFontCoverage& fonts);
    void CueTimes(int32_t entry, TPdfCanvas* canvas);
    void CueNumbers();
    void ReportNames();
    void Overlaps(int32_t entry);
    void MidiTiming(int32_t entry);
    void Fonts(int32_t entry, TFontCoverage& fonts);
    void Markup(int32_t entry);
    void WorkbookCells();
    void Clashes(const QStringList& keys, bool tags);
};

// The entries' clips are the model's own: the track whose clip list holds them is the source.
void TChecker::FindSourceTracks() {
    sourceTracks.clear();
    for (const TExportTrack& e : session.ExportTracks)
        sourceTracks.append(SourceTrack(session, e));
}

int32_t TChecker::ClipIndex(int32_t track, const TClipData* clip) const {
    if (track < 0) return -1;
    const QList<TClipData>& clips = session.Tracks[track].Clips;
    const auto before = std::less<const TClipData*>();
    if (before(clip, clips.constData()) || !before(clip, clips.constData() + clips.size())) return -1;
    return int32_t(clip - clips.constData());
}

void TChecker::SessionFindings(TFontCoverage& fonts) {
    const TSessionData& info = session.Info;
    if (const int32_t n = filter ? CuesLeftOutByPriority(session, *filter) : 0)
        Add(-1, "left-out-by-priority", nullptr,
            QStringLiteral("The priority filter (priority %1 and above) leaves %2 cue(s) out of the export.")
                .arg(filter->MinPriority)
                .arg(n));
    QStringList cannot;
    if (on.Midi && !session.ExportTracks.isEmpty()) cannot.append(QStringLiteral("the MIDI files"));
    if (on.Json) cannot.append(QStringLiteral("the backup"));
    if (!cannot.isEmpty() && !UsableFrameRate(info.FrameRate))
        Add(-1, "unusable-frame-rate", nullptr,
            QStringLiteral("The session has no usable frame rate (%1 frames per second), so %2 cannot be "
                           "written.")
                .arg(info.FrameRate)
                .arg(cannot.join(QStringLiteral(" and "))));

    // The session name names the export folder and the production fields start the report
    // names; the header of the PDFs prints all but the session name.
    const struct {
        const QString& value;
        const char* what;
        bool named, printed;
    } fields[] = {{info.SessionName, "session name", true, false},
                  {info.Title, "title", true, true},
                  {info.Episode, "episode", true, true},
                  {info.Reel, "reel", true, true},
                  {info.Cut, "cut", true, true},
                  {info.Version, "version", true, true},
                  {info.Director, "director", false, true},
                  {info.Supervisor, "supervisor", false, true},
                  {info.Note, "session note", false, true}};
    for (const auto& f : fields) {
        if (const QString text = ControlCharacterText(f.what, f.value); f.named && !text.isEmpty())
            Add(-1, "control-character", nullptr, text);
        if (!on.Pdf || !f.printed) continue;
        if (const auto missing = fonts.Missing({f.value}); !missing.isEmpty())
            Add(-1, "unprintable-character", nullptr,
                QStringLiteral(
                    "The %1 has characters the report fonts cannot draw: %2; the PDFs show them in "
                    "another font of the system, or not at all.")
                    .arg(QLatin1String(f.what), MissingGlyphsText(missing)));
    }
}

void TChecker::CueTimes(int32_t entry, TPdfCanvas* canvas) {
    const TExportTrack& e = session.ExportTracks[entry];
    const uint32_t sessionStart = TimecodeDigits(session.Info.StartTC);
    for (const TClipData& c : e.Clips) {
        const uint32_t start = TimecodeDigits(c.StartTC);
        if (!c.EndTC.isEmpty() && TimecodeDigits(c.EndTC) < start)
            Add(entry, "end-before-start", &c,
                QStringLiteral("The cue ends at %1, before it starts.").arg(c.EndTC));
        if (start < sessionStart)
            Add(entry, "before-session-start", &c,
                QStringLiteral("The cue starts before the session start %1.").arg(session.Info.StartTC));
        // A line still to be written, or one told only by its note, is empty on purpose.
        if (!c.IsMarker && !c.TBW && c.Name.trimmed().isEmpty() && c.Note.trimmed().isEmpty())
            Add(entry, "empty-text", &c, QStringLiteral("The cue has no text."));
        if (canvas && !CueNumberFits(*canvas, c.CueNumber))
            Add(entry, "long-cue-number", &c,
                QStringLiteral("The cue number has %1 characters; even at the cue sheets' smallest size it "
                               "does not fit its box, and runs into the times below it.")
                    .arg(c.CueNumber.size()));
    }
}

// A hash of the number that letter case does not change.
size_t FoldedHash(const QString& number) {
    size_t h = 0;
    for (const QChar c : number)
        h = h * 31 + c.toCaseFolded().unicode();
    return h;
}

// Equal numbers, and numbers equal but for letter case, each told on every later use.
void TChecker::CueNumbers() {
    struct TNumber {
        size_t hash; // of the case-folded number
        const QString* number;
        int32_t entry;
        qsizetype cue;
    };
    std::vector<TNumber> numbers;
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        const TExportTrack& e = session.ExportTracks[i];
        for (qsizetype j = 0; j < e.Clips.size(); ++j) {
            const QString& n = e.Clips[j].CueNumber;
            if (!n.isEmpty()) numbers.push_back({FoldedHash(n), &n, i, j});
        }
    }
    // Numbers equal but for case end up next to each other in export order; the hash spares most
    // string compares.
    std::stable_sort(numbers.begin(), numbers.end(), [](const TNumber& a, const TNumber& b) {
        return a.hash != b.hash ? a.hash < b.hash : a.number->compare(*b.number, Qt::CaseInsensitive) < 0;
    });
    size_t first = 0;              // of the run of numbers equal but for case
    std::vector<size_t> spellings; // the first of each spelling in the run
    for (size_t k = 0; k < numbers.size(); ++k) {
        const TNumber& n = numbers[k];
        if (k == 0 || n.hash != numbers[first].hash ||
            n.number->compare(*numbers[first].number, Qt::CaseInsensitive) != 0) {
            first = k;
            spellings = {k};
            continue;
        }
        const TClipData* cue = &session.ExportTracks[n.entry].Clips[n.cue];
        const auto same = std::find_if(spellings.begin(), spellings.end(),
                                       [&](size_t s) { return *numbers[s].number == *n.number; });
        if (same != spellings.end()) {
            Add(n.entry, "duplicate-cue-number", cue,
                QStringLiteral("Cue number %1 is also used by %2.")
                    .arg(VisibleText(*n.number), CueName(numbers[*same].entry, numbers[*same].cue)));
            continue;
        }
        spellings.push_back(k);
        Add(n.entry, "cue-number-case", cue,
            QStringLiteral("Cue number %1 differs only in letter case from %2; they are easily confused on "
                           "the stage.")
                .arg(VisibleText(*n.number), CueName(numbers[first].entry, numbers[first].cue)));
    }
}

// The names come from the path functions the writers use, so they are the names written.
void TChecker::ReportNames() {
    const QString shortened =
        QStringLiteral("%1 shortened to fit the file systems' limit on a name (Loopline keeps names within "
                       "%2 bytes): %3.");
    if (const TFittedName folder = ExportFolderName(session); !folder.CutParts.isEmpty())
        Add(-1, "shortened-file-name", nullptr,
            shortened.arg(QStringLiteral("The export folder's name is"))
                .arg(MaxReportNameBytes)
                .arg(CutPartsText(folder)));
    bool prefixTold = false;
    if (const TFittedName prefix = ReportPrefix(session); on.ListFiles && !prefix.CutParts.isEmpty()) {
        Add(-1, "shortened-file-name", nullptr,
            shortened.arg(QStringLiteral("The names of the list files, the backup and the zip are"))
                .arg(MaxReportNameBytes)
                .arg(CutPartsText(prefix)));
        prefixTold = true;
    }
    if (!on.CharacterFiles) return;

    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        const TExportTrack& e = session.ExportTracks[i];
        const struct {
            const QString& value;
            const char* what;
        } names[] = {{e.Character, "character name"}, {e.Actor, "actor name"}};
        for (const auto& n : names)
            if (const QString text = ControlCharacterText(n.what, n.value); !text.isEmpty())
                Add(i, "control-character", nullptr, text);

        const TFittedName name = CharacterReportName(session, i);
        // A title told about once already is not told again for every character.
        const bool ownPart = std::any_of(name.CutParts.begin(), name.CutParts.end(), [](const auto& c) {
            return qstrcmp(c.What, "character name") == 0 || qstrcmp(c.What, "actor name") == 0;
        });
        if (!name.CutParts.isEmpty() && (ownPart || !prefixTold))
            Add(i, "shortened-file-name", nullptr,
                shortened.arg(QStringLiteral("The report file names of this character are"))
                    .arg(MaxReportNameBytes)
                    .arg(CutPartsText(name)));
    }
    for (const auto& [entry, earlier] : ReportNameClashes(session))
        Add(entry, "report-name-clash", nullptr, ReportNameClashText(session, entry, earlier));
}

void TChecker::Overlaps(int32_t entry) {
    const TExportTrack& e = session.ExportTracks[entry];
    struct TSpan {
        uint32_t start, end;
        qsizetype cue;
    };
    QList<TSpan> spans;
    spans.reserve(e.Clips.size());
    for (qsizetype j = 0; j < e.Clips.size(); ++j) {
        const TClipData& c = e.Clips[j];
        // Alternates are other readings of the line at its place; markers have no end.
        if (!c.AltChar.isNull() || c.EndTC.isEmpty()) continue;
        const uint32_t start = TimecodeDigits(c.StartTC), end = TimecodeDigits(c.EndTC);
        if (end >= start) spans.append({start, end, j});
    }
    std::stable_sort(spans.begin(), spans.end(),
                     [](const TSpan& a, const TSpan& b) { return a.start < b.start; });
    const TSessionData& info = session.Info;
    auto frames = [&](const QString& tc) { return TextToFrames(tc, info.DropFrame, info.FrameRate); };
    // Pro Tools lists a crossfade as an overlap as long as the later clip's fade-in.
    auto crossfade = [&](const TClipData& earlier, const TClipData& later) {
        return !later.FadeInTC.isEmpty() &&
               frames(earlier.EndTC) - frames(later.StartTC) <= frames(later.FadeInTC);
    };
    const TSpan* latest = nullptr; // the span reaching furthest so far
    for (const TSpan& s : spans) {
        if (latest && s.start < latest->end && !crossfade(e.Clips[latest->cue], e.Clips[s.cue])) {
            const TClipData& other = e.Clips[latest->cue];
            Add(entry, "overlapping-cues", &e.Clips[s.cue],
                QStringLiteral("The cue overlaps cue %1 (%2 to %3) of the same character.")
                    .arg(VisibleText(other.CueNumber), other.StartTC, other.EndTC));
        }
        if (!latest || s.end > latest->end) latest = &s;
    }
}

void TChecker::MidiTiming(int32_t entry) {
    const TMidiCueTimings timing = MidiCueTimings(session, entry);
    const TExportTrack& e = session.ExportTracks[entry];
    auto because = [&](int32_t blocker, const QString& what) {
        if (blocker < 0) return QStringLiteral("it starts too close to the session start.");
        return QStringLiteral("it starts too close to the %1 of cue %2.")
            .arg(what, VisibleText(e.Clips[blocker].CueNumber));
    };
    // A cue at the very time of the cue that holds the track is served by that cue's streamer
    // and beeps (alternates sit at their cue's start).
    auto shares = [&](qsizetype cue, int32_t blocker) {
        return blocker >= 0 && e.Clips[blocker].StartTC == e.Clips[cue].StartTC;
    };
    const uint32_t sessionStart = TimecodeDigits(session.Info.StartTC);
    for (qsizetype j = 0; j < e.Clips.size(); ++j) {
        const TMidiCueTiming& t = timing.Cues[j];
        if (TimecodeDigits(e.Clips[j].StartTC) < sessionStart) continue; // an error already
        const bool shared = shares(j, t.StreamerBlockedBy);
        if (timing.StreamerTrack && !t.Streamer && !shared)
            Add(entry, "no-streamer", &e.Clips[j],
                QStringLiteral("The MIDI file gives this cue no streamer: ") +
                    because(t.StreamerBlockedBy, QStringLiteral("streamer")));
        if (timing.CountOffTrack && !t.CountOff && !shares(j, t.CountOffBlockedBy))
            Add(entry, "no-count-off", &e.Clips[j],
                QStringLiteral("The MIDI file gives this cue no count-off: ") +
                    because(t.CountOffBlockedBy, QStringLiteral("count-off")));
        if (!t.DroppedSuppCues.isEmpty() && !(shared && !t.Streamer))
            Add(entry, "dropped-supplementary-streamer", &e.Clips[j],
                QStringLiteral("The MIDI file gives the supplementary %1 at %2 no streamer: %3")
                    .arg(t.DroppedSuppCues.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                         t.DroppedSuppCues.join(QStringLiteral(", ")),
                         t.Streamer ? QStringLiteral("the streamer before it is still running.")
                                    : QStringLiteral("the cue has none either.")));
    }
}

void TChecker::Fonts(int32_t entry, TFontCoverage& fonts) {
    const TExportTrack& e = session.ExportTracks[entry];
    const QString what = QStringLiteral(
        "%1 characters the report fonts cannot draw: %2; the PDFs show them in another font of the "
        "system, or not at all.");
    if (const auto missing = fonts.Missing({e.Character, e.Actor, on.MasterPdf ? e.Tag : QString()});
        !missing.isEmpty())
        Add(entry, "unprintable-character", nullptr,
            what.arg(QStringLiteral("The character or actor name has"), MissingGlyphsText(missing)));
    for (const TClipData& c : e.Clips) {
        // Every text of the cue the sheets print.
        if (const auto missing =
                fonts.Missing({c.Name, c.Note, c.Flag, c.Scene, c.SceneDescription, c.ReasonText, c.Marker});
            !missing.isEmpty())
            Add(entry, "unprintable-character", &c,
                what.arg(QStringLiteral("The cue's text has"), MissingGlyphsText(missing)));
    }
}

void TChecker::Markup(int32_t entry) {
    const TExportTrack& e = session.ExportTracks[entry];
    for (const TClipData& c : e.Clips) {
        if (c.Unbalanced)
            Add(entry, "unbalanced-markup", &c,
                QStringLiteral(
                    "The clip name has more opening than closing brackets and braces, or more closing "
                    "ones: its tags and note may not be read as meant."));
        for (const QString& tag : c.UnreadTags)
            Add(entry, "unknown-tag", &c, UnknownTagText(tag));
        if (!c.Unmuted && !c.IsMarker)
            Add(entry, "muted-clip", &c,
                QStringLiteral("The clip is muted in the session, and is exported as a cue all the same."));
    }
}

// The texts the workbooks put in cells, alone or after a label, as the spreadsheet writer
// composes them; a workbook refuses a cell of more characters than it holds.
void TChecker::WorkbookCells() {
    const TPrefs& p = Prefs();
    const bool music = p.ExportMusicExcelFile.Value() || p.ExportSortedMusicExcelFile.Value();
    const bool adr = p.ExportADRExcelFile.Value() || p.ExportIndividualExcelADR.Value();
    if (!music && !adr) return;
    auto tooLong = [](qsizetype label, const QString& text) {
        return text.size() + label > TXlsxWorkbook::MaxCellCharacters &&
               QStringView(text).toUcs4().size() + label > TXlsxWorkbook::MaxCellCharacters;
    };
    const QString text = QStringLiteral(
        "The %1 has %2 characters; a workbook cell holds at most %3, so the Excel files cannot be "
        "written.");
    auto add = [&](int32_t entry, const TClipData* cue, const char* what, const QString& value) {
        Add(entry, "text-too-long-for-workbook", cue,
            text.arg(QLatin1String(what))
                .arg(QStringView(value).toUcs4().size())
                .arg(TXlsxWorkbook::MaxCellCharacters));
    };
    const bool summary = p.ExportADRExcelFile.Value();
    const bool trackColumn = summary || p.ExportSortedMusicExcelFile.Value();
    const bool heads = !p.HideSectionTrackName.Value(), comments = !p.HideSectionTrackComments.Value();
    const bool removeSuffixes = p.RemoveCommonSuffixes.Value();
    const TSessionData& i = session.Info;
    const struct {
        const char* label;
        const QString& value;
        const char* what;
    } heading[] = {{"Title: ", i.Title, "title"},
                   {"Episode: ", i.Episode, "episode"},
                   {"Reel: ", i.Reel, "reel"},
                   {"Cut: ", i.Cut, "cut"},
                   {"Version: ", i.Version, "version"},
                   {"Director: ", i.Director, "director"},
                   {"Supervisor: ", i.Supervisor, "supervisor"},
                   {"Notes: ", i.Note, "session note"},
                   {"", p.BrandingText.Value(), "branding text"}};
    for (const auto& h : heading)
        if (tooLong(qstrlen(h.label), h.value)) add(-1, nullptr, h.what, h.value);
    for (int32_t entry = 0; entry < session.ExportTracks.size(); ++entry) {
        const TExportTrack& e = session.ExportTracks[entry];
        // The head of the character's section.
        const struct {
            const char* label;
            const QString& value;
            const char* what;
            bool written;
        } head[] = {{"Character Name:\t", e.Character, "character name", heads && e.IsADRTrack},
                    {"Character Code:\t", e.Tag, "tag", heads && e.IsADRTrack},
                    {"Actor Name:\t", e.Actor, "actor name", heads && e.IsADRTrack},
                    {"Track Name:\t", e.Name, "track name", heads && !e.IsADRTrack},
                    {"Comments:\t", e.Comment, "track comment", comments && !e.IsADRTrack}};
        for (const auto& h : head)
            if (h.written && tooLong(qstrlen(h.label), h.value)) add(entry, nullptr, h.what, h.value);
        // The summary's row of the character.
        for (const QString* v : {&e.Character, &e.Tag, &e.Actor})
            if (summary && tooLong(0, *v)) add(entry, nullptr, "character's name, tag or actor", *v);
        // A cue's row; the lists in timecode order name its character (or track).
        for (const TClipData& c : e.Clips) {
            const QString name = removeSuffixes ? RemoveCommonSuffixes(c.Name) : c.Name;
            const struct {
                const QString& value;
                const char* what;
                bool written;
            } cells[] = {{name, "cue's text", true},
                         {c.Note, "cue's note", adr},
                         {c.Flag, "cue's flag", adr},
                         {c.ReasonText, "cue's reasons", adr},
                         {c.Scene, "cue's scene", adr},
                         {c.CueNumber, "cue number", adr},
                         {c.Character.isEmpty() ? c.TrackName : c.Character, "cue's character", trackColumn}};
            for (const auto& cell : cells)
                if (cell.written && tooLong(0, cell.value)) add(entry, &c, cell.what, cell.value);
        }
    }
}

// The clashes the model found on loading, told on the first export entry involved, with
// every track involved.
void TChecker::Clashes(const QStringList& keys, bool tags) {
    QStringList done;
    for (const QString& clash : keys) {
        const QString key = clash.toCaseFolded();
        if (done.contains(key)) continue;
        done.append(key);
        QStringList tracks;
        int32_t firstEntry = -1;
        for (int32_t t = 0; t < session.Tracks.size(); ++t) {
            const TTrackData& track = session.Tracks[t];
            const QString& value = tags ? track.Tag : track.Character;
            if ((tags && !track.IsADRTrack) || value.toCaseFolded() != key) continue;
            tracks.append(QStringLiteral("\"%1\"").arg(VisibleText(track.Name)));
            if (firstEntry < 0) firstEntry = int32_t(sourceTracks.indexOf(t));
        }
        if (firstEntry < 0) continue; // none of them is exported
        if (tags)
            Add(firstEntry, "tag-clash", nullptr,
                QStringLiteral("The tag %1 is used by more than one track: %2.")
                    .arg(VisibleText(clash), tracks.join(", ")));
        else
            Add(firstEntry, "character-clash", nullptr,
                QStringLiteral("The character %1 is on more than one track: %2.")
                    .arg(VisibleText(clash), tracks.join(", ")));
    }
}

} // namespace

const QList<TCheckCode>& CheckCodes() {
    return Codes;
}

namespace {
QList<TCheckFinding> Check(const TPTSessionData& session, const TExportFilter* filter) {
    TChecker c{session, TExportSwitches::Read(), filter, {}, {}};
    c.FindSourceTracks();
    // The MIDI writer refuses a session without a usable frame rate: no timing to tell then.
    const bool midiTiming = c.on.Midi && UsableFrameRate(session.Info.FrameRate);
    TFontCoverage fonts;
    // The cue numbers are measured as the cue sheets draw them.
    std::unique_ptr<TPdfCanvas> canvas;
    if (c.on.Pdf) canvas = std::make_unique<TPdfCanvas>(TPdfSetup());
    c.SessionFindings(fonts);
    for (int32_t i = 0; i < session.ExportTracks.size(); ++i) {
        const TExportTrack& e = session.ExportTracks[i];
        if (e.IsADRTrack && e.Actor.trimmed().isEmpty())
            c.Add(i, "no-actor", nullptr, QStringLiteral("The ADR track has no actor."));
        c.CueTimes(i, canvas.get());
        c.Overlaps(i);
        if (midiTiming) c.MidiTiming(i);
        if (c.on.Pdf) c.Fonts(i, fonts);
        c.Markup(i);
    }
    c.CueNumbers();
    c.ReportNames();
    c.WorkbookCells();
    c.Clashes(session.TagClashes, true);
    c.Clashes(session.CharacterClashes, false);

    std::stable_sort(c.found.begin(), c.found.end(), [](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second.Severity != b.second.Severity) return a.second.Severity < b.second.Severity;
        return a.second.Clip < b.second.Clip;
    });
    QList<TCheckFinding> findings;
    findings.reserve(c.found.size());
    for (auto& f : c.found)
        findings.append(std::move(f.second));
    return findings;
}

} // namespace

QList<TCheckFinding> CheckExportLists(const TPTSessionData& session) {
    return Check(session, nullptr);
}

QList<TCheckFinding> CheckSession(TPTSessionData& session, const TExportFilter& filter) {
    PrepareExportTracks(session, filter);
    return Check(session, &filter);
}

int32_t CheckErrorCount(const QList<TCheckFinding>& findings) {
    return int32_t(std::count_if(findings.begin(), findings.end(),
                                 [](const TCheckFinding& f) { return f.Severity == TCheckSeverity::Error; }));
}

QString CheckSummaryText(const QList<TCheckFinding>& findings) {
    const int32_t errors = CheckErrorCount(findings);
    return QStringLiteral("%1 error(s), %2 warning(s)").arg(errors).arg(findings.size() - errors);
}

QList<TCheckCount> CheckCounts(const QList<TCheckFinding>& findings) {
    QHash<QString, int32_t> counts;
    for (const TCheckFinding& f : findings)
        ++counts[f.Code];
    QList<TCheckCount> list;
    for (const TCheckCode& c : Codes)
        if (const int32_t n = counts.value(QLatin1String(c.Code)))
            list.append({QLatin1String(c.Code), c.Severity, n});
    return list;
}

QList<TCheckFinding> FindingsWithCodes(const QList<TCheckFinding>& findings, const QStringList& codes) {
    QList<TCheckFinding> kept;
    std::copy_if(findings.begin(), findings.end(), std::back_inserter(kept),
                 [&](const TCheckFinding& f) { return codes.contains(f.Code); });
    return kept;
}

QString SeverityText(TCheckSeverity severity) {
    return severity == TCheckSeverity::Error ? QStringLiteral("error") : QStringLiteral("warning");
}

QString VisibleText(const QString& text) {
    if (!FirstUnusable(text)) return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (IsControl(c) || c.isSurrogate()) {
            out += u'<' + CodePoint(c.unicode()) + u'>';
        } else {
            out += c;
        }
    }
    return out;
}
