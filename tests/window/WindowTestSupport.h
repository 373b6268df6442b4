// What the window tests share: a fresh folder with its own list files for each case, the error
// box's reports, the window built in that folder, and the test program's entry.
#pragma once

#include "Application.h"
#include "ShortDateFormat.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QDate>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>

#include <clocale>
#include <memory>
#include <string>
#include <vector>

namespace keldora::test {

// One report of the error box.
struct Failure {
    QString caption;
    QString text;
    bool operator==(const Failure&) const = default;
};

// A fresh temporary folder as the current folder, and the error box's reports collected in place
// of the box, for as long as it lives.
class WindowCase {
public:
    WindowCase();
    ~WindowCase();
    WindowCase(const WindowCase&) = delete;
    WindowCase& operator=(const WindowCase&) = delete;

    // Writes the entries as a list file (each followed by CR LF) into the folder.
    void WriteList(const char* fileName, const std::vector<std::string>& entries) const;
    // The file's bytes; empty when it cannot be read.
    std::string ReadBytes(const char* fileName) const;
    QString Path(const char* fileName) const;

    // Builds the window, which runs start-up, and shows it with the keyboard focus in it.
    TForm1& Open();
    TForm1& Form() { return *form_; }

    // The reports so far, and then none.
    QList<Failure> TakeFailures();

private:
    QTemporaryDir folder_;
    QString previousFolder_;
    QList<Failure> failures_;
    std::unique_ptr<TForm1> form_;
};

// The base of a window test class: each case opens the window afresh, in a folder of its own.
class WindowTest : public QObject {
protected:
    // Starts the window afresh in a folder of its own with these files.
    void OpenWith(const std::vector<std::string>& names, const std::vector<std::string>& dates);
    void CloseWindow();

    std::unique_ptr<WindowCase> case_;
    TForm1* form_ = nullptr;
};

// The texts of a box's drop-down list, as shown.
QStringList ItemTexts(const QComboBox& box);
// A picker's shown date.
QDate ShownDate(const DatePicker& picker);
// The title the error box carries for this test program.
QString ExpectedTitle();

// The picker's date value at its time of day, as "yyyy-MM-dd hh:mm:ss".
QString ValueText(const DatePicker& picker);

// Types the text into the widget one key at a time, letters beyond ASCII included.
void TypeKeys(QWidget& widget, const QString& text);
// Replaces the box's text by typing it, one key at a time, as the user does.
void TypeOver(NameBox& box, const QString& text);
// Opens the box's drop-down list.
QAbstractItemView& OpenList(NameBox& box);
// Clicks the button with the left mouse button.
void Click(QWidget* button);
// Clicks the entry at row in an open list.
void ClickEntry(QAbstractItemView& list, int row);
// Steps the picker's day with an arrow key, in place.
void StepDay(DatePicker& picker, Qt::Key key);

} // namespace keldora::test

// The test program: the locale's short date format is read first, as the program entry does, then
// the application object is made, then the tests run.
#define KELDORA_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char* argv[]) {                                                             \
        std::setlocale(LC_ALL, "");                                                                \
        keldora::ReadShortDateFormat();                                                            \
        keldora::Application application(argc, argv);                                              \
        TestClass tests;                                                                           \
        return QTest::qExec(&tests, argc, argv);                                                   \
    }
