// Reopening a backup writes the same paperwork as the session it came from: every session of
// the test data is exported with every writer on, the backup of that export is exported again,
// and the two folders are compared file by file; inspect and check must say the same of both.
#include "common/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <iostream>

namespace {
const QString Data = QStringLiteral(LOOPLINE_TEST_DATA);

// A session of the table; `readable` false: the reader refuses it (times that cannot be converted
// exactly), so there is nothing to export.
struct TReopenCase {
    TReopenCase(const QString& path, bool readable = true, const QString& keepNumbersFrom = {})
        : path(path), readable(readable), keepNumbersFrom(keepNumbersFrom) {}
    QString path;
    bool readable;
    QString keepNumbersFrom; // numbered against this earlier version (--keep-numbers)
};

// The frame rates a session-info text names, besides the 25 of the rates fixture itself.
const char* const OtherRates[] = {"23.976 Frame",  "24 Frame",      "29.97 Frame",      "29.97 Drop Frame",
                                  "30 Frame",      "30 Drop Frame", "47.952 Frame",     "48 Frame",
                                  "50 Frame",      "59.94 Frame",   "59.94 Drop Frame", "60 Frame",
                                  "60 Drop Frame", "100 Frame",     "119.88 Frame",     "120 Frame"};

// The rates fixture again at every other frame rate, written into dir.
QStringList RateVariants(const QString& dir) {
    const QByteArray text = ReadFileBytes(Data + "/reopen/Rates_25_SessionInfo.txt");
    QStringList paths;
    for (const char* rate : OtherRates) {
        QByteArray variant = text;
        variant.replace("TIMECODE FORMAT:\t25 Frame", QByteArray("TIMECODE FORMAT:\t") + rate);
        EXPECT_NE(variant, text);
        paths << WriteFile(dir, QString("Rates %1.txt").arg(rate), variant);
    }
    return paths;
}

QList<TReopenCase> Cases(const QString& scratch) {
    const QString example = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
    QList<TReopenCase> cases{{example},
                             {Data + "/reopen/EveryMarkup_2997DF_SessionInfo.txt"},
                             {Data + "/reopen/Rates_25_SessionInfo.txt"},
                             // An edited copy with the example's numbers kept, and its change list.
                             {Data + "/conform/ShortFilm_v2_SessionInfo.txt", true, example}};
    for (const QString& rate : RateVariants(scratch))
        cases << TReopenCase{rate};
    // Every real session of the test data.
    const QString real = Data + "/third_party/";
    for (const QString& f : QDir(real + "sessioninfo").entryList({"*.txt"}, QDir::Files, QDir::Name))
        cases << TReopenCase{
            real + "sessioninfo/" + f,
            !f.contains(QRegularExpression("TimeFormats_(BarsBeats|MinSecs_PT|FeetFrames_PT)"))};
    for (const QString& f : QDir(real + "ptx").entryList({"*.ptx"}, QDir::Files, QDir::Name))
        cases << TReopenCase{real + "ptx/" + f};
    return cases;
}

QString Run(const QString& program, const QStringList& args, bool* ok = nullptr) {
    QProcess p;
    p.start(program, args);
    const bool done =
        p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (ok) *ok = done;
    return QString::fromUtf8(p.readAllStandardOutput()) + QString::fromUtf8(p.readAllStandardError());
}

// A zip's entries with their sizes and CRCs: the stored times follow the files' clocks.
QString ZipEntries(const QString& zip) {
    QStringList r;
    for (const QString& line : Run("unzip", {"-v", zip}).split('\n')) {
        QStringList f = line.simplified().split(' ');
        if (f.size() < 8 || !f[6].contains(QRegularExpression("^[0-9a-f]{8}$"))) continue;
        f.remove(4, 2);
        r << f.join(' ');
    }
    return r.join('\n');
}

// The workbook's every cell as the independent reader prints it, without its own path line.
QString Grid(const QString& xlsx) {
    bool ok = false;
    const QString out =
        Run("python3", {QStringLiteral(LOOPLINE_SOURCE_DIR "/tests/exporters/xlsx_grid.py"), xlsx}, &ok);
    return ok ? out.section('\n', 1) : "<not read: " + out + ">";
}

// Equal bytes are equal; otherwise PDFs are compared by their text, workbooks by their cells and
// the zip by its entries. Everything else must be equal byte for byte.
bool SameContent(const QString& a, const QString& b, QString& why) {
    const QByteArray x = ReadFileBytes(a), y = ReadFileBytes(b);
    if (x == y) return true;
    QString left, right;
    if (a.endsWith(".pdf")) {
        left = Run("pdftotext", {"-layout", a, "-"});
        right = Run("pdftotext", {"-layout", b, "-"});
    } else if (a.endsWith(".xlsx")) {
        left = Grid(a);
        right = Grid(b);
    } else if (a.endsWith(".zip")) {
        left = ZipEntries(a);
        right = ZipEntries(b);
    } else {
        left = QString::fromUtf8(x);
        right = QString::fromUtf8(y);
    }
    if (left == right && !left.isEmpty()) return true;
    const QStringList l = left.split('\n'), r = right.split('\n');
    qsizetype i = 0;
    while (i < l.size() && i < r.size() && l[i] == r[i])
        ++i;
    why = QString("line %1: \"%2\" became \"%3\"").arg(i + 1).arg(l.value(i), r.value(i));
    return false;
}

class TReopenTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Reports carry their time: a fixed one makes two exports comparable.
        qputenv("SOURCE_DATE_EPOCH", "1700000000");
    }
    void TearDown() override { qunsetenv("SOURCE_DATE_EPOCH"); }

    // Every writer on, the track EDLs too; restoring writes the reason names into this store. The
    // real session exported in Feet+Frames has a Feet+Frames rate of 24.
    TCliRun Cli(QStringList args) const {
        return RunCli(args << "--quiet"
                           << "--pref"
                           << "Export track EDL file=1"
                           << "--feet-frames-rate"
                           << "24",
                      tmp.filePath("prefs.ini"));
    }

    QTemporaryDir tmp;
};

TEST_F(TReopenTest, TheExportOfAReopenedBackupEqualsTheExportOfTheSession) {
    const QList<TReopenCase> cases = Cases(tmp.path());
    // The examples, the markup fixture, 17 frame rates, 21 session-info texts and 8 .ptx sessions;
    // one of them numbered against another version.
    ASSERT_EQ(cases.size(), 4 + 16 + 21 + 8);
    int compared = 0, equal = 0, refused = 0;
    for (int n = 0; n < cases.size(); ++n) {
        const TReopenCase& c = cases[n];
        const QString name = QFileInfo(c.path).fileName();
        SCOPED_TRACE(name.toStdString());
        const QString first = tmp.filePath(QString("%1/first").arg(n));
        const QStringList keep =
            c.keepNumbersFrom.isEmpty() ? QStringList() : QStringList({"--keep-numbers", c.keepNumbersFrom});
        const TCliRun a = Cli(QStringList({"export", c.path, "--out", first}) + keep);
        if (!c.readable) {
            EXPECT_EQ(a.Exit, 2) << a.Err.toStdString();
            ++refused;
            continue;
        }
        ASSERT_EQ(a.Exit, 0) << a.Err.toStdString();
        const QStringList files = FilesBelow(first);
        const QStringList backups = files.filter(QRegularExpression(" SESSION BACKUP\\.json$"));
        ASSERT_EQ(backups.size(), 1) << files.join('\n').toStdString();
        const QString backup = first + '/' + backups[0];

        const QString second = tmp.filePath(QString("%1/second").arg(n));
        const TCliRun b = Cli({"export", backup, "--out", second});
        ASSERT_EQ(b.Exit, 0) << b.Err.toStdString();
        EXPECT_EQ(FilesBelow(second), files);

        int same = 0;
        for (const QString& f : files) {
            QString why;
            if (QFileInfo::exists(second + '/' + f) && SameContent(first + '/' + f, second + '/' + f, why))
                ++same;
            else
                ADD_FAILURE() << f.toStdString() << ": " << why.toStdString();
        }
        compared += int(files.size());
        equal += same;
        std::cout << "reopen " << name.toStdString() << ": " << files.size() << " files compared, " << same
                  << " equal\n";

        // The model as the window shows it, and the checker's findings. Numbers kept from another
        // version reach inspect and check through a backup written with them.
        QString session = c.path;
        if (!keep.isEmpty()) {
            session = tmp.filePath(QString("%1/kept.json").arg(n));
            ASSERT_EQ(Cli(QStringList({"backup", c.path, "--out", session}) + keep).Exit, 0);
            EXPECT_EQ(ReadFileBytes(session), ReadFileBytes(backup)); // what the export wrote
            // The whole list (text and PDF), and a PDF for each of the 7 characters with a change,
            // in its own folder and with its other sheets.
            EXPECT_EQ(files.filter(QRegularExpression("CHANGE LIST\\.(pdf|txt)$")).size(), 2 + 2 * 7);
        }
        for (const char* command : {"inspect", "check"}) {
            const TCliRun x = Cli({command, session, "--json"});
            const TCliRun y = Cli({command, backup, "--json"});
            EXPECT_EQ(y.Exit, x.Exit) << command;
            EXPECT_FALSE(x.Out.isEmpty()) << command;
            EXPECT_EQ(y.Out.toStdString(), x.Out.toStdString()) << command;
        }
    }
    std::cout << "reopen: " << compared << " files compared, " << equal << " equal; " << refused
              << " sessions refused by the reader\n";
    // Bars|Beats (both), Min:Secs without milliseconds and Feet+Frames without subframes.
    EXPECT_EQ(refused, 4);
}

} // namespace
