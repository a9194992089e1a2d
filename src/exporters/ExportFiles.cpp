#include "ExportFiles.h"

#include "CodePage.h"
#include "LooplineError.h"
#include "StringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {
QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }
} // namespace

void CreateFolder(const QString& path) {
    if (QFileInfo(path).isDir())
        return;
    if (!QDir().mkpath(path))
        throw ELooplineError(QStringLiteral("Cannot create the folder \"%1\"").arg(Shown(path)));
}

void SaveReportFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ELooplineError(QStringLiteral("Cannot create \"%1\": %2").arg(Shown(path), file.errorString()));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw ELooplineError(QStringLiteral("Cannot write \"%1\": %2").arg(Shown(path), file.errorString()));
}

QByteArray EncodeLegacyText(const QString& text) { return EncodeCodePage(text, SystemTextCodePage()); }

QByteArray EncodeSavedText(const QString& text, int encoding) {
    if (encoding == 1)
        return EncodeLegacyText(text);
    return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
}
