#include "ExportFiles.h"

#include "LooplineError.h"
#include "StringUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <unicode/ucnv.h>

#include <memory>

namespace {
QString Shown(const QString& path) { return QDir::toNativeSeparators(path); }

const char* ConverterName(int codePage) {
    switch (codePage) {
    case 1252:
        return "windows-1252";
    case 10006:
        return "x-mac-greek";
    case 10007:
        return "x-mac-cyrillic";
    case 10029:
        return "x-mac-centraleurroman";
    case 10081:
        return "x-mac-turkish";
    default:
        return "macintosh";
    }
}

struct TConverterClose {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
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

QByteArray EncodeCodePage(const QString& text, int codePage) {
    UErrorCode err = U_ZERO_ERROR;
    std::unique_ptr<UConverter, TConverterClose> cnv(ucnv_open(ConverterName(codePage), &err));
    if (U_FAILURE(err)) {
        err = U_ZERO_ERROR;
        cnv.reset(ucnv_open("macintosh", &err));
    }
    if (U_FAILURE(err))
        throw ELooplineError(QStringLiteral("No converter for code page %1: %2").arg(codePage).arg(u_errorName(err)));
    ucnv_setSubstChars(cnv.get(), "?", 1, &err);
    const auto* src = reinterpret_cast<const UChar*>(text.utf16());
    // Single-byte code pages: one byte per UTF-16 unit is always enough.
    QByteArray out(text.size() + 1, Qt::Uninitialized);
    const int32_t n = ucnv_fromUChars(cnv.get(), out.data(), int32_t(out.size()), src, int32_t(text.size()), &err);
    if (U_FAILURE(err))
        throw ELooplineError(QStringLiteral("Cannot encode text for code page %1: %2").arg(codePage).arg(u_errorName(err)));
    out.truncate(n);
    return out;
}

QByteArray EncodeLegacyText(const QString& text) { return EncodeCodePage(text, SystemTextCodePage()); }

QByteArray EncodeSavedText(const QString& text, int encoding) {
    if (encoding == 1)
        return EncodeLegacyText(text);
    return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
}
