#include "ExportChanges.h"

#include "ChangeReport.h"
#include "ExportFiles.h"
#include "ExportHost.h"
#include "ExportLists.h"
#include "OrnPrefs.h"

namespace {
constexpr QRgb Black = 0xFF000000, Grey = 0xFF808080, DarkRed = 0xFF8B0000, DarkBlue = 0xFF00008B,
               Red = 0xFFFF0000, Green = 0xFF008000, Brown = 0xFFA52A2A;
constexpr double CellSize = 11, HeadingSize = 12, RowGap = 4;
// Columns from the left edge of the content: change, cue, old start, new start, what changed.
constexpr double ColCue = 82, ColOld = 176, ColNew = 252, ColWhat = 330;

QRgb ChangeColour(const TChangeRow& r) {
    if (r.Conflict) return Red;
    if (r.Change == u"added") return Green;
    if (r.Change == u"removed") return Brown;
    if (r.Change == u"moved") return DarkBlue;
    return Black;
}

// A line of the report: a character's heading or one change.
struct TReportLine {
    bool Heading = false;
    QString HeadingText;
    QString Continued; // the heading again, for a page that begins inside the character's changes
    QString Outline;   // of a character's first heading: its outline entry
    TChangeRow Row;
    double Height = 0;
};

QList<TReportLine> ReportLines(const QList<TCharacterChanges>& groups) {
    QList<TReportLine> lines;
    for (const TCharacterChanges& g : groups) {
        if (g.Cues.isEmpty() && g.TrackChanges.isEmpty()) continue;
        TReportLine heading;
        heading.Heading = true;
        heading.HeadingText = CharacterHeading(g) + QStringLiteral(": ") + CountsText(CountChanges(g));
        heading.Outline = CharacterHeading(g);
        lines.append(heading);
        for (const TChangeRow& r : ChangeRows(g)) {
            TReportLine line;
            line.Row = r;
            line.Continued = CharacterHeading(g) + QStringLiteral(" (continued)");
            lines.append(line);
        }
    }
    return lines;
}

QString ChangeListFile(const TPTSessionData& session, const TChangeList& list) {
    QString out = QStringLiteral("Title: ") + session.Info.Title + u'\n';
    return out + ChangeListText(list);
}
} // namespace

TChangeList CurrentChangeList(const TPTSessionData& session) {
    TChangeList list = session.Changes;
    for (TCharacterChanges& g : list.Characters) {
        if (g.NewTrack < 0 || g.NewTrack >= session.Tracks.size()) continue;
        const TTrackData& t = session.Tracks[g.NewTrack];
        g.Character = t.Character;
        g.Actor = t.Actor;
        for (TCueChange& c : g.Cues)
            if (c.NewClip >= 0 && c.NewClip < t.Clips.size()) c.CueNumber = t.Clips[c.NewClip].CueNumber;
    }
    return list;
}

QByteArray TChangesExport::RenderChangeList(const QList<TCharacterChanges>& groups, const QString& heading,
                                            const TTrackHeader* character) const {
    const TPDFSettings settings = TPDFSettings::Read();
    TPdfSetup setup;
    setup.A4 = settings.A4;
    setup.EmbedFonts = settings.EmbedFonts;
    setup.HeaderHeight = 92;
    setup.Creator = Creator();
    DescribeReport(setup, session.Info, {QStringLiteral("Change List"), character});
    TPdfCanvas c(setup);
    const TPageFrame f = MakePageFrame(c, 0);
    const double L = f.Left, whatWidth = f.Right - (L + ColWhat);

    const auto headingHeight = [&](const QString& text) {
        c.SetFont(HeadingSize, true);
        return c.WrappedHeight(text, f.Right - L) + RowGap + 6;
    };
    QList<TReportLine> lines = ReportLines(groups);
    for (TReportLine& line : lines) {
        if (line.Heading) {
            line.Height = headingHeight(line.HeadingText);
        } else {
            c.SetFont(CellSize, false);
            line.Height = std::max(c.LineHeight(), c.WrappedHeight(line.Row.What, whatWidth)) + RowGap;
        }
    }
    // Pages: a heading never ends a page, and a page that begins inside a character's changes
    // names the character again.
    QList<QList<TReportLine>> pages(1);
    double top = 0;
    const double available = f.Bottom - f.Top;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        double need = lines[i].Height;
        if (lines[i].Heading && i + 1 < lines.size() && !lines[i + 1].Heading) need += lines[i + 1].Height;
        if (top > 0 && top + need > available) {
            pages.append(QList<TReportLine>());
            top = 0;
            if (!lines[i].Heading) {
                TReportLine again;
                again.Heading = true;
                again.HeadingText = lines[i].Continued;
                again.Height = headingHeight(again.HeadingText);
                pages.last().append(again);
                top += again.Height;
            }
        }
        pages.last().append(lines[i]);
        top += lines[i].Height;
    }

    const TSessionData& info = session.Info;
    const TChangeCounts totals = [&] {
        TChangeCounts n;
        for (const TCharacterChanges& g : groups)
            n += CountChanges(g);
        return n;
    }();
    const QString footer = FooterText();
    for (qsizetype p = 0; p < pages.size(); ++p) {
        c.NewPage();
        DrawPageFooter(c, f, int(p + 1), int(pages.size()), footer);
        DrawTitleLine(c, f, info.Title, QStringLiteral("CHANGE LIST"), f.Right - 110);
        c.SetFont(12, true);
        c.SetColor(Black);
        double y = f.Header.top() + 16;
        QList<std::pair<QString, double>> production;
        if (!info.Episode.isEmpty()) production.append({QStringLiteral("Episode: ") + info.Episode, L});
        if (!info.Reel.isEmpty()) production.append({QStringLiteral("Reel: ") + info.Reel, L + 180});
        if (!info.Cut.isEmpty()) production.append({QStringLiteral("Cut: ") + info.Cut, L + 280});
        if (!info.Version.isEmpty()) production.append({QStringLiteral("Version: ") + info.Version, L + 380});
        DrawLineItems(c, y, production, f.Right);
        y += 15;
        c.SetColor(DarkRed);
        DrawLineItems(c, y, {{heading, L}}, f.Right);
        y += 15;
        c.SetFont(10, false);
        c.SetColor(Black);
        DrawLineItems(c, y,
                      {{QStringLiteral("Changes from %1 to %2")
                            .arg(session.Changes.OldVersion, session.Changes.NewVersion),
                        L}},
                      f.Right);
        y += 12;
        DrawLineItems(c, y, {{QStringLiteral("Total: ") + CountsText(totals), L}}, f.Right);
        c.SetFont(11, false);
        c.SetColor(Grey);
        y = f.Header.bottom() - 14;
        DrawLineItems(c, y,
                      {{QStringLiteral("Change"), L},
                       {QStringLiteral("Cue"), L + ColCue},
                       {QStringLiteral("Old start"), L + ColOld},
                       {QStringLiteral("New start"), L + ColNew},
                       {QStringLiteral("What changed"), L + ColWhat}},
                      f.Right);
        c.SetStroke(1, Grey);
        c.DrawLine(QPointF(L, f.Header.bottom() + 2), QPointF(f.Right, f.Header.bottom() + 2));

        double rowTop = f.Top;
        for (const TReportLine& line : pages[p]) {
            if (line.Heading) {
                if (!line.Outline.isEmpty()) c.Bookmark(line.Outline, 0, rowTop);
                c.SetFont(HeadingSize, true);
                c.SetColor(DarkRed);
                c.DrawWrappedText(line.HeadingText, QRectF(L, rowTop + 6, f.Right - L, line.Height));
                rowTop += line.Height;
                continue;
            }
            const TChangeRow& r = line.Row;
            c.SetFont(CellSize, true);
            c.SetColor(ChangeColour(r));
            DrawLineItems(c, rowTop, {{r.Change, L}}, L + ColCue - 4);
            c.SetColor(Black);
            DrawLineItems(c, rowTop, {{r.CueNumber, L + ColCue}}, L + ColOld - 4);
            c.SetBold(false);
            DrawLineItems(c, rowTop, {{r.OldTC, L + ColOld}, {r.NewTC, L + ColNew}}, L + ColWhat - 4);
            c.DrawWrappedText(r.What, QRectF(L + ColWhat, rowTop, whatWidth, line.Height));
            rowTop += line.Height;
            c.SetStroke(0.5, Grey);
            c.DrawLine(QPointF(L, rowTop - RowGap / 2), QPointF(f.Right, rowTop - RowGap / 2));
        }
        if (lines.isEmpty()) {
            c.SetFont(HeadingSize, false);
            c.SetColor(Black);
            c.DrawText(QStringLiteral("No changes."), QPointF(L, f.Top));
        }
    }
    return c.Finish();
}

void TChangesExport::WriteChangeList(const QString& folder) {
    const TChangeList list = CurrentChangeList(session);
    const QString base = SectionReportPath(session, folder, ListSection);
    SaveReportFile(base + QStringLiteral("CHANGE LIST.txt"),
                   EncodeSavedText(ChangeListFile(session, list), Prefs().TextExportFileEncoding.Value()));
    LetPendingEventsRun();
    SaveReportFile(base + QStringLiteral("CHANGE LIST.pdf"),
                   RenderChangeList(list.Characters, QStringLiteral("All characters")));
    // Per exported character with a change: in its own folder and with its other sheets.
    for (int32_t e = 0; e < session.ExportTracks.size(); ++e) {
        const int32_t track = SourceTrack(session, session.ExportTracks[e]);
        for (const TCharacterChanges& g : list.Characters) {
            if (g.NewTrack != track || track < 0 || (g.Cues.isEmpty() && g.TrackChanges.isEmpty())) continue;
            LetPendingEventsRun();
            const QByteArray pdf = RenderChangeList({g}, QStringLiteral("Char: ") + CharacterHeading(g),
                                                    &session.ExportTracks[e]);
            SaveReportFile(TrackReportPath(session, folder + QStringLiteral("/PDFS CHANGE LIST"),
                                           QStringLiteral("CHANGE LIST.pdf"), e),
                           pdf);
            SaveReportFile(GroupedReportPath(session, folder, QStringLiteral("CHANGE LIST.pdf"), e), pdf);
        }
    }
}
