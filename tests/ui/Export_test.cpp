// The export run from the window: folder choice, progress window, locking, failure, same files as the CLI.
#include "ExportLists.h"
#include "FormExportProgress.h"
#include "OrnPrefs.h"
#include "UiFixture.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>

namespace {
// A zip's entries with their sizes and CRCs; the stored times follow the clock.
QStringList ZipEntries(const QString& zip) {
    QProcess p;
    p.start("unzip", {"-v", zip});
    p.waitForFinished(30000);
    QStringList r;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split('\n')) {
        QStringList f = line.simplified().split(' ');
        if (f.size() < 8 || !f[6].contains(QRegularExpression("^[0-9a-f]{8}$"))) continue;
        f.remove(4, 2);
        r << f.join(' ');
    }
    return r;
}

class TWindowExportTest : public TWindowTest {
  protected:
    void SetUp() override {
        TWindowTest::SetUp();
        Main().OpenSessionFile(ExampleSession);
        QTest::mouseClick(Main().SelectAllButton, Qt::LeftButton);
        WaitForActions();
    }
};

TEST_F(TWindowExportTest, WritesWhatTheCliWritesAndShowsItsProgress) {
    // Reports carry their time; a fixed one makes both exports comparable byte for byte.
    qputenv("SOURCE_DATE_EPOCH", "1700000000");
    const auto unpin = qScopeGuard([] { qunsetenv("SOURCE_DATE_EPOCH"); });
    Prefs().ExportTrackEDLFile.SetValue(true);
    folderAnswer = tmp.filePath("gui");
    ASSERT_TRUE(QDir().mkpath(folderAnswer));

    // Seen from the first pending-events pass of the run.
    QStringList messages;
    QSize progressSize;
    bool gridEnabled = true, exportEnabled = true, scenesEnabled = true, closed = true;
    QTimer::singleShot(0, [&] {
        auto* progress = Main().findChild<Texportprogressform*>();
        ASSERT_NE(progress, nullptr);
        messages = progress->Messages();
        progressSize = progress->size();
        gridEnabled = Main().TrackGrid->isEnabled();
        exportEnabled = Main().actnFileExport->isEnabled();
        scenesEnabled = Main().ScenesButton->isEnabled();
        closed = Main().close(); // refused while the run writes from the model
    });
    QTest::mouseClick(Main().ExportButton, Qt::LeftButton);

    EXPECT_EQ(folderCaption, QString("Select / create folder to output files"));
    EXPECT_EQ(messages, QStringList{"Prepared tracks"});
    EXPECT_EQ(progressSize, QSize(300, 600));
    EXPECT_FALSE(gridEnabled);
    EXPECT_FALSE(exportEnabled);
    EXPECT_FALSE(scenesEnabled);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Main().isVisible());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("\n").toStdString();
    EXPECT_EQ(Main().statuslabel->text(), QString("Export completed"));
    EXPECT_EQ(Main().LastOutputFolder, folderAnswer);
    EXPECT_TRUE(Main().TrackGrid->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main().findChild<Texportprogressform*>(), nullptr);

    const QString cliOut = tmp.filePath("cli");
    const TCliRun cli =
        RunCli({"export", ExampleSession, "--out", cliOut, "--settings", prefs.IniPath(), "--quiet"});
    ASSERT_TRUE(cli.Finished);
    ASSERT_EQ(cli.Exit, 0) << cli.Err.toStdString();

    const QStringList files = FilesBelow(folderAnswer);
    ASSERT_EQ(files, FilesBelow(cliOut));
    EXPECT_GT(files.size(), 10);
    EXPECT_TRUE(files.filter(".edl").size() > 0);
    for (const QString& f : files) {
        if (f.endsWith(".zip")) {
            const QStringList entries = ZipEntries(folderAnswer + "/" + f);
            EXPECT_EQ(entries.size(), files.size() - 1);
            EXPECT_EQ(entries, ZipEntries(cliOut + "/" + f));
        } else {
            EXPECT_EQ(ReadFileBytes(folderAnswer + "/" + f), ReadFileBytes(cliOut + "/" + f))
                << f.toStdString();
        }
    }
}

TEST_F(TWindowExportTest, CancellingTheFolderChoiceDoesNothing) {
    const QString status = Main().statuslabel->text();
    folderAnswer.clear();
    QTest::keyClick(&Main(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_EQ(folderCaption, QString("Select / create folder to output files"));
    EXPECT_EQ(Main().statuslabel->text(), status);
    EXPECT_EQ(Main().LastOutputFolder, QString());
    EXPECT_TRUE(FilesBelow(tmp.path()).isEmpty());
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(Main().findChild<Texportprogressform*>(), nullptr);
}

TEST_F(TWindowExportTest, AFailingStepReenablesTheWindowAndReportsTheError) {
    folderAnswer = tmp.path();
    // A folder where the backup file should go makes the backup step fail.
    const QString folder = ExportFolderPath(Session(), tmp.path());
    const QString backup =
        folder + "/" + ReportFileName(ProductionPrefix(Session())) + " SESSION BACKUP.json";
    ASSERT_TRUE(QDir().mkpath(backup + "/in the way"));

    QTest::mouseClick(Main().ExportButton, Qt::LeftButton);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains("SESSION BACKUP.json")) << errors[0].toStdString();
    EXPECT_EQ(Main().statuslabel->text(), QString("Export failed"));
    EXPECT_TRUE(Main().TrackGrid->isEnabled());
    EXPECT_TRUE(Main().ScenesButton->isEnabled());
    EXPECT_TRUE(Main().actnFileExport->isEnabled());
    EXPECT_TRUE(Main().actnFileOpen->isEnabled());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Main().findChild<Texportprogressform*>(), nullptr);
    // Files of the steps before the failure stay; the zip after it is not written.
    EXPECT_FALSE(FilesBelow(folder).filter(".txt").isEmpty());
    EXPECT_TRUE(FilesBelow(folder).filter(".zip").isEmpty());
}
} // namespace
