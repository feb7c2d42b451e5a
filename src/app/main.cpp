#include "model/AppSettings.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrivel"));
    QApplication::setQuitOnLastWindowClosed(false); // a tray accessory: no main window
    AppSettings::shared();
    return QApplication::exec();
}
