// Renders the window as a person sees it after Calculate, for the screenshot the metadata names:
// the real window and its real handlers, on a list of four people in a folder of its own.
// Usage: keldora-screenshot OUTPUT.png (run on any Qt platform; the build uses offscreen)
#include "Application.h"
#include "DateText.h"
#include "DateValue.h"
#include "ShortDateFormat.h"
#include "Unit1.h"

#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTemporaryDir>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <string>

namespace {

// The four people's birth dates, each a date text in the locale's short date format.
QByteArray DateList() {
    using namespace std::chrono;
    std::string list;
    for (const unsigned d : {1u, 13u, 15u, 18u})
        list +=
            keldora::FormatDateText(keldora::EncodeDateValue(year{1990} / March / day{d}),
                                    keldora::CurrentShortDateFormat(), keldora::YearDigits::Four) +
            "\r\n";
    return QByteArray::fromStdString(list);
}

bool WriteList(const QString& path, const QByteArray& entries) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(entries) == entries.size();
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fputs("usage: keldora-screenshot OUTPUT.png\n", stderr);
        return 2;
    }
    const QString output = QDir::current().absoluteFilePath(QString::fromLocal8Bit(argv[1]));
    std::setlocale(LC_ALL, "");
    keldora::ReadShortDateFormat();
    keldora::Application application(argc, argv);

    QTemporaryDir folder;
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::fputs("keldora-screenshot: cannot make a folder for the lists\n", stderr);
        return 1;
    }
    if (!WriteList(QStringLiteral("name.txt"), "Anna\r\nBoris\r\nVera\r\nGleb\r\n") ||
        !WriteList(QStringLiteral("date.txt"), DateList())) {
        std::fputs("keldora-screenshot: cannot write the lists\n", stderr);
        return 1;
    }
    TForm1 form;
    form.show();
    form.Button2->click();
    QApplication::processEvents();
    const QPixmap picture = form.grab();
    if (picture.isNull() || !picture.save(output, "PNG")) {
        std::fprintf(stderr, "keldora-screenshot: cannot write %s\n", qPrintable(output));
        return 1;
    }
    return 0;
}
