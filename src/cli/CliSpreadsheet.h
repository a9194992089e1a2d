#pragma once
// The column mapping of a spreadsheet input, from --columns, --frame-rate, --start-tc and --header-row.

#include "CliCommon.h"
#include "ImportExcel.h"

// Applies the options to the proposed mapping. Without --columns it prints the header row and
// the proposal and answers false (the load is cancelled). Bad option values are usage errors.
bool CliMapColumns(const TCliOptions& options, const QString& fileName, const TSheet& sheet,
                   TColumnMapping& mapping);
