#ifndef KESTRUNE_PROGRESS_LINE_H
#define KESTRUNE_PROGRESS_LINE_H

#include <ctime>

#include "sampling/log.h"
#include "sampling/my_string.h"

namespace kestrune {

// Processor time of the program's own process since start, in minutes.
float minutesSince(std::clock_t start);

// The progress of a long loop: one log line, text + " (p%)", rewritten in
// place whenever the integer percentage grows, then replaced by a closing
// line.
class TProgressLine {
public:
    // Writes text + " (0%)" without ending the line and notes the clock.
    TProgressLine(TLog* logFile, const my_string& text);

    // Writes the line at 0% again, as a new line; the clock runs on.
    void restart();
    // Percentage floor(done * 100 / total), computed in single precision.
    void show(int done, int total);
    // Replaces the line by the closing one and ends it.
    void close(const my_string& line);
    float minutes() const { return minutesSince(start); }

private:
    TLog* logFile;
    my_string text;
    float shown = 0.0f;
    std::clock_t start;
};

}  // namespace kestrune

#endif
