#include "app/QuorrivelApp.h"

#include <QApplication>

int main(int argc, char **argv) {
    // Qt would merge pointer moves that queue up behind each other into the
    // last one; a drawing needs every point the pointer passed.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, false);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrivel"));
    QuorrivelApp quorrivel;
    return quorrivel.exec();
}
