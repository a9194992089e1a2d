/*
 * Stateless text helpers for parsing, trimming, renaming and display. StrToIntDef reads signed
 * decimal or hexadecimal 32-bit integers and returns the caller's default on malformed or
 * overflowing input, and StrToInt16Def narrows its result. The other functions work independently
 * on QString: trimming, suffix stripping, character replacement, counting, prefix lookup, code
 * page choice and escaping of control characters.
 */
#include "StringUtils.h"

#include <QLocale>

#if defined(Q_OS_MACOS)
#include <CoreFoundation/CoreFoundation.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#else
#include <langinfo.h>
#include <locale.h>
#endif

// Scans once from the left: blanks, then a sign, then a hex prefix, then digits, and any other
// character returns def. Examples: "  -2147483648" gives INT32_MIN, "$FFFFFFFF" gives -1, and "0x"
// alone gives def.
int32_t StrToIntDef(const QString& text, int32_t def, bool allowHex) {
    const int n = text.size();
    int i = 0;
    while (i < n && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    int base = 10;
    if (allowHex && i < n) {
        if (text[i] == u'$' || text[i] == u'x' || text[i] == u'X') {
            base = 16;
            ++i;
        } else if (text[i] == u'0' && i + 1 < n && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
            base = 16;
            i += 2;
        }
    }
    // A text that holds only blanks, a sign or a hex prefix has no digits, so it gives def.
    if (i >= n) return def;
    uint64_t value = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return def;
        value = value * uint64_t(base) + uint64_t(digit);
        if (value > 0xFFFFFFFFull) return def;
    }
    if (base == 16) {
        // Hexadecimal gives the 32-bit pattern, so $FFFFFFFF reads as -1.
        const int32_t v = int32_t(uint32_t(value));
        return negative ? int32_t(0u - uint32_t(v)) : v;
    }
    if (negative) {
        // Decimal allows one more value on the negative side, so 2147483648 becomes INT32_MIN.
        if (value > 0x80000000ull) return def;
        return int32_t(0u - uint32_t(value));
    }
    if (value > 0x7FFFFFFFull) return def;
    return int32_t(value);
}

int16_t StrToInt16Def(const QString& text, int16_t def) {
    // Keeps the low 16 bits, so "70000" gives 4464. The default goes through the same narrowing
    // and comes back unchanged because it already fits 16 bits.
    return int16_t(uint16_t(uint32_t(StrToIntDef(text, def))));
}

QStringView TrimControl(QStringView text) {
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

QString TrimControl(const QString& text) {
    const QStringView t = TrimControl(QStringView(text));
    // The whole text is shared, not copied.
    return t.size() == text.size() ? text : t.toString();
}

// Returns the name before a final extension of ".dup" plus one or two characters, so "take.dup3"
// gives "take". It returns empty for any other name, and also for a name whose only dot is its
// first character.
QString DupBaseName(const QString& name) {
    const int dot = name.lastIndexOf(u'.');
    if (dot <= 0) return {};
    const QStringView e = QStringView(name).mid(dot);
    if (e.startsWith(u".dup") && (e.size() == 5 || e.size() == 6)) return name.left(dot);
    return {};
}

// Removes at most one suffix: a listed extension, compared after upper-casing with the current
// locale, or else a trailing dash and two digits. "Dialog.l" gives "Dialog", "Dialog-01" gives
// "Dialog", and "Dialog.L-01" gives "Dialog.L".
QString RemoveCommonSuffixes(const QString& name) {
    const int dot = name.lastIndexOf(u'.');
    if (dot >= 0) {
        static const QStringList suffixes = {".A1", ".A2", ".A3",  ".A4", ".L",
                                             ".R",  ".C",  ".LFE", ".LS", ".RS"};
        if (suffixes.contains(QLocale().toUpper(name.mid(dot)))) return name.left(dot);
    }
    const int n = name.size();
    if (n > 3 && name[n - 3] == u'-' && name[n - 2].unicode() >= u'0' && name[n - 2].unicode() <= u'9' &&
        name[n - 1].unicode() >= u'0' && name[n - 1].unicode() <= u'9')
        return name.left(n - 3);
    return name;
}

QString MakeLegalFileName(const QString& text) {
    QString s = text;
    for (QChar& c : s)
        switch (c.unicode()) {
        case u'?':
        case u'\\':
        case u'/':
        case u';':
        case u':':
        case u'*':
        case u'%':
        case u'$':
        case u'"':
        case u'\'':
            c = u'_';
            break;
        default:
            break;
        }
    return s;
}

QString TrimDots(const QString& text) {
    // Dots and U+2026 are trimmed only at the ends, so dots inside the text stay, and an all-dot
    // text gives an empty result.
    auto isDot = [](QChar c) { return c == u'.' || c == QChar(0x2026); };
    int b = 0, e = text.size();
    while (b < e && isDot(text[b]))
        ++b;
    while (e > b && isDot(text[e - 1]))
        --e;
    return text.mid(b, e - b);
}

int PosChar(QChar c, const QString& text) {
    return text.indexOf(c) + 1;
}

int CountChar(const QString& text, QChar c) {
    return int(text.count(c));
}

// Returns the index of the first entry that begins with text, ignoring case, or -1. An empty text
// matches the first entry of any non-empty list.
int IndexOfPrefixText(const QString& text, const QStringList& list) {
    for (int i = 0; i < list.size(); ++i)
        if (list[i].size() >= text.size() &&
            QStringView(list[i]).left(text.size()).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int SystemTextCodePage() {
#if defined(Q_OS_MACOS)
    const uint32_t enc = CFStringGetSystemEncoding();
    if (enc <= 130) return 10000 + int(enc);
    if (enc == kCFStringEncodingISOLatin1 || enc == kCFStringEncodingWindowsLatin1 ||
        enc == kCFStringEncodingUTF8)
        return 1252;
    return 10000;
#elif defined(Q_OS_WIN)
    const UINT acp = GetACP();
    return (acp == 1252 || acp == 28591 || acp == 65001) ? 1252 : 10000;
#else
    // The user's locale, without touching the process-wide locale.
    QString codeset;
    if (locale_t loc = newlocale(LC_CTYPE_MASK, "", locale_t(0))) {
        codeset = QString::fromLatin1(nl_langinfo_l(CODESET, loc)).toUpper();
        freelocale(loc);
    }
    // Spellings such as "UTF-8" and "utf_8" both become "UTF8". If newlocale fails, codeset stays
    // empty and the result is 10000.
    codeset.remove(u'-').remove(u'_');
    if (codeset == "UTF8" || codeset == "ISO88591" || codeset == "LATIN1" || codeset == "CP1252") return 1252;
    return 10000;
#endif
}

QString PrintableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // Only codes below 0x20 and DEL are escaped, in uppercase hex, so a tab becomes \x09.
        // Characters from 0x80 up are kept as they are.
        if (u < 0x20 || u == 0x7F)
            out += QString::asprintf("\\x%02X", unsigned(u));
        else
            out += c;
    }
    return out;
}
