#include "CliCommon.h"

#include "BkpRestoreJSON.h"
#include "ChangeReport.h"
#include "CliProgress.h"
#include "CliSpreadsheet.h"
#include "Conform.h"
#include "LoadFile.h"
#include "LoadVersion.h"
#include "LooplineError.h"
#include "OrnPrefs.h"
#include "ProToolsLive.h"
#include "StringUtils.h"
#include "TimeFormats.h"

#include <QFileInfo>
#include <cstdio>

void PrintError(const QString& message) {
    CliProgress().Clear();
    // A control character in a file name must neither cut the line short nor reach the terminal.
    std::fputs(("loopline-cli: " + PrintableText(message) + "\n").toUtf8().constData(), stderr);
    std::fflush(stderr);
}

void PrintOut(const QString& text) {
    CliProgress().Clear();
    std::fputs(text.toUtf8().constData(), stdout);
}

TCliOptions ParseCommandLine(const QStringList& args, const QStringList& valueOptions,
                             const QStringList& flagOptions, int files) {
    TCliOptions o;
    if (args.isEmpty()) throw EUsage{"no command given"};
    o.Command = args[0];
    for (int i = 1; i < args.size(); ++i) {
        QString a = args[i];
        if (!a.startsWith(u"--") || a == u"--") {
            if (a == u"--" && i + 1 < args.size()) a = args[++i];
            if (o.Files.size() >= files) throw EUsage{QString("unexpected argument \"%1\"").arg(a)};
            o.Files.append(a);
            continue;
        }
        QString name = a.mid(2);
        QString value;
        bool inlineValue = false;
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.mid(eq + 1);
            name = name.left(eq);
            inlineValue = true;
        }
        static const QStringList common = {"select",     "settings", "pref",       "columns",
                                           "frame-rate", "start-tc", "header-row", "pro-tools",
                                           "feet-frames-rate"};
        const bool takesValue = common.contains(name) || valueOptions.contains(name);
        const bool isFlag = name == u"quiet" || flagOptions.contains(name);
        if (!takesValue && !isFlag) throw EUsage{QString("unknown option --%1").arg(name)};
        if (takesValue && !inlineValue) {
            if (i + 1 >= args.size()) throw EUsage{QString("option --%1 needs a value").arg(name)};
            value = args[++i];
        }
        if (isFlag && inlineValue) throw EUsage{QString("option --%1 takes no value").arg(name)};
        if (name == u"select")
            o.Select = value;
        else if (name == u"settings")
            o.SettingsPath = value;
        else if (name == u"pref") {
            const qsizetype eq = value.indexOf(u'=');
            if (eq <= 0) throw EUsage{QString("--pref needs KEY=VALUE, got \"%1\"").arg(value)};
            o.Prefs.append({value.left(eq), value.mid(eq + 1)});
        } else if (name == u"columns")
            o.Columns = value.split(u',');
        else if (name == u"quiet")
            o.Quiet = true;
        else
            o.Extra[name] = value;
    }
    if (o.Files.size() < files)
        throw EUsage{files == 1 ? QString("%1 needs a FILE").arg(o.Command)
                                : QString("%1 needs %2 files").arg(o.Command).arg(files)};
    o.File = o.Files.first();
    CliProgress().Start(o.Quiet);
    return o;
}

void InstallPrefs(const TCliOptions& options) {
    QString path = options.SettingsPath;
    if (path.isEmpty()) path = qEnvironmentVariable("LOOPLINE_SETTINGS");
    std::unique_ptr<IPrefsStore> base;
    if (path.isEmpty())
        base = std::make_unique<TSettingsStore>();
    else
        base = std::make_unique<TSettingsStore>(path);
    auto overlay = std::make_unique<TOverlayStore>(std::move(base));
    TOverlayStore* raw = overlay.get();
    SetPrefs(std::make_unique<TPrefs>(std::move(overlay)));
    for (const auto& [key, value] : options.Prefs) {
        if (!Prefs().Find(key)) throw EUsage{QString("unknown preference key \"%1\"").arg(key)};
        raw->Override(key, value);
    }
}

void ShowStep(const QString& line) {
    if (CliProgress().Active())
        CliProgress().Step(line);
    else
        std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

namespace {
class TCliLoadHost : public TLoadHost {
  public:
    explicit TCliLoadHost(const TCliOptions& options) : options(options), quiet(options.Quiet) {}
    void ShowProgress(const QStringList& lines) override {
        if (quiet) return;
        for (const QString& l : lines)
            if (!l.isEmpty()) ShowStep(l);
    }
    void ShowCount(int64_t done, int64_t total, const QString& unit) override {
        CliProgress().Count(done, total, unit);
    }
    void CloseProgress() override { CliProgress().Clear(); }
    bool MapColumns(const QString& fileName, const TSheet& sheet, TColumnMapping& mapping) override {
        return CliMapColumns(options, fileName, sheet, mapping);
    }
    TAnswer AskFeetFramesRate(const QString&, double&) override {
        PrintError("give the session's Feet+Frames rate with --feet-frames-rate 23.976|24|25");
        return TAnswer::NotAsked;
    }

  private:
    const TCliOptions& options;
    bool quiet;
};

void ApplySelection(TPTSessionData& session, const QString& select) {
    if (select == u"all") {
        session.SelectAll();
    } else if (select == u"none") {
        session.SelectNone();
    } else if (select == u"not-held") {
        session.SelectNotHeld();
    } else {
        QList<int> picked;
        for (const QString& part : select.split(u',')) {
            bool ok = false;
            const int n = part.trimmed().toInt(&ok);
            if (!ok || n < 1 || n > session.TrackCount())
                throw EUsage{QString("--select: \"%1\" is not a track number from 1 to %2")
                                 .arg(part)
                                 .arg(session.TrackCount())};
            picked.append(n - 1);
        }
        session.SelectNone();
        for (int t : picked)
            session.SetIncluded(t, true);
    }
}
} // namespace

namespace {
// The running Pro Tools at --pro-tools ADDRESS (default localhost:31416).
uint8_t LoadRunningSession(TPTSessionData& session, const TCliOptions& options, TLoadHost* host,
                           QString& reason) {
    const QString address = options.Has("pro-tools") ? options.Value("pro-tools") : DefaultProToolsAddress;
    TPtslLink link(address);
    return LoadFromProTools(session, link, host, &reason);
}

// --feet-frames-rate, else the preference "Feet+Frames Rate" when it holds a rate.
TLoadOptions LoadOptions(const TCliOptions& options) {
    TLoadOptions o;
    if (options.Has("feet-frames-rate")) {
        const std::optional<double> rate = ParseFeetFramesRate(options.Value("feet-frames-rate"));
        if (!rate)
            throw EUsage{QString("--feet-frames-rate needs 23.976, 24 or 25, got \"%1\"")
                             .arg(options.Value("feet-frames-rate"))};
        o.FeetFramesRate = *rate;
    } else if (const std::optional<double> rate = ParseFeetFramesRate(Prefs().FeetFramesRate.Value())) {
        o.FeetFramesRate = *rate;
    }
    return o;
}

// The status of a load that did not succeed, after printing why; ExitDone for a load that did.
int LoadFailure(uint8_t result, const QString& path, const QString& reason) {
    switch (result) {
    case 1:
        return ExitDone;
    case 0:
        PrintError(QString("\"%1\": loading was cancelled").arg(path));
        return ExitCancelled;
    case 3:
        PrintError(QString("\"%1\": unknown input format \"%2\" (this program reads %3 and .json)")
                       .arg(path, FileExtension(path), ReadableExtensions().join(", ")));
        return ExitUnknownFormat;
    default:
        PrintError(QString("\"%1\": the file could not be read as a session%2")
                       .arg(path, reason.isEmpty() ? QString() : ": " + reason));
        return ExitUnreadable;
    }
}
} // namespace

uint8_t OpenSession(TPTSessionData& session, const TCliOptions& options, int& exitStatus) {
    const TPrefs& prefs = Prefs();
    for (int n = 1; n <= ReasonCount; ++n)
        session.SetReasonText(n, prefs.ADRReason(n).Value());
    session.Info.DefaultSupervisor = prefs.DefaultSupervisor.Value();
    session.Clear();

    const QString path = options.File;
    const QString ext = FileExtension(path);
    const TLoadOptions loadOptions = LoadOptions(options);
    uint8_t result;
    QString reason;
    TCliLoadHost host(options);
    try {
        if (IsProToolsSource(path)) {
            result = LoadRunningSession(session, options, &host, reason);
        } else if (ext == u".json") {
            CliProgress().Step("Restoring backup: " + path);
            result = RestoreJSONBackup(session, path);
            CliProgress().Clear();
            if (result != 1) reason = "the backup holds no session (no \"Session Info\")";
        } else {
            result = LoadFile(session, path, ext, &host, &reason, loadOptions);
        }
    } catch (const ELooplineError& e) {
        PrintError(e.Message);
        exitStatus = ExitUnreadable;
        return 2;
    }
    exitStatus = LoadFailure(result, path, reason);
    if (exitStatus != ExitDone) return result;
    session.NumberAllCues();
    ApplySelection(session, options.Select);
    return result;
}

bool OpenOtherVersion(TPTSessionData& session, const QString& path, const TCliOptions& options,
                      int& exitStatus) {
    TCliLoadHost host(options);
    const TLoadOptions loadOptions = LoadOptions(options);
    QString reason;
    try {
        const uint8_t result = IsProToolsSource(path)
                                   ? LoadRunningSession(session, options, &host, reason)
                                   : LoadVersion(session, path, &host, &reason, loadOptions);
        exitStatus = LoadFailure(result, path, reason);
    } catch (const ELooplineError& e) {
        PrintError(e.Message);
        exitStatus = ExitUnreadable;
    }
    return exitStatus == ExitDone;
}

bool KeepNumbersOption(TPTSessionData& session, const TCliOptions& options, int& exitStatus) {
    exitStatus = ExitDone;
    if (!options.Has("keep-numbers")) return true;
    const QString path = options.Value("keep-numbers");
    TPTSessionData older;
    if (!OpenOtherVersion(older, path, options, exitStatus)) return false;
    const TChangeList changes = KeepNumbersFrom(session, older, QFileInfo(path).absoluteFilePath());
    if (!options.Quiet)
        std::fputs(("Numbers kept from " + path + ": " + CountsText(CountChanges(changes)) + "\n")
                       .toUtf8()
                       .constData(),
                   stderr);
    return true;
}
