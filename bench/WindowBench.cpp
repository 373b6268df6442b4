// The window's actions as a user meets them, each timed from the moment its event is posted to the
// moment the window is idle again (the event loop is about to wait for more), painting and any
// error box included. Run it on a real X server (xvfb-run) to count the drawing as it is.
//
//   window_bench [--rounds N] [--smoke] FOLDER
//
// FOLDER holds name.txt and date.txt; Add name rewrites them, so give it a copy. Prints table rows
// (BenchTable.h); every figure's minimum, median and maximum go to standard error.
#include "BenchTable.h"
#include "IdleWatch.h"

#include "Application.h"
#include "NameBox.h"
#include "PeopleLists.h"
#include "ShortDateFormat.h"
#include "Unit1.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace keldora;
using namespace keldora::bench;

namespace {

using Clock = IdleWatch::Clock;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error(what);
}

IdleWatch* watch = nullptr;

// Posts what post posts and returns the seconds until the window is idle again; then runs settle,
// if given (closing an error box, say), and waits for idle again, untimed. Settle runs from
// inside whatever loop is running: an error box runs one of its own, and the loop here cannot
// end before the box's does.
double TimeToIdle(const std::function<void()>& post, const std::function<void()>& settle = {}) {
    QEventLoop loop;
    const auto start = Clock::now();
    Clock::time_point idle;
    post();
    watch->WhenIdle([&](Clock::time_point when) {
        idle = when;
        if (!settle)
            return loop.quit();
        settle();
        watch->WhenIdle([&](Clock::time_point) { loop.quit(); });
    });
    loop.exec();
    return std::chrono::duration<double>(idle - start).count();
}

// The loop idle once, so that what start-up or the last action left queued is done.
void Settle() {
    TimeToIdle([] { QTimer::singleShot(0, [] {}); });
}

// The loop runs for the time given, untimed, and then until idle.
void Pause(std::chrono::milliseconds time) {
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
    Settle();
}

void PostKey(QWidget* target, int key, const QString& text = {},
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers, text));
}

void PostClick(QWidget* target) {
    const QPointF centre = QRectF(target->rect()).center();
    const QPointF global = target->mapToGlobal(centre);
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonPress, centre, global,
                                                Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(target,
                                new QMouseEvent(QEvent::MouseButtonRelease, centre, global,
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void CloseModal() {
    if (QWidget* modal = QApplication::activeModalWidget())
        modal->close();
}

// Every figure of one kind, kept for its median.
class Figures {
public:
    void Add(const std::string& what, double seconds) { seconds_[what].push_back(seconds); }

    double Median(const std::string& what) const {
        std::vector<double> values = All(what);
        std::sort(values.begin(), values.end());
        const std::size_t middle = values.size() / 2;
        return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    }
    double Max(const std::string& what) const {
        const std::vector<double>& values = All(what);
        return *std::max_element(values.begin(), values.end());
    }
    double MaxOfAll() const {
        double most = 0;
        for (const auto& [what, values] : seconds_)
            if (what.rfind("baseline", 0) != 0)
                most = std::max(most, *std::max_element(values.begin(), values.end()));
        return most;
    }
    void Report() const {
        for (const auto& [what, values] : seconds_)
            std::fprintf(stderr, "window_bench: %s: %zu runs, min %s, median %s, max %s\n",
                         what.c_str(), values.size(),
                         FormatDuration(*std::min_element(values.begin(), values.end())).c_str(),
                         FormatDuration(Median(what)).c_str(), FormatDuration(Max(what)).c_str());
    }

private:
    const std::vector<double>& All(const std::string& what) const {
        const auto found = seconds_.find(what);
        if (found == seconds_.end() || found->second.empty())
            Fail("no figure for " + what);
        return found->second;
    }

    std::map<std::string, std::vector<double>> seconds_;
};

// Writing and flushing both files as they stand: what no save of the lists can do without.
double WriteBothFiles(const PeopleLists& lists) {
    const auto start = Clock::now();
    for (const auto& [fileName, list] : {std::pair{".bench-name.txt", &lists.nameList},
                                         std::pair{".bench-date.txt", &lists.dateList}}) {
        const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            Fail("cannot create a file");
        const std::string_view bytes = list->Text();
        if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
            ::fsync(fd) != 0)
            Fail("cannot write a file");
        ::close(fd);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A control of the window, by its object name.
template <class Control> Control* Find(const TForm1& form, const char* name) {
    auto* control = form.findChild<Control*>(QString::fromLatin1(name));
    if (control == nullptr)
        throw std::runtime_error(std::string("the window has no ") + name);
    return control;
}

void Run(TForm1& form, int rounds, Figures& figures) {
    const std::array<NameBox*, 4> boxes{
        Find<NameBox>(form, "ComboBox4"), Find<NameBox>(form, "ComboBox1"),
        Find<NameBox>(form, "ComboBox2"), Find<NameBox>(form, "ComboBox3")};
    const auto openList = [](NameBox* box) {
        return TimeToIdle([box] { PostKey(box, Qt::Key_F4); });
    };
    const auto closeList = [](NameBox* box) { TimeToIdle([box] { box->hidePopup(); }); };

    // Each drop-down's first open comes before anything else touches it.
    for (NameBox* box : boxes) {
        figures.Add("first open", openList(box));
        closeList(box);
    }
    for (int round = 0; round < rounds; ++round) {
        // A letter that makes the text equal no name: the whole list is searched, then the
        // error box.
        NameBox* box = boxes[1];
        box->lineEdit()->setFocus();
        const QString before = box->lineEdit()->text();
        box->lineEdit()->end(false);
        figures.Add("letter",
                    TimeToIdle([&] { PostKey(box->lineEdit(), Qt::Key_X, "x"); }, CloseModal));
        figures.Add("baseline: error box",
                    TimeToIdle(
                        [] {
                            QTimer::singleShot(0, [] {
                                Application::Instance().ReportFailure("'' is not a valid date");
                            });
                        },
                        CloseModal));
        box->lineEdit()->setText(before);
        // Once a window closed, the X platform plugin waits 100 ms for another to take the focus
        // before it acts on the loss: no user clicks that soon after closing the error box, and
        // that timer is no part of what comes next.
        Pause(std::chrono::milliseconds(150));

        // Add name, then every drop-down opens for the first time since the list grew.
        figures.Add("baseline: write and flush", WriteBothFiles(form.People()));
        figures.Add("add name", TimeToIdle([&] { PostClick(Find<QPushButton>(form, "Button3")); }));
        for (NameBox* each : boxes) {
            figures.Add("first open after add name", openList(each));
            closeList(each);
        }

        // Paging through an open list: each step chooses the entry it reaches.
        NameBox* paged = boxes[static_cast<std::size_t>(round) % boxes.size()];
        figures.Add("open again", openList(paged));
        QWidget* view = paged->view();
        figures.Add("page down", TimeToIdle([&] { PostKey(view, Qt::Key_PageDown); }, CloseModal));
        figures.Add("end", TimeToIdle([&] { PostKey(view, Qt::Key_End); }, CloseModal));
        closeList(paged);
    }
    ::unlink(".bench-name.txt");
    ::unlink(".bench-date.txt");
}

std::string Count(std::size_t count) {
    std::string digits = std::to_string(count);
    for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

void PrintRows(const Figures& figures, std::size_t people) {
    const std::string at = ", " + Count(people) + " people";
    PrintRow(RatioRow("window: one typed letter that matches nothing, against the error box" + at,
                      figures.Median("baseline: error box"), figures.Median("letter"), 1.5));
    PrintRow(
        LimitRow("window: first open of a drop-down" + at, figures.Median("first open"), 16e-3));
    PrintRow(LimitRow("window: first open of a drop-down after Add name" + at,
                      figures.Median("first open after add name"), 16e-3));
    PrintRow(LimitRow("window: PageDown in an open list" + at, figures.Median("page down"), 16e-3));
    PrintRow(LimitRow("window: End in an open list" + at, figures.Median("end"), 16e-3));
    PrintRow(RatioRow("window: Add name, against writing and flushing both files" + at,
                      figures.Median("baseline: write and flush"), figures.Median("add name"),
                      1.5));
    PrintRow(LimitRow("window: the slowest action of all runs" + at, figures.MaxOfAll(), 100e-3));
}

} // namespace

int main(int argc, char* argv[]) {
    int rounds = 5;
    std::string folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0 && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--smoke") == 0)
            rounds = 1;
        else
            folder = argv[i];
    }
    if (folder.empty()) {
        std::fprintf(stderr, "usage: window_bench [--rounds N] [--smoke] FOLDER\n");
        return 2;
    }
    try {
        std::filesystem::current_path(folder);
        std::setlocale(LC_ALL, "");
        ReadShortDateFormat();
        int qtArgc = 1;
        Application application(qtArgc, argv);
        // A blinking cursor would keep the window from ever being idle.
        QApplication::setCursorFlashTime(0);
        IdleWatch idleWatch;
        watch = &idleWatch;
        TForm1 form;
        form.show();
        Settle();
        Figures figures;
        Run(form, rounds, figures);
        figures.Report();
        PrintRows(figures, form.People().nameList.size() - static_cast<std::size_t>(rounds));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "window_bench: %s\n", error.what());
        return 1;
    }
    return 0;
}
