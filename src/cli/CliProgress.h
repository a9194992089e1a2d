#pragma once
// The one line that long work shows on a terminal: the step, a bar, the count done of the
// total, the elapsed and the remaining time, redrawn in place on stderr and cleared at the end.
// When stderr is no terminal the commands print their plain step lines instead, as scripts read them.

#include <QString>

#include <chrono>
#include <cstdint>

struct TProgressState {
    QString Step;
    int64_t Done = 0, Total = 0; // no bar and no count without a total
    QString Unit;                // what is counted: "clips read", "files written"
    int64_t ElapsedMs = 0;       // since the command began
    int64_t CountMs = 0;         // since the count of this step began, for the time left
};

// "Loading session [#######-------------] 350000 of 1000000 clips read  0:07, 0:13 left", at
// most width - 1 characters (a full line would wrap on some terminals): the step is shortened
// first, then the bar left out.
QString ProgressLineText(const TProgressState& state, int width);

// Minutes and seconds, "0:07", or hours too, "1:02:03".
QString DurationText(int64_t ms);

class TTerminalProgress {
  public:
    // Whether a line is drawn at all: stderr is a terminal and --quiet was not given.
    bool Active() const { return active; }
    void Start(bool quiet);

    // A new step: its count starts over, and it is drawn at once.
    void Step(const QString& step);
    // The count of the current step; drawn at most ten times a second.
    void Count(int64_t done, int64_t total, const QString& unit);
    // Removes the line, so that what is printed next starts on a clean line.
    void Clear();

  private:
    using TClock = std::chrono::steady_clock;
    void Draw();

    bool active = false;
    TProgressState state;
    TClock::time_point started, countStarted, drawn;
    qsizetype shown = 0; // characters of the line on screen
};

// The command's progress line (inactive until Start).
TTerminalProgress& CliProgress();
