/*
 * Gives each window test its own window and list files, and the means to drive and read the
 * controls as a user would. A case writes its files first and then builds the form, which reads
 * them at start-up; from then on the error box's reports land in the case's record until a test
 * takes them. The recorder is shared by the whole application and points into the current case, so
 * one case must be gone before the next begins. The free functions find controls by name, send
 * real key and mouse events, and turn what is shown into text that can be compared.
 */
#include "WindowTestSupport.h"

#include "DateValue.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

namespace keldora::test {

QStringList TextsOfMenuOpenedBy(const std::function<void()>& open) {
    QStringList texts;
    bool opened = false;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Ticks before the menu appears do nothing, and neither do ticks after the first menu was
        // read, so its texts are taken once.
        if (menu == nullptr || opened)
            return;
        opened = true;
        for (const QAction* action : menu->actions())
            texts.append(action->text());
        menu->close();
    });
    look.start(5);
    open();
    // A menu that ran its own loop inside open() has been read by now. The wait serves a menu that
    // appears only after open() has returned.
    if (!QTest::qWaitFor([&] { return opened; }, 5000))
        qWarning("no menu opened");
    return texts;
}

WindowCase::WindowCase() {
    RecordingApplication::Instance().Record([this](const QString& caption, const QString& text) {
        failures_.append({caption, text});
    });
}

WindowCase::~WindowCase() {
    // The form goes first, while reports are still recorded, so one made during its destruction
    // cannot bring up a box that waits for a user. The recorder goes next, because it holds a
    // pointer to this case.
    form_.reset();
    RecordingApplication::Instance().Record({});
}

void WindowCase::WriteList(const char* fileName, const std::vector<std::string>& entries) const {
    std::string bytes;
    for (const std::string& entry : entries)
        bytes += entry + "\r\n";
    WriteBytes(folder_.Path() / fileName, bytes);
}

std::string WindowCase::ReadBytes(const char* fileName) const {
    // The qualifier is needed: inside the class the plain name would find this method and not the
    // free function.
    return test::ReadBytes(folder_.Path() / fileName);
}

QString WindowCase::Path(const char* fileName) const {
    return QString::fromStdString((folder_.Path() / fileName).string());
}

TForm1& WindowCase::Open() {
    form_ = std::make_unique<TForm1>();
    form_->show();
    QApplication::setActiveWindow(form_.get());
    // Focus and keys depend on the window being active. A failure here only warns, and the test
    // goes on.
    if (!QTest::qWaitForWindowActive(form_.get()))
        qWarning("the window did not become active");
    return *form_;
}

namespace {

// Both the name and the type must match, so a control of another kind under the right name ends
// the program too.
template <class Kind> Kind* Find(const QWidget& form, const QString& name) {
    auto* control = form.findChild<Kind*>(name);
    if (control == nullptr)
        qFatal("the window has no control %s of that kind", qPrintable(name));
    return control;
}

} // namespace

QWidget* Control(const QWidget& form, const QString& name) {
    return Find<QWidget>(form, name);
}
NameBox* Box(const QWidget& form, const QString& name) {
    return Find<NameBox>(form, name);
}
DatePicker* Picker(const QWidget& form, const QString& name) {
    return Find<DatePicker>(form, name);
}
QLabel* ValueBox(const QWidget& form, const QString& name) {
    return Find<QLabel>(form, name);
}
QPushButton* Button(const QWidget& form, const QString& name) {
    return Find<QPushButton>(form, name);
}
QComboBox* DateListBox(const QWidget& form) {
    return Find<QComboBox>(form, QStringLiteral("ComboBox11"));
}

QString ShownText(const QComboBox& box) {
    return box.currentText();
}

QList<Failure> WindowCase::TakeFailures() {
    QList<Failure> taken;
    // The swap leaves the record empty, so each call returns just the reports since the one
    // before.
    taken.swap(failures_);
    return taken;
}

QStringList ItemTexts(const QComboBox& box) {
    QStringList texts;
    for (int row = 0; row < box.count(); ++row)
        texts.append(box.itemText(row));
    return texts;
}

QDate ShownDate(const DatePicker& picker) {
    return picker.date();
}

QString ExpectedTitle() {
    return ApplicationTitle(QCoreApplication::applicationFilePath());
}

// Reads the picker's value and not its text, so the time of day the field does not show can be
// checked too.
QString ValueText(const DatePicker& picker) {
    const DateParts parts = DecodeDateValue(picker.Value());
    const QDate day(static_cast<int>(parts.date.year()),
                    static_cast<int>(static_cast<unsigned>(parts.date.month())),
                    static_cast<int>(static_cast<unsigned>(parts.date.day())));
    // The time of day counts milliseconds since midnight: 54508000 gives 15:08:28.
    const QTime time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(parts.timeOfDay.count()));
    return day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') +
           time.toString(QStringLiteral("hh:mm:ss"));
}

void TypeKeys(QWidget& widget, const QString& text) {
    for (const QChar letter : text) {
        // keyClick takes a plain char, so a letter beyond ASCII is sent as a key event carrying
        // its text.
        if (letter.unicode() < 0x80)
            QTest::keyClick(&widget, letter.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(letter),
                                Qt::NoModifier);
    }
}

void TypeOver(NameBox& box, const QString& text) {
    box.setFocus();
    box.lineEdit()->selectAll();
    TypeKeys(box, text);
}

QAbstractItemView& OpenList(NameBox& box) {
    box.showPopup();
    QAbstractItemView& list = *box.view();
    if (!QTest::qWaitForWindowExposed(list.window()))
        qWarning("the list did not open");
    return list;
}

void Click(QWidget* button) {
    QTest::mouseClick(button, Qt::LeftButton);
}

void ClickEntry(QAbstractItemView& list, int row) {
    const QModelIndex index = list.model()->index(row, 0);
    // A row scrolled out of sight has no place to click, so it is brought into view before its
    // rectangle is asked for.
    list.scrollTo(index);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(index).center());
}

void StepDay(DatePicker& picker, Qt::Key key) {
    picker.setFocus();
    picker.setCurrentSection(QDateTimeEdit::DaySection);
    QTest::keyClick(&picker, key);
}

void WindowTest::OpenWith(const std::vector<std::string>& names,
                          const std::vector<std::string>& dates) {
    // The old case must be destroyed before the new one is made. Its destructor clears the shared
    // recorder and would otherwise silence the new case.
    CloseWindow();
    case_ = std::make_unique<WindowCase>();
    case_->WriteList("name.txt", names);
    case_->WriteList("date.txt", dates);
    form_ = &case_->Open();
}

void WindowTest::CloseWindow() {
    // The form belongs to the case, so this pointer is dropped before its target goes.
    form_ = nullptr;
    case_.reset();
}

} // namespace keldora::test
