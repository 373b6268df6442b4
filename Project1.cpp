// The program entry: reads the short date format, builds the application object and the one
// window, and runs the message loop until the window is closed.
#include "Application.h"
#include "ShortDateFormat.h"
#include "Unit1.h"

#include <clocale>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    keldora::ReadShortDateFormat();
    keldora::Application application(argc, argv);
    TForm1 form; // start-up runs while the window is built, before it is shown
    form.show();
    application.exec();
    return 0;
}
