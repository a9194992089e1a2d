#include "LoadFile.h"

#include "ImportExcel.h"
#include "ImportPTX.h"
#include "ImportText.h"

#include <QFileInfo>

std::unique_ptr<IImporter> CreateImporter(const QString& extension) {
    if (extension == u".txt") return std::make_unique<TOrnTEXT>();
    if (extension == u".ptx") return std::make_unique<TOrnPTX>();
    if (extension == u".xlsx" || extension == u".xls" || extension == u".csv" || extension == u".tsv")
        return std::make_unique<TOrnEXCEL>();
    return nullptr;
}

uint8_t LoadFile(TPTSessionData& session, const QString& path, const QString& extension, TLoadHost* host,
                 QString* failureReason) {
    std::unique_ptr<IImporter> reader = CreateImporter(extension);
    if (!reader) return 3;
    const uint8_t result = session.LoadWith(*reader, path, host);
    if (result == 2 && failureReason) *failureReason = reader->LoadFailureReason();
    return result;
}

QString FileExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}
