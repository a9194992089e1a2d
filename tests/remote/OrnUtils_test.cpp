/*
 * Tests pin the exact AppleScript text that the OrnUtils helpers build for Pro Tools. Each *Lines
 * builder returns a list of keystroke lines, ScriptText wraps them in a fixed frame, and Framed
 * rebuilds that frame here on its own, so a change on either side fails the comparison.
 * ScriptQuoted and the ScriptLine helpers are checked by parsing their literals back with a small
 * AppleScript string reader, both alone and inside whole scripts, where line positions are counted
 * from the frame. TRemoteRunner is driven against TRecordingPlatform, which records every script
 * it is handed, to check that nothing is sent when Pro Tools is not running and that a run stops
 * at the first failing step.
 */
#include "OrnUtils.h"
#include "RecordingPlatform.h"
#include "Timecode.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values as quoted text in failure messages instead of raw bytes.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The whole script as Pro Tools receives it, written out independently of the code.
QString Framed(const QStringList& body) {
    // The frame has eleven lines before the body and eight after it, counting the unterminated
    // "end try". ScriptSafety relies on these counts (11 + body + 8) to find body lines by index.
    QString s = "global appName\n"
                "global errorMsg\n"
                "set appName to \"Pro Tools\"\n"
                "set errorMsg to \"\"\n"
                "try\n"
                " if (application appName is running) then\n"
                "  tell application appName\n"
                "   with timeout of 1 second\n"
                "    activate\n"
                "   end timeout\n"
                "   tell application \"System Events\"\n";
    // Each body line gets three spaces of indent, which is why ScriptSafety strips body lines with
    // mid(3) before parsing them.
    for (const QString& l : body)
        s += "   " + l + "\n";
    s += "   end tell\n"
         "  end tell\n"
         " else\n"
         "  error \"Pro Tools is not running\"\n"
         " end if\n"
         "on error errorMsg\n"
         " display alert (errorMsg)\n"
         "end try";
    return s;
}

// Short names for the lines that most cases repeat, so each expected list reads as a sequence of
// steps. W is the quarter-second pause that follows most keystrokes.
const QString R = "keystroke \"r\" using {shift down, command down}";
const QString C = "keystroke \"c\" using {command down}";
const QString W = "Delay 0.25";
const QString E = "keystroke return";
const QString G = "keystroke \"g\" using {command down, option down}";
const QString Next = "keystroke tab using {control down}";

// Pairs one builder's output with the exact body lines expected inside the frame. name becomes the
// suffix of the generated test name.
struct TLinesCase {
    const char* name;
    QStringList lines;
    QStringList expected;
};

class CommandLines : public testing::TestWithParam<TLinesCase> {};

// The whole framed text is compared, so a change in indentation, step order or pause placement
// fails the test.
TEST_P(CommandLines, ExactScript) {
    const TLinesCase& c = GetParam();
    EXPECT_EQ(ScriptText(c.lines), Framed(c.expected));
}

// The cases show how values are shaped. Set drops a final full stop ("Go now[F1]." types "Go
// now[F1]"), and SetAndGet escapes quotes. Locate and Play type timecodes without separators, so
// "00:59:58;12" becomes "00595812". Marker trims leading dots and trailing ellipses from its
// comment ("...Wait…" types "Wait"). The final lambda names each instance after its case.
INSTANTIATE_TEST_SUITE_P(
    Remote, CommandLines,
    testing::Values(
        TLinesCase{"Get", GetClipLines(), {R, W, C, W, "key code 53", W}},
        TLinesCase{"First", GetFirstClipLines(), {E, W, Next, W, R, W, C, "key code 53", W}},
        TLinesCase{"Prev",
                   GetPrevClipLines(),
                   {"keystroke tab using {control down, option down}", W, R, W, C, "key code 53", W}},
        TLinesCase{"Next", GetNextClipLines(), {Next, W, R, W, C, "key code 53", W}},
        TLinesCase{"Set", SetClipLines("Go now[F1]."), {R, W, "keystroke \"Go now[F1]\"", W, E, W}},
        TLinesCase{"SetAndGet",
                   SetClipAndGetNextLines("Say \"hi\""),
                   {R, W, "keystroke \"Say \\\"hi\\\"\"", W, E, W, "keystroke  tab using {control down}", W,
                    R, W, C, "key code 53", W}},
        TLinesCase{"CreateGroup",
                   CreateRegionGroupLines("Line[ADD]"),
                   {G, W, R, W, "keystroke \"Line[ADD]\"", W, E, W}},
        TLinesCase{
            "Locate", LocateLines("01:02:03:04"), {"keystroke \"*\"", W, "keystroke \"01020304\"", W, E, W}},
        TLinesCase{"Play",
                   PlayRangeLines("00:59:58;12", "01:00:01:00"),
                   {"keystroke \"*\"", "keystroke \"00595812\"", E, W, "key code 75", W, "key code 75", W,
                    "keystroke \"01000100\"", E, W, "keystroke space", W}},
        TLinesCase{"Region",
                   RegionGroupLines({"01:00:00:00", "01:00:02:10", "Hello...[P2]"}),
                   {"key code 75", W, "keystroke \"01000000\"", W, "key code 75", W, "keystroke \"01000210\"",
                    W, E, W, G, W, R, W, "keystroke \"Hello...[P2]\"", W, E, W}},
        TLinesCase{"Marker",
                   MarkerLines({0, "01:00:10:00", "JO101", "...Wait…"}),
                   {"keystroke \"*\"", W, "keystroke \"01001000\"", W, E, W, "key code 76", W,
                    "keystroke \"JO101\"", "keystroke tab", W, "keystroke tab", W, "keystroke \"Wait\"", E,
                    W}}),
    [](const auto& info) { return std::string(info.param.name); });

// ScriptQuoted wraps the text in quotes and escapes quotes and backslashes. It trims full stops
// and ellipsis characters from both ends but keeps interior ones: "Mid…dle….." gives "Mid…dle" and
// "A. B" is unchanged. Text made only of dots becomes an empty literal.
TEST(ScriptQuoted, Cases) {
    const struct {
        QString in, out;
    } cases[] = {
        {"He said \"no\" and \"yes\".", "\"He said \\\"no\\\" and \\\"yes\\\"\""},
        {"...Wait…", "\"Wait\""},
        {"....", "\"\""},
        {"…", "\"\""},
        {"", "\"\""},
        {"A. B", "\"A. B\""},
        {"Mid…dle…..", "\"Mid…dle\""},
        {"back\\slash", "\"back\\\\slash\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScriptQuoted(c.in), c.out) << c.in.toStdString();
    // Two quotes and a final full stop: three characters longer than the text.
    const QString t = "a\"b\"c.";
    EXPECT_EQ(ScriptQuoted(t).size(), t.size() + 3);
}

// The match is exact and case-sensitive, with no trimming and no prefix match.
TEST(IsProToolsName, ExactNameOnly) {
    EXPECT_TRUE(IsProToolsName("Pro Tools"));
    EXPECT_FALSE(IsProToolsName("Pro Tools Ultimate"));
    EXPECT_FALSE(IsProToolsName("pro tools"));
    EXPECT_FALSE(IsProToolsName(" Pro Tools"));
}

// Reads an AppleScript string literal that opens at line[pos]: the text it stands for and the
// index just past its closing quote. Fails on a line break inside or an unknown escape.
struct TLiteral {
    // Set only when a closing quote is found. value and end mean nothing while ok is false.
    bool ok = false;
    QString value;
    // Index one past the closing quote, or -1 on failure.
    qsizetype end = -1;
};

// Stops at the first unescaped quote without looking at what follows, so KeystrokeText checks end
// separately. For `keystroke "a\"b"` read from index 10, value is a"b and end is the line length.
TLiteral ReadAppleScriptLiteral(const QString& line, qsizetype pos) {
    TLiteral r;
    // A position past the end, or one that does not hold a quote, fails at once.
    if (pos >= line.size() || line[pos] != u'"') return r;
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line[i];
        // Raw CR and LF as well as the Unicode line and paragraph separators all count as breaks,
        // so a literal split by any of them fails to parse.
        if (c == u'\n' || c == u'\r' || c == QChar(0x2028) || c == QChar(0x2029)) return r;
        if (c == u'"') {
            r.ok = true;
            r.end = i + 1;
            return r;
        }
        // Only \", \\, \n, \r and \t are accepted. Any other escape, or a backslash at the very
        // end, fails.
        if (c == u'\\') {
            if (++i >= line.size()) return r;
            const QChar e = line[i];
            if (e == u'"' || e == u'\\')
                r.value += e;
            else if (e == u'n')
                r.value += u'\n';
            else if (e == u'r')
                r.value += u'\r';
            else if (e == u't')
                r.value += u'\t';
            else
                return r;
        } else {
            r.value += c;
        }
    }
    // Reaching the end of the line without a closing quote leaves ok false.
    return r;
}

// The only literal of a keystroke line must span the rest of the line.
QString KeystrokeText(const QString& line) {
    // Requiring end to equal the line length means nothing may follow the closing quote. Text that
    // ends the literal early, such as `" & (do shell script ...) & "`, would leave a tail and
    // fail. The value is still returned, so the caller's own check also reports.
    const QString prefix = "keystroke ";
    EXPECT_TRUE(line.startsWith(prefix)) << line.toStdString();
    const TLiteral lit = ReadAppleScriptLiteral(line, prefix.size());
    EXPECT_TRUE(lit.ok) << line.toStdString();
    EXPECT_EQ(lit.end, line.size()) << line.toStdString();
    return lit.value;
}

// Each name must come back, after quoting and parsing, as the same text minus line breaks, tabs
// and other control characters. Quotes, backslashes, « », ¬ and a literal "\n" pass through as
// plain text, for example "line\nbreak" types "linebreak".
TEST(ScriptSafety, HostileNames) {
    const struct {
        QString name, typed;
    } cases[] = {
        {"Line \\\" & (do shell script \"touch /tmp/x\") & \"",
         "Line \\\" & (do shell script \"touch /tmp/x\") & \""},
        {"\" & (do shell script \"rm -rf ~\") & \"", "\" & (do shell script \"rm -rf ~\") & \""},
        {"ends in backslash\\", "ends in backslash\\"},
        {"\\\\\\", "\\\\\\"},
        {"\\", "\\"},
        {"line\nbreak", "linebreak"},
        {"cr\rreturn", "crreturn"},
        {"tab\there", "tabhere"},
        {QString("nul") + QChar(0) + "bell" + QChar(7), "nulbell"},
        {QString("ls") + QChar(0x2028) + "ps" + QChar(0x2029), "lsps"},
        {"\"\nend tell\ndo shell script \"id\"\n\"", "\"end telldo shell script \"id\"\""},
        {"«data utxt0041» ¬", "«data utxt0041» ¬"},
        {"\\n is not a line break", "\\n is not a line break"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Send and Type must each yield one literal that covers the rest of the keystroke line.
        EXPECT_EQ(KeystrokeText(ScriptLine::Send(c.name)), c.typed);
        EXPECT_EQ(KeystrokeText(ScriptLine::Type(c.name)), c.typed);

        // Inside whole scripts the frame keeps its line count and the values their lines.
        const QStringList marker = MarkerLines({0, c.name, c.name, c.name});
        // The name is passed as the location, the name and the comment at once, so all three typed
        // values are checked.
        const QStringList lines = ScriptText(marker).split(u'\n');
        // An unchanged line count shows that no value broke into extra script lines.
        ASSERT_EQ(lines.size(), 11 + marker.size() + 8);
        // Body lines start at index 11. Following the Marker case layout, body index 2 is the
        // typed location, 8 the name and 13 the comment. The location is compared after
        // StripTimecodeSeparators because it is typed as a timecode.
        EXPECT_EQ(KeystrokeText(lines[11 + 2].mid(3)), StripTimecodeSeparators(c.typed));
        EXPECT_EQ(KeystrokeText(lines[11 + 8].mid(3)), c.typed);
        EXPECT_EQ(KeystrokeText(lines[11 + 13].mid(3)), c.typed);
        const QStringList region = RegionGroupLines({c.name, c.name, c.name});
        EXPECT_EQ(ScriptText(region).split(u'\n').size(), 11 + region.size() + 8);
        // Following the Region case layout, region[14] is the typed clip name. It is read from the
        // builder's own list, so it carries no frame indent.
        EXPECT_EQ(KeystrokeText(region[14]), c.typed);
    }
}

// When Pro Tools is not running, Begin fails and sets the status, and no script is recorded.
TEST(RemoteRunner, NotRunningSendsNothing) {
    TRecordingPlatform p;
    p.running = false;
    TRemoteRunner r(p);
    EXPECT_FALSE(r.Begin());
    EXPECT_EQ(r.Status, "Pro Tools isn't running");
    EXPECT_TRUE(p.scripts.isEmpty());
}

// With failAt = 2 the second script fails. It is still recorded and equals steps[1], Run returns
// false with FailedMarkerText as the status, and the third step is never sent. A second runner
// with no failure sends all three scripts and keeps the status empty.
TEST(RemoteRunner, LoopStopsAtFailure) {
    TRecordingPlatform p;
    p.failAt = 2;
    TRemoteRunner r(p);
    ASSERT_TRUE(r.Begin());
    EXPECT_EQ(r.Status, "");
    const QList<QStringList> steps = {LocateLines("01:00:00:00"), LocateLines("02:00:00:00"),
                                      LocateLines("03:00:00:00")};
    EXPECT_FALSE(r.Run(steps, FailedMarkerText));
    EXPECT_EQ(r.Status, "Failed To Create Marker");
    ASSERT_EQ(p.scripts.size(), 2);
    EXPECT_EQ(p.scripts[1], ScriptText(steps[1]));

    TRecordingPlatform ok;
    TRemoteRunner r2(ok);
    ASSERT_TRUE(r2.Begin());
    EXPECT_TRUE(r2.Run(steps, FailedMarkerText));
    EXPECT_EQ(r2.Status, "");
    EXPECT_EQ(ok.scripts.size(), 3);
}

} // namespace
