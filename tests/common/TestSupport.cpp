#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

TTempPrefs::TTempPrefs() {
    SetPrefs(std::make_unique<TPrefs>(std::make_unique<TSettingsStore>(IniPath())));
}

TTempPrefs::~TTempPrefs() {
    SetPrefs(nullptr);
}

QString TTempPrefs::IniPath() const {
    return dir.filePath("prefs.ini");
}

QString WriteFile(const QString& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    return path;
}

QByteArray ReadFileBytes(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "cannot read " << path.toStdString();
    return f.readAll();
}

QStringList FilesBelow(const QString& folder) {
    QStringList r;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(folder).relativeFilePath(it.next());
    r.sort();
    return r;
}

TCliRun RunCli(const QStringList& args, const QString& settingsIni) {
    QProcess p;
    if (!settingsIni.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LOOPLINE_SETTINGS", settingsIni);
        p.setProcessEnvironment(env);
    }
    p.start(QStringLiteral(LOOPLINE_CLI), args);
    const bool finished = p.waitForFinished(120000);
    return {finished && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, finished,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

#if defined(Q_OS_UNIX)
TFileSizeLimit::TFileSizeLimit(long long bytes) {
    rlimit l{};
    getrlimit(RLIMIT_FSIZE, &l);
    oldLimit = static_cast<long long>(l.rlim_cur);
    l.rlim_cur = static_cast<rlim_t>(bytes);
    if (setrlimit(RLIMIT_FSIZE, &l) != 0) ADD_FAILURE() << "cannot lower the file-size limit";
    oldHandler = std::signal(SIGXFSZ, SIG_IGN);
}

TFileSizeLimit::~TFileSizeLimit() {
    rlimit l{};
    getrlimit(RLIMIT_FSIZE, &l);
    l.rlim_cur = static_cast<rlim_t>(oldLimit);
    setrlimit(RLIMIT_FSIZE, &l);
    std::signal(SIGXFSZ, oldHandler);
}
#endif
