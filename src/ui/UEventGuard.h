#pragma once
// Qt must never see an exception: the work of every event handler that reaches the core
// runs through Guarded, which hands an escaping error to the application's handler (logged,
// reported, statistics cleared) and lets the window run go on. TVellmarApplication catches
// whatever still escapes an event as the last line of defence.
#include <QApplication>
#include <QObject>
#include <exception>
#include <string>
#include <utility>

// The application's handler of errors escaping an event handler; without an application
// object (before start-up, after shutdown) the error report alone.
void ReportEscapedError(const std::string& message);

template <class Work>
void Guarded(Work&& work) noexcept {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& e) {
        ReportEscapedError(e.what());
    } catch (...) {
        ReportEscapedError("Unknown error.");
    }
}

// QObject::connect whose slot runs guarded.
template <class Sender, class Signal, class Slot>
QMetaObject::Connection ConnectGuarded(Sender* sender, Signal signal, QObject* context, Slot slot) {
    return QObject::connect(sender, signal, context, [slot](auto&&... args) {
        Guarded([&] { slot(std::forward<decltype(args)>(args)...); });
    });
}

class TVellmarApplication : public QApplication {
public:
    TVellmarApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
