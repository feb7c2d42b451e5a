#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Tests that need the program's own code on a real X server, under Qt's xcb
// platform: the end-to-end script starts the server and sets DISPLAY. The
// config folder is private, as in every test program.
int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "xcb");
    QTemporaryDir configHome;
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
