// The updating progress line of loopline-cli: its text, and what reaches a terminal.
#include "CliProgress.h"
#include "common/TestSupport.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ProgressLineText, StepBarCountAndTimesFittedToTheWidth) {
    struct TCase {
        TProgressState state;
        int width;
        QString expected;
    } cases[] = {
        // No count yet: the step and the elapsed time.
        {{"Loading session: a.txt", 0, 0, "", 7000, 0}, 80, "Loading session: a.txt  0:07"},
        // A count: bar, done of total; no time left before a second of pace.
        {{"Loading session: a.txt", 350, 1000, "clips read", 500, 500},
         80,
         "Loading session: a.txt  [#######-------------]  350 of 1000 clips read  0:00"},
        // The time left from this step's pace: 250 in 5 s, 750 more take 15 s.
        {{"Exporting detailed PDF files...", 250, 1000, "files written", 65000, 5000},
         100,
         "Exporting detailed PDF files...  [#####---------------]  250 of 1000 files written  1:05, 0:15 "
         "left"},
        // Hours past an hour; a count past its total is shown full.
        {{"Zipping the lot...", 12, 10, "files zipped", 3723000, 2000},
         90,
         "Zipping the lot...  [####################]  10 of 10 files zipped  1:02:03, 0:00 left"},
        // Too wide: the step is shortened first, to no less than 12 characters...
        {{"Exporting Timecode Order Music Excel file...", 1, 4, "files written", 0, 0},
         70,
         "Exporting Time...  [#####---------------]  1 of 4 files written  0:00"},
        // ...then the bar goes.
        {{"Exporting Timecode Order Music Excel file...", 1, 4, "files written", 0, 0},
         50,
         "Exporting Timecode...  1 of 4 files written  0:00"},
        // Narrower than everything: cut at the width.
        {{"Exporting Timecode Order Music Excel file...", 1, 4, "files written", 0, 0},
         20,
         "Exporting Timecode "},
    };
    for (const TCase& c : cases) {
        const QString line = ProgressLineText(c.state, c.width);
        EXPECT_EQ(line.toStdString(), c.expected.toStdString()) << " at " << c.width;
        EXPECT_LT(line.size(), c.width);
    }
}

namespace {
const QString Example = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");

struct TPtyRun {
    int Exit = -1;
    QByteArray Terminal, Out;
};

// loopline-cli with its stderr on a pseudo-terminal 80 columns wide, stdout on a pipe.
TPtyRun RunOnTerminal(const QStringList& args) {
    QProcess p;
    p.start("python3", QStringList{LOOPLINE_SOURCE_DIR "/tests/cli/stderr_on_pty.py", LOOPLINE_CLI} + args);
    EXPECT_TRUE(p.waitForFinished(180000));
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    EXPECT_GE(lines.size(), 3) << p.readAllStandardError().toStdString();
    return {lines.value(0).toInt(), QByteArray::fromHex(lines.value(1)), QByteArray::fromHex(lines.value(2))};
}
} // namespace

TEST(TerminalProgress, ExportDrawsOneUpdatingLineAndClearsIt) {
    QTemporaryDir tmp;
    const TPtyRun r =
        RunOnTerminal({"export", Example, "--out", tmp.path() + "/x", "--settings", tmp.path() + "/p.ini"});
    ASSERT_EQ(r.Exit, 0) << r.Terminal.toStdString();
    EXPECT_TRUE(r.Out.isEmpty()) << r.Out.toStdString();
    // One line, redrawn from its start: the only line break is the closing outcome's.
    EXPECT_EQ(r.Terminal.count('\n'), 1) << r.Terminal.toStdString();
    ASSERT_TRUE(r.Terminal.endsWith("\rExport completed\n")) << r.Terminal.toStdString();
    const QList<QByteArray> states = r.Terminal.chopped(int(qstrlen("Export completed\n"))).split('\r');
    EXPECT_GT(states.size(), 30);
    // Every step was shown; the load with its count of clips and a full bar.
    const QByteArray all = r.Terminal;
    EXPECT_TRUE(all.contains("[####################]  157 of 157 clips read  0:0")) << all.toStdString();
    for (const char* step : {"Prepared tracks", "Exporting ADR Excel file...", "Exporting MIDI files...",
                             "Completed engineer PDFs", "Zipping the lot..."})
        EXPECT_TRUE(all.contains(QByteArray("\r") + step)) << step;
    EXPECT_TRUE(all.contains("168 of 168 files zipped")) << all.toStdString();
    // No state is wider than the terminal, and the last one before the outcome is blank.
    for (const QByteArray& s : states)
        EXPECT_LT(s.size(), 80) << s.toStdString();
    EXPECT_EQ(states.last(), QByteArray());
    EXPECT_EQ(states[states.size() - 2].trimmed(), QByteArray());
}

TEST(TerminalProgress, EveryLongCommandShowsTheLineOnlyOnTheTerminal) {
    QTemporaryDir tmp;
    const QString ini = tmp.path() + "/p.ini";
    const QString v2 = QStringLiteral(LOOPLINE_TEST_DATA "/conform/ShortFilm_v2_SessionInfo.txt");
    struct TCase {
        QStringList args;
        int exit;
        QByteArray outcome; // the line left on the terminal, if any
        bool printsOut;
    } cases[] = {
        {{"inspect", Example}, 0, "", true},
        {{"check", Example}, 0, "", true},
        {{"diff", Example, v2}, 6, "", true},
        {{"backup", Example, "--out", tmp.path() + "/b.json"},
         0,
         "Backup written to " + (tmp.path() + "/b.json").toUtf8() + "\n",
         false},
        {{"export", Example, "--out", tmp.path() + "/q", "--quiet"}, 0, "", false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const TPtyRun r = RunOnTerminal(c.args + QStringList{"--settings", ini});
        ASSERT_EQ(r.Exit, c.exit) << r.Terminal.toStdString();
        EXPECT_EQ(r.Out.isEmpty(), !c.printsOut);
        // The progress line never reaches standard output.
        EXPECT_FALSE(r.Out.contains('\r'));
        EXPECT_FALSE(r.Out.contains("clips read"));
        if (c.args.contains("--quiet")) {
            EXPECT_TRUE(r.Terminal.isEmpty()) << r.Terminal.toStdString();
            continue;
        }
        EXPECT_TRUE(r.Terminal.contains("clips read")) << r.Terminal.toStdString();
        // Cleared at the end: blanks over the last state, then only the outcome.
        const qsizetype last = r.Terminal.lastIndexOf('\r');
        ASSERT_GE(last, 0);
        EXPECT_EQ(r.Terminal.mid(last + 1), c.outcome);
        const qsizetype before = r.Terminal.lastIndexOf('\r', last - 1);
        EXPECT_EQ(r.Terminal.mid(before + 1, last - before - 1).trimmed(), QByteArray());
    }
}
