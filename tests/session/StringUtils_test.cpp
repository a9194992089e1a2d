/*
 * Pins the text helpers of StringUtils case by case: integer parsing with its Pascal-style
 * hexadecimal forms and 32- and 16-bit limits, control-character trimming, DUP and channel-suffix
 * name handling, file-name cleaning, dot trimming, character and prefix lookups, and escaping of
 * control characters. On platforms other than macOS and Windows, SystemTextCodePage is checked
 * against locales set through LC_ALL, each tried only if installed; elsewhere only the range of
 * the returned page is checked. TLocaleEnv restores LC_ALL when it goes out of scope, so each
 * locale row runs in its own scope.
 */
#include "SessionTestSupport.h"
#include "StringUtils.h"

#include <cstdlib>
#include <optional>
#include <string>

#if !defined(Q_OS_MACOS) && !defined(Q_OS_WIN)
#include <locale.h>
// Defined only where the code page comes from the C locale environment, which selects the
// locale-driven test below.
#define LOOPLINE_LOCALE_CODEPAGE 1
#endif

namespace {

// Leading blanks and a sign are accepted but a trailing blank is not; "$", "0x" and "x" (any case)
// start hexadecimal, which reads as an unsigned 32-bit pattern, so "$FFFFFFFF" gives -1 while
// "$100000000" overflows to the default, as does any decimal outside the int32 range.
TEST(StrToIntDef, ReadsIntegersLikeThePlatform) {
    constexpr int32_t def = -99;
    struct Row {
        const char* text;
        int32_t expected;
    } rows[] = {
        {"12", 12},
        {"0012", 12},
        {"  12", 12},
        {"+12", 12},
        {"-12", -12},
        {" -7", -7},
        {"0", 0},
        {"12 ", def}, // trailing blank
        {"", def},
        {" ", def},
        {"-", def},
        {"- 7", def},
        {"12abc", def},
        {"1.5", def},
        {"1e3", def},
        {"$1F", 31},
        {"$1f", 31},
        {"0x1F", 31},
        {"0X1f", 31},
        {"x1F", 31},
        {"X1F", 31},
        {"-$A", -10},
        {" $10", 16},
        {"$", def},
        {"0x", def},
        {"x", def},
        {"$G", def},
        {"0x-5", def},
        {"$ 5", def},
        {"2147483647", INT32_MAX},
        {"2147483648", def},
        {"-2147483648", INT32_MIN},
        {"-2147483649", def},
        {"99999999999999999999999", def},
        {"$7FFFFFFF", INT32_MAX},
        {"$FFFFFFFF", -1}, // hexadecimal gives the 32-bit pattern
        {"$100000000", def},
        {"000000000000000000000042", 42},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(StrToIntDef(r.text, def), r.expected);
    }
    // Timecode fields read decimal digits only.
    EXPECT_EQ(StrToIntDef("$1F", def, false), def);
    EXPECT_EQ(StrToIntDef("0x1F", def, false), def);
    EXPECT_EQ(StrToIntDef(" 15", def, false), 15);
}

TEST(StrToIntDef, SixteenBitValues) {
    // The result keeps the low 16 bits of the 32-bit value: 70000 - 65536 = 4464 and 40000 - 65536
    // = -25536, and "$FFFF" gives -1.
    EXPECT_EQ(StrToInt16Def("70000", 0), 4464);
    EXPECT_EQ(StrToInt16Def("40000", 0), -25536);
    EXPECT_EQ(StrToInt16Def("-1", 0), -1);
    EXPECT_EQ(StrToInt16Def("abc", 3), 3);
    EXPECT_EQ(StrToInt16Def("$FFFF", 0), -1);
}

TEST(StringUtils, TrimControl) {
    EXPECT_EQ(TrimControl(" \t a b \r\n"), "a b");
    // Characters up to U+001F count as trimmable, but the no-break space U+00A0 does not, so it
    // survives at both ends.
    EXPECT_EQ(TrimControl(QString::fromUtf8("\x01x\x1f")), "x");
    EXPECT_EQ(TrimControl("   "), "");
    EXPECT_EQ(TrimControl(""), "");
    EXPECT_EQ(TrimControl(QString::fromUtf8("\u00a0x\u00a0")), QString::fromUtf8("\u00a0x\u00a0"));
}

// A name gives its base only when it ends in the exact lower-case ".dup" followed by one or two
// more characters and the base before it is not empty; any other name gives an empty string.
TEST(StringUtils, DupBaseName) {
    struct Row {
        const char *name, *expected;
    } rows[] = {
        {"Vox.dup1", "Vox"},
        {"Vox.dup12", "Vox"},
        {"Vox.dup123", ""},
        {"Vox.DUP1", ""},
        {"Vox", ""},
        {"Vox.dup", ""},
        {"Vox.dupXY", "Vox"},
        {".dup1", ""},
        {"A.B.dup2", "A.B"},
        {"A.dup1.x", ""},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DupBaseName(r.name), r.expected) << r.name;
}

// At most one suffix goes per call: a channel tag such as .L, .Rs, .c or .lfe, .a1 to .A4 in any
// case, or a dash with exactly two digits; "Bob-02.L" loses only .L, and "Take-1" or "Bob-0a" stay
// whole.
TEST(StringUtils, RemoveCommonSuffixes) {
    struct Row {
        const char *name, *expected;
    } rows[] = {
        {"Bob.L", "Bob"},
        {"Bob-02", "Bob"},
        {"Bob-02.L", "Bob-02"},
        {"Dialog.lfe", "Dialog"},
        {"Dialog.Lt", "Dialog.Lt"},
        {"Take-1", "Take-1"},
        {"A-12", "A"},
        {"-12", "-12"},
        {"Mix.a1", "Mix"},
        {"Mix.A4", "Mix"},
        {"Mix.A5", "Mix.A5"},
        {"x.ls", "x"},
        {"Bob.Rs", "Bob"},
        {"Bob.c", "Bob"},
        {"Bob.R.L", "Bob.R"},
        {".L", ""},
        {"Bob-0a", "Bob-0a"},
        {"Bob", "Bob"},
        {"", ""},
    };
    for (const Row& r : rows)
        EXPECT_EQ(RemoveCommonSuffixes(r.name), r.expected) << r.name;
}

TEST(StringUtils, MakeLegalFileName) {
    EXPECT_EQ(MakeLegalFileName("1:00 Title/Ep \"A\""), "1_00 Title_Ep _A_");
    EXPECT_EQ(MakeLegalFileName("?\\/;:*%$\"'"), "__________");
    const QString kept = QString::fromUtf8("é ü <>|.,!&()[]{} 日本");
    EXPECT_EQ(MakeLegalFileName(kept), kept);
}

// Both the full stop and the ellipsis U+2026 are stripped from both ends only, while inner dots
// and blanks next to the text stay, as ". x ." giving " x " shows.
TEST(StringUtils, TrimDots) {
    struct Row {
        const char *text, *expected;
    } rows[] = {
        {"...Hello...", "Hello"}, {"\u2026", ""},   {"", ""},     {"a.b", "a.b"},
        {"\u2026.x.\u2026", "x"}, {". x .", " x "}, {"....", ""}, {"Wait\u2026", "Wait"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TrimDots(QString::fromUtf8(r.text)), QString::fromUtf8(r.expected)) << r.text;
}

TEST(StringUtils, CharactersAndPrefixes) {
    // PosChar is 1-based and case-sensitive, with 0 meaning not found, so 'b' in "abcb" is 2, the
    // first match.
    EXPECT_EQ(PosChar(u'b', "abcb"), 2);
    EXPECT_EQ(PosChar(u'z', "abc"), 0);
    EXPECT_EQ(PosChar(u'a', ""), 0);
    EXPECT_EQ(PosChar(u'A', "abc"), 0);
    EXPECT_EQ(CountChar("a:b:c:", u':'), 3);
    EXPECT_EQ(CountChar("abc", u'B'), 0);
    EXPECT_EQ(CountChar("", u'a'), 0);

    // Matching ignores case and takes the first entry that starts with the text: "sample rate"
    // skips "SAMPLE", which is too short, and returns index 2, never 3.
    const QStringList list = {"SESSION NAME: x", "SAMPLE", "SAMPLE RATE: 48000", "sample rate: 44100"};
    EXPECT_EQ(IndexOfPrefixText("sample rate", list), 2);
    EXPECT_EQ(IndexOfPrefixText("Session", list), 0);
    EXPECT_EQ(IndexOfPrefixText("BIT DEPTH", list), -1);
    EXPECT_EQ(IndexOfPrefixText("SAMPLE RATE: 48000 Hz", list),
              -1); // entries shorter than the text never match
    EXPECT_EQ(IndexOfPrefixText("x", {}), -1);
}

#ifdef LOOPLINE_LOCALE_CODEPAGE
// Sets LC_ALL for the life of the object and puts the old value back.
class TLocaleEnv {
  public:
    // The previous LC_ALL is saved only if it was set, so the destructor can tell restoring it
    // from removing it.
    explicit TLocaleEnv(const char* value) {
        if (const char* old = std::getenv("LC_ALL")) saved = old;
        setenv("LC_ALL", value, 1);
    }
    ~TLocaleEnv() {
        if (saved)
            setenv("LC_ALL", saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
    }

  private:
    std::optional<std::string> saved;
};

// newlocale returns a null handle for a locale that is not installed, which lets the test skip
// such rows instead of failing them.
bool LocaleExists(const char* name) {
    locale_t loc = newlocale(LC_CTYPE_MASK, name, locale_t(0));
    if (loc) freelocale(loc);
    return loc != locale_t(0);
}

TEST(SystemTextCodePage, MapsTheLocaleEncoding) {
    struct Row {
        const char* locale;
        int expected;
    } rows[] = {
        {"C.UTF-8", 1252},
        {"C.utf8", 1252},
        {"en_US.UTF-8", 1252},
        {"de_DE.ISO-8859-1", 1252},
        {"en_US.ISO-8859-1", 1252},
        {"fr_FR", 1252},
        {"C", 10000},
        {"POSIX", 10000},
        {"ru_RU.KOI8-R", 10000},
        {"ja_JP.EUC-JP", 10000},
        {"el_GR.ISO-8859-7", 10000},
    };
    // Counts the rows actually checked, since uninstalled locales are skipped.
    int tried = 0;
    for (const Row& r : rows) {
        if (!LocaleExists(r.locale)) continue; // not installed here
        SCOPED_TRACE(r.locale);
        TLocaleEnv env(r.locale);
        EXPECT_EQ(SystemTextCodePage(), r.expected);
        ++tried;
    }
    // Every machine has C and a UTF-8 C locale, so both outcomes are always checked.
    EXPECT_GE(tried, 2);
    {
        // A locale name that cannot be loaded makes the code page fall back to the same 10000 that
        // the C and POSIX rows give.
        TLocaleEnv env("no_SUCH.locale");
        EXPECT_EQ(SystemTextCodePage(), 10000); // unknown locale: treated as the C locale
    }
}
#else
// The system encoding comes from the operating system here; it maps to a Mac or the Windows page.
TEST(SystemTextCodePage, IsAMacOrWindowsPage) {
    // The accepted values are 1252 or any page from 10000 to 10130 inclusive.
    const int cp = SystemTextCodePage();
    EXPECT_TRUE(cp == 1252 || (cp >= 10000 && cp <= 10130)) << cp;
}
#endif

} // namespace

TEST(StringUtils, PrintableTextEscapesControlCharacters) {
    // Control characters, including 0x7F, become \x followed by two upper-case hex digits; a
    // backslash already in the text and non-ASCII letters such as ë are left as they are.
    EXPECT_EQ(PrintableText(QString::fromUtf8("Zoë\t[Z]")), QString::fromUtf8("Zoë\\x09[Z]"));
    EXPECT_EQ(PrintableText(QString("a") + QChar(0) + "b\x1f\x7f" + "\\c"), "a\\x00b\\x1F\\x7F\\c");
    EXPECT_EQ(PrintableText(""), "");
}
