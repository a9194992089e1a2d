/*
 * Builds a tool window that holds a read-only, single-row-selection table of the session's scenes,
 * with a scene count beneath it. Each row shows a scene, its in and out timecodes and its
 * description. The constructor only lays the window out. RefreshScenes rebuilds every row from
 * session.Scenes. The main window calls it when the form is handed over and again each time the
 * session view is rebuilt.
 */
#include "FormScenes.h"

#include "PTSession.h"
#include "Widgets.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Per-column keys, in column order, that RefreshScenes stores under Qt::UserRole in each cell.
const char* const SceneColumnNames[] = {"scene", "inTC", "outTC", "description"};
}

TScenesForm::TScenesForm(TPTSessionData& session, QWidget* owner)
    : QWidget(owner, Qt::Tool), session(session) {
    NameWindow(this, "ScenesForm", QStringLiteral("Scenes"));
    resize(601, 363);
    setMinimumSize(400, 200);

    grid = Named(new QTableWidget(0, 4, this), "ScenesGrid", QStringLiteral("Scenes"));
    grid->setHorizontalHeaderLabels({"Scene", "In TC", "Out TC", "Description"});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabLeavesView(grid);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setMinimumSectionSize(40);
    SetFontPoints(grid, 12.5);
    // A timecode stays whole in fonts wider than the one the widths were chosen for.
    const int tcWidth =
        std::max(85, grid->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00:00")) + 12);
    // Example: if the sample timecode is 80 pixels wide, both timecode columns get 92; if it is 60
    // pixels wide, they keep 85.
    const int widths[] = {90, tcWidth, tcWidth, 323};
    for (int c = 0; c < 4; ++c)
        grid->setColumnWidth(c, widths[c]);
    countLabel = ValueLabel(new QLabel(QStringLiteral("Scene Count: 0"), this), "scenecountlabel",
                            QStringLiteral("Scene Count"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grid, 1);
    layout->addWidget(countLabel);
}

void TScenesForm::RefreshScenes() {
    countLabel->setText(QStringLiteral("Scene Count: ") + QString::number(session.SceneListCount()));
    // Setting the row count first drops rows left over from a longer earlier list. setItem then
    // replaces, and deletes, any item already in a cell.
    grid->setRowCount(session.SceneListCount());
    for (int r = 0; r < session.SceneListCount(); ++r) {
        const TSceneData& s = session.Scenes[r];
        const QString cells[] = {s.Scene, s.StartTC, s.EndTC, s.Description};
        for (int c = 0; c < 4; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            item->setData(Qt::UserRole, QString::fromLatin1(SceneColumnNames[c]));
            if (c == 1 || c == 2) item->setTextAlignment(Qt::AlignCenter);
            grid->setItem(r, c, item);
        }
    }
}
