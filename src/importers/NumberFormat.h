#pragma once
// Numbers of a spreadsheet cell shown as a spreadsheet program shows them: through the cell's
// number format code (digits, literal text, leading zeros, dates and times). The .xlsx and the
// .xls readers share it, so one cell gives one text in both.

#include <QString>

// The code of a built-in number format id (0 "General", 14 "mm-dd-yy", 49 "@", ...); empty for
// an id that has no built-in code.
QString BuiltinNumberFormat(int id);

// A number as the General format shows it in a cue list: integers in full, else up to 15
// significant digits.
QString FormatGeneralNumber(double value);

// The number through the format code. An empty code, "General", a code longer than a spreadsheet
// program allows or a form it cannot show (fractions, a date beyond year 9999) give General.
QString FormatCellNumber(double value, const QString& code, bool date1904);
