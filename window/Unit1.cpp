#include "Unit1.h"

#include "Application.h"
#include "DateText.h"
#include "Errors.h"
#include "LocaleText.h"
#include "TextContrast.h"
#include "ui_Unit1.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFont>
#include <QMenu>
#include <QShortcut>
#include <QTimer>

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <optional>
#include <utility>

TForm1* Form1 = nullptr;

using keldora::DatePicker;
using keldora::EntryList;
using keldora::EntryListModel;
using keldora::NameBox;

namespace {

// The mark of a comparison row whose date was changed by hand.
const std::string AnonymousMark = "Anonimus";

// The days the chart window shows from today, as many as a chart file shows unless told.
constexpr int ChartDays = 31;

// A number of the stored layout's date texts, which are written d.mm.yyyy whatever the locale.
std::optional<unsigned> LayoutNumber(std::string_view& text, bool last) {
    unsigned number = 0;
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (failure != std::errc() || end == text.data())
        return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    if (last)
        return text.empty() ? std::optional(number) : std::nullopt;
    if (text.empty() || text.front() != '.')
        return std::nullopt;
    text.remove_prefix(1);
    return number;
}

// The stored layout's sample date texts are meant as days: where the short date format does not
// read one as the same day, the sample list holds that day in the format's own text, as Add name
// would store it, so that a first run works in every locale.
std::string LayoutDateText(const std::string& stored) {
    std::string_view rest = stored;
    const auto day = LayoutNumber(rest, false);
    const auto month = day ? LayoutNumber(rest, false) : std::nullopt;
    const auto year = month ? LayoutNumber(rest, true) : std::nullopt;
    if (!year || *year > 9999)
        return stored;
    const std::chrono::year_month_day date{std::chrono::year{static_cast<int>(*year)},
                                           std::chrono::month{*month}, std::chrono::day{*day}};
    if (!date.ok())
        return stored;
    const keldora::DateValue value = keldora::EncodeDateValue(date);
    try {
        if (keldora::ParseDateText(stored) == value)
            return stored;
    } catch (const keldora::EConvertError&) {
    }
    return keldora::FormatDateText(value, keldora::CurrentShortDateFormat(),
                                   keldora::YearDigits::Four);
}

// The entries that the stored layout gives a box, each made by entry from its text's bytes.
EntryList StoredEntries(
    const QComboBox& box,
    std::string (*entry)(const std::string&) = [](const std::string& text) { return text; }) {
    EntryList entries;
    entries.reserve(static_cast<std::size_t>(box.count()));
    for (int row = 0; row < box.count(); ++row)
        entries.push_back(entry(keldora::EncodeLocaleText(box.itemText(row))));
    return entries;
}

} // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), ui_(std::make_unique<Ui::TForm1>()) {
    Form1 = this;
    // Every control takes the window's font: a narrow sans-serif at a character height of 11
    // pixels, in which every percentage up to "100" fits its 17-pixel value box.
    QFont font(QStringLiteral("Liberation Sans Narrow"));
    font.setPixelSize(11);
    setFont(font);
    ui_->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(241, 149);
    move(243, 165);
    ColourGridText();
    TakeStoredLists();

    Bind(ui_->Button1, &QPushButton::clicked, &TForm1::Button1Click);
    Bind(ui_->Button2, &QPushButton::clicked, &TForm1::Button2Click);
    Bind(ui_->Button3, &QPushButton::clicked, &TForm1::Button3Click);
    Bind(ui_->ComboBox1, &NameBox::Changed, &TForm1::ComboBox1Change);
    Bind(ui_->ComboBox2, &NameBox::Changed, &TForm1::ComboBox2Change);
    Bind(ui_->ComboBox3, &NameBox::Changed, &TForm1::ComboBox3Change);
    Bind(ui_->ComboBox4, &NameBox::Changed, &TForm1::ComboBox4Change);
    Bind(ui_->DateTimePicker2, &DatePicker::Changed, &TForm1::DateTimePicker2Change);
    Bind(ui_->DateTimePicker3, &DatePicker::Changed, &TForm1::DateTimePicker3Change);
    Bind(ui_->DateTimePicker4, &DatePicker::Changed, &TForm1::DateTimePicker4Change);

    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, &TForm1::RequestContextMenu);

    ui_->DateTimePicker1->setFocus();
    keldora::Application::Instance().Guard([this] { FormCreate(this); });
}

TForm1::~TForm1() {
    if (Form1 == this)
        Form1 = nullptr;
}

template <class Control, class Signal>
void TForm1::Bind(Control* control, Signal signal, void (TForm1::*handler)(QObject*)) {
    connect(control, signal, this, [this, control, handler] {
        keldora::Application::Instance().Guard([&] { (this->*handler)(control); });
    });
}

void TForm1::TakeStoredLists() {
    {
        const EntryListModel::Replacement names(nameList_);
        const EntryListModel::Replacement dates(dateList_);
        people_.nameList = StoredEntries(*ui_->ComboBox1);
        people_.dateList = StoredEntries(*ui_->ComboBox11, LayoutDateText);
    }
    ui_->ComboBox1->SetList(nameList_);
    ui_->ComboBox11->setModel(&dateList_);
    // Until start-up gives them the name list the other boxes keep their own lists, so that a
    // start-up that fails early leaves them as the layout has them; boxes with equal lists share
    // one, as they grow alike.
    for (NameBox* box : {ui_->ComboBox2, ui_->ComboBox3, ui_->ComboBox4}) {
        EntryList entries = StoredEntries(*box);
        auto own = std::find_if(ownLists_.begin(), ownLists_.end(),
                                [&](const auto& list) { return list->entries == entries; });
        if (own == ownLists_.end())
            own = ownLists_.insert(own, std::make_unique<OwnList>(std::move(entries)));
        box->SetList((*own)->model);
    }
}

void TForm1::FormCreate(QObject* /*sender*/) {
    {
        const EntryListModel::Replacement names(nameList_);
        const EntryListModel::Replacement dates(dateList_);
        people_.LoadPeopleLists();
    }
    // The copies of the name list: the boxes share it, as their lists stay equal from here on.
    for (NameBox* box : {ui_->ComboBox2, ui_->ComboBox3, ui_->ComboBox4})
        box->SetList(nameList_);
    ownLists_.clear();

    // Each row shows one person: the main row the first, the comparison rows the next three.
    const std::array<DatePicker*, 4> pickers{ui_->DateTimePicker1, ui_->DateTimePicker2,
                                             ui_->DateTimePicker3, ui_->DateTimePicker4};
    for (std::size_t row = 0; row < pickers.size(); ++row)
        pickers[row]->SetDate(
            keldora::ParseDateText(people_.DateTextAt(static_cast<std::ptrdiff_t>(row))));
    const std::array<NameBox*, 4> boxes{ui_->ComboBox4, ui_->ComboBox1, ui_->ComboBox2,
                                        ui_->ComboBox3};
    for (std::size_t row = 0; row < boxes.size(); ++row)
        boxes[row]->ShowEntry(static_cast<std::ptrdiff_t>(row));
    // Indexing ten million names takes a processor a second: done while the user looks at the
    // window (from its first paint on, so as not to slow its showing), not on the first letter.
    indexWhenShown_ = true;
}

void TForm1::Button1Click(QObject* /*sender*/) {
    compatibility_.DayOffsetStep(ui_->DateTimePicker1->Value(),
                                 {ui_->DateTimePicker2->Value(), ui_->DateTimePicker3->Value(),
                                  ui_->DateTimePicker4->Value()});
}

void TForm1::Button2Click(QObject* sender) {
    // The handler bound to the hidden Button1's click, called directly: no click is simulated.
    Button1Click(sender);
    compatibility_.PercentageStep();
    // By row, then by column: the window's cycles in their order.
    const std::array<std::array<QLabel*, keldora::WindowCycleCount>, 3> grid{
        {{ui_->Label1, ui_->Label2, ui_->Label3},
         {ui_->Label21, ui_->Label22, ui_->Label23},
         {ui_->Label31, ui_->Label32, ui_->Label33}}};
    for (const keldora::Cycle cycle : keldora::WindowCycles)
        for (int person = 0; person < 3; ++person)
            grid[static_cast<std::size_t>(person)][keldora::WindowColumn(cycle)]->setText(
                QString::number(compatibility_.Percentage(person, cycle)));
}

void TForm1::Button3Click(QObject* /*sender*/) {
    const std::string name = ui_->ComboBox4->Text();
    // The lists change from here on: the index must be done with them.
    nameList_.WaitForIndex();
    // The lists are read afresh under the save's lock, so that what another program saved since
    // start-up is kept, and the person is appended to them as they stand on disk. The boxes
    // show each step as it is done, so they show what the lists hold also after a failure.
    std::optional<keldora::PeopleLists::Change> change;
    try {
        change.emplace(people_, keldora::PeopleLists::ChangeKind::AppendsOnly);
    } catch (const std::exception&) {
        // The files cannot be replaced as they stand: nothing is written, and the person stays
        // in every list of the window, as after a save that failed.
        AppendToLists(name);
        throw;
    }
    if (change->ListsReplaced())
        ShowListsAfresh();
    AppendToLists(name);
    change->Save();
    // Lists that another program changed are another list: indexed again in time.
    nameList_.IndexInBackground();
}

void TForm1::AppendToLists(const std::string& name) {
    people_.AppendPerson(name, ui_->DateTimePicker1->Value());
    nameList_.PublishAppended();
    dateList_.PublishAppended();
    GiveOtherBoxes(name);
}

void TForm1::ShowListsAfresh() {
    // Each box keeps the text it shows.
    const EntryListModel::Replacement names(nameList_);
    const EntryListModel::Replacement dates(dateList_);
}

void TForm1::GiveOtherBoxes(const std::string& name) {
    // After a start-up that succeeded every box shows the name list itself; only a failed one
    // leaves boxes with lists of their own, each taking the name once.
    for (const auto& own : ownLists_) {
        own->entries.push_back(name);
        own->model.PublishAppended();
    }
}

void TForm1::ChoosePersonByName(NameBox& box, DatePicker& picker) {
    // The box's own list gives the position, also where a failed start-up left it different
    // from the name list.
    const std::ptrdiff_t position = box.List().FindIgnoringCase(box.Text());
    picker.SetDate(keldora::ParseDateText(people_.DateTextAt(position)));
}

void TForm1::MarkAnonymous(NameBox& box) {
    box.SetText(AnonymousMark);
}

void TForm1::ComboBox4Change(QObject* /*sender*/) {
    ChoosePersonByName(*ui_->ComboBox4, *ui_->DateTimePicker1);
}
void TForm1::ComboBox1Change(QObject* /*sender*/) {
    ChoosePersonByName(*ui_->ComboBox1, *ui_->DateTimePicker2);
}
void TForm1::ComboBox2Change(QObject* /*sender*/) {
    ChoosePersonByName(*ui_->ComboBox2, *ui_->DateTimePicker3);
}
void TForm1::ComboBox3Change(QObject* /*sender*/) {
    ChoosePersonByName(*ui_->ComboBox3, *ui_->DateTimePicker4);
}

void TForm1::DateTimePicker2Change(QObject* /*sender*/) {
    MarkAnonymous(*ui_->ComboBox1);
}
void TForm1::DateTimePicker3Change(QObject* /*sender*/) {
    MarkAnonymous(*ui_->ComboBox2);
}
void TForm1::DateTimePicker4Change(QObject* /*sender*/) {
    MarkAnonymous(*ui_->ComboBox3);
}

bool TForm1::event(QEvent* event) {
    if (event->type() == QEvent::Paint && std::exchange(indexWhenShown_, false)) {
        // After the whole first paint, not inside it.
        QTimer::singleShot(0, this, [this] { nameList_.IndexInBackground(); });
    }
    return QWidget::event(event);
}

void TForm1::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        ColourGridText();
}

void TForm1::ColourGridText() {
    // The form's own text colour, which the boxes no longer follow once given their own.
    const QPalette& form = palette();
    for (QLabel* box : {ui_->Label1, ui_->Label2, ui_->Label3, ui_->Label21, ui_->Label22,
                        ui_->Label23, ui_->Label31, ui_->Label32, ui_->Label33}) {
        QPalette colours = box->palette();
        for (const QPalette::ColorGroup group :
             {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            colours.setColor(group, QPalette::WindowText,
                             keldora::ReadableTextColour(form.color(group, QPalette::WindowText),
                                                         colours.color(group, QPalette::Window)));
        box->setPalette(colours);
    }
}

void TForm1::RequestContextMenu() {
    QWidget* target = QApplication::focusWidget();
    if (target == nullptr || target->window() != this)
        target = this;
    // Where the Menu key puts it: at the text cursor of a control that has one, else mid-control.
    QPoint at = target->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
    if (!target->rect().contains(at))
        at = target->rect().center();
    QContextMenuEvent request(QContextMenuEvent::Keyboard, at, target->mapToGlobal(at));
    QApplication::sendEvent(target, &request);
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* showChart = menu->addAction(tr("Show chart\u2026"));
    showChart->setObjectName(QStringLiteral("ShowChart"));
    connect(showChart, &QAction::triggered, this, [this, showChart] {
        keldora::Application::Instance().Guard([&] { ShowChartClick(showChart); });
    });
    menu->popup(event->globalPos());
}

void TForm1::ShowChartClick(QObject* /*sender*/) {
    const std::array<std::pair<NameBox*, DatePicker*>, 4> rows{
        {{ui_->ComboBox4, ui_->DateTimePicker1},
         {ui_->ComboBox1, ui_->DateTimePicker2},
         {ui_->ComboBox2, ui_->DateTimePicker3},
         {ui_->ComboBox3, ui_->DateTimePicker4}}};
    std::vector<keldora::ChartPerson> persons;
    for (const auto& [box, picker] : rows) {
        // The curves start at the birth day's 00:00, whatever time of day the picker keeps.
        const keldora::DateValue birth = keldora::DayOf(picker->Value());
        std::string label = box->Text();
        if (label.empty())
            label = keldora::FormatDateText(birth);
        persons.push_back({std::move(label), birth});
    }
    const keldora::DateValue today = keldora::LocalToday();
    keldora::ChartData chart = keldora::MakeChartData(std::move(persons), today, ChartDays, today);
    if (chartWindow_ != nullptr) {
        chartWindow_->SetChart(std::move(chart));
    } else {
        chartWindow_ = new keldora::ChartWindow(std::move(chart), this);
    }
    chartWindow_->show();
    chartWindow_->raise();
    chartWindow_->activateWindow();
}
