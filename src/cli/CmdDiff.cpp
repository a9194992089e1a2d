// loopline-cli diff: what changed between two versions of a session.
#include "ChangeReport.h"
#include "CliCommon.h"
#include "CliProgress.h"
#include "Commands.h"
#include "Conform.h"

int RunDiff(const QStringList& args) {
    const TCliOptions options = ParseCommandLine(args, {}, {"json"}, 2);
    InstallPrefs(options);
    TPTSessionData older, newer;
    int status = ExitDone;
    // The first file is the older version and opens through OpenOtherVersion; the second opens as
    // the main session, with the preferences already installed.
    if (!OpenOtherVersion(older, options.Files[0], options, status)) return status;
    TCliOptions newOptions = options;
    newOptions.File = options.Files[1];
    OpenSession(newer, newOptions, status);
    if (status != ExitDone) return status;
    CliProgress().Step(QStringLiteral("Comparing versions"));
    const TChangeList changes = DiffSessions(older, newer);
    CliProgress().Clear();
    if (options.Has("json"))
        PrintOut(QString::fromStdString(ChangeListJson(changes).dump(2)) + u'\n');
    else
        PrintOut(ChangeListText(changes));
    // Exit 6 whenever DiffSessions found any change, so a script can test for sameness from the
    // status alone.
    return HasChanges(changes) ? ExitVersionsDiffer : ExitDone;
}
