#include "FormCheck.h"

#include "Widgets.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

QString CheckColumnCaption(int column) {
    static const char* const captions[CheckColumnCount] = {"Severity", "Code",     "Character",
                                                           "Cue",      "Timecode", "Finding"};
    return column >= 0 && column < CheckColumnCount ? QString::fromLatin1(captions[column]) : QString();
}

QString CheckCellText(const TCheckFinding& f, int column) {
    switch (column) {
    case CheckColSeverity:
        return SeverityText(f.Severity);
    case CheckColCode:
        return f.Code;
    case CheckColCharacter:
        return f.Actor.isEmpty() ? f.Character : f.Character + QStringLiteral(" (") + f.Actor + u')';
    case CheckColCue:
        return f.CueNumber;
    case CheckColTimecode:
        return f.StartTC;
    case CheckColText:
        return f.Text;
    default:
        return {};
    }
}

void TCheckFindingsModel::SetFindings(const QList<TCheckFinding>& list) {
    beginResetModel();
    findings = list;
    endResetModel();
}

int TCheckFindingsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(findings.size());
}

int TCheckFindingsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CheckColumnCount;
}

QVariant TCheckFindingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= findings.size()) return {};
    const TCheckFinding& f = findings[index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return CheckCellText(f, index.column());
    if (role == Qt::ForegroundRole && index.column() == CheckColSeverity)
        return QBrush(f.Severity == TCheckSeverity::Error ? QColor(0xFF, 0x6B, 0x6B)
                                                          : QColor(0xFF, 0xB3, 0x47));
    return {};
}

QVariant TCheckFindingsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole) return CheckColumnCaption(section);
    return {};
}

TCheckForm::TCheckForm(QWidget* owner) : QDialog(owner, Qt::Tool) {
    NameWindow(this, "checkform", QStringLiteral("Check"));
    setSizeGripEnabled(true);
    resize(1100, 360);
    setMinimumSize(400, 175);

    summarylabel = ValueLabel(new QLabel(this), "summarylabel", QStringLiteral("Findings"));
    QFont bold = summarylabel->font();
    bold.setBold(true);
    summarylabel->setFont(bold);

    model = new TCheckFindingsModel(this);
    findinglist = Named(new QTableView(this), "findinglist", QStringLiteral("Findings"));
    findinglist->setModel(model);
    findinglist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabLeavesView(findinglist);
    findinglist->setSelectionBehavior(QAbstractItemView::SelectRows);
    findinglist->setSelectionMode(QAbstractItemView::SingleSelection);
    findinglist->setWordWrap(false);
    findinglist->verticalHeader()->hide();
    findinglist->horizontalHeader()->setStretchLastSection(true);
    const int widths[] = {70, 160, 220, 110, 100};
    for (int c = 0; c < CheckColText; ++c)
        findinglist->setColumnWidth(c, widths[c]);
    connect(findinglist, &QTableView::doubleClicked, this, &TCheckForm::ActivateFinding);
    findinglist->installEventFilter(this);

    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), "okbutton");
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(summarylabel);
    layout->addWidget(findinglist, 1);
    layout->addWidget(close, 0, Qt::AlignRight);
    SetTabOrderByLayout(this);
}

void TCheckForm::ActivateFinding(const QModelIndex& index) {
    if (!index.isValid()) return;
    const TCheckFinding& f = model->Finding(index.row());
    Q_EMIT FindingActivated(f.Track, f.Clip);
}

bool TCheckForm::eventFilter(QObject* watched, QEvent* event) {
    // Return on a finding does what a double-click does, on every platform.
    if (watched == findinglist && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ActivateFinding(findinglist->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TCheckForm::ShowFindings(const QList<TCheckFinding>& findings) {
    model->SetFindings(findings);
    summarylabel->setText(findings.isEmpty() ? QStringLiteral("No problems found")
                                             : CheckSummaryText(findings));
}
