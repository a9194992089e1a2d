// Writes a synthetic spreadsheet cue list: make_cuelist ROWS OUT.xlsx|OUT.csv
// Columns: Character, Actor, Tag, TC In, TC Out, Dialogue, Notes, then the cue columns of
// Loopline's own lists (Cue Number, Priority, ADD, TBW, Flag, Reason(s), Scene); 100
// characters, 25 fps.
#include <QFile>
#include <QString>
#include <cstdio>
#include <cstdlib>
#include <xlsxwriter.h>

namespace {
// Hours, minutes, seconds and frames at 25 fps: 90000 frames make an hour and 1500 a minute, and
// hours wrap at 24. For example, 90037 gives 01:00:01:12.
QString Timecode(int frames) {
    return QString::asprintf("%02d:%02d:%02d:%02d", frames / 90000 % 24, frames / 1500 % 60, frames / 25 % 60,
                             frames % 25);
}

// A CSV line; fields with a comma or a quote are quoted.
QByteArray CsvLine(const QStringList& fields) {
    QStringList out;
    for (const QString& f : fields)
        out.append(f.contains(u',') || f.contains(u'"') ? u'"' + QString(f).replace("\"", "\"\"") + u'"' : f);
    return out.join(u',').toUtf8() + '\n';
}

QStringList Row(int i) {
    // Rows cycle through 100 characters, and each row starts 37 frames after the one before, from
    // one hour in; row 1 starts at 90037.
    const int character = i % 100;
    const int start = 90000 + i * 37;
    // The cue number is the character number followed by i / 100 + 1 padded to three digits, so
    // row 250 gives C50003. Notes fall on every 7th row, ADD on every 11th, TBW on every 13th,
    // flags on every 17th and reasons on every 3rd. The scene number rises every 1,000 rows.
    return {QString("Character %1").arg(character),
            QString("Actor %1").arg(character),
            QString("C%1").arg(character),
            Timecode(start),
            Timecode(start + 30 + i % 50),
            QString("Line number %1, said twice over").arg(i),
            i % 7 ? QString() : QString("note %1").arg(i),
            QString("C%1%2").arg(character).arg(i / 100 + 1, 3, 10, QChar(u'0')),
            QString::number(i % 5),
            i % 11 ? QString() : QString("Y"),
            i % 13 ? QString() : QString("Y"),
            i % 17 ? QString() : QString("check sync"),
            i % 3 ? QString() : QString("plane overhead, Clarity, Noise"),
            QString::number(1 + i / 1000)};
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_cuelist ROWS OUT.xlsx|OUT.csv\n", stderr);
        // Exit code 64 means a wrong argument count; 1 means the output could not be written.
        return 64;
    }
    // atoi gives 0 for text that is not a number, which leaves only the header row.
    const int rows = std::atoi(argv[1]);
    const QString out = QString::fromLocal8Bit(argv[2]);
    const QStringList titles = {"Character",  "Actor",    "Tag", "TC In", "TC Out", "Dialogue",  "Notes",
                                "Cue Number", "Priority", "ADD", "TBW",   "Flag",   "Reason(s)", "Scene"};
    // The extension picks the format: anything that does not end in .csv is written as xlsx.
    if (out.endsWith(".csv")) {
        QByteArray text = CsvLine(titles);
        for (int i = 0; i < rows; ++i)
            text += CsvLine(Row(i));
        QFile f(out);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size()) return 1;
        return 0;
    }
    lxw_workbook* wb = workbook_new(argv[2]);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Cues");
    // r runs from 0 to rows inclusive. Row 0 holds the titles and row r holds Row(r - 1), so there
    // are rows data rows under the header.
    for (int r = 0; r <= rows; ++r) {
        const QStringList cells = r == 0 ? titles : Row(r - 1);
        // Empty fields are skipped, so those cells stay blank rather than holding empty strings.
        for (int c = 0; c < cells.size(); ++c)
            if (!cells[c].isEmpty())
                worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[c].toUtf8().constData(),
                                       nullptr);
    }
    // workbook_close writes the file and frees the workbook; any result other than LXW_NO_ERROR
    // exits with 1.
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
