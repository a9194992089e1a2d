/*
 * Draws one status line on stderr for long commands and keeps its timing. ProgressLineText builds
 * the text from a TProgressState and a width, shortening it to fit, with DurationText formatting
 * the times. TTerminalProgress holds that state with three steady-clock times: Start fixes the
 * command's start and whether drawing happens at all, Step and Count update the state and call
 * Draw, and Clear blanks the line before other output. Every drawing method does nothing while
 * inactive, so callers need not check whether stderr is a terminal.
 */
#include "CliProgress.h"

#include "StringUtils.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#ifdef _WIN32
#include <io.h>
// The Windows runtime spells isatty and fileno with a leading underscore; the macros give the code
// below one spelling on both platforms.
#define LOOPLINE_ISATTY _isatty
#define LOOPLINE_FILENO _fileno
#else
#include <sys/ioctl.h>
#include <unistd.h>
#define LOOPLINE_ISATTY isatty
#define LOOPLINE_FILENO fileno
#endif

namespace {
// The inner width of the bar, in characters.
constexpr int BarWidth = 20;
// The least time between two redraws from Count.
constexpr int64_t RedrawMs = 100;

// The terminal's width in characters; 80 when it does not say.
int TerminalWidth() {
#ifdef TIOCGWINSZ
    winsize size{};
    // Asks the terminal behind stderr, the stream the line is drawn on; COLUMNS is the fallback
    // where the call is missing or reports zero columns.
    if (ioctl(LOOPLINE_FILENO(stderr), TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    const int columns = qEnvironmentVariableIntValue("COLUMNS");
    return columns > 0 ? columns : 80;
}
} // namespace

QString DurationText(int64_t ms) {
    // Negative times show as 0:00. For example 3723000 ms is 3723 s, past the hour, so it reads
    // 1:02:03, while 7000 ms reads 0:07.
    const int64_t s = std::max<int64_t>(ms, 0) / 1000;
    if (s < 3600) return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600)
        .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString ProgressLineText(const TProgressState& state, int width) {
    const bool counted = state.Total > 0;
    // Done is held within 0..Total, so the bar has between 0 and BarWidth marks even for a done
    // below 0 or above the total.
    const int64_t done = std::clamp<int64_t>(state.Done, 0, std::max<int64_t>(state.Total, 0));
    QString bar, count;
    if (counted) {
        // For example 350000 of 1000000 fills 350000 * 20 / 1000000 = 7 of the 20 places.
        const int filled = int(done * BarWidth / state.Total);
        bar = u'[' + QString(filled, u'#') + QString(BarWidth - filled, u'-') + u']';
        count = QStringLiteral("%1 of %2").arg(done).arg(state.Total);
        if (!state.Unit.isEmpty()) count += u' ' + state.Unit;
    }
    // With 7000 ms spent on 350000 of 1000000, the time left is 7000 * 650000 / 350000 = 13000 ms,
    // shown as 0:13; under a second of counting gives no estimate.
    QString times = DurationText(state.ElapsedMs);
    // The time left, from the pace of this step's count so far; none before there is a pace.
    if (counted && done > 0 && state.CountMs >= 1000)
        times += QStringLiteral(", %1 left").arg(DurationText(state.CountMs * (state.Total - done) / done));

    // One column is kept free, so a width of 80 leaves room for 79 characters.
    const qsizetype room = std::max(width - 1, 0);
    const auto join = [](const QStringList& parts) {
        QStringList shown;
        for (const QString& p : parts)
            if (!p.isEmpty()) shown << p;
        return shown.join(QStringLiteral("  "));
    };
    QString step = state.Step;
    // The step is shortened first, to no less than 12 characters, then the bar goes.
    for (const QString& shownBar : {bar, QString()}) {
        const QString rest = join({shownBar, count, times});
        // The two blanks joining the step to the rest count only when there is a step. A step that
        // fits is shown whole; with at least 12 characters free it is cut to free - 3 plus "...";
        // otherwise the loop tries again without the bar.
        const qsizetype free = room - rest.size() - (step.isEmpty() ? 0 : 2);
        if (step.size() <= free) return join({step, shownBar, count, times});
        if (free >= 12) return join({step.left(free - 3) + QStringLiteral("..."), shownBar, count, times});
    }
    // Even without the bar there is too little room, so the joined line is cut at the right edge.
    return join({step, count, times}).left(room);
}

void TTerminalProgress::Start(bool quiet) {
    active = !quiet && LOOPLINE_ISATTY(LOOPLINE_FILENO(stderr));
    started = countStarted = TClock::now();
    // drawn goes back to the clock's epoch, so the first Count after Start draws at once.
    drawn = TClock::time_point();
}

void TTerminalProgress::Step(const QString& step) {
    if (!active) return;
    state.Step = PrintableText(step); // a file name's control characters never reach the terminal
    state.Done = state.Total = 0;
    state.Unit.clear();
    countStarted = TClock::now();
    Draw();
}

void TTerminalProgress::Count(int64_t done, int64_t total, const QString& unit) {
    if (!active) return;
    // A count starting over, or of something else, starts the pace anew.
    if (done < state.Done || unit != state.Unit || total != state.Total) countStarted = TClock::now();
    state.Done = done;
    state.Total = total;
    state.Unit = unit;
    // A count reaching its total always draws, so the final state is not lost to the 100 ms limit.
    if (TClock::now() - drawn >= std::chrono::milliseconds(RedrawMs) || done == total) Draw();
}

void TTerminalProgress::Draw() {
    const TClock::time_point now = TClock::now();
    drawn = now;
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    state.ElapsedMs = duration_cast<milliseconds>(now - started).count();
    state.CountMs = duration_cast<milliseconds>(now - countStarted).count();
    const QString text = ProgressLineText(state, TerminalWidth());
    // Blanks over what is left of a longer line before; no escape sequences, so any terminal works.
    const QByteArray line =
        '\r' + text.toUtf8() + QByteArray(std::max<qsizetype>(shown - text.size(), 0), ' ');
    // Kept for the next Draw, which pads over it, and for Clear, which blanks this many columns.
    shown = text.size();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void TTerminalProgress::Clear() {
    if (!active || shown == 0) return;
    // Spaces over the line, then a return so the next output starts in column one; shown drops to
    // 0, so a second Clear writes nothing.
    const QByteArray blank = '\r' + QByteArray(shown, ' ') + '\r';
    std::fwrite(blank.constData(), 1, size_t(blank.size()), stderr);
    std::fflush(stderr);
    shown = 0;
}

TTerminalProgress& CliProgress() {
    // A function-local static, built on first use: one instance for the whole process, shared by
    // every command and by the export host.
    static TTerminalProgress progress;
    return progress;
}
