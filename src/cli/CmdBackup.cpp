// loopline-cli backup: the session as a Loopline backup file.
#include "BkpRestoreJSON.h"
#include "CliCommon.h"
#include "CliProgress.h"
#include "Commands.h"
#include "LoadFile.h"

#include <QFileInfo>
#include <cstdio>

// The Backup command's rule: the name gets ".json" unless it already ends exactly so;
// another extension is replaced.
QString BackupFilePath(const QString& path) {
    const QString ext = FileExtension(path);
    if (ext == u".json") return path;
    return path.left(path.size() - ext.size()) + QStringLiteral(".json");
}

int RunBackup(const QStringList& args) {
    const TCliOptions options = ParseCommandLine(args, {"out", "keep-numbers"}, {});
    const QString out = options.Value("out");
    if (out.isEmpty() || QFileInfo(out).fileName().isEmpty())
        throw EUsage{"backup needs --out PATH naming the backup file"};
    InstallPrefs(options);
    TPTSessionData session;
    int status = ExitDone;
    OpenSession(session, options, status);
    if (status != ExitDone) return status;
    if (!KeepNumbersOption(session, options, status)) return status;
    const QString path = BackupFilePath(out);
    CliProgress().Step("Writing backup: " + path);
    WriteJSONBackup(session, path);
    CliProgress().Clear();
    if (!options.Quiet) std::fputs(("Backup written to " + path + "\n").toUtf8().constData(), stderr);
    return ExitDone;
}
