#include "FormCheck.h"

#include "Widgets.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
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
        return VisibleText(f.Actor.isEmpty() ? f.Character
                                             : f.Character + QStringLiteral(" (") + f.Actor + u')');
    case CheckColCue:
        return VisibleText(f.CueNumber);
    case CheckColTimecode:
        return f.StartTC;
    case CheckColText:
        return f.Text;
    default:
        return {};
    }
}

namespace {
QString Meaning(const QString& code) {
    for (const TCheckCode& c : CheckCodes())
        if (code == QLatin1String(c.Code)) return QString::fromLatin1(c.Meaning);
    return {};
}
} // namespace

QString CheckCountCellText(const TCheckCount& count, int column) {
    switch (column) {
    case CheckColSeverity:
        return SeverityText(count.Severity);
    case CheckColCode:
        return QStringLiteral("%1 (%2)").arg(count.Code).arg(count.Count);
    case CheckColText:
        return Meaning(count.Code);
    default:
        return {};
    }
}

QString CheckCountAccessibleText(const TCheckCount& count) {
    return QStringLiteral("%1 %2%3 %4: %5")
        .arg(count.Count)
        .arg(SeverityText(count.Severity), count.Count == 1 ? QString() : QStringLiteral("s"), count.Code,
             Meaning(count.Code));
}

void TCheckFindingsModel::SetFindings(const QList<TCheckFinding>& list) {
    beginResetModel();
    findings = list;
    groups.clear();
    for (const TCheckCount& c : CheckCounts(findings)) {
        TGroup g{c, {}};
        g.Findings.reserve(c.Count);
        for (qsizetype i = 0; i < findings.size(); ++i)
            if (findings[i].Code == c.Code) g.Findings.append(i);
        groups.append(std::move(g));
    }
    endResetModel();
}

// A code's row has the internal id 0; a finding's row the number of its code's row plus 1.
const TCheckFinding* TCheckFindingsModel::Finding(const QModelIndex& index) const {
    if (!index.isValid() || index.internalId() == 0) return nullptr;
    return &findings[groups[int(index.internalId() - 1)].Findings[index.row()]];
}

QModelIndex TCheckFindingsModel::index(int row, int column, const QModelIndex& parent) const {
    if (column < 0 || column >= CheckColumnCount || row < 0) return {};
    if (!parent.isValid()) return row < groups.size() ? createIndex(row, column, quintptr(0)) : QModelIndex();
    if (parent.internalId() != 0 || row >= groups[parent.row()].Findings.size()) return {};
    return createIndex(row, column, quintptr(parent.row() + 1));
}

QModelIndex TCheckFindingsModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || child.internalId() == 0) return {};
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TCheckFindingsModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) return int(groups.size());
    if (parent.internalId() != 0 || parent.column() != 0) return 0;
    return int(groups[parent.row()].Findings.size());
}

int TCheckFindingsModel::columnCount(const QModelIndex&) const {
    return CheckColumnCount;
}

QVariant TCheckFindingsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const TCheckFinding* f = Finding(index);
    const TGroup& g = groups[f ? int(index.internalId() - 1) : index.row()];
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return f ? CheckCellText(*f, index.column()) : CheckCountCellText(g.Count, index.column());
    if (role == Qt::AccessibleTextRole && !f && index.column() == CheckColSeverity)
        return CheckCountAccessibleText(g.Count);
    if (role == Qt::FontRole && !f) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    if (role == Qt::ForegroundRole && index.column() == CheckColSeverity)
        return QBrush(g.Count.Severity == TCheckSeverity::Error ? QColor(0xFF, 0x6B, 0x6B)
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
    findinglist = Named(new QTreeView(this), "findinglist", QStringLiteral("Findings"));
    findinglist->setModel(model);
    findinglist->setEditTriggers(QAbstractItemView::NoEditTriggers);
    TabLeavesView(findinglist);
    findinglist->setSelectionBehavior(QAbstractItemView::SelectRows);
    findinglist->setSelectionMode(QAbstractItemView::SingleSelection);
    findinglist->setWordWrap(false);
    findinglist->setUniformRowHeights(true); // tens of thousands of findings stay quick
    findinglist->header()->setStretchLastSection(true);
    const int widths[] = {110, 230, 220, 110, 100};
    for (int c = 0; c < CheckColText; ++c)
        findinglist->setColumnWidth(c, widths[c]);
    // A double-click (or Return) on a code's row opens or closes it, in any column; on a
    // finding it shows the finding.
    findinglist->setExpandsOnDoubleClick(false);
    connect(findinglist, &QTreeView::doubleClicked, this, &TCheckForm::ActivateFinding);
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
    if (const TCheckFinding* f = model->Finding(index)) {
        if (f->Track >= 0) Q_EMIT FindingActivated(f->Track, f->Clip);
        return;
    }
    const QModelIndex code = index.siblingAtColumn(0);
    findinglist->setExpanded(code, !findinglist->isExpanded(code));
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
    if (findings.size() <= CheckExpandedFindings) findinglist->expandAll();
    summarylabel->setText(findings.isEmpty() ? QStringLiteral("No problems found")
                                             : CheckSummaryText(findings));
}
