/*
 * Turns the spreadsheet options into a TColumnMapping, starting from the proposal the caller
 * passes in. Without --columns the mapping is left alone: the header row and a ready-made option
 * line built from the proposal are printed, and false cancels the load. Otherwise each option is
 * checked in turn, any bad value throwing EUsage, and the finished mapping must pass
 * MappingProblem before a one-line summary is printed.
 */
#include "CliSpreadsheet.h"

#include <cstdio>

namespace {
// The Option spellings of every frame rate, for error messages and the list of choices.
QString RateOptions() {
    QStringList names;
    for (const TExcelRate& r : ExcelFrameRates())
        names.append(r.Option);
    return names.join(", ");
}

QString ProposalLine(const TColumnMapping& m) {
    QStringList types;
    for (TColumnType t : m.Types)
        types.append(ColumnTypeOption(t));
    // Trailing "-" types are dropped, but one always stays: A,B,-,- becomes A,B.
    while (types.size() > 1 && types.last() == u"-")
        types.removeLast();
    // Rows are shown counting from 1, so the zero-based HeaderRow, -1 for none, prints as 0, the
    // value --header-row takes for none.
    return QString("--columns %1 --header-row %2 --frame-rate %3 --start-tc %4")
        .arg(types.join(u','))
        .arg(m.HeaderRow + 1)
        .arg(ExcelFrameRates().at(m.RateIndex).Option, m.StartTC);
}
} // namespace

bool CliMapColumns(const TCliOptions& options, const QString& fileName, const TSheet& sheet,
                   TColumnMapping& mapping) {
    if (options.Columns.isEmpty()) {
        PrintError(QString("\"%1\" is a spreadsheet: give its column types with --columns").arg(fileName));
        QString text;
        // Without a header row the first row is shown instead; Rows.value(0) gives an empty row
        // for an empty sheet rather than reading past the end.
        if (mapping.HeaderRow >= 0)
            text += QString("header row %1: %2\n")
                        .arg(mapping.HeaderRow + 1)
                        .arg(sheet.Rows[mapping.HeaderRow].join(" | "));
        else
            text += QString("no header row found; row 1: %1\n").arg(sheet.Rows.value(0).join(" | "));
        text += "proposed: " + ProposalLine(mapping) + "\n";
        text += "column types: " + ColumnTypeChoices() + " (none); frame rates: " + RateOptions() + "\n";
        std::fputs(text.toUtf8().constData(), stderr);
        return false;
    }

    QList<TColumnType> types;
    for (const QString& name : options.Columns) {
        const auto type = ColumnTypeFromName(name);
        if (!type)
            throw EUsage{
                QString("--columns: \"%1\" is not a column type (%2)").arg(name, ColumnTypeChoices())};
        types.append(*type);
    }
    // Types beyond the sheet's last column are allowed only as none: with 3 columns, a fifth entry
    // of any other type is a usage error.
    for (qsizetype c = sheet.ColumnCount; c < types.size(); ++c)
        if (types[c] != ctNone)
            throw EUsage{QString("--columns: the sheet has %1 columns, but column %2 is given the type %3")
                             .arg(sheet.ColumnCount)
                             .arg(c + 1)
                             .arg(ColumnTypeOption(types[c]))};
    // Columns left unnamed are padded with ctNone: 5 columns and 2 types give 3 ctNone at the end.
    types.resize(std::max<qsizetype>(sheet.ColumnCount, types.size()), ctNone);
    mapping.Types = types;

    if (options.Has("header-row")) {
        bool ok = false;
        const int row = options.Value("header-row").toInt(&ok);
        // Any value from 0 up to the number of rows is accepted; 1 selects the first row, and 0,
        // stored as -1, means no header row.
        if (!ok || row < 0 || row > sheet.Rows.size())
            throw EUsage{QString("--header-row: \"%1\" is not a row from 1 to %2, or 0 for none")
                             .arg(options.Value("header-row"))
                             .arg(sheet.Rows.size())};
        mapping.HeaderRow = row - 1;
    }
    if (options.Has("frame-rate")) {
        // A negative index means the name matched no rate.
        mapping.RateIndex = FindExcelRate(options.Value("frame-rate"));
        if (mapping.RateIndex < 0)
            throw EUsage{QString("--frame-rate: \"%1\" is not one of %2")
                             .arg(options.Value("frame-rate"), RateOptions())};
    }
    if (options.Has("start-tc")) {
        const auto tc = ReadCellTimecode(options.Value("start-tc"));
        if (!tc)
            throw EUsage{QString("--start-tc: \"%1\" is not HH:MM:SS:FF").arg(options.Value("start-tc"))};
        // The start is stored as the text TimecodeToText writes, not as typed.
        mapping.StartTC = TimecodeToText(*tc);
    }
    if (const QString why = MappingProblem(mapping); !why.isEmpty()) throw EUsage{"--columns: " + why};
    // Written to stderr, so standard output carries only the command's result.
    if (!options.Quiet)
        std::fputs(QString("Spreadsheet: header row %1, %2, start %3\n")
                       .arg(mapping.HeaderRow + 1)
                       .arg(ExcelFrameRates().at(mapping.RateIndex).Name, mapping.StartTC)
                       .toUtf8()
                       .constData(),
                   stderr);
    return true;
}
