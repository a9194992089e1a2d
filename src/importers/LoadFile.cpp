/*
 * Picks a session reader by file extension and runs it on a checked path. CreateImporter maps the
 * exact extension text to a reader, and ReadableExtensions lists the extensions for which it
 * returns one. LoadFile first checks the path, then creates the reader and hands it to the session
 * model. It copies the reader's failure reason only for result 2.
 */
#include "LoadFile.h"

#include "ImportExcel.h"
#include "ImportPTX.h"
#include "ImportText.h"
#include "LooplineError.h"

#include <QFileInfo>

std::unique_ptr<IImporter> CreateImporter(const QString& extension, const TLoadOptions& options) {
    if (extension == u".txt") {
        auto text = std::make_unique<TOrnTEXT>();
        text->SetFeetFramesRate(options.FeetFramesRate);
        return text;
    }
    if (extension == u".ptx") return std::make_unique<TOrnPTX>();
    if (extension == u".xlsx" || extension == u".xls" || extension == u".csv" || extension == u".tsv")
        return std::make_unique<TOrnEXCEL>();
    return nullptr;
}

QStringList ReadableExtensions() {
    // Every session format the program knows, as far as this build has a reader for it.
    QStringList out;
    for (const char* ext : {".txt", ".ptx", ".xlsx", ".xls", ".csv", ".tsv"})
        if (CreateImporter(QString::fromLatin1(ext))) out.append(QString::fromLatin1(ext));
    return out;
}

void CheckInputFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir()) throw ELooplineError(QString("\"%1\" is a folder, not a session file").arg(path));
    if (!info.exists()) throw ELooplineError(QString("\"%1\": no such file").arg(path));
    if (!info.isFile()) throw ELooplineError(QString("\"%1\" is not a regular file").arg(path));
}

uint8_t LoadFile(TPTSessionData& session, const QString& path, const QString& extension, TLoadHost* host,
                 QString* failureReason, const TLoadOptions& options) {
    CheckInputFile(path);
    std::unique_ptr<IImporter> reader = CreateImporter(extension, options);
    // No reader for the extension gives 3, before the model is touched.
    if (!reader) return 3;
    const uint8_t result = session.LoadWith(*reader, path, host);
    if (result == 2 && failureReason) *failureReason = reader->LoadFailureReason();
    return result;
}

QString FileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    // Only the file name is searched, so a point in a folder name is ignored: "a.tar.txt" gives
    // ".txt", and a name without a point gives no extension.
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}
