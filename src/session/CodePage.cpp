#include "CodePage.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <memory>

namespace {
const char* IcuName(int codePage) {
    switch (codePage) {
    case CodePageWindows1252:
        return "windows-1252";
    case 10000:
        return "macintosh";
    case 10001:
        return "x-mac-japanese";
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
using TConverter = std::unique_ptr<UConverter, TConverterClose>;

TConverter OpenConverter(int codePage) {
    UErrorCode err = U_ZERO_ERROR;
    TConverter c(ucnv_open(IcuName(codePage), &err));
    if (U_FAILURE(err) || !c) {
        err = U_ZERO_ERROR;
        c.reset(ucnv_open("macintosh", &err));
    }
    return c;
}
} // namespace

QString DecodeCodePage(const QByteArray& bytes, int codePage) {
    if (codePage == CodePageUTF8) return QString::fromUtf8(bytes);
    TConverter conv = OpenConverter(codePage);
    if (!conv) return QString::fromLatin1(bytes);
    QString out;
    out.resize(bytes.size() * 2 + 16);
    UErrorCode err = U_ZERO_ERROR;
    const int32_t n = ucnv_toUChars(conv.get(), reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                    bytes.constData(), int32_t(bytes.size()), &err);
    if (U_FAILURE(err)) return QString::fromLatin1(bytes);
    out.resize(n);
    return out;
}

QByteArray EncodeCodePage(const QString& text, int codePage) {
    if (codePage == CodePageUTF8) return text.toUtf8();
    TConverter conv = OpenConverter(codePage);
    if (!conv) return text.toLatin1();
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setSubstChars(conv.get(), "?", 1, &err);
    err = U_ZERO_ERROR;
    QByteArray out;
    out.resize(text.size() * 4 + 16);
    const int32_t n =
        ucnv_fromUChars(conv.get(), out.data(), int32_t(out.size()),
                        reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()), &err);
    if (U_FAILURE(err)) return text.toLatin1();
    out.resize(n);
    return out;
}
