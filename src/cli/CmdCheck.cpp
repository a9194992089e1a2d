// loopline-cli check: what would go wrong in the export, before anything is written.
#include "CliCommon.h"
#include "Commands.h"
#include "ExportCheck.h"

#include <nlohmann/json.hpp>

#include <cstdio>

using json = nlohmann::ordered_json;

namespace {
std::string U8(const QString& s) {
    return s.toStdString();
}

json FindingsJson(const TPTSessionData& session, const QList<TCheckFinding>& findings) {
    json list = json::array();
    for (const TCheckFinding& f : findings) {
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
    const int32_t errors = CheckErrorCount(findings);
    return json{{"Errors", errors}, {"Warnings", findings.size() - errors}, {"Findings", list}};
}
} // namespace

QString CheckReportText(const QList<TCheckFinding>& findings) {
    qsizetype codeWidth = 0, cueWidth = 0;
    for (const TCheckFinding& f : findings) {
        codeWidth = std::max(codeWidth, f.Code.size());
        cueWidth = std::max(cueWidth, f.CueNumber.size());
    }
    QString out;
    QString group;
    bool first = true;
    for (const TCheckFinding& f : findings) {
        const QString heading = f.Actor.isEmpty() ? f.Character : f.Character + " (" + f.Actor + ")";
        if (first || heading != group) {
            out += heading.isEmpty() ? QStringLiteral("(no character)\n") : heading + u'\n';
            group = heading;
            first = false;
        }
        out += QStringLiteral("  %1 %2 %3 %4 %5\n")
                   .arg(SeverityText(f.Severity).leftJustified(7), f.Code.leftJustified(codeWidth),
                        f.CueNumber.leftJustified(cueWidth), f.StartTC.leftJustified(11), f.Text);
    }
    return out + CheckSummaryText(findings) + u'\n';
}

int RunCheck(const QStringList& args) {
    const TCliOptions options =
        ParseCommandLine(args, {"min-priority", "range-start", "range-end"}, {"json"});
    const TExportFilter filter = FilterFromOptions(options);
    InstallPrefs(options);
    TPTSessionData session;
    int status = ExitDone;
    OpenSession(session, options, status);
    if (status != ExitDone) return status;
    const QList<TCheckFinding> findings = CheckSession(session, filter);
    if (options.Has("json"))
        PrintOut(QString::fromStdString(FindingsJson(session, findings).dump(2)) + u'\n');
    else
        PrintOut(CheckReportText(findings));
    return CheckErrorCount(findings) > 0 ? ExitCheckFailed : ExitDone;
}
