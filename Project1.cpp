// The program entry: reads the short date format, builds the application object and the one
// window, and runs the message loop until the window is closed.
#include "Application.h"
#include "DataFolder.h"
#include "ShortDateFormat.h"
#include "Unit1.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <exception>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    keldora::ReadShortDateFormat();
    keldora::Application application(argc, argv);
    // Started from the desktop menu, the lists live in the user's data folder, not among the
    // files of the home folder that the menu starts in; from a terminal, in the current folder.
    if (const char* fromMenu = std::getenv(keldora::StartedFromMenuVariable);
        fromMenu && std::strcmp(fromMenu, "1") == 0) {
        try {
            keldora::EnterMenuListsFolder();
        } catch (const std::exception& failure) {
            application.ReportFailure(failure.what());
            return 1;
        }
    }
    TForm1 form; // start-up runs while the window is built, before it is shown
    form.show();
    application.exec();
    return 0;
}
