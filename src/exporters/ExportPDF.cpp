/*
 * Draws the PDF reports of an export: per-character cue sheets in actor, detailed and engineer
 * layouts, timecode-order lists, the landscape summary, and the master and flagged lists.
 * MeasureCueRows sizes each cue's row from its left column (LeftColumn) and its wrapped script,
 * extras and scene text. PaginateCueRows then deals the rows onto pages, slicing a row taller than
 * a page under its text lines. Render draws each page's footer, header and rows on a TPdfCanvas
 * and returns the document bytes. TPDFExport holds the session and the settings, which it reads
 * again at each write entry point; long documents are drawn on TDrawingThreads workers, each with
 * its own TPdfFaces, while files are saved in order from the calling thread.
 */
#include "ExportPDF.h"

#include "AppVersion.h"
#include "ExportFiles.h"
#include "ExportHost.h"
#include "ExportLists.h"
#include "OrnPrefs.h"
#include "StringUtils.h"
#include "Timecode.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace {
// Subtracted from the baselines of the title, footer, header lines and timeline band, and used as
// the cue number's Y, so changing it moves all of these together.
constexpr double N = 2;             // the nudge several texts are raised by
// Used by DrawLineItems, LeftColumn, the header note and the footer, so every pair of texts pushed
// apart keeps the same spacing.
constexpr double Gap = 6;           // the least room between two texts moved apart
// Added below the left column's lowest ink and to the last extras or scene block in
// MeasureCueRows, so descenders do not touch the next row's rule.
constexpr double DescenderRoom = 2; // between the last text line of a row and the next row's rule
// An outline entry opens this far above its row, with the rule and the cue number in view.
constexpr double BookmarkRoom = 6;
// DrawLater and Finished both pass these, so a master list drawn again on this thread gets the
// same subject as the one drawn on a worker.
const QString MasterSubject = QStringLiteral("Master List Character Order");
const QString MasterTimelineSubject = QStringLiteral("Master List Timecode Order");

// ARGB values with full opacity in the top byte.
constexpr QRgb Black = 0xFF000000, Grey = 0xFF808080, DarkGreen = 0xFF006400, DarkRed = 0xFF8B0000,
               DarkBlue = 0xFF00008B, Red = 0xFFFF0000, Green = 0xFF008000, Brown = 0xFFA52A2A,
               LightGrey = 0xFFF0F0F0;

} // namespace

// The folder that ListPath passes to SectionReportPath: the summary, the master lists and the ADD,
// TBW and flagged lists are all saved there.
const QString ListSection = QStringLiteral("MASTER SUMMARY TBW ADD FLAG");

// Stored as the document creator by CueSheetSetup and RenderSummary.
QString Creator() {
    return QStringLiteral("Loopline:") + AppVersion();
}

// Production fields joined by ", ", then ": ", then the subject. For example, Title "Film",
// Episode "3", a character "Bob" with actor "Ann" and Kind "Detailed" give "Film, Episode 3: Bob
// (Ann), Detailed". When either side is empty the two are joined without the ": ", so only the
// other side shows; both empty give an empty title.
QString ReportTitle(const TSessionData& info, const TReportSubject& subject) {
    QStringList production;
    if (!info.Title.isEmpty()) production << info.Title;
    // The labels carry their trailing blank, and the values are references to the session's
    // strings.
    const std::pair<const char*, const QString&> fields[] = {
        {"Episode ", info.Episode}, {"Reel ", info.Reel}, {"Cut ", info.Cut}, {"Version ", info.Version}};
    for (const auto& [label, value] : fields)
        if (!value.isEmpty()) production << QLatin1String(label) + value;
    QStringList about;
    if (subject.Character) about << OutlineName(*subject.Character);
    if (!subject.Kind.isEmpty()) about << subject.Kind;
    if (production.isEmpty() || about.isEmpty())
        return production.join(QStringLiteral(", ")) + about.join(QStringLiteral(", "));
    return production.join(QStringLiteral(", ")) + QStringLiteral(": ") + about.join(QStringLiteral(", "));
}

// Fills the document's metadata: the title from ReportTitle, the author from the supervisor, and
// the subject from the report kind.
void DescribeReport(TPdfSetup& setup, const TSessionData& info, const TReportSubject& subject) {
    setup.Title = ReportTitle(info, subject);
    setup.Author = info.Supervisor;
    setup.Subject = subject.Kind;
}

// The character name, or the track name when there is none, followed by the actor in parentheses
// when one is set. For example, an empty character, the name "DIA 1" and the actor "Ann" give "DIA
// 1 (Ann)".
QString OutlineName(const TTrackHeader& track) {
    const QString name = track.Character.isEmpty() ? track.Name : track.Character;
    return track.Actor.isEmpty() ? name : name + QStringLiteral(" (") + track.Actor + u')';
}

// Builds a two-level outline: a level-0 "Hour NN" entry at each cue whose hour differs from the
// one before it, and a level-1 entry for each marker, each carrying the index of its cue.
QList<TOutlineEntry> TimelineOutline(const TExportTrack& entry) {
    // Hours are the leading digits of the same number the order compares.
    constexpr uint32_t perHour = 1000000;
    uint32_t previous = 0;
    for (int32_t i = 0; i < entry.Clips.size(); ++i) {
        const uint32_t at = TimecodeDigits(entry.Clips[i].StartTC);
        // A list that is not in time order gets no outline at all, instead of hour entries that
        // repeat out of order.
        if (at < previous) return {};
        previous = at;
    }
    QList<TOutlineEntry> outline;
    // It starts at -1, which no unsigned hour equals, so the first cue always opens an hour entry.
    int64_t hour = -1;
    for (int32_t i = 0; i < entry.Clips.size(); ++i) {
        const TClipData& cue = entry.Clips[i];
        if (const uint32_t h = TimecodeDigits(cue.StartTC) / perHour; h != hour) {
            // The hour is padded to two digits, so hour 5 reads "Hour 05".
            outline.append({QStringLiteral("Hour %1").arg(h, 2, 10, QLatin1Char('0')), 0, i});
            hour = h;
        }
        // Trimmed so that an empty cue number or an empty name leaves no stray blank.
        if (cue.IsMarker) outline.append({(cue.CueNumber + u' ' + cue.Name).trimmed(), 1, i});
    }
    return outline;
}

// Without a web address of the build's, the footer ends after the version.
QString FooterText() {
    // For example: "Printed: <PrintDate>        Loopline - version <AppVersion>", followed by "  -
    // <address>" when an address is set.
    const QString address = WebAddress();
    return QStringLiteral("Printed: ") + PrintDate() + QStringLiteral("        Loopline - version ") +
           AppVersion() + (address.isEmpty() ? QString() : QStringLiteral("  -  ") + address);
}

// Draws texts of one line left to right at their places; a text that would touch the one
// before moves right just clear of it, and a text running past the right edge is shortened.
void DrawLineItems(TPdfCanvas& c, double y, const QList<std::pair<QString, double>>& items, double right) {
    // It starts far to the left, so the first text always sits at its own x. For example, with
    // texts asked at 0 and 100 and a first text 120 wide, the second moves to 126.
    double end = -1e9;
    for (const auto& [text, x0] : items) {
        const double x = std::max(x0, end + Gap);
        QString shown = text;
        // Only the room left between the text's x and `right` is passed to Elided.
        if (x + c.TextWidth(shown) > right) shown = c.Elided(text, right - x);
        c.DrawText(shown, QPointF(x, y));
        end = x + c.TextWidth(shown);
    }
}

void DrawPageFooter(TPdfCanvas& c, const TPageFrame& f, int page, int pages, const QString& footer) {
    // The baseline sits a third of the way down the footer band, raised by N.
    const double y = f.Footer.top() + f.Footer.height() / 3 - N;
    c.SetFont(10, false);
    c.SetColor(Black);
    const QString number = QStringLiteral("Page %1 of %2").arg(page).arg(pages);
    c.DrawText(number, QPointF(f.Left, y));
    c.SetColor(Grey);
    // A third of the free width from the left, but clear of the page number and inside the page.
    const double width = c.TextWidth(footer);
    double x = std::max((f.PageWidth - width) / 3, f.Left + c.TextWidth(number) + Gap);
    x = std::max(std::min(x, f.Right - width), f.Left + c.TextWidth(number) + Gap);
    DrawLineItems(c, y, {{footer, x}}, f.Right);
    c.SetColor(Black);
    c.SetStroke(1, Grey);
    c.SetFill(Grey);
    // A grey rule one point below the top of the footer, spanning the text width.
    c.DrawLine(QPointF(f.Left, f.Footer.top() + 1), QPointF(f.Right, f.Footer.top() + 1));
}

// Title at the left, the label at the right of the first header line; the label keeps to
// the right edge, the title stops short of it.
void DrawTitleLine(TPdfCanvas& c, const TPageFrame& f, const QString& title, const QString& label,
                   double labelX) {
    // The baseline sits N above the top of the header rectangle.
    const double y = f.Header.top() - N;
    c.SetFont(16, true);
    c.SetColor(Black);
    // The label stays at labelX unless it would pass the right edge, in which case it is pulled
    // left to end there. The title is then elided to stop Gap short of the label.
    const double x = std::min(labelX, f.Right - c.TextWidth(label));
    DrawLineItems(c, y, {{title, f.Left}}, x - Gap);
    c.SetColor(DarkGreen);
    c.DrawText(label, QPointF(x, y));
}

namespace {

// A text of a cue row's left column, placed clear of the ones before it.
struct TColumnText {
    // X and Y are the requested place from the row top; add() moves them as it places the text.
    QString Text;
    double X = 0, Y = 0;
    double Size = 14;
    bool Bold = true;
    QRgb Color = Black;
    double WrapWidth = 0; // wrapped at characters (number) or words when above 0
    // When set, word breaking is turned off for the wrapped text, so it breaks between characters.
    bool CharBreak = false;
    // Computed by add()'s place() after each move. Overlap tests widen these by 1 point sideways
    // and by `clear` up and down.
    double Left = 0, Top = 0, Right = 0, Bottom = 0; // inked box, from the row top
    double LineBottom = 0;                           // of a wrapped text's last line, descenders included
};

// The left column of a cue row: number, times, labels, priority, scene and reasons, at the
// places of the layout. A text that would touch an earlier one moves right within the column
// when it fits there, else to the column's left edge under everything placed before it. The
// row height includes the column.
QList<TColumnText> LeftColumn(TPdfCanvas& c, const TPageFrame& f, const TClipData& cue, TSheetKind kind,
                              const TPDFSettings& s) {
    // Used both in the vertical overlap test and as the room left above a text dropped below the
    // others.
    constexpr double clear = 3; // the least ink-to-ink room, up and down
    // The column's right edge, 4 points short of where the script text starts.
    const double L = f.Left, limit = f.Left + f.TextX - 4;
    QList<TColumnText> items;
    // Measures the text in its own font. A wrapped text is no wider than its wrap width, and its
    // box reaches to the last line's ink.
    auto add = [&](TColumnText t) {
        c.SetFont(t.Size, t.Bold);
        double width = c.TextWidth(t.Text);
        auto [inkTop, inkBottom] = c.Ink(t.Text);
        if (t.WrapWidth > 0) {
            c.SetWordBreak(!t.CharBreak);
            const QList<double> lines = c.WrappedLineBottoms(t.Text, t.WrapWidth);
            // Word breaking is turned back on at once, because the other measurements on this
            // canvas expect it.
            c.SetWordBreak(true);
            width = std::min(t.WrapWidth, width);
            t.LineBottom = lines.isEmpty() ? 0 : lines.last();
            if (lines.size() > 1) // the ink of a typical line, on the last line
                inkTop = c.InkTop(), inkBottom = lines.last() - c.LineHeight() + c.InkBottom();
        }
        // Kept relative to the text, because place() overwrites t.LineBottom with the absolute
        // value.
        const double lineBottom = t.LineBottom;
        auto place = [&] {
            t.Left = t.X, t.Right = t.X + width, t.Top = t.Y + inkTop, t.Bottom = t.Y + inkBottom;
            t.LineBottom = lineBottom > 0 ? t.Y + lineBottom : 0;
        };
        // A text that would run past the column is pulled left so it ends at the limit, but never
        // left of L.
        if (t.X + width > limit) t.X = std::max(L, limit - width);
        // Finds the first text already placed whose box meets this one, place() refreshing the box
        // after each move, until nothing is hit.
        for (place();; place()) {
            const auto hit = std::find_if(items.begin(), items.end(), [&](const TColumnText& o) {
                return t.Left < o.Right + 1 && o.Left < t.Right + 1 && t.Top < o.Bottom + clear &&
                       o.Top < t.Bottom + clear;
            });
            if (hit == items.end()) break;
            // A one-line text hops just right of the text it hits when it still ends before the
            // limit. The loop then checks the new place against the others.
            if (t.WrapWidth == 0 && hit->Right + Gap + width <= limit) {
                t.X = hit->Right + Gap;
                continue;
            }
            // Otherwise the text moves to the left edge below every text placed so far. Example:
            // placed bottoms of 20 and 30 and a top of 16 give lowest 30, so Y grows by 30 + 3 -
            // 16 = 17 and the new top is 33. Since this is below everything placed, one move is
            // enough.
            double lowest = t.Top - clear;
            for (const TColumnText& o : items)
                lowest = std::max(lowest, o.Bottom);
            t.X = L;
            t.Y += lowest + clear - t.Top;
            place();
            break;
        }
        items.append(t);
    };
    // CueNumberText may break the number before its trailing counter. When it does not, the number
    // is equal to the original and wraps at characters.
    const QString number = CueNumberText(c, cue.CueNumber);
    // The number sits at Y = -N, at the size from CueNumberSize, wrapped within CueNumberBoxWidth.
    add({number, L, -N, double(CueNumberSize(cue.CueNumber)), true, Black, CueNumberBoxWidth,
         number == cue.CueNumber});
    add({cue.StartTC, L, 13, 16, true, DarkBlue});
    if (s.ShowOutTC)
        add({cue.EndTC, L, 28, 16, true, Brown}); // as far below as the start is below the number
    // Placed at L + 68 beside the start time. Both flags give "ADD/TBW", and the text is red
    // whenever TBW is set.
    if (cue.TBW || cue.Add)
        add({cue.TBW && cue.Add ? QStringLiteral("ADD/TBW")
             : cue.TBW          ? QStringLiteral("TBW")
                                : QStringLiteral("ADD"),
             L + 68, 16, 14, true, cue.TBW ? Red : Green});
    // Actor sheets show only the number, the times and the ADD/TBW label; priority, scene and
    // reason appear on the other kinds.
    if (kind != skActor) {
        if (cue.Priority > 0)
            add({QStringLiteral("Priority:%1").arg(cue.Priority), L + 68, 29, 14, true, Black});
        // Scene and reason wrap within the column, 6 points short of the script text.
        const double wrap = f.TextX - 6;
        if (s.ShowScene && !cue.Scene.isEmpty())
            add({QStringLiteral("Scene:") + cue.Scene, L, 40, 14, false, Black, wrap});
        if (!cue.ReasonText.isEmpty())
            add({QStringLiteral("Rsn:") + cue.ReasonText, L, 53, 14, false, Black, wrap});
    }
    return items;
}

// The base size times the script scale; for example, actor sheets at scale 1.18 get 16 × 1.18 =
// 18.88.
double ScriptSize(TSheetKind kind, const TPDFSettings& s) {
    switch (kind) {
    case skActor:
        return 16 * s.ScriptScale;
    case skTimeline:
        return 14 * s.ScriptScale;
    default:
        return 15 * s.ScriptScale;
    }
}

// Except on timeline sheets, a marker prints as two lines, "Marker: <name>" and "Comment: <marker
// text>". Other cues print their name, with the common suffixes removed when that setting is on.
QString ScriptText(const TClipData& cue, TSheetKind kind, const TPDFSettings& s) {
    if (kind != skTimeline && cue.IsMarker)
        return QStringLiteral("Marker: ") + cue.Name + u'\n' + QStringLiteral("Comment: ") + cue.Marker;
    return s.RemoveSuffixes ? RemoveCommonSuffixes(cue.Name) : cue.Name;
}

// Example: one supplementary line "01:00:01:00", note "x" and flag "y" give "Supp:01:00:01:00
// Note:x    Flag:y". Each supplementary line is followed by four blanks, and "Flag:" gets its own
// four blanks only when text comes before it.
QString ExtrasText(const TClipData& cue) {
    QString t;
    if (!cue.SuppCues.isEmpty()) {
        t = QStringLiteral("Supp:");
        for (const QString& supp : cue.SuppCues)
            t += supp + QStringLiteral("    ");
    }
    if (!cue.Note.isEmpty()) t += QStringLiteral("Note:") + cue.Note;
    if (!cue.Flag.isEmpty())
        t += (t.isEmpty() ? QStringLiteral("Flag:") : QStringLiteral("    Flag:")) + cue.Flag;
    return t;
}

// Empty on actor sheets, when scenes are not shown, or when the cue has no scene description.
QString SceneText(const TClipData& cue, TSheetKind kind, const TPDFSettings& s) {
    if (kind == skActor || !s.ShowScene || cue.SceneDescription.isEmpty()) return QString();
    return QStringLiteral("Scene desc: ") + cue.SceneDescription;
}

// Engineer sheets keep the 160 points at the right that DrawTakeGrid fills.
double ScriptRight(const TPageFrame& f, TSheetKind kind) {
    return kind == skEngineer ? f.Right - 160 : f.Right;
}

// Where the script text starts, from the row top.
double ScriptTop(TSheetKind kind) {
    // Timeline rows start their script lower, below the grey character and actor band at the row
    // top.
    return kind == skTimeline ? 22 : 12;
}

// The bottom of the script rectangle, from the row top.
double ScriptBottom(TSheetKind kind, double height) {
    // MeasureCueRows calls this with height 0 to get the offset alone: -N on timeline sheets, 0 on
    // the others.
    return kind == skTimeline ? height - N : height;
}

// The %2 and %3 are filled by the one two-argument arg() call, with the format and the start time.
QString SampleRateLine(const TSessionData& info) {
    return QStringLiteral("Fs:%1  T/C:%2  Session Start:%3")
        .arg(info.SampleRate)
        .arg(info.TCFormat, info.StartTC);
}

// The session note beside the sample-rate line, wrapped onto as many lines as it needs up to half
// the page: printed paperwork must not lose the supervisor's note, so the header grows instead.
struct THeaderNote {
    // The full text with its "Note: " label, or a shortened one ending with an ellipsis.
    QString Text;
    double X = 0;
    // Zero for a note on one line. Render adds this to the header, and DrawPageHeader draws the
    // note inside that room.
    double Growth = 0; // the height of the lines after the first
};

// Measures in the 12-point bold font that DrawPageHeader draws the note in, so the growth matches
// what is drawn.
THeaderNote HeaderNote(TPdfCanvas& c, const TPageFrame& f, const TSessionData& info) {
    THeaderNote note;
    note.Text = QStringLiteral("Note: ") + info.Note;
    c.SetFont(12, true);
    c.SetWordBreak(true);
    // The note starts 250 points in, or Gap past the end of the sample-rate line when that is
    // wider.
    note.X = std::max(f.Left + 250, f.Left + c.TextWidth(SampleRateLine(info)) + Gap);
    const double width = f.Right - note.X;
    auto growth = [&](const QString& text) {
        const QList<double> lines = c.WrappedLineBottoms(text, width);
        return lines.size() > 1 ? lines.last() - lines.first() : 0.0;
    };
    note.Growth = growth(note.Text);
    // A note taller than half the page would leave no room for a cue (a header taller than the
    // page cannot be paginated at all): it is cut to what fits, ending with an ellipsis.
    const double most = (f.Footer.top() - f.Header.top()) / 2;
    if (note.Growth > most) {
        // A binary search for the longest prefix that, with the ellipsis added, still grows no
        // more than `most`. Rounding mid up makes each step shrink the range, so the loop ends.
        qsizetype low = 0, high = note.Text.size();
        while (low < high) {
            const qsizetype mid = (low + high + 1) / 2;
            if (growth(note.Text.left(mid) + QChar(0x2026)) <= most)
                low = mid;
            else
                high = mid - 1;
        }
        // Steps back one unit so that the cut never splits a surrogate pair.
        if (low > 0 && note.Text[low - 1].isHighSurrogate()) --low;
        note.Text = note.Text.left(low) + QChar(0x2026);
        // The growth is measured again for the final text, ellipsis included.
        note.Growth = growth(note.Text);
    }
    return note;
}

// Lines from top to bottom: title and kind label; production fields; character, actor and cue
// count (not on timeline sheets); director and supervisor; sample rate and note (not on actor
// sheets); the column captions.
void DrawPageHeader(TPdfCanvas& c, const TPageFrame& f, const TSessionData& info, const TExportTrack& entry,
                    TSheetKind kind) {
    const double L = f.Left;
    DrawTitleLine(c, f, info.Title,
                  kind == skActor      ? QStringLiteral("ACTOR")
                  : kind == skEngineer ? QStringLiteral("ENGINEER")
                                       : QStringLiteral("DETAILED"),
                  f.Right - 64);
    c.SetFont(14, true);
    c.SetColor(Black);
    double y = f.Header.top() - N + 16;
    QList<std::pair<QString, double>> line;
    // Each field has a fixed place and is left out when empty; DrawLineItems pushes a long one's
    // neighbours right.
    if (!info.Episode.isEmpty()) line.append({QStringLiteral("Episode: ") + info.Episode, L});
    if (!info.Reel.isEmpty()) line.append({QStringLiteral("Reel: ") + info.Reel, L + 250});
    if (!info.Cut.isEmpty()) line.append({QStringLiteral("Cut: ") + info.Cut, L + 350});
    if (!info.Version.isEmpty()) line.append({QStringLiteral("Version: ") + info.Version, L + 450});
    DrawLineItems(c, y, line, f.Right);
    if (kind != skTimeline) {
        y += 14;
        c.SetColor(DarkRed);
        DrawLineItems(
            c, y,
            {{(entry.IsADRTrack ? QStringLiteral("Char: ") : QStringLiteral("Track: ")) + entry.Character, L},
             {QStringLiteral("Actor: ") + entry.Actor, L + 250},
             {QStringLiteral("Cues: %1").arg(entry.Clips.size()), L + 450}},
            f.Right);
    }
    c.SetColor(Black);
    y += 14;
    DrawLineItems(c, y,
                  {{QStringLiteral("Director: ") + info.Director, L},
                   {QStringLiteral("Supervisor: ") + info.Supervisor, L + 250}},
                  f.Right);
    if (kind != skActor) {
        y += 16;
        c.SetFontSize(12);
        DrawLineItems(c, y, {{SampleRateLine(info), L}}, f.Right);
        const THeaderNote note = HeaderNote(c, f, info);
        // On the sample-rate line's baseline, so a note on one line sits beside it; further lines
        // grow into the room Render added.
        c.DrawWrappedText(note.Text, QRectF(note.X, y, f.Right - note.X, 0));
    }
    c.SetFont(14, false);
    c.SetColor(Grey);
    c.SetCentred(false);
    // The captions sit just above the bottom of the header, which Render may have moved down for
    // the note.
    y = f.Header.bottom() - 4 - N;
    c.DrawText(QStringLiteral("Cue / TC"), QPointF(L, y));
    c.DrawText(QStringLiteral("Text"), QPointF(L + f.TextX, y));
}

// A full-width rule at the row top and, at the right, a grid 160 × 65 of 8 columns 20 wide and 3
// rows, numbered 1 to 24 row by row.
void DrawTakeGrid(TPdfCanvas& c, const TPageFrame& f, double y) {
    constexpr double H = 65;
    const double R = f.Right;
    c.SetStroke(1, Grey);
    c.DrawLine(QPointF(f.Left, y), QPointF(R, y));
    for (int k = 1; k <= 3; ++k)
        c.DrawLine(QPointF(R - 160, y + k * H / 3), QPointF(R, y + k * H / 3));
    for (int k = 0; k <= 8; ++k)
        c.DrawLine(QPointF(R - 160 + 20 * k, y), QPointF(R - 160 + 20 * k, y + H));
    c.SetFont(14, false);
    c.SetColor(Grey);
    QList<std::pair<QString, QPointF>> takes;
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 8; ++col) {
            const int take = col + 1 + 8 * r;
            takes.append(
                {QString::number(take), QPointF(R - 153 + 20 * col - (take > 9 ? 3 : 0), y + r * H / 3 + 5)});
        }
    c.DrawTexts(takes);
    c.SetColor(Black);
}

void DrawCueRow(TPdfCanvas& c, const TPageFrame& f, const TClipData& cue, const TCueRowLayout& row,
                TSheetKind kind, const TPDFSettings& s) {
    const double L = f.Left, R = f.Right;
    // A slice is part of a row that was cut across pages.
    const bool sliced = row.SliceHeight < row.Height || row.SliceTop > 0;
    // y is where the whole row's top would fall, so the slice's own top (SliceTop within the row)
    // lands at row.Top on the page; SetBand is given that span.
    const double y = f.Top + row.Top - row.SliceTop, h = row.Height;
    if (sliced) c.SetBand(f.Top + row.Top, f.Top + row.Top + row.SliceHeight);
    c.SetStroke(1, Grey);
    c.DrawLine(QPointF(L, y), QPointF(R, y));
    // LeftColumn places the texts exactly as it did for MeasureCueRows, so the drawn column
    // matches the measured row height.
    for (const TColumnText& t : LeftColumn(c, f, cue, kind, s)) {
        c.SetFont(t.Size, t.Bold);
        c.SetColor(t.Color);
        if (t.WrapWidth > 0) {
            c.SetWordBreak(!t.CharBreak);
            c.DrawWrappedText(t.Text, QRectF(t.X, y + t.Y, t.WrapWidth, 0));
            c.SetWordBreak(true);
        } else {
            c.DrawText(t.Text, QPointF(t.X, y + t.Y));
        }
    }
    c.SetColor(Black);
    c.SetWordBreak(true);
    const double scriptRight = ScriptRight(f, kind), scriptLeft = L + f.TextX;
    // Timeline rows get a light grey band 12 points high across the script column, with the
    // character and "Actor:" 210 points apart.
    if (kind == skTimeline) {
        c.SetFont(12, false);
        c.SetFill(LightGrey);
        c.SetStroke(0.5, LightGrey);
        c.FillRectangle(QRectF(QPointF(scriptLeft, y + 0.99), QPointF(R, y + 12)));
        QList<std::pair<QString, double>> line;
        if (!cue.Character.isEmpty()) line.append({cue.Character, scriptLeft});
        if (!cue.Actor.isEmpty()) line.append({QStringLiteral("Actor: ") + cue.Actor, scriptLeft + 210});
        DrawLineItems(c, y - N, line, R);
    }
    // The script fills the rectangle from ScriptTop to ScriptBottom, centred when the setting is
    // on.
    const double size = ScriptSize(kind, s);
    c.SetFont(size, true);
    c.SetCentred(s.CentredScript);
    c.DrawWrappedText(ScriptText(cue, kind, s), QRectF(QPointF(scriptLeft, y + ScriptTop(kind)),
                                                       QPointF(scriptRight, y + ScriptBottom(kind, h))));
    c.SetCentred(false);
    // Extras and scene text, at 0.8 of the script size, sit at the bottom of the script rectangle,
    // the scene lowest. The + 2 pushes them 2 points lower, which the room added in MeasureCueRows
    // covers.
    if (kind != skActor) {
        c.SetFont(size * 0.8, false);
        const double bottom = y + ScriptBottom(kind, h);
        const QString extras = ExtrasText(cue);
        if (!extras.isEmpty())
            c.DrawWrappedText(extras, QRectF(scriptLeft, bottom - row.ExtrasHeight - row.SceneHeight + 2,
                                             scriptRight - scriptLeft, row.ExtrasHeight));
        const QString scene = SceneText(cue, kind, s);
        if (!scene.isEmpty())
            c.DrawWrappedText(scene, QRectF(scriptLeft, bottom - row.SceneHeight + 2,
                                            scriptRight - scriptLeft, row.SceneHeight));
    }
    if (kind == skEngineer) DrawTakeGrid(c, f, y);
    // After ClearBand, a slice that is not the first gets its own rule and a grey "<number>
    // (continued)" at its page top, kept within the left column.
    if (sliced) {
        c.ClearBand();
        if (row.SliceTop > 0) { // a continued row names its cue
            c.SetStroke(1, Grey);
            c.DrawLine(QPointF(L, f.Top + row.Top), QPointF(R, f.Top + row.Top));
            c.SetFont(10, false);
            c.SetColor(Grey);
            DrawLineItems(c, f.Top + row.Top + 2, {{cue.CueNumber + QStringLiteral(" (continued)"), L}},
                          L + f.TextX - 4);
            c.SetColor(Black);
        }
    }
}

// Detailed and engineer headers are 80 points high, leaving room for the sample-rate line that
// actor and timeline headers of 65 points do not need.
TPdfSetup CueSheetSetup(const TPDFSettings& s, bool landscape, TSheetKind kind) {
    TPdfSetup setup;
    setup.Landscape = landscape;
    setup.A4 = s.A4;
    setup.EmbedFonts = s.EmbedFonts;
    setup.HeaderHeight = kind == skActor || kind == skTimeline ? 65 : 80;
    setup.Creator = Creator();
    return setup;
}

// Row heights never fall below these, whatever the content.
double MinRowHeight(TSheetKind kind) {
    switch (kind) {
    case skActor:
        return 75;
    case skTimeline:
        return 70;
    default:
        return 65;
    }
}
} // namespace

// Paper size 1 means A4 and alignment 1 means centred. Font-size settings 1 and 2 scale the script
// by 1.18 and 1.28, and any other value leaves it at 1.0. DefaultMinutes is one more than the
// CueEstimate setting.
TPDFSettings TPDFSettings::Read() {
    const TPrefs& p = Prefs();
    TPDFSettings s;
    s.EmbedFonts = p.PDFEmbedFonts.Value();
    s.A4 = p.PDFPaperSize.Value() == 1;
    s.CentredScript = p.PDFTextAlignment.Value() == 1;
    const int scale = p.PDFFontSize.Value();
    s.ScriptScale = scale == 2 ? 1.28 : scale == 1 ? 1.18 : 1.0;
    s.BrandingImage = p.BrandingImage.Value();
    s.DefaultMinutes = p.CueEstimate.Value() + 1;
    s.ShowOutTC = p.ShowOutTC.Value();
    s.ShowScene = p.ShowSceneInclips.Value();
    s.RemoveSuffixes = p.RemoveCommonSuffixes.Value();
    return s;
}

// The day without padding, an English month abbreviation whatever the locale, a four-digit year,
// and the time in the system locale's long time format.
QString PrintDate() {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDateTime now = ReportNow();
    const QDate d = now.date();
    const QLocale locale = QLocale::system();
    return QStringLiteral("%1-%2-%3 at %4")
        .arg(d.day())
        .arg(QLatin1String(months[d.month() - 1]))
        .arg(d.year(), 4, 10, QLatin1Char('0'))
        .arg(locale.toString(now, locale.timeFormat(QLocale::LongFormat)));
}

namespace {
// The box's height; the sizes step down with the number's length to the smallest.
constexpr double CueNumberBoxHeight = 26;
// 16 × 48 / 100 in integer arithmetic gives 7.
constexpr int SmallestCueNumberSize = 16 * 48 / 100;
} // namespace

// Integer percentages of 16 by length: fewer than 13 characters 16, fewer than 18 15, fewer than
// 30 13, fewer than 40 10, fewer than 50 9, else 7.
int CueNumberSize(const QString& number) {
    const int n = int(number.size());
    if (n < 13) return 16;
    if (n < 18) return 16 * 95 / 100;
    if (n < 30) return 16 * 85 / 100;
    if (n < 40) return 16 * 68 / 100;
    if (n < 50) return 16 * 58 / 100;
    return SmallestCueNumberSize;
}

// A number wider than the box at its size gets a line break before its trailing counter: digits,
// optionally followed by "x" and digits or by one letter. For example, a too-wide "REEL1_BOB_12A"
// becomes "REEL1_BOB_" and "12A". A number without such a counter, or one that is all counter
// (match at 0), is returned unchanged.
QString CueNumberText(TPdfCanvas& c, const QString& number) {
    c.SetFont(CueNumberSize(number), true);
    if (c.TextWidth(number) <= CueNumberBoxWidth) return number;
    static const QRegularExpression counter(QStringLiteral("\\d+(?:x\\d+|[A-Za-z])?$"));
    const qsizetype at = counter.match(number).capturedStart();
    if (at <= 0) return number;
    return number.left(at) + u'\n' + number.mid(at);
}

bool CueNumberFits(TPdfCanvas& c, const QString& number) {
    // A number printed larger than the smallest size stays readable however it wraps: the row
    // grows and the times move down. At the smallest size there is no smaller one to fit it.
    if (CueNumberSize(number) > SmallestCueNumberSize) return true;
    const QString text = CueNumberText(c, number);
    // Sets the same break mode that LeftColumn uses for the number, so the measurement agrees with
    // the sheet.
    c.SetWordBreak(text != number); // at characters, unless broken before the number
    const QList<double> lines = c.WrappedLineBottoms(text, CueNumberBoxWidth);
    c.SetWordBreak(true);
    // The inked bottom of the last line, as the row's left column measures it.
    return lines.isEmpty() || lines.last() - c.LineHeight() + c.InkBottom() <= CueNumberBoxHeight;
}

TPageFrame MakePageFrame(const TPdfCanvas& canvas, double minRowHeight) {
    TPageFrame f;
    f.Header = canvas.HeaderRect();
    f.Footer = canvas.FooterRect();
    f.PageWidth = canvas.PageWidth();
    f.Left = f.Header.left() + 15;
    f.Right = f.Header.right() - 15;
    f.Top = f.Header.bottom() + 15;
    f.Bottom = f.Footer.top() - 15;
    f.MinRowHeight = minRowHeight;
    return f;
}

// Heights are measured in the fonts, widths and break modes DrawCueRow uses. A row is the largest
// of the minimum, the timeline band + script + extras + scene + 24, and the left column's lowest
// line plus DescenderRoom.
QList<TCueRowLayout> MeasureCueRows(TPdfCanvas& c, const TPageFrame& f, const TExportTrack& entry,
                                    TSheetKind kind, const TPDFSettings& s) {
    const double width = ScriptRight(f, kind) - (f.Left + f.TextX);
    const double size = ScriptSize(kind, s);
    const double available = f.Bottom - f.Top;
    QList<TCueRowLayout> rows;
    rows.reserve(entry.Clips.size());
    for (int32_t i = 0; i < entry.Clips.size(); ++i) {
        const TClipData& cue = entry.Clips[i];
        TCueRowLayout row;
        row.Cue = i;
        c.SetFont(size, true);
        c.SetCentred(s.CentredScript);
        const QString script = ScriptText(cue, kind, s);
        const double text = c.WrappedHeight(script, width);
        c.SetCentred(false);
        c.SetFont(size * 0.8, false);
        // Actor sheets print no extras; SceneText is already empty for them.
        const QString extras = kind == skActor ? QString() : ExtrasText(cue);
        const QString scene = SceneText(cue, kind, s);
        row.ExtrasHeight = c.WrappedHeight(extras, width);
        row.SceneHeight = c.WrappedHeight(scene, width);
        // The last of these lines is placed to end 2 points past the script rectangle, into the
        // next row's rule and cue number; its height takes in that and room for its descenders.
        const double room = ScriptBottom(kind, 0) + 2 + DescenderRoom;
        if (row.SceneHeight > 0)
            row.SceneHeight += room;
        else if (row.ExtrasHeight > 0)
            row.ExtrasHeight += room;
        double line = 0;
        if (kind == skTimeline) {
            // The band line is counted at the font left set: the 0.8 size when extras or scene are
            // present, else the script font.
            if (extras.isEmpty() && scene.isEmpty()) c.SetFont(size, true);
            line = c.LineHeight();
        }
        double column = 0;
        for (const TColumnText& t : LeftColumn(c, f, cue, kind, s))
            column = std::max(column, std::max(t.Bottom, t.LineBottom) + DescenderRoom);
        row.Height =
            std::max({f.MinRowHeight, line + text + row.ExtrasHeight + row.SceneHeight + 24, column});
        row.SliceHeight = row.Height;
        // Only rows at least a page tall get breaks: the bottom of each script, extras and scene
        // line at its drawn position, and the bottom of the left column. They are sorted for
        // PaginateCueRows.
        if (row.Height >= available) {
            // Places where a row taller than a page may be cut: under each text line.
            const double bottom = ScriptBottom(kind, row.Height);
            c.SetFont(size, true);
            for (double b : c.WrappedLineBottoms(script, width))
                row.Breaks.append(ScriptTop(kind) + b);
            c.SetFont(size * 0.8, false);
            for (double b : c.WrappedLineBottoms(extras, width))
                row.Breaks.append(bottom - row.ExtrasHeight - row.SceneHeight + 2 + b);
            for (double b : c.WrappedLineBottoms(scene, width))
                row.Breaks.append(bottom - row.SceneHeight + 2 + b);
            row.Breaks.append(column);
            std::sort(row.Breaks.begin(), row.Breaks.end());
        }
        rows.append(row);
    }
    return rows;
}

// Rows stack from the page top. A row opens a new page unless it ends strictly before `available`.
// Each row moves the next down by at least minRowHeight.
QList<TCuePage> PaginateCueRows(const QList<TCueRowLayout>& rows, double available, double minRowHeight) {
    QList<TCuePage> pages;
    double top = 0;
    for (const TCueRowLayout& r : rows) {
        if (r.Height >= available) {
            // Alone on as many pages as it needs, cut under a text line where it can be.
            if (pages.isEmpty() || !pages.last().isEmpty()) pages.append(TCuePage());
            double start = 0;
            while (start < r.Height) {
                double end = r.Height;
                // Example: with available 500, a height of 1200 and breaks at 300, 480, 700 and
                // 950, the slices are 0–480, 480–950 (limit 979) and 950–1200. Without a break in
                // range, the cut falls at start + available - 1.
                if (end - start >= available) {
                    end = start + available - 1;
                    double cut = start;
                    for (double b : r.Breaks)
                        if (b > start + 1 && b <= end) cut = std::max(cut, b);
                    if (cut > start) end = cut;
                }
                if (!pages.last().isEmpty()) pages.append(TCuePage());
                TCueRowLayout slice = r;
                slice.Top = 0;
                slice.SliceTop = start;
                slice.SliceHeight = end - start;
                slice.Breaks.clear();
                pages.last().append(slice);
                start = end;
            }
            // With top at `available`, the next ordinary row fails the fit test and opens a page.
            top = available; // the next row starts a new page
            continue;
        }
        if (pages.isEmpty() || !(top + r.Height < available)) {
            pages.append(TCuePage());
            top = 0;
        }
        TCueRowLayout placed = r;
        placed.Top = top;
        pages.last().append(placed);
        top += std::max(r.Height, minRowHeight);
    }
    return pages;
}

// Threads that draw documents, each keeping its faces from one document to the next.
class TDrawingThreads {
  public:
    using TWork = std::function<QByteArray(TPdfFaces&)>;

    // Each of the `count` threads runs Run until the pool is destroyed.
    explicit TDrawingThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] { Run(); });
    }
    // Draws what was asked, then ends.
    ~TDrawingThreads() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        for (std::thread& t : threads)
            t.join();
    }
    // The packaged task stores the work's result, or its exception, in the returned future.
    std::future<QByteArray> Draw(TWork work) {
        std::packaged_task<QByteArray(TPdfFaces&)> task(std::move(work));
        std::future<QByteArray> result = task.get_future();
        {
            std::lock_guard lock(mutex);
            queue.push_back(std::move(task));
        }
        wake.notify_one();
        return result;
    }

  private:
    void Run() {
        // Reused by every task this worker runs, and never shared with another thread.
        TPdfFaces faces; // made and ended on this thread
        for (;;) {
            std::packaged_task<QByteArray(TPdfFaces&)> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return stopping || !queue.empty(); });
                // Reached with an empty queue only when stopping.
                if (queue.empty()) return;
                task = std::move(queue.front());
                queue.pop_front();
            }
            // Run outside the lock, so other threads can queue and take work meanwhile.
            task(faces);
        }
    }

    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::packaged_task<QByteArray(TPdfFaces&)>> queue;
    // Read and written only under the mutex.
    bool stopping = false;
    std::vector<std::thread> threads;
};

// Settings are read once here; each write entry point reads them again.
TPDFExport::TPDFExport(TPTSessionData& session) : session(session), settings(TPDFSettings::Read()) {}

TPDFExport::~TPDFExport() = default;

// The pool is made on first use, with one thread per ideal thread and at least one.
TDrawingThreads& TPDFExport::Threads() {
    if (!threads) {
        ReportFontFamily(); // registers the fonts on this thread, before a worker needs them
        threads = std::make_unique<TDrawingThreads>(std::max(1, QThread::idealThreadCount()));
    }
    return *threads;
}

QByteArray TPDFExport::RenderCueSheets(bool landscape, const QList<TExportTrack>& list, int32_t first,
                                       int32_t last, TSheetKind kind, const TReportSubject& subject) {
    // Draws on the calling thread with the member faces and the current settings.
    return Render(faces, settings, landscape, list, first, last, kind, subject);
}

// Faces and settings are passed in, so a worker can draw with its own faces and a captured copy of
// the settings; the session is only read.
QByteArray TPDFExport::Render(TPdfFaces& faces, const TPDFSettings& settings, bool landscape,
                              const QList<TExportTrack>& list, int32_t first, int32_t last, TSheetKind kind,
                              const TReportSubject& subject) const {
    TPdfSetup setup = CueSheetSetup(settings, landscape, kind);
    DescribeReport(setup, session.Info, subject);
    TPdfCanvas canvas(setup, &faces);
    TPageFrame frame = MakePageFrame(canvas, MinRowHeight(kind));
    // Actor sheets have no note, so only the other kinds grow the header and push the rows down.
    if (kind != skActor) {
        const double growth = HeaderNote(canvas, frame, session.Info).Growth;
        frame.Header.setBottom(frame.Header.bottom() + growth);
        frame.Top += growth;
    }
    const QString footer = FooterText();
    // The requested range is clamped to the list; an empty range gives a document without pages.
    for (int32_t e = std::max(first, 0); e <= last && e < list.size(); ++e) {
        const TExportTrack& entry = list[e];
        const QList<TCuePage> pages = PaginateCueRows(MeasureCueRows(canvas, frame, entry, kind, settings),
                                                      frame.Bottom - frame.Top, frame.MinRowHeight);
        // An entry without cues still gets one page, with a header and footer only.
        const int n = std::max(1, int(pages.size()));
        // The merged timecode list is outlined by its hours and markers, the others by character.
        const QList<TOutlineEntry> sections =
            kind == skTimeline ? TimelineOutline(entry) : QList<TOutlineEntry>();
        qsizetype section = 0;
        for (int p = 0; p < n; ++p) {
            canvas.NewPage();
            if (p == 0 && kind != skTimeline) canvas.Bookmark(OutlineName(entry));
            DrawPageFooter(canvas, frame, p + 1, n, footer);
            DrawPageHeader(canvas, frame, session.Info, entry, kind);
            if (p < pages.size())
                for (const TCueRowLayout& row : pages[p]) {
                    // Outline entries follow cue order, so one cursor walks them as rows are
                    // drawn. An entry is placed only on the first slice of its row, BookmarkRoom
                    // above it.
                    for (; section < sections.size() && sections[section].Cue == row.Cue && row.SliceTop == 0;
                         ++section)
                        canvas.Bookmark(sections[section].Title, sections[section].Level,
                                        frame.Top + row.Top - BookmarkRoom);
                    DrawCueRow(canvas, frame, entry.Clips[row.Cue], row, kind, settings);
                }
        }
    }
    return canvas.Finish();
}

void TPDFExport::DrawCueSheets(const QString& path, bool landscape, const QList<TExportTrack>& list,
                               int32_t first, int32_t last, TSheetKind kind, const TReportSubject& subject) {
    SaveReportFile(path, RenderCueSheets(landscape, list, first, last, kind, subject));
}

// A landscape table with one 20-point row per ExportTracks entry, a caption row, and a totals row
// on every page.
QByteArray TPDFExport::RenderSummary() {
    TPdfSetup setup;
    setup.Landscape = true;
    setup.A4 = settings.A4;
    setup.EmbedFonts = settings.EmbedFonts;
    setup.HeaderHeight = 108;
    setup.Creator = Creator();
    DescribeReport(setup, session.Info, {QStringLiteral("ADR Summary")});
    TPdfCanvas c(setup, &faces);
    const TPageFrame f = MakePageFrame(c, 20);
    const double L = f.Left;
    const QString footer = FooterText();
    const QList<TExportTrack>& tracks = session.ExportTracks;
    // One row of each page is kept for the totals. For example, 400 points of room give 20 - 1 =
    // 19 tracks per page, so 45 tracks take 3 pages.
    const int32_t perPage = std::max(1, int32_t((f.Bottom - f.Top) / 20) - 1);
    const int32_t pages = std::max<int32_t>(1, (int32_t(tracks.size()) + perPage - 1) / perPage);
    // The image is drawn only when the path names an existing file, and the header lines stop
    // short of it only when DrawImage reports it drawn.
    const bool branding = !settings.BrandingImage.isEmpty() && QFileInfo(settings.BrandingImage).isFile();
    const double columns[] = {0, 180, 270, 450, 540, 630, 675, 720};
    // Computed once and drawn from column 3 on: "TOTAL:" under "Mins per Cue", then the cue, ADD
    // and TBW counts and the hours and minutes.
    const QString totals[] = {QStringLiteral("TOTAL:"), QString::number(session.ExportCueCount()),
                              QString::number(session.ExportAddCount()),
                              QString::number(session.ExportTBWCount()),
                              FormatHoursMinutes(session.ExportMinutes())};
    // Each cell keeps to its column; the last runs to the right edge.
    auto drawRow = [&](double y, const QStringList& cells, int firstColumn) {
        for (int i = 0; i < cells.size(); ++i) {
            const int col = firstColumn + i;
            // A cell ends 4 points before the next column; the eighth runs to the right edge.
            const double right = col + 1 < 8 ? L + columns[col + 1] - 4 : f.Right;
            DrawLineItems(c, y, {{cells[i], L + columns[col]}}, right);
        }
    };
    for (int32_t p = 0; p < pages; ++p) {
        c.NewPage();
        DrawPageFooter(c, f, p + 1, pages, footer);
        c.SetStroke(1, Grey);
        c.DrawLine(QPointF(L, f.Header.bottom()), QPointF(f.Right, f.Header.bottom()));
        double besideImage = f.Right; // the right edge of the header lines level with the image
        if (branding && c.DrawImage(settings.BrandingImage, QRectF(QPointF(f.Header.right() - 70, 16),
                                                                   QPointF(f.Header.right() - 10, 76))))
            besideImage = f.Header.right() - 70 - Gap;
        c.SetFont(16, true);
        // The label sits 700 points in, or further left so that it ends before the image.
        DrawTitleLine(c, f, session.Info.Title, QStringLiteral("SUMMARY"),
                      std::min(L + 700, besideImage - c.TextWidth(QStringLiteral("SUMMARY"))));
        const TSessionData& info = session.Info;
        c.SetFont(14, true);
        c.SetColor(Black);
        double y = f.Header.top() - N + 18;
        DrawLineItems(c, y,
                      {{QStringLiteral("Episode: ") + info.Episode, L},
                       {QStringLiteral("Reel: ") + info.Reel, L + 400},
                       {QStringLiteral("Cut: ") + info.Cut, L + 500},
                       {QStringLiteral("Version: ") + info.Version, L + 600}},
                      besideImage);
        y += 18;
        DrawLineItems(c, y,
                      {{QStringLiteral("Director: ") + info.Director, L},
                       {QStringLiteral("Supervisor: ") + info.Supervisor, L + 400}},
                      besideImage);
        y += 18;
        c.SetFontSize(12);
        DrawLineItems(c, y,
                      {{QStringLiteral("Fs: %1    T/C: %2    Session Start: %3")
                            .arg(info.SampleRate)
                            .arg(info.TCFormat, info.StartTC),
                        L}},
                      besideImage);
        y += 18;
        c.SetBold(false);
        c.SetColor(Grey);
        DrawLineItems(c, y,
                      {{QStringLiteral("Default %1 minutes per cue (overridden by Mins per Cue column)")
                            .arg(settings.DefaultMinutes),
                        L}},
                      f.Right);
        c.SetFont(14, false);
        drawRow(f.Header.bottom() - 18 - N,
                {QStringLiteral("Character Name"), QStringLiteral("Code"), QStringLiteral("Actor Name"),
                 QStringLiteral("Mins per Cue"), QStringLiteral("Total Cues"), QStringLiteral("(ADD)"),
                 QStringLiteral("(TBW)"), QStringLiteral("Hr:Min")},
                0);
        c.SetColor(Black);
        const int32_t begin = p * perPage, end = std::min<int32_t>(begin + perPage, tracks.size());
        for (int32_t i = begin; i < end; ++i) {
            const TExportTrack& t = tracks[i];
            c.Bookmark(OutlineName(t), 0, f.Top + 20 * (i - begin) - BookmarkRoom);
            drawRow(f.Top + 20 * (i - begin) + 5 - N,
                    {t.Character, t.Tag, t.Actor, t.ETA > 0 ? QString::number(t.ETA) : QString(),
                     QString::number(t.Clips.size()),
                     t.AddCount > 0 ? QString::number(t.AddCount) : QString(),
                     t.TBWCount > 0 ? QString::number(t.TBWCount) : QString(),
                     FormatHoursMinutes(session.TrackMinutes(t))},
                    0);
        }
        c.SetBold(true);
        c.SetColor(DarkRed);
        // On the row after the page's last track.
        drawRow(f.Top + 20 * (end - begin) + 4 - N, {totals[0], totals[1], totals[2], totals[3], totals[4]},
                3);
        c.SetBold(false);
        c.SetColor(Black);
    }
    return c.Finish();
}

void TPDFExport::WriteSummaryPDF(const QString& path) {
    SaveReportFile(path, RenderSummary());
}

// SectionReportPath creates the section folder and returns it with the report prefix; the file
// name is appended to that.
QString TPDFExport::ListPath(const QString& folder, const QString& name) const {
    return SectionReportPath(session, folder, ListSection) + name;
}

// The worker gets a copy of the settings, which TDrawing also keeps for Finished's comparison. The
// list is captured by reference and must stay alive and unchanged until the result is taken.
TPDFExport::TDrawing TPDFExport::DrawLater(const QList<TExportTrack>& list, int32_t last, TSheetKind kind,
                                           const QString& subject) {
    return {settings, Threads().Draw([this, s = settings, &list, last, kind, subject](TPdfFaces& faces) {
                return Render(faces, s, false, list, 0, last, kind, {subject});
            })};
}

// The document drawn on a worker, when it was drawn with the settings read now; else drawn again.
QByteArray TPDFExport::Finished(TDrawing& drawing, const QList<TExportTrack>& list, int32_t last,
                                TSheetKind kind, const QString& subject) {
    // A drawing never started has no valid future. get() rethrows a worker's exception and leaves
    // the future invalid, so a second call draws again here.
    if (drawing.Pdf.valid()) {
        const QByteArray pdf = drawing.Pdf.get();
        if (drawing.Settings == settings) return pdf;
    }
    return Render(faces, settings, false, list, 0, last, kind, {subject});
}

// Reads the settings again, starts both master lists on workers before anything else, then writes
// the summary and the due lists on this thread; WriteMasterPDF and WriteMasterTimelinePDF collect
// the master lists afterwards.
void TPDFExport::WriteGeneralPDFs(const QString& folder) {
    settings = TPDFSettings::Read();
    // The master lists are the longest documents: they are drawn on worker threads meanwhile.
    if (!session.ExportTracks.isEmpty())
        master = DrawLater(session.ExportTracks, int32_t(session.ExportTracks.size()) - 1, skDetailed,
                           MasterSubject);
    // A timecode-order list is one merged entry; it is drawn only when that entry has cues.
    if (!session.ExportTimeline.isEmpty() && !session.ExportTimeline.first().Clips.isEmpty())
        masterTimeline = DrawLater(session.ExportTimeline, 0, skTimeline, MasterTimelineSubject);
    struct TList {
        const QList<TExportTrack>& list;
        const char* name;
        TSheetKind kind;
        const char* subject;
    };
    const TList lists[] = {
        {session.ExportAddTracks, "ADR ADD LIST CHARACTER ORDER.pdf", skDetailed,
         "ADR ADD List Character Order"},
        {session.ExportAddTimeline, "ADR ADD LIST TIMECODE ORDER.pdf", skTimeline,
         "ADR ADD List Timecode Order"},
        {session.ExportTBWTracks, "ADR TBW LIST CHARACTER ORDER.pdf", skDetailed,
         "ADR TBW List Character Order"},
        {session.ExportTBWTimeline, "ADR TBW LIST TIMECODE ORDER.pdf", skTimeline,
         "ADR TBW List Timecode Order"},
        {session.ExportFlagTracks, "ADR FLAGGED LIST TRACK ORDER.pdf", skDetailed,
         "ADR Flagged List Track Order"},
        {session.ExportFlagTimeline, "ADR FLAGGED LIST TIMECODE ORDER.pdf", skTimeline,
         "ADR Flagged List Timecode Order"},
    };
    // A timecode-order list is one merged entry, written only when it holds a cue.
    QList<const TList*> due;
    for (const TList& l : lists)
        if (!l.list.isEmpty() && !(l.kind == skTimeline && l.list.first().Clips.isEmpty())) due.append(&l);
    const bool summary = !session.ExportTracks.isEmpty();
    // Progress counts the summary and the due lists; the master lists are not counted.
    const int64_t files = due.size() + (summary ? 1 : 0);
    int64_t written = 0;
    // Progress is reported before each file, and pending events then run.
    const auto next = [&] {
        ReportCount(written++, files, QStringLiteral("files written"));
        LetPendingEventsRun();
    };
    if (summary) {
        next();
        WriteSummaryPDF(ListPath(folder, QStringLiteral("ADR SUMMARY.pdf")));
    }
    for (const TList* l : due) {
        next();
        DrawCueSheets(ListPath(folder, QString::fromLatin1(l->name)), false, l->list, 0,
                      int32_t(l->list.size()) - 1, l->kind, {QString::fromLatin1(l->subject)});
    }
}

// Reads the settings again, so a change since DrawLater makes Finished draw the list anew instead
// of using the worker's copy.
void TPDFExport::WriteMasterPDF(const QString& folder) {
    settings = TPDFSettings::Read();
    if (session.ExportTracks.isEmpty()) return;
    LetPendingEventsRun();
    SaveReportFile(ListPath(folder, QStringLiteral("MASTER LIST CHARACTER ORDER.pdf")),
                   Finished(master, session.ExportTracks, int32_t(session.ExportTracks.size()) - 1,
                            skDetailed, MasterSubject));
}

void TPDFExport::WriteMasterTimelinePDF(const QString& folder) {
    settings = TPDFSettings::Read();
    if (session.ExportTimeline.isEmpty() || session.ExportTimeline.first().Clips.isEmpty()) return;
    LetPendingEventsRun();
    SaveReportFile(ListPath(folder, QStringLiteral("MASTER LIST TIMECODE ORDER.pdf")),
                   Finished(masterTimeline, session.ExportTimeline, 0, skTimeline, MasterTimelineSubject));
}

void TPDFExport::WriteCharacterPDFs(const QString& folder, const QString& subfolder, const QString& suffix,
                                    TSheetKind kind, const QString& subject) {
    // Workers read the member settings directly; nothing reassigns them while this loop runs.
    settings = TPDFSettings::Read();
    // The sheets are drawn on worker threads, a few ahead of the one being saved; files are
    // still written in order from this thread.
    const int32_t count = int32_t(session.ExportTracks.size());
    const int32_t ahead = std::max(1, QThread::idealThreadCount());
    std::deque<std::future<QByteArray>> drawing;
    int32_t next = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Keeps up to `ahead` entries queued past the one about to be saved. Engineer sheets are
        // drawn landscape, the other kinds portrait.
        for (; next < count && next < i + ahead; ++next)
            drawing.push_back(Threads().Draw([this, next, kind, subject](TPdfFaces& faces) {
                return Render(faces, settings, kind == skEngineer, session.ExportTracks, next, next, kind,
                              {subject, &session.ExportTracks[next]});
            }));
        BeforeCharacterFiles(i, count);
        // Waits for entry i's document; a drawing error is rethrown here, before anything is saved
        // for that entry.
        const QByteArray pdf = drawing.front().get();
        drawing.pop_front();
        // The same bytes are saved twice: in the kind's own folder and in the character's folder
        // under the grouped reports.
        SaveReportFile(TrackReportPath(session, folder + u'/' + subfolder, suffix, i), pdf);
        SaveReportFile(GroupedReportPath(session, folder, suffix, i), pdf);
    }
}

void TPDFExport::WriteActorPDFs(const QString& folder) {
    // Actor sheets go to "PDFS ACTOR", with file names ending "ACTOR.pdf".
    WriteCharacterPDFs(folder, QStringLiteral("PDFS ACTOR"), QStringLiteral("ACTOR.pdf"), skActor,
                       QStringLiteral("Actor"));
}

void TPDFExport::WriteDetailedPDFs(const QString& folder) {
    // Detailed sheets go to "PDFS DETAILED", with file names ending "DETAILED.pdf".
    WriteCharacterPDFs(folder, QStringLiteral("PDFS DETAILED"), QStringLiteral("DETAILED.pdf"), skDetailed,
                       QStringLiteral("Detailed"));
}

void TPDFExport::WriteEngineerPDFs(const QString& folder) {
    // Engineer sheets go to "PDFS ENGINEER" and are drawn landscape by WriteCharacterPDFs.
    WriteCharacterPDFs(folder, QStringLiteral("PDFS ENGINEER"), QStringLiteral("ENGINEER.pdf"), skEngineer,
                       QStringLiteral("Engineer"));
}
