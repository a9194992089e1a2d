#pragma once
// The column-mapping window of the spreadsheet reader: the first worksheet in a grid with a
// type row above it, the session's frame rate, start timecode and header row, Ok and Cancel.

#include "ImportExcel.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableView;
class TExcelGridModel;

// Grid rows: 0 the type row, 1 empty, sheet row r at r + 2; at most this many sheet rows are shown.
constexpr int32_t ExcelGridShownRows = 1001;

class TImportExcelForm : public QDialog {
    Q_OBJECT
  public:
    explicit TImportExcelForm(QWidget* owner);

    // Shows the sheet with the mapping's proposal and waits; true (and the mapping updated from
    // the window) when the user leaves with Ok.
    bool Execute(const QString& fileName, const TSheet& sheet, TColumnMapping& mapping);

    // The mapping the controls show now.
    TColumnMapping CurrentMapping() const;

    QTableView* excelgrid;
    QComboBox* frameratecombobox;
    QLineEdit* starttcedit;
    QSpinBox* headerrowspinbox;
    QLabel* problemlabel;
    QPushButton *okbutton, *cancelbutton;

  private:
    void Fill(const TSheet& sheet, const TColumnMapping& mapping);
    void UpdateOk();

    TExcelGridModel* model;
};
