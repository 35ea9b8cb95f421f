/*
 * Shows a loop's percentage on one log line, rewriting it only when the whole number has grown.
 */
#include "sampling/progress_line.h"

#include <cmath>

namespace kestrune {

float minutesSince(std::clock_t start) {
    return static_cast<float>(std::clock() - start) / 1000000.0f / 60.0f;
}

TProgressLine::TProgressLine(TLog* logFile, const my_string& text)
    : logFile(logFile), text(text), start(std::clock()) {
    logFile->flush(text + " (0%)");
}

void TProgressLine::restart() {
    shown = 0.0f;
    logFile->flush(text + " (0%)");
}

void TProgressLine::show(int done, int total) {
    float progress = std::floor(static_cast<float>(done) * 100.0f / static_cast<float>(total));
    // With total 300, done 4 and done 5 both floor to 1, so the second writes nothing. The negated
    // test also rejects the NaN from 0 of 0.
    if (!(progress > shown)) return;
    shown = progress;
    logFile->overFlush(text + " (" + my_string(static_cast<int>(progress)) + "%)");
}

void TProgressLine::close(const my_string& line) { logFile->overWrite(line); }

}  // namespace kestrune
