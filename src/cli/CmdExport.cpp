// loopline-cli export: the report folder the GUI's Export writes, into DIR.
#include "CliCommon.h"
#include "CliProgress.h"
#include "Commands.h"
#include "ExportCheck.h"
#include "ExportRun.h"

#include <QRegularExpression>
#include <cstdio>

namespace {
// Routes the export's callbacks to the terminal: step texts go through ShowStep unless quiet,
// counts drive the progress bar, and the end clears the bar before the completion line.
class TCliExportHost : public TExportHost {
  public:
    explicit TCliExportHost(bool quiet) : quiet(quiet) {}
    void Progress(const QString& text) override {
        if (!quiet) ShowStep(text);
    }
    void Count(int64_t done, int64_t total, const QString& unit) override {
        CliProgress().Count(done, total, unit);
    }
    void EndExport(bool completed) override {
        CliProgress().Clear();
        if (completed) Line(QString::fromUtf8(ExportCompletedText));
    }

  private:
    void Line(const QString& text) const {
        if (quiet) return;
        std::fputs((text + u'\n').toUtf8().constData(), stderr);
        std::fflush(stderr);
    }
    bool quiet;
};

// HH:MM:SS as the range edits take it; the filter compares HH:MM:SS:00.
QString RangeTimecode(const TCliOptions& options, const QString& name) {
    // Hours 00 to 23, minutes and seconds 00 to 59, two digits each; "01:02:03" is returned as
    // "01:02:03:00".
    static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]$"));
    const QString value = options.Value(name);
    if (!time.match(value).hasMatch())
        throw EUsage{QString("--%1 needs a time HH:MM:SS, got \"%2\"").arg(name, value)};
    return value + QStringLiteral(":00");
}

} // namespace

TExportFilter FilterFromOptions(const TCliOptions& options) {
    TExportFilter f;
    if (options.Has("min-priority")) {
        bool ok = false;
        f.MinPriority = options.Value("min-priority").toInt(&ok);
        // toInt must succeed and the value lie in 0..9, so "10" or "high" is a usage error.
        if (!ok || f.MinPriority < 0 || f.MinPriority > 9)
            throw EUsage{QString("--min-priority needs a number from 0 to 9, got \"%1\"")
                             .arg(options.Value("min-priority"))};
    }
    // The assignment inside the condition records whether the option was given; the time is parsed
    // only then.
    if ((f.UseRangeStart = options.Has("range-start")))
        f.RangeStartTC = RangeTimecode(options, "range-start");
    if ((f.UseRangeEnd = options.Has("range-end"))) f.RangeEndTC = RangeTimecode(options, "range-end");
    return f;
}

int RunExport(const QStringList& args) {
    const TCliOptions options = ParseCommandLine(
        args, {"out", "min-priority", "range-start", "range-end", "keep-numbers"}, {"strict"});
    const QString out = options.Value("out");
    if (out.isEmpty()) throw EUsage{"export needs --out DIR"};
    // The filter is parsed before InstallPrefs and the load, so a bad range or priority fails at
    // once.
    const TExportFilter filter = FilterFromOptions(options);
    InstallPrefs(options);
    TPTSessionData session;
    int status = ExitDone;
    OpenSession(session, options, status);
    if (status != ExitDone) return status;
    if (!KeepNumbersOption(session, options, status)) return status;
    if (options.Has("strict")) {
        // Nothing is written, not even the folder, when the checker finds an error.
        const QList<TCheckFinding> findings = CheckSession(session, filter);
        // Under --quiet the report still goes to stderr when it holds errors, so a refused strict
        // export always says why.
        if (!options.Quiet || CheckErrorCount(findings) > 0)
            std::fputs(CheckReportText(findings).toUtf8(), stderr);
        if (CheckErrorCount(findings) > 0) {
            PrintError("the checker found errors; nothing was exported");
            return ExitCheckFailed;
        }
    }
    TCliExportHost host(options.Quiet);
    // The filter handed to the checker above is the same one the export uses.
    ExportSession(session, out, filter, host);
    return ExitDone;
}
