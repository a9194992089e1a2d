// Unsaved edits survive a crash: the recovery file of a window, what the next start offers, and
// a window killed in a child process.
#include "BkpRestoreJSON.h"
#include "LoadFile.h"
#include "Recovery.h"
#include "UiFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>

#include <csignal>
#include <cstdio>

namespace {
const char* const ChildVariable = "LOOPLINE_RECOVERY_CHILD";

// The application-data folder of a test of its own: the user's is never touched.
class TDataHome {
  public:
    TDataHome() : old(qgetenv("XDG_DATA_HOME")) { qputenv("XDG_DATA_HOME", dir.path().toLocal8Bit()); }
    ~TDataHome() { qputenv("XDG_DATA_HOME", old); }

  private:
    QTemporaryDir dir;
    QByteArray old;
};

class TRecoveryTest : public TWindowTest {
  protected:
    void SetUp() override {
        // Before the windows: the window's recovery folder is fixed when it is created.
        home = std::make_unique<TDataHome>();
        folder = RecoveryFolder();
        TWindowTest::SetUp();
    }
    void TearDown() override {
        TWindowTest::TearDown();
        home.reset();
    }
    QStringList RecoveryFiles() const { return QDir(folder).entryList({"*.json"}, QDir::Files); }

    // A left-behind recovery file of the example session, its session renamed, written `age` seconds ago.
    QString LeaveRecovery(const QString& name, const QString& sessionName, int age) {
        TPTSessionData s;
        EXPECT_EQ(RestoreJSONBackupData(s, ExampleBackup(), "example"), 1);
        s.Info.SessionName = sessionName;
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString path = WriteFile(folder, name, JSONBackupText(s));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadWrite));
        EXPECT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime));
        return path;
    }
    QByteArray ExampleBackup() {
        if (exampleBackup.isEmpty()) {
            TPTSessionData s;
            EXPECT_EQ(LoadFile(s, ExampleSession, ".txt"), 1);
            exampleBackup = JSONBackupText(s);
        }
        return exampleBackup;
    }

    std::unique_ptr<TDataHome> home;
    QString folder;
    QByteArray exampleBackup;
};

// Answers the recovery questions in turn as they appear: each answer presses its key on the
// button of that name, or Return on the box (its default button) when the name is empty. The
// questions asked are noted.
void AnswerInTurn(QObject* owner, QStringList& asked, QList<std::pair<const char*, Qt::Key>> answers) {
    auto* timer = new QTimer(owner);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, &asked, answers]() mutable {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->property("answered").toBool() || answers.isEmpty()) return;
        box->setProperty("answered", true);
        EXPECT_EQ(box->objectName(), QString("RecoveryBox"));
        asked << box->text();
        const auto [button, key] = answers.takeFirst();
        if (answers.isEmpty()) timer->stop();
        QWidget* target = box;
        if (button) {
            target = box->findChild<QPushButton*>(button);
            ASSERT_NE(target, nullptr) << button;
            target->setFocus();
        }
        QTest::keyClick(target, key);
    });
    timer->start();
}

QString QuestionFor(const QString& session, const QString& path) {
    return "Loopline did not close normally. Restore the unsaved edits of " + session + " (" +
           QFileInfo(path).lastModified().toString("dd-MMM-yyyy hh:mm") + ")?";
}

TEST_F(TRecoveryTest, EditsSurviveAKilledWindow) {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(ChildVariable, "1");
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForStarted(30000));
    QString said;
    QElapsedTimer waited;
    waited.start();
    while (!said.contains('\n') && child.state() == QProcess::Running && waited.elapsed() < 120000) {
        child.waitForReadyRead(1000);
        said += QString::fromUtf8(child.readAllStandardOutput());
    }
    ASSERT_TRUE(said.startsWith("written "))
        << said.toStdString() << child.readAllStandardError().toStdString();
    const QString path = said.mid(8).trimmed();
    ::kill(pid_t(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
    ASSERT_EQ(RecoveryFiles(), QStringList{QFileInfo(path).fileName()}) << path.toStdString();
    const QString question = QuestionFor("The Last Ferry R2 ADR", path);

    // The next start offers it; Restore (the default) gives the edited session.
    QStringList asked;
    AnswerInTurn(&Main(), asked, {{nullptr, Qt::Key_Return}});
    ASSERT_TRUE(Main().OfferRecovery());
    EXPECT_EQ(asked, QStringList{question});
    EXPECT_EQ(Session().Character(2), QString("OWEN"));
    EXPECT_TRUE(Session().Modified);
    EXPECT_TRUE(Main().editedlabel->isVisible());
    EXPECT_EQ(Main().statuslabel->text(),
              QString("1 Errors Restored (From Original Import). Click for details"));
    EXPECT_EQ(Main().Recovery().Path(), path); // this window keeps the edits there now
    Main().Recovery().WaitForWrite();
    EXPECT_TRUE(QFileInfo::exists(path));

    // Unsaved, so the close question asks; closing without saving leaves no recovery file.
    QString closeQuestion;
    OnNextModal([&closeQuestion](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        closeQuestion = box->text();
        QTest::keyClick(box, Qt::Key_Return); // No, the default
    });
    EXPECT_TRUE(Main().close());
    EXPECT_EQ(closeQuestion, QString("You have made changes, do you want to save them?"));
    EXPECT_TRUE(RecoveryFiles().isEmpty());
}

TEST_F(TRecoveryTest, LeftFilesAreOfferedNewestFirstUntilOneIsRestored) {
    const QString older = LeaveRecovery("a.json", "Alpha", 600);
    const QString newer = LeaveRecovery("b.json", "Bravo", 60);
    const QString alpha = QuestionFor("Alpha", older), bravo = QuestionFor("Bravo", newer);
    QStringList asked;
    AnswerInTurn(&Main(), asked, {{"LaterButton", Qt::Key_Space}, {"DiscardButton", Qt::Key_Space}});
    EXPECT_FALSE(Main().OfferRecovery());
    EXPECT_EQ(asked, QStringList({bravo, alpha}));
    // Later keeps it, unlocked, for the next start; Discard removes it.
    EXPECT_EQ(RecoveryFiles(), QStringList{"b.json"});
    EXPECT_FALSE(QFileInfo::exists(newer + ".lock"));
    EXPECT_FALSE(Session().Info.Loaded);

    asked.clear();
    AnswerInTurn(&Main(), asked, {{nullptr, Qt::Key_Escape}}); // Escape is Later too
    EXPECT_FALSE(Main().OfferRecovery());
    EXPECT_EQ(asked, QStringList{bravo});
    EXPECT_EQ(RecoveryFiles(), QStringList{"b.json"});

    AnswerInTurn(&Main(), asked, {{"RestoreButton", Qt::Key_Space}});
    EXPECT_TRUE(Main().OfferRecovery());
    EXPECT_EQ(Session().Info.SessionName, QString("Bravo"));
    EXPECT_TRUE(Session().Modified);
    EXPECT_EQ(Main().Recovery().Path(), newer);
}

TEST_F(TRecoveryTest, ALiveWindowsFileIsNotOfferedAndGoesWithASave) {
    Main().OpenSessionFile(ExampleSession);
    QSignalSpy written(&Main().Recovery(), &TRecoveryKeeper::Written);
    EXPECT_TRUE(Main().Recovery().Path().isEmpty()); // nothing unsaved, nothing written
    Session().SetTrackActor(1, "Someone Else");
    ASSERT_TRUE(written.wait(30000));
    EXPECT_EQ(written.first().at(1).toString(), QString());
    const QString path = Main().Recovery().Path();
    EXPECT_EQ(RecoveryFiles(), QStringList{QFileInfo(path).fileName()});
    // What it holds restores to the edited session.
    TPTSessionData back;
    ASSERT_EQ(RestoreJSONBackup(back, path), 1);
    EXPECT_EQ(back.Actor(1), QString("Someone Else"));

    EXPECT_TRUE(LeftRecoveries(folder).empty()); // its window is running

    backupAnswer = tmp.filePath("saved.json");
    QTest::mouseClick(Main().BackupButton, Qt::LeftButton);
    EXPECT_FALSE(Session().Modified);
    EXPECT_TRUE(RecoveryFiles().isEmpty()) << "a written backup removes it";
}

TEST(TRecoveryKeeperTest, WritesAfterAChangeAtMostOncePerIntervalAndNotWhileHeld) {
    TTempPrefs prefs;
    QTemporaryDir dir;
    TPTSessionData session;
    ASSERT_EQ(LoadFile(session, ExampleSession, ".txt"), 1);
    TRecoveryKeeper keeper(session, dir.filePath("Recovery"));
    keeper.SetInterval(1500);
    QSignalSpy written(&keeper, &TRecoveryKeeper::Written);

    keeper.NoteChange(); // nothing unsaved: nothing to write
    EXPECT_FALSE(written.wait(300));
    EXPECT_TRUE(keeper.Path().isEmpty());

    session.SetTrackActor(1, "A");
    keeper.NoteChange();
    ASSERT_TRUE(written.wait(30000));
    QElapsedTimer sinceFirst;
    sinceFirst.start();
    const QString path = keeper.Path();
    EXPECT_EQ(ReadFileBytes(path), JSONBackupText(session));

    // Changes right after a write: one more write, an interval after the first.
    for (const char* actor : {"B", "C", "D"}) {
        session.SetTrackActor(1, actor);
        keeper.NoteChange();
    }
    ASSERT_TRUE(written.wait(30000));
    EXPECT_GE(sinceFirst.elapsed(), 1400);
    EXPECT_EQ(written.size(), 2);
    EXPECT_EQ(ReadFileBytes(path), JSONBackupText(session));
    EXPECT_FALSE(written.wait(1700)) << "no change, no write";

    // Held (an export runs): the change waits until it is let go.
    keeper.SetInterval(0);
    keeper.Hold(true);
    session.SetTrackActor(1, "E");
    keeper.NoteChange();
    EXPECT_FALSE(written.wait(300));
    keeper.Hold(false);
    ASSERT_TRUE(written.wait(30000));
    EXPECT_EQ(ReadFileBytes(path), JSONBackupText(session));

    // Saved: the file goes; the lock stays the window's own.
    keeper.Discard();
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(path + ".lock"));
}

TEST(TRecoveryKeeperTest, AWriteThatFailsIsTriedAgain) {
    TTempPrefs prefs;
    QTemporaryDir dir;
    TPTSessionData session;
    ASSERT_EQ(LoadFile(session, ExampleSession, ".txt"), 1);
    const QString folder = WriteFile(dir.path(), "Recovery", "a file where the folder should be");
    TRecoveryKeeper keeper(session, folder);
    keeper.SetInterval(0);
    QSignalSpy written(&keeper, &TRecoveryKeeper::Written);
    session.SetTrackActor(1, "A");
    keeper.NoteChange();
    ASSERT_TRUE(written.wait(30000));
    EXPECT_FALSE(written.first().at(1).toString().isEmpty());
    ASSERT_TRUE(QFile::remove(folder));
    ASSERT_TRUE(written.wait(30000));
    EXPECT_EQ(written.last().at(1).toString(), QString());
    EXPECT_EQ(ReadFileBytes(keeper.Path()), JSONBackupText(session));
}

} // namespace

// The child of EditsSurviveAKilledWindow: opens the example, edits a character as the user
// does, says where the recovery file is once it is written, and waits to be killed.
int RunRecoveryChild() {
    TTempPrefs prefs;
    TOrnPTData data;
    TAppWindows windows = CreateAppWindows(data);
    TMainForm& main = *windows.Main;
    main.show();
    if (!QTest::qWaitForWindowExposed(&main)) return 2;
    main.OpenSessionFile(ExampleSession);
    QTest::keyClick(main.TrackGrid, Qt::Key_Down);
    QTest::keyClick(main.TrackGrid, Qt::Key_Down);
    QTest::keyClick(main.TrackGrid, Qt::Key_F2);
    auto* editor = main.TrackGrid->viewport()->findChild<QLineEdit*>();
    if (!editor) return 3;
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, "OWEN");
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    if (data.Session->Character(2) != "OWEN") return 4;
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 120000) {
        const QString path = main.Recovery().Path();
        if (!path.isEmpty() && QFileInfo::exists(path)) {
            std::printf("written %s\n", path.toLocal8Bit().constData());
            std::fflush(stdout);
            break;
        }
        QTest::qWait(20);
    }
    QTest::qWait(120000); // killed before this ends
    return 5;
}
