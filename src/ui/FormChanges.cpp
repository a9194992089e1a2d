#include "FormChanges.h"

#include "Widgets.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QString ChangeColumnCaption(int column) {
    static const char* const captions[ChangeColumnCount] = {"Change",    "Character", "Cue",
                                                            "Old start", "New start", "What changed"};
    return column >= 0 && column < ChangeColumnCount ? QString::fromLatin1(captions[column]) : QString();
}

QString ChangeCellText(const TChangeRow& r, int column) {
    switch (column) {
    case ChangeColChange:
        return r.Change;
    case ChangeColCharacter:
        return r.Character;
    case ChangeColCue:
        return r.CueNumber;
    case ChangeColOldTC:
        return r.OldTC;
    case ChangeColNewTC:
        return r.NewTC;
    case ChangeColWhat:
        return r.What;
    default:
        return {};
    }
}

void TChangeRowsModel::SetRows(const QList<TChangeRow>& list) {
    beginResetModel();
    rows = list;
    endResetModel();
}

int TChangeRowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows.size());
}

int TChangeRowsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ChangeColumnCount;
}

QVariant TChangeRowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows.size()) return {};
    const TChangeRow& r = rows[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return ChangeCellText(r, index.column());
    if (role == Qt::ForegroundRole && index.column() == ChangeColChange && r.Conflict)
        return QBrush(QColor(0xFF, 0x6B, 0x6B));
    return {};
}

QVariant TChangeRowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return ChangeColumnCaption(section);
    return {};
}

TChangesForm::TChangesForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    NameWindow(this, "changesform", QStringLiteral("Changes"));
    setSizeGripEnabled(true);
    resize(1100, 420);
    setMinimumSize(400, 175);

    titlelabel = ValueLabel(new QLabel(this), "titlelabel", QStringLiteral("Versions"));
    summarylabel = ValueLabel(new QLabel(this), "summarylabel", QStringLiteral("Changes"));
    QFont bold = titlelabel->font();
    bold.setBold(true);
    titlelabel->setFont(bold);

    model = new TChangeRowsModel(this);
    changelist = Named(new QTableView(this), "changelist", QStringLiteral("Changes"));
    changelist->setModel(model);
    changelist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabLeavesView(changelist);
    changelist->setSelectionBehavior(QAbstractItemView::SelectRows);
    changelist->setSelectionMode(QAbstractItemView::SingleSelection);
    changelist->setWordWrap(false);
    changelist->verticalHeader()->hide();
    changelist->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {90, 220, 90, 100, 100};
    for (int c = 0; c < ChangeColWhat; ++c)
        changelist->setColumnWidth(c, widths[c]);
    connect(changelist, &QTableView::doubleClicked, this, &TChangesForm::ActivateChange);
    changelist->installEventFilter(this);

    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), "okbutton");
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titlelabel);
    layout->addWidget(summarylabel);
    layout->addWidget(changelist, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    SetTabOrderByLayout(this);
}

void TChangesForm::ActivateChange(const QModelIndex& index) {
    if (!index.isValid()) return;
    const TChangeRow& r = model->Row(index.row());
    Q_EMIT ChangeActivated(r.Track, r.Clip);
}

bool TChangesForm::eventFilter(QObject* watched, QEvent* event) {
    // Return on a change does what a double-click does, on every platform.
    if (watched == changelist && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ActivateChange(changelist->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TChangesForm::ShowChanges(const QString& title, const TChangeList& changes) {
    model->SetRows(ChangeRows(changes));
    titlelabel->setText(title);
    titlelabel->setAccessibleName(title);
    const QString summary = CountsText(CountChanges(changes)) +
                            (HasChanges(changes) ? QString() : QStringLiteral(": no changes"));
    summarylabel->setText(summary);
    summarylabel->setAccessibleName(summary);
    if (model->rowCount() > 0) changelist->setCurrentIndex(model->index(0, 0));
    changelist->setFocus();
}
