#include "app/QuorrivelApp.h"

#include <QApplication>

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorrivel"));
    QuorrivelApp quorrivel;
    return quorrivel.exec();
}
