/*
 * Wires the delegate into the Qt application: the command menus it builds, the launch call, the
 * shut-down hook and the termination signals.
 */
#include "app/QuorrivelApp.h"

#include "model/Notifications.h"
#include "platform/NotificationCenter.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>

QuorrivelApp::QuorrivelApp() {
    m_appDelegate.setCommandMenus([this](QMenuBar &menuBar) { addCommandMenus(menuBar); });
}

void QuorrivelApp::addCommandMenus(QMenuBar &menuBar) {
    QMenu *annotation = menuBar.addMenu(QStringLiteral("Annotation"));
    // Each action is connected with the delegate as context, so the connection ends with the
    // delegate.
    QObject::connect(annotation->addAction(QStringLiteral("Toggle Annotation Mode")), &QAction::triggered,
                     &m_appDelegate, [this] { m_appDelegate.toggleAnnotation(); });
    annotation->addSeparator();
    QObject::connect(annotation->addAction(QStringLiteral("Clear All")), &QAction::triggered, &m_appDelegate,
                     [] { NotificationCenter::defaultCenter().post(Notifications::clearAnnotations); });
}

int QuorrivelApp::exec() {
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &m_appDelegate,
                     [this] { m_appDelegate.applicationWillTerminate(); });
    // A termination signal ends the loop normally, which emits aboutToQuit and so runs the same
    // shut-down steps as Quit.
    QObject::connect(&m_terminationSignals, &TerminationSignals::received, qApp,
                     [] { QCoreApplication::exit(0); });
    m_appDelegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
