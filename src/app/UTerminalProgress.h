#pragma once
// The progress line of an unattended run whose standard error is a terminal: one line per
// item (rows, percent when the total is known, rows per second once a millisecond has
// passed, elapsed), redrawn in place at most 10 times a second. Nothing of it reaches a log
// file or anything but a terminal.
#include <string>

#include "session/UOutputer.h"

// The line being redrawn on standard error.
class TTerminalLine {
public:
    // Redraws the line with the text unless it was drawn less than 100 ms ago (`force`
    // draws anyway).
    void Draw(const std::string& text, bool force = false);
    // Leaves the drawn line as it stands and goes on below it.
    void Finish();
    // Erases a drawn line so that other output takes its place; the next Draw starts anew.
    void Erase();

private:
    bool Drawn = false;
    double LastDrawMs = -1e9;
};

// The line standard error shows; its error lines erase it before they are written.
TTerminalLine& StandardErrorLine();

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

// The log outputer plus the progress line.
class TTerminalProgressOutputer : public TLogConvertOutputer {
protected:
    void DoStart() override;
    void DoProgress() override;
    void DoEnd() override;

private:
    // "<source>: 1234 rows, 45%, 10234 rows/s, 00:00:03"
    std::string ProgressText() const;
};
