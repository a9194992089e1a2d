#include "CodePage.h"
#include "SessionTestSupport.h"

namespace {

QString U(const char* utf8) {
    return QString::fromUtf8(utf8);
}

TEST(CodePage, DecodesMacRomanAndWindows1252) {
    struct Row {
        int codePage;
        QByteArray bytes;
        const char* text;
    } rows[] = {
        {CodePageMacRoman, "caf\x8E", "café"},
        {CodePageMacRoman, "\xC9", "…"},
        {CodePageMacRoman, "\xD5\xD2\xD3", "’“”"},
        {CodePageMacRoman, "\x80\x9F\xA7", "Äüß"},
        {CodePageWindows1252, "caf\xE9", "café"},
        {CodePageWindows1252, "\x85", "…"},
        {CodePageWindows1252, "\x80\x92", "€’"},
        {CodePageUTF8, "caf\xC3\xA9", "café"},
        {CodePageMacRoman, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.codePage << ' ' << r.text);
        EXPECT_EQ(DecodeCodePage(r.bytes, r.codePage), U(r.text));
    }
    // A NUL byte is a character like any other; it does not end the text.
    EXPECT_EQ(DecodeCodePage(QByteArray("a\0b", 3), CodePageMacRoman), QString("a") + QChar(0) + "b");
}

TEST(CodePage, EncodesAndMarksWhatThePageCannotHold) {
    struct Row {
        int codePage;
        const char* text;
        QByteArray bytes;
    } rows[] = {
        {CodePageMacRoman, "café…", "caf\x8E\xC9"},
        {CodePageWindows1252, "café…", "caf\xE9\x85"},
        {CodePageMacRoman, "a中b", "a?b"},
        {CodePageWindows1252, "a中b", "a?b"},
        {CodePageWindows1252, "Ω", "?"}, // Greek capital omega: not in 1252
        {CodePageMacRoman, "Ω", "\xBD"}, // but in Mac Roman
        {CodePageMacRoman, "😀", "?"},    // one character outside the page, one mark
        {CodePageWindows1252, "x😀y", "x?y"},
        {CodePageUTF8, "é", "\xC3\xA9"},
        {CodePageMacRoman, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.codePage << ' ' << r.text);
        EXPECT_EQ(EncodeCodePage(U(r.text), r.codePage), r.bytes);
    }
}

// Half a surrogate pair is no character either; the rest of the text is still encoded in the page.
TEST(CodePage, BrokenSurrogatesBecomeMarks) {
    QString text = U("é");
    text += QChar(0xD800);
    text += U("é");
    text += QChar(0xDC00);
    EXPECT_EQ(EncodeCodePage(text, CodePageMacRoman), QByteArray("\x8E?\x8E?"));
    EXPECT_EQ(EncodeCodePage(text, CodePageWindows1252), QByteArray("\xE9?\xE9?"));
    QString trailing = U("é");
    trailing += QChar(0xD83D); // a text ending in the first half of a pair
    EXPECT_EQ(EncodeCodePage(trailing, CodePageMacRoman), QByteArray("\x8E?"));
}

TEST(CodePage, EveryMacRomanByteRoundTrips) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = DecodeCodePage(all, CodePageMacRoman);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(EncodeCodePage(text, CodePageMacRoman), all);
}

TEST(CodePage, Windows1252RoundTripsItsAssignedBytes) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        if (b != 0x81 && b != 0x8D && b != 0x8F && b != 0x90 && b != 0x9D) all.append(char(b));
    const QString text = DecodeCodePage(all, CodePageWindows1252);
    EXPECT_EQ(text.size(), all.size());
    EXPECT_EQ(EncodeCodePage(text, CodePageWindows1252), all);
}

} // namespace
