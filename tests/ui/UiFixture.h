#pragma once
// What the widget tests share: readable Qt strings in failures, the application's windows on fresh
// preferences with the file dialogs answered by the test.

#include "Main.h"
#include "OrnData.h"
#include "Startup.h"
#include "common/TestSupport.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QHeaderView>
#include <QStandardPaths>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

const QString ExampleSession = QStringLiteral(LOOPLINE_SOURCE_DIR "/examples/ShortFilm_SessionInfo.txt");
const QString CleanSession = QStringLiteral(
    LOOPLINE_TEST_DATA
    "/third_party/sessioninfo/SessionText_OneOfEverything_23-976fps_DefaultExportOptions_PT2020.3.txt");

// Runs `body` on the next modal window that opens, from the event loop.
inline void OnNextModal(std::function<void(QWidget*)> body) {
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, body] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            body(w);
        }
    });
    timer->start();
}

class TWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The window keeps its recovery file in the application-data folder: the run's own
        // (XDG_DATA_HOME, set by main), not Qt's test folder in the home folder that other
        // fixtures switch on for the preferences.
        QStandardPaths::setTestModeEnabled(false);
        data = std::make_unique<TOrnPTData>();
        windows = CreateAppWindows(*data);
        TMainDialogs& d = Main().Dialogs;
        d.ChooseOpenFile = [this](QWidget*, const QString&) { return openAnswer; };
        d.ChooseFolder = [this](QWidget*, const QString& caption, const QString&) {
            folderCaption = caption;
            return folderAnswer;
        };
        d.ChooseBackupFile = [this](QWidget*, const QString& start) {
            backupStart = start;
            return backupAnswer;
        };
        d.ShowError = [this](QWidget*, const QString& message) { errors << message; };
        Main().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Main()));
    }
    void TearDown() override {
        windows = {};
        data.reset();
    }

    TMainForm& Main() { return *windows.Main; }
    TPTSessionData& Session() { return *data->Session; }
    QAbstractItemModel* Grid() { return Main().TrackGrid->model(); }
    // The model index of a grid row as the user counts them (1 = first track row).
    QModelIndex Cell(int row, int column) { return Grid()->index(row - 1, column); }
    QPoint CellCentre(int row, int column) {
        return Main().TrackGrid->visualRect(Cell(row, column)).center();
    }
    void ClickCell(int row, int column) {
        QTest::mouseClick(Main().TrackGrid->viewport(), Qt::LeftButton, {}, CellCentre(row, column));
    }
    void ClickHeader(int column) {
        QHeaderView* h = Main().TrackGrid->horizontalHeader();
        QTest::mouseClick(
            h->viewport(), Qt::LeftButton, {},
            QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2));
    }
    // Lets the 100 ms enabling timer run.
    void WaitForActions() { QTest::qWait(150); }

    TTempPrefs prefs;
    QTemporaryDir tmp;
    std::unique_ptr<TOrnPTData> data;
    TAppWindows windows;
    QString openAnswer, folderAnswer, backupAnswer, folderCaption, backupStart;
    QStringList errors;
};
