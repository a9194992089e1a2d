/*
 * Lets the user map spreadsheet columns to column types before an import. A grid shows the first
 * rows of the sheet below a row of type cells, one per column, and under the grid sit the frame
 * rate, start timecode and header row settings. Execute fills everything from the mapping passed
 * in, runs modally, and on OK overwrites that mapping with the edited one. Each change of a column
 * type or of the start timecode runs UpdateOk, which asks MappingProblem about the current
 * mapping. OK is enabled only when the reason it returns is empty, and the label shows that reason
 * or a hint.
 */
#include "FormImportExcel.h"

#include "Widgets.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// The sheet as the grid shows it; the grid keeps its columns between uses and only widens.
class TExcelGridModel : public QAbstractTableModel {
  public:
    using QAbstractTableModel::QAbstractTableModel;
    // Called after setData changes a type cell; the form uses it to recheck whether OK may be
    // enabled.
    std::function<void()> OnTypesChanged;

    void Fill(const TSheet& sheet, const QList<TColumnType>& proposed, int32_t headerRow) {
        beginResetModel();
        // Only the first ExcelGridShownRows rows are kept for display, while sheetRows records the
        // full count.
        rows = sheet.Rows.mid(0, ExcelGridShownRows);
        sheetRows = int32_t(sheet.Rows.size());
        header = headerRow;
        // The width starts from the current width, so it never shrinks. For example, a grid 8
        // columns wide stays 8 wide for a sheet whose longest kept row has 6 cells. The proposed
        // types are then cut or padded with ctNone to that width.
        int32_t width = columns;
        for (const QStringList& r : rows)
            width = std::max<int32_t>(width, int32_t(r.size()));
        columns = width;
        types = proposed;
        types.resize(columns, ctNone);
        endResetModel();
    }
    void SetHeaderRow(int32_t row) {
        header = row;
        // Only the font role changes, because only the italic mark of the header row moves.
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columns - 1), {Qt::FontRole});
    }
    const QList<TColumnType>& Types() const { return types; }

    int rowCount(const QModelIndex& parent = {}) const override {
        // Grid row 0 holds the type cells, row 1 is an empty spacer, and sheet rows start at grid
        // row 2. The count uses the full sheet length, so rows past the kept ones show empty
        // cells.
        return parent.isValid() ? 0 : sheetRows + 2;
    }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : columns; }

    QVariant data(const QModelIndex& index, int role) const override {
        const int row = index.row(), column = index.column();
        if (row == 0) {
            // The display role gives the type's name and the edit role its number, which the
            // delegate uses as the combo box index.
            if (role == Qt::DisplayRole) return ExcelColumnTypeNames().value(types.value(column));
            if (role == Qt::EditRole) return int(types.value(column));
            if (role == Qt::FontRole) {
                QFont f;
                f.setBold(true);
                f.setPixelSize(14); // the layout's 13.5 is in points of 1/72 inch at 72 dpi
                return f;
            }
            if (role == Qt::ToolTipRole) return QStringLiteral("Click to choose the column's type");
            return {};
        }
        // Grid row 2 is sheet row 0. For example, grid row 5 shows sheet row 3, and it is italic
        // when the header is 3, that is, when the spin box shows 4.
        const int32_t sheetRow = row - 2;
        if (sheetRow < 0 || sheetRow >= rows.size()) return {};
        if (role == Qt::DisplayRole) return rows[sheetRow].value(column);
        if (role == Qt::FontRole && sheetRow == header) {
            QFont f;
            f.setItalic(true);
            return f;
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (index.row() != 0 || role != Qt::EditRole) return false;
        const int t = value.toInt();
        // A number outside the list of type names is rejected and leaves the type unchanged.
        if (t < ctNone || t >= ExcelColumnTypeNames().size()) return false;
        types[index.column()] = TColumnType(t);
        Q_EMIT dataChanged(index, index);
        if (OnTypesChanged) OnTypesChanged();
        return true;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override {
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        if (index.row() == 0) f |= Qt::ItemIsEditable;
        return f;
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole) return {};
        if (orientation == Qt::Horizontal) return CellName(0, section).chopped(1);
        // The vertical caption is blank for the type row and the spacer, then 1 for grid row 2.
        // The numbers therefore count sheet rows from 1, the same way the header row spin box
        // does.
        return section >= 2 ? QVariant(section - 1) : QVariant(QString());
    }

  private:
    QList<QStringList> rows;
    int32_t sheetRows = 0;
    // A fresh grid is five columns wide with five ctNone types, so it shows type cells even before
    // any sheet is filled in.
    int32_t columns = 5;
    int32_t header = -1;
    QList<TColumnType> types = QList<TColumnType>(5, ctNone);
};

namespace {
// The type cell's drop-down, open from the first click.
class TTypeDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("columntypeeditor"));
        box->setAccessibleName(QStringLiteral("Column Type"));
        box->addItems(ExcelColumnTypeNames());
        // activated fires on every pick by the user, even of the current item, so one pick commits
        // the type and closes the editor. The const_cast is needed because createEditor is const
        // while emitting signals is not.
        connect(box, &QComboBox::activated, this, [this, box] {
            auto* self = const_cast<TTypeDelegate*>(this);
            Q_EMIT self->commitData(box);
            Q_EMIT self->closeEditor(box);
        });
        // The list is opened on the next turn of the event loop, after the view has placed the
        // editor, so a single click shows it dropped down.
        QTimer::singleShot(0, box, &QComboBox::showPopup);
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        // The combo items are the type names in order, so a type's number is its index in the box.
        static_cast<QComboBox*>(editor)->setCurrentIndex(index.data(Qt::EditRole).toInt());
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
        model->setData(index, static_cast<QComboBox*>(editor)->currentIndex(), Qt::EditRole);
    }
};
} // namespace

TImportExcelForm::TImportExcelForm(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    NameWindow(this, "ImportExcelForm", QStringLiteral("Import Excel Options"));
    // The main window's style sheet reaches this window too; give it the same dark ground.
    setStyleSheet(QStringLiteral("TImportExcelForm { background: #3F3F3F; }"));
    resize(1000, 600);

    model = new TExcelGridModel(this);
    model->OnTypesChanged = [this] { UpdateOk(); };
    excelgrid = Named(new QTableView(this), "excelgrid", QStringLiteral("Spreadsheet columns"));
    excelgrid->setModel(model);
    // Only row 0 gets the drop-down delegate; flags makes every other row read-only.
    excelgrid->setItemDelegateForRow(0, new TTypeDelegate(excelgrid));
    excelgrid->setSelectionBehavior(QAbstractItemView::SelectColumns);
    excelgrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Not on a change of the current cell: the grid takes the focus as the window opens, and a list
    // dropped down then would take the first Return. A click opens the list, as do F2 and typing.
    excelgrid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    // Clicking is not an edit trigger, so a click on a type cell opens its editor here.
    connect(excelgrid, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.row() == 0) excelgrid->edit(index);
    });
    TabLeavesView(excelgrid);
    excelgrid->horizontalHeader()->setDefaultSectionSize(120);
    excelgrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    excelgrid->verticalHeader()->setDefaultSectionSize(22);
    excelgrid->setRowHeight(0, 30);

    frameratecombobox = Named(new QComboBox(this), "frameratecombobox", QStringLiteral("Frame rate"));
    for (const TExcelRate& r : ExcelFrameRates())
        frameratecombobox->addItem(r.Name);
    starttcedit = Named(new QLineEdit(this), "starttcedit", QStringLiteral("Start timecode"));
    // The mask allows four two-digit fields separated by colons.
    starttcedit->setInputMask(QStringLiteral("99:99:99:99"));
    starttcedit->setFixedWidth(110);
    headerrowspinbox = Named(new QSpinBox(this), "headerrowspinbox", QStringLiteral("Header row"));
    // A value of 0 shows "none" and means no header row; a value of n means sheet row n−1.
    headerrowspinbox->setSpecialValueText(QStringLiteral("none"));
    problemlabel = ValueLabel(new QLabel(this), "problemlabel", QStringLiteral("Mapping problem"));
    problemlabel->setWordWrap(true);
    okbutton = Named(new QPushButton(QStringLiteral("Ok"), this), "okbutton");
    okbutton->setDefault(true);
    cancelbutton = Named(new QPushButton(QStringLiteral("Cancel"), this), "cancelbutton");
    connect(okbutton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelbutton, &QPushButton::clicked, this, &QDialog::reject);
    connect(starttcedit, &QLineEdit::textChanged, this, [this] { UpdateOk(); });
    // For example, a value of 3 makes sheet row 2, shown at grid row 4, the italic header.
    connect(headerrowspinbox, &QSpinBox::valueChanged, this, [this](int v) { model->SetHeaderRow(v - 1); });

    auto* settings = new QHBoxLayout;
    settings->addWidget(Caption(QStringLiteral("&Frame rate:"), frameratecombobox, this));
    settings->addWidget(frameratecombobox);
    settings->addSpacing(12);
    settings->addWidget(Caption(QStringLiteral("&Start timecode:"), starttcedit, this));
    settings->addWidget(starttcedit);
    settings->addSpacing(12);
    settings->addWidget(Caption(QStringLiteral("&Header row:"), headerrowspinbox, this));
    settings->addWidget(headerrowspinbox);
    settings->addSpacing(12);
    settings->addWidget(problemlabel, 1);
    settings->addWidget(cancelbutton);
    settings->addWidget(okbutton);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(excelgrid, 1);
    layout->addLayout(settings);
    SetTabOrderByLayout(this);
}

void TImportExcelForm::Fill(const TSheet& sheet, const TColumnMapping& mapping) {
    model->Fill(sheet, mapping.Types, mapping.HeaderRow);
    // A model reset puts every row back to the default height, so the type row is made taller
    // again.
    excelgrid->setRowHeight(0, 30);
    frameratecombobox->setCurrentIndex(mapping.RateIndex);
    starttcedit->setText(mapping.StartTC);
    // The maximum is limited to the kept rows, so the header can only be a row the grid shows.
    headerrowspinbox->setRange(0, std::min<int>(int(sheet.Rows.size()), ExcelGridShownRows));
    // A mapping HeaderRow of −1 becomes 0, which shows as "none". Setting the value also moves the
    // grid's header mark through valueChanged when the value differs.
    headerrowspinbox->setValue(mapping.HeaderRow + 1);
    UpdateOk();
}

TColumnMapping TImportExcelForm::CurrentMapping() const {
    TColumnMapping m;
    m.Types = model->Types();
    // This reverses the offset applied in Fill, so 0 ("none") gives −1.
    m.HeaderRow = headerrowspinbox->value() - 1;
    m.RateIndex = frameratecombobox->currentIndex();
    m.StartTC = starttcedit->text();
    return m;
}

void TImportExcelForm::UpdateOk() {
    const QString why = MappingProblem(CurrentMapping());
    okbutton->setEnabled(why.isEmpty());
    problemlabel->setText(why.isEmpty()
                              ? QStringLiteral("Rows below the header row with a readable IN-TC become cues.")
                              : QStringLiteral("Cannot import: ") + why);
}

bool TImportExcelForm::Execute(const QString& fileName, const TSheet& sheet, TColumnMapping& mapping) {
    // The file name is shown as the window's tooltip.
    setToolTip(QFileInfo(fileName).fileName());
    Fill(sheet, mapping);
    // On cancel the mapping passed in is left as it was.
    if (exec() != QDialog::Accepted) return false;
    mapping = CurrentMapping();
    return true;
}
