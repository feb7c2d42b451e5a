#pragma once

#include "app/AppDelegate.h"
#include "platform/TerminationSignals.h"

class QMenuBar;

// The application: creates the delegate, declares the "Annotation" command
// menu, and runs the event loop from launch to termination, which SIGTERM,
// SIGINT and SIGHUP reach the same way as "Quit".
class QuorrivelApp {
public:
    QuorrivelApp();

    AppDelegate &appDelegate() { return m_appDelegate; }

    // Launches, runs the event loop and returns the exit status; the delegate's
    // shut-down steps run when the loop is about to end.
    int exec();

    // "Annotation": "Toggle Annotation Mode", a separator, "Clear All".
    void addCommandMenus(QMenuBar &menuBar);

private:
    AppDelegate m_appDelegate;
    TerminationSignals m_terminationSignals;
};
