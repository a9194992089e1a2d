// loopline-cli check: what would go wrong in the export, before anything is written.
#include "CliCommon.h"
#include "CliProgress.h"
#include "Commands.h"
#include "ExportCheck.h"

#include <nlohmann/json.hpp>

#include <cstdio>

using json = nlohmann::ordered_json;

namespace {
// QString::toStdString converts to UTF-8, the encoding nlohmann::json expects in its strings.
std::string U8(const QString& s) {
    return s.toStdString();
}

// One entry per record that CheckCounts gives, in its order.
json CountsJson(const QList<TCheckFinding>& findings) {
    json counts = json::array();
    for (const TCheckCount& c : CheckCounts(findings))
        counts.push_back(
            json{{"Code", U8(c.Code)}, {"Severity", U8(SeverityText(c.Severity))}, {"Count", c.Count}});
    return counts;
}

json FindingsJson(const TPTSessionData& session, const QList<TCheckFinding>& findings) {
    json list = json::array();
    for (const TCheckFinding& f : findings) {
        // A finding not tied to a track, Track below 0, gives null for both track fields.
        json track = nullptr, trackName = nullptr;
        if (f.Track >= 0) {
            track = f.Track + 1; // as --select and the track grid count
            trackName = U8(session.Tracks[f.Track].Name);
        }
        list.push_back(json{{"Severity", U8(SeverityText(f.Severity))},
                            {"Code", U8(f.Code)},
                            {"Character", U8(f.Character)},
                            {"Actor", U8(f.Actor)},
                            {"CueNumber", U8(f.CueNumber)},
                            {"StartTC", U8(f.StartTC)},
                            {"Text", U8(f.Text)},
                            {"Track", track},
                            {"TrackName", trackName}});
    }
    // Every finding that is not an error is counted as a warning.
    const int32_t errors = CheckErrorCount(findings);
    return json{{"Errors", errors},
                {"Warnings", findings.size() - errors},
                {"Summary", CountsJson(findings)},
                {"Findings", list}};
}

// --code CODE[,CODE...]: the codes, each one the checker gives.
QStringList CodesOption(const TCliOptions& options) {
    // Every code the checker can give is allowed, whether or not this session produces it.
    QStringList known;
    for (const TCheckCode& c : CheckCodes())
        known.append(QLatin1String(c.Code));
    QStringList codes;
    // The value is split at commas and each part trimmed, so "A, B" gives A and B; any part
    // outside the known list is a usage error naming the choices.
    for (const QString& part : options.Value("code").split(u',')) {
        const QString code = part.trimmed();
        if (!known.contains(code))
            throw EUsage{
                QString("--code needs codes the checker gives (%1), got \"%2\"").arg(known.join(", "), code)};
        codes.append(code);
    }
    return codes;
}
} // namespace

QString CheckReportText(const QList<TCheckFinding>& findings) {
    qsizetype codeWidth = 0, cueWidth = 0;
    // The code column is as wide as the longest known code, so reports line up the same way
    // whatever codes appear; the cue column fits the widest cue present.
    for (const TCheckCode& c : CheckCodes())
        codeWidth = std::max(codeWidth, qsizetype(qstrlen(c.Code)));
    for (const TCheckFinding& f : findings)
        cueWidth = std::max(cueWidth, VisibleText(f.CueNumber).size());
    QString out;
    // The counts first: a long list is read from its summary.
    const QList<TCheckCount> counts = CheckCounts(findings);
    for (const TCheckCount& c : counts)
        out += QStringLiteral("%1 %2 %3\n")
                   .arg(SeverityText(c.Severity).leftJustified(7), c.Code.leftJustified(codeWidth))
                   .arg(c.Count, 6);
    if (!counts.isEmpty()) out += u'\n';
    QString group;
    bool first = true;
    for (const TCheckFinding& f : findings) {
        // A heading is the character, with the actor in parentheses when there is one; it prints
        // each time it differs from the previous finding's, so only neighbouring findings share a
        // heading.
        QString heading = f.Actor.isEmpty() ? f.Character : f.Character + " (" + f.Actor + ")";
        // No track and no character marks a session-wide finding; a track without a character gets
        // "(no character)".
        if (f.Track < 0 && heading.isEmpty())
            heading = QStringLiteral("(session)");
        else if (heading.isEmpty())
            heading = QStringLiteral("(no character)");
        if (first || heading != group) {
            out += VisibleText(heading) + u'\n';
            group = heading;
            first = false;
        }
        out +=
            QStringLiteral("  %1 %2 %3 %4 %5\n")
                .arg(SeverityText(f.Severity).leftJustified(7), f.Code.leftJustified(codeWidth),
                     VisibleText(f.CueNumber).leftJustified(cueWidth), f.StartTC.leftJustified(11), f.Text);
    }
    // CheckSummaryText closes the report after the list.
    return out + CheckSummaryText(findings) + u'\n';
}

int RunCheck(const QStringList& args) {
    const TCliOptions options =
        ParseCommandLine(args, {"min-priority", "range-start", "range-end", "code"}, {"json"});
    // The filter and the codes are read before preferences are installed and the session loaded,
    // so a bad option fails without loading anything.
    const TExportFilter filter = FilterFromOptions(options);
    const QStringList codes = options.Has("code") ? CodesOption(options) : QStringList();
    InstallPrefs(options);
    TPTSessionData session;
    int status = ExitDone;
    OpenSession(session, options, status);
    if (status != ExitDone) return status;
    CliProgress().Step(QStringLiteral("Checking session"));
    QList<TCheckFinding> findings = CheckSession(session, filter);
    CliProgress().Clear();
    // Filtering by code comes after the check, and the exit status counts only the errors that
    // remain: a --code naming only warning codes exits 0.
    if (!codes.isEmpty()) findings = FindingsWithCodes(findings, codes);
    if (options.Has("json"))
        PrintOut(QString::fromStdString(FindingsJson(session, findings).dump(2)) + u'\n');
    else
        PrintOut(CheckReportText(findings));
    // Exit 5 when any error is left.
    return CheckErrorCount(findings) > 0 ? ExitCheckFailed : ExitDone;
}
