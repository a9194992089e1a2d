#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>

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
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QDir(folder).relativeFilePath(it.next());
    r.sort();
    return r;
}
