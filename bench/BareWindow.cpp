// The baseline of the window's start-up: a bare Qt window of the same size, and nothing else.
// With --label it shows one line of text too, so that Qt loads its fonts as every window with
// text must: the share of the start-up that no window with text can avoid.
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char* argv[]) {
    const bool label = argc > 1 && std::strcmp(argv[1], "--label") == 0;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("bare window"));
    window.setFixedSize(241, 149);
    if (label)
        (new QLabel(QStringLiteral("Label1"), &window))->move(8, 8);
    window.show();
    return application.exec();
}
