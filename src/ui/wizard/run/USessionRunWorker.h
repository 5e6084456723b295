#pragma once
// Runs a session on a thread of its own, so the window stays painted and "Stop" acts even
// while the server is slow to answer, and says through a signal when the run has ended.
#include <QObject>
#include <QThread>
#include <exception>

#include "session/USessionRun.h"

class TSessionRunWorker : public QObject {
    Q_OBJECT
public:
    // The run and its session belong to the worker's thread from Start until Ended.
    TSessionRunWorker(TSessionRun& run, TRunSettings settings);
    // Waits for the run's thread.
    ~TSessionRunWorker() override;
    void Start();
    // After Ended: the run's answer, and the error that ended it, if any.
    bool Result() const { return ResultValue; }
    std::exception_ptr Failure() const { return FailureValue; }

signals:
    void Ended();

private:
    void Work();

    TSessionRun& Run;
    TRunSettings Settings;
    QThread Thread;
    bool ResultValue = false;
    std::exception_ptr FailureValue;
};
