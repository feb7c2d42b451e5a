// Another client for the end-to-end tests: installs the program's global
// pointer monitor and prints every event it hears, one line each, in Qt's
// screen coordinates (top-left origin), so a script can compare them with
// xdotool's:   ready | moved <x> <y> | down <button> <x> <y>
#include "platform/EventMonitor.h"
#include "platform/Screens.h"
#include "platform/events/X11PointerBackend.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    if (!dynamic_cast<EventMonitor::events::X11PointerBackend *>(&EventMonitor::backend())) {
        std::fprintf(stderr, "pointer_probe: needs an X display with XInput 2.2\n");
        return 2;
    }
    using namespace EventMonitor;
    const auto print = [](const MouseEvent &event) {
        const QPointF at = Screens::toQt(event.location);
        if (event.type == EventType::mouseMoved)
            std::printf("moved %.0f %.0f\n", at.x(), at.y());
        else
            std::printf("down %d %.0f %.0f\n", event.buttonNumber, at.x(), at.y());
        std::fflush(stdout);
    };
    const MonitorHandle monitor = addGlobalMonitorForEvents(maskOf(EventType::mouseMoved) | kMouseDownMask, print);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
