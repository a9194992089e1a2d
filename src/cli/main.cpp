// loopline-cli: every non-interactive job of Loopline, headless.
#include "AppVersion.h"
#include "CliCommon.h"
#include "Commands.h"
#include "LooplineError.h"

#include <QGuiApplication>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {
const char* const Usage = R"(usage:
  loopline-cli inspect FILE [--json] [common options]
  loopline-cli export  FILE --out DIR [--min-priority N] [--range-start HH:MM:SS] [--range-end HH:MM:SS] [--strict] [--keep-numbers OLD] [common options]
                     --strict: export nothing when the checker finds an error
  loopline-cli backup  FILE --out PATH [--keep-numbers OLD] [common options]
                     --keep-numbers OLD: number the cues against OLD, an earlier version of the session
                     (its cues keep their numbers, new cues get free ones), carry its annotations over and
                     write the change list (export: CHANGE LIST PDFs and text)
  loopline-cli check   FILE [--json] [--code CODE[,CODE...]] [--min-priority N] [--range-start HH:MM:SS] [--range-end HH:MM:SS] [common options]
                     what would go wrong in the export: the count of each code, then the errors and
                     warnings grouped by character; --code lists only those codes
  loopline-cli diff    OLD NEW [--json] [common options]
                     what changed from OLD to NEW, two versions of one session, grouped by character
  loopline-cli ptx-blocks FILE.ptx   the top-level block chain of a Pro Tools session (offset, size, content type)
common options:
  --select all|none|not-held|N[,N...]   tracks to include, by 1-based track number (default: all)
  --settings PATH   use the INI file PATH as the preferences store (env LOOPLINE_SETTINGS does the same)
  --pref KEY=VALUE  override one preference for this run only, e.g. --pref "Cue Sorting=1"
  --columns TYPE,TYPE,...   spreadsheet input: the column types, in column order
                    (CHARACTER, ACTOR, TAG, IN-TC, OUT-TC, TEXT, NOTES, CUE, PRIORITY, ADD, TBW, FLAG, REASONS, SCENE or -)
  --header-row N    spreadsheet input: the row of the column titles (0: none; default: found from the titles)
  --frame-rate R    spreadsheet input: 23.976, 24, 25, 29.97, 29.97df, 30 or 30df (default: proposed from the data)
  --start-tc TC     spreadsheet input: the session start timecode (default: proposed from the data)
  --pro-tools ADDRESS   the scripting server of the running Pro Tools (default localhost:31416)
  --feet-frames-rate 23.976|24|25   session-info text in Feet+Frames: the session's Feet+Frames rate,
                    which the export does not carry (default: the preference "Feet+Frames Rate")
  --quiet           no progress lines
  --help, --version
FILE (and OLD, NEW) may be pro-tools: for the session open in the running Pro Tools (2022.12 or
  later, its scripting server on), read as its session info text
exit status: 0 done; 1 a write or export step failed; 2 the input could not be read;
  3 unknown input format; 4 cancelled (a spreadsheet without --columns); 5 the checker found an
  error (check, export --strict); 6 the versions differ (diff); 64 usage error
)";

struct TCommand {
    const char* name;
    int (*run)(const QStringList&);
};

const TCommand Commands[] = {
    {"inspect", RunInspect},      {"export", RunExport}, {"backup", RunBackup},
    {"ptx-blocks", RunPtxBlocks}, {"check", RunCheck},   {"diff", RunDiff},
};
QtMessageHandler DefaultMessages = nullptr;

// Without a session runtime folder (containers, CI) the GUI application warns on start; the
// CLI's stderr carries its own lines only.
void QuietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (DefaultMessages) DefaultMessages(type, context, message);
}
} // namespace

int main(int argc, char** argv) {
    // The PDF reports of an export need the GUI application's fonts (and so does the check of
    // what they can draw); with no display given, they are drawn off screen. The other commands
    // need no more than the core.
    const bool drawsReports =
        argc > 1 && (std::strcmp(argv[1], "export") == 0 || std::strcmp(argv[1], "check") == 0);
    if (drawsReports && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (drawsReports) DefaultMessages = qInstallMessageHandler(QuietMessages);
    const std::unique_ptr<QCoreApplication> app = drawsReports
                                                      ? std::make_unique<QGuiApplication>(argc, argv)
                                                      : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setOrganizationName("Loopline");
    QCoreApplication::setApplicationName("Loopline");
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.contains("--help") || args.contains("-h")) {
        std::fputs(Usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? ExitUsage : ExitDone;
    }
    if (args.contains("--version")) {
        std::printf("loopline-cli %s\n", qPrintable(AppVersion()));
        return ExitDone;
    }
    for (const TCommand& c : Commands) {
        if (args[0] != QLatin1String(c.name)) continue;
        try {
            return c.run(args);
        } catch (const EUsage& e) {
            PrintError(e.Message);
            std::fputs("Try 'loopline-cli --help'.\n", stderr);
            return ExitUsage;
        } catch (const ELooplineError& e) {
            PrintError(e.Message);
            return ExitWriteFailed;
        }
    }
    PrintError(QString("unknown command \"%1\"").arg(args[0]));
    std::fputs("Try 'loopline-cli --help'.\n", stderr);
    return ExitUsage;
}
