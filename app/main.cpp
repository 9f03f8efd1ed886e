// Program entry: the application, the one main window, the message loop until it is closed.
#include "platform/system_desktop_services.h"
#include "window/frmyb.h"
#include "window/sonavel_application.h"

int main(int argc, char** argv) {
    sonavel::TSonavelApplication application(argc, argv);
    std::unique_ptr<TDesktopServices> services = MakeSystemDesktopServices();
    sonavel::Tfrmyb frmyb(*services);
    frmyb.show();
    return application.exec();
}
