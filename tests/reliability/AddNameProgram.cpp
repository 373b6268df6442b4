// The window's Add name as a program of its own, for the tests that kill or fail it at one of
// its calls: it starts the window offscreen in the current folder, types "Dmitri" into the main
// row, presses Add name and ends. Exit status 1 when Add name reported a failure (the report goes
// to standard error), 0 otherwise.
#include "WindowTestSupport.h"

#include <cstdio>

int main(int argc, char* argv[]) {
    std::setlocale(LC_ALL, "");
    keldora::ReadShortDateFormat();
    keldora::test::RecordingApplication application(argc, argv);
    QStringList failures;
    application.Record([&](const QString&, const QString& text) { failures.append(text); });
    TForm1 form;
    form.show();
    QApplication::setActiveWindow(&form);
    if (!QTest::qWaitForWindowActive(&form))
        return 2;
    // Each letter typed of a name that is not listed yet reports that it has no date: as the
    // window does, and not what is tried here.
    keldora::test::TypeOver(*keldora::test::Box(form, "ComboBox4"), "Dmitri");
    failures.clear();
    keldora::test::Click(keldora::test::Button(form, "Button3"));
    for (const QString& failure : failures)
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}
