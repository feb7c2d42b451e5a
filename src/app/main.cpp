#include "app/QuorrivelApp.h"
#include "platform/Diagnostics.h"
#include "platform/SingleInstance.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char **argv) {
    // The program's windows repaint small areas at display rate (a stroke's
    // tail, the spotlight, a lens). Through shared memory Qt must wait for the
    // X server at each repaint that overlaps the previous one, a round trip
    // per frame that costs more than sending those few pixels over the socket.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    // Before the application object, which connects to the X server and
    // takes a while to make and to end: a second start asks and is gone. And
    // before anything grabs a key or touches the settings file: a second copy
    // would find every shortcut taken and write over the first one's settings.
    QString folderProblem;
    const QString folder = SingleInstance::runtimeDirectory(&folderProblem);
    if (folder.isEmpty())
        Diagnostics::printLine(
            QStringLiteral("SingleInstance: no private folder for the lock: %1; running without "
                           "the one-instance check")
                .arg(folderProblem));
    SingleInstance instance(folder, SingleInstance::nameFor(qEnvironmentVariable("DISPLAY")));
    if (instance.claim() == SingleInstance::Claim::alreadyTaken) {
        if (!instance.requestSettingsWindow()) {
            Diagnostics::printLine(QStringLiteral("Quorrivel is already running but does not answer"));
            return 1;
        }
        Diagnostics::printLine(QStringLiteral("Quorrivel is already running"));
        return 0;
    }

    QApplication app(argc, argv);
    // Global shortcuts, the pointer monitor and the capture all speak X11;
    // anywhere else the shortcuts would be reported as set and never fire.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "Quorrivel needs an X11 session; Qt's platform here is \"%s\"\n",
                     qPrintable(QGuiApplication::platformName()));
        return 1;
    }
    instance.listen();

    // Qt would merge pointer moves that queue up behind each other into the
    // last one; a drawing needs every point the pointer passed. Set once the
    // application exists: creating it turns the merging on for X11.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication::setApplicationName(QStringLiteral("Quorrivel"));
    QuorrivelApp quorrivel;
    QObject::connect(&instance, &SingleInstance::settingsWindowRequested, &quorrivel.appDelegate(),
                     &AppDelegate::openSettings);
    return quorrivel.exec();
}
