// The main window: the main row, the Calculate and Add name commands, the three comparison rows
// and the result grid, with start-up and the reactions to the user.
#pragma once

#include "ChartWindow.h"
#include "Compatibility.h"
#include "EntryListModel.h"
#include "PeopleLists.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

namespace keldora {
class DatePicker;
class NameBox;
} // namespace keldora

namespace Ui {
class TForm1;
} // namespace Ui

// The controls are the window's own: others reach them by object name (findChild), as a user's
// tools do, so that nothing outside the handlers changes them behind the people lists' back.
class TForm1 : public QWidget {
    Q_OBJECT

public:
    // Builds the window from its stored layout and runs FormCreate, before the window is shown.
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Every handler takes the control whose event was raised and does not use it. Each runs
    // inside the application's guard, so a failure ends it at the failing step.

    // Start-up: loads the people lists, gives the other name boxes the name list, then sets the
    // date pickers and the name boxes, each row to one person.
    void FormCreate(QObject* sender);
    // The day-offset step, from the four date pickers.
    void Button1Click(QObject* sender);
    // Calculate: the day-offset step, the percentage step, and the percentages into the grid.
    void Button2Click(QObject* sender);
    // Add name: the main row's name and date into every name box, the date list and both files.
    void Button3Click(QObject* sender);
    // Choosing a person by name sets the row's date picker.
    void ComboBox4Change(QObject* sender);
    void ComboBox1Change(QObject* sender);
    void ComboBox2Change(QObject* sender);
    void ComboBox3Change(QObject* sender);
    // Changing a comparison row's date by hand marks its name box "Anonimus".
    void DateTimePicker2Change(QObject* sender);
    void DateTimePicker3Change(QObject* sender);
    void DateTimePicker4Change(QObject* sender);
    // Show chart: the four rows' people, from today, in the chart window; opens it, or shows the
    // rows afresh in the one already open.
    void ShowChartClick(QObject* sender);

    // The chart window while it is open, else null.
    keldora::ChartWindow* ChartView() const { return chartWindow_; }

    const keldora::PeopleLists& People() const { return people_; }
    const keldora::Compatibility& Results() const { return compatibility_; }

protected:
    bool event(QEvent* event) override;
    // A new palette or style: the grid's text is coloured afresh.
    void changeEvent(QEvent* event) override;
    // A right click anywhere the name boxes and pickers have no menu of their own.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // A list of a name box's own, until start-up gives the box the name list.
    struct OwnList {
        explicit OwnList(keldora::EntryList stored) : entries(std::move(stored)) {}
        keldora::EntryList entries;
        keldora::EntryListModel model{entries};
    };

    template <class Control, class Signal>
    void Bind(Control* control, Signal signal, void (TForm1::*handler)(QObject*));
    void TakeStoredLists();
    void ChoosePersonByName(keldora::NameBox& box, keldora::DatePicker& picker);
    void MarkAnonymous(keldora::NameBox& box);
    void ShowListsAfresh();
    // The grid's text in the palette's text colour, or black or white where that colour would be
    // unreadable on a box's fill; the fills stay as the layout has them.
    void ColourGridText();
    // Shift+F10 asks the control with the focus for its menu, as the Menu key does.
    void RequestContextMenu();
    // The main row's person into every list of the window, as Add name's in-memory result.
    void AppendToLists(const std::string& name);
    // The name into the lists of the boxes that do not show the name list.
    void GiveOtherBoxes(const std::string& name);

    std::unique_ptr<Ui::TForm1> ui_;
    keldora::PeopleLists people_;
    keldora::Compatibility compatibility_;
    keldora::EntryListModel nameList_{people_.nameList};
    keldora::EntryListModel dateList_{people_.dateList};
    std::vector<std::unique_ptr<OwnList>> ownLists_;
    QPointer<keldora::ChartWindow> chartWindow_;
    bool indexWhenShown_ = false; // the name list's index is to be built once the window shows
};

// The one main window, set before its controls are built.
extern TForm1* Form1;
