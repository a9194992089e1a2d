#pragma once
// A one-worksheet .xlsx workbook filled row by row and cell by cell, the way the spreadsheet
// reports are built. Widths, heights, offsets and image sizes are pixels at 96 per inch:
// a column of w pixels is (w - 5) / 7 characters wide (w / 12 up to 12 pixels), as Excel
// measures columns in its default 11-point font, and a row of h pixels is 0.75 h points high.
// Failures throw ELooplineError naming the report file.

#include <QByteArray>
#include <QString>

#include <map>
#include <vector>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

class TXlsxWorkbook {
  public:
    // reportPath names the file in error messages; the sheet name is adapted by WorksheetName.
    // Rows go to disk as they are added, unless the workbook will hold images: their anchors are
    // measured from the row heights when the workbook is closed, so then the rows stay in memory.
    TXlsxWorkbook(const QString& reportPath, const QString& sheetName, bool withImages = false);
    ~TXlsxWorkbook();
    TXlsxWorkbook(const TXlsxWorkbook&) = delete;
    TXlsxWorkbook& operator=(const TXlsxWorkbook&) = delete;

    // Starts the next row; the cells that follow go into it from the first column on.
    void AddRow();
    // A text cell, in the default font or at fontPoints; an empty text in the default font leaves
    // the cell empty, as Excel stores it. A text of more than MaxCellCharacters is an error.
    void AddText(const QString& text, double fontPoints = 0);
    static constexpr qsizetype MaxCellCharacters = 32767; // Unicode characters: Excel's limit
    // Right-aligned as numbers are; a text added right after it in the row is indented, so the two
    // do not read as one word.
    void AddNumber(double value);
    // Of the cell added last.
    void SetColumnWidth(double pixels);
    // Places an image file in the cell added last, offset from its top left corner. A size of
    // 0 or less keeps the image's own pixel size; returns the height placed.
    int AddImage(const QString& file, int offsetX, int offsetY, int width, int height);
    // Of the current row.
    void SetRowHeight(double pixels);

    // Finishes the workbook and returns the bytes of the .xlsx file; the object is done after it.
    QByteArray Close();

    // A worksheet name Excel accepts: the characters []:*?/\ and controls become "_", leading and
    // trailing apostrophes go, at most 31 characters; empty gives "Sheet1" and the name Excel
    // reserves, "History", gets a "_" appended.
    static QString WorksheetName(const QString& title);

  private:
    struct TCellStyle {
        double Points = 0; // 0: the default font size
        bool Indented = false;
        auto operator<=>(const TCellStyle&) const = default;
    };
    lxw_format* Format(TCellStyle style);
    void NextCell(bool number);
    [[noreturn]] void Fail(const QString& what, int error = 0) const;
    void Check(int error, const char* what) const;

    QString reportPath;
    QString tempPath; // libxlsxwriter writes the file here; Close reads it back
    lxw_workbook* workbook = nullptr;
    lxw_worksheet* sheet = nullptr;
    std::map<TCellStyle, lxw_format*> formats;
    std::vector<double> widths; // pixels per column, 0 for the default
    int row = -1;
    int column = -1;
    bool afterNumber = false; // the cell added last is a number
};
