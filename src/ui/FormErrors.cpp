/*
 * Shows the session's import problems in a read-only four-column table, one row per entry of the
 * session's Problems list. The table's own headers are hidden, and a row of labels above the table
 * acts as the captions. The rows are rebuilt from the session each time the window is shown, so
 * reopening it shows the latest problems with no call from outside; RefreshErrors can also be
 * called while it is open. The window is deleted when closed.
 */
#include "FormErrors.h"

#include "PTSession.h"
#include "Widgets.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

namespace {
// Pixel widths of the four table columns. The first three also fix the widths of the caption
// labels, so each caption lines up with its column.
const int ErrorColumnWidths[] = {120, 250, 250, 513};
}

Terrorform::Terrorform(const TPTSessionData& session, QWidget* owner)
    : QDialog(owner, Qt::Tool), session(session) {
    NameWindow(this, "errorform", QStringLiteral("Import Errors"));
    setAttribute(Qt::WA_DeleteOnClose);
    setSizeGripEnabled(true);
    resize(1148, 269);
    setMinimumSize(400, 175);

    auto* title = Named(new QLabel(QStringLiteral("Errors encountered on last import"), this), "titlelabel",
                        QStringLiteral("Errors encountered on last import"));
    QFont tf = title->font();
    tf.setBold(true);
    title->setFont(tf);

    list =
        Named(new QTableWidget(0, 4, this), "errorlist", QStringLiteral("Errors encountered on last import"));
    // Both headers are hidden because the captions are separate labels placed above the table.
    list->horizontalHeader()->hide();
    list->verticalHeader()->hide();
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabLeavesView(list);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    SetFontPoints(list, 12.5);
    for (int c = 0; c < 4; ++c)
        list->setColumnWidth(c, ErrorColumnWidths[c]);

    auto* captions = new QHBoxLayout;
    captions->setSpacing(0);
    const char* const texts[] = {"Line in file", "Trackname", "Error", "Text at that line"};
    for (int c = 0; c < 4; ++c) {
        auto* l = new QLabel(QString::fromLatin1(texts[c]), this);
        l->setAccessibleName(l->text());
        // The fourth caption gets no fixed width and takes stretch 1, so it fills whatever width
        // the first three leave.
        if (c < 3) l->setFixedWidth(ErrorColumnWidths[c]);
        captions->addWidget(l, c == 3 ? 1 : 0);
    }

    auto* ok = Named(new QPushButton(QStringLiteral("Close"), this), "okbutton");
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addLayout(captions);
    layout->addWidget(list, 1);
    layout->addWidget(ok, 0, Qt::AlignRight);
    SetTabOrderByLayout(this);
}

void Terrorform::showEvent(QShowEvent* event) {
    // The list is refilled before the base handler runs, so the window's first paint already shows
    // the current problems.
    RefreshErrors();
    QDialog::showEvent(event);
}

void Terrorform::RefreshErrors() {
    // With updates off, the table repaints once at the end instead of once per item. setRowCount
    // drops any surplus rows and setItem replaces the item in each cell, so an empty Problems list
    // leaves an empty table.
    list->setUpdatesEnabled(false);
    list->setRowCount(int(session.Problems.size()));
    for (int r = 0; r < session.Problems.size(); ++r) {
        const TErrorLine& e = session.Problems[r];
        const QString cells[] = {QString::number(e.LineNumber), e.TrackName, e.ErrorText, e.LineText};
        for (int c = 0; c < 4; ++c)
            list->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    list->setUpdatesEnabled(true);
}
