// What the window tests share: a fresh folder with its own list files for each case, the error
// box's reports, the window built in that folder, and the test program's entry.
#pragma once

#include "Application.h"
#include "DatePicker.h"
#include "NameBox.h"
#include "ShortDateFormat.h"
#include "TestSupport.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QTest>

#include <clocale>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace keldora::test {

// The application with its error box replaced, while a recorder is given, by a record of what the
// box would show.
class RecordingApplication : public Application {
public:
    using Application::Application;
    using Recorder = std::function<void(const QString& caption, const QString& text)>;
    static RecordingApplication& Instance() {
        return static_cast<RecordingApplication&>(Application::Instance());
    }
    // An empty recorder brings the box back.
    void Record(Recorder recorder) { recorder_ = std::move(recorder); }

protected:
    void ShowFailure(const QString& caption, const QString& text) override {
        if (recorder_)
            recorder_(caption, text);
        else
            Application::ShowFailure(caption, text);
    }

private:
    Recorder recorder_;
};

// The texts of the menu that open() opens, which is closed again; a menu runs its own loop, so it
// is looked for from a timer. Empty, with a warning, when none opens within five seconds.
QStringList TextsOfMenuOpenedBy(const std::function<void()>& open);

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
    TempFolder folder_;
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

// The window's controls by object name, as Qt's own tests find them; a name the window does not
// have ends the test program, naming it.
QWidget* Control(const QWidget& form, const QString& name);
NameBox* Box(const QWidget& form, const QString& name);
DatePicker* Picker(const QWidget& form, const QString& name);
QLabel* ValueBox(const QWidget& form, const QString& name);
QPushButton* Button(const QWidget& form, const QString& name);
// The hidden box that holds the date list.
QComboBox* DateListBox(const QWidget& form);

// The text a box shows, as the user reads it.
QString ShownText(const QComboBox& box);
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
        keldora::test::RecordingApplication application(argc, argv);                               \
        TestClass tests;                                                                           \
        return QTest::qExec(&tests, argc, argv);                                                   \
    }
