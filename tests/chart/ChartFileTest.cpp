// keldora-cli chart, read back: the curves where the formula puts them, the shaded days exactly
// the shared ones, an SVG with one path per curve, a PDF that shows the same picture, and bad
// input that writes nothing.
#include "ChartPainter.h"
#include "CliRun.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace keldora::test {
namespace {

namespace fs = std::filesystem;

// These count days on the scale where 1 May 2024 is 45413, so two birthdays subtract directly:
// 32945 - 32933 = 12 days between them. The same days appear as text in the command lines below;
// change both together, or the picture and the expectation describe different charts.
constexpr DateValue Anna = 32933;  // 1 March 1990
constexpr DateValue Boris = 32945; // 13 March 1990
// The first charted day in the expected data. It must match the --from text that DrawChart passes.
constexpr DateValue May2024 = 45413;

// Works out the curve's value from the formula instead of asking the painter, so the test does not
// repeat a drawing mistake. It is 0 at birth and 1 a quarter of a cycle later, where the sine's
// argument is pi / 2. The moment may be a fraction of a day, which FormulaSpan relies on.
double FormulaValue(double moment, DateValue birth, Cycle cycle) {
    return std::sin(2 * std::numbers::pi * (moment - birth) /
                    static_cast<double>(CycleLength(cycle)));
}

// Builds the data the picture is compared with. The persons and the number of days must be those
// given to DrawChart, since the geometry is computed from this data and not read from the file.
ChartData Chart(std::vector<ChartPerson> persons, int days) {
    return MakeChartData(std::move(persons), May2024, days, 0);
}

// The file name is taken relative to the test's folder, and its ending picks the format. The start
// day is fixed so that the expected curves do not depend on the day the test runs.
CliResult DrawChart(const TempFolder& folder, std::vector<std::string> persons, int days,
                    const std::string& file) {
    std::vector<std::string> arguments{"chart"};
    arguments.insert(arguments.end(), persons.begin(), persons.end());
    arguments.insert(arguments.end(),
                     {"--from", "2024-05-01", "--days", std::to_string(days), "-o", file});
    return RunCli(folder.Path(), arguments);
}

// A file that cannot be read gives a null image, which the size check at the start of both picture
// checks turns into a failure. The conversion gives PNG and PDF pictures the same pixel format.
QImage ReadImage(const fs::path& file) {
    QImage image(QString::fromStdString(file.string()));
    return image.convertToFormat(QImage::Format_RGB32);
}

// The PDF's one page as poppler draws it at 96 dots per inch.
QImage PdfAsImage(const fs::path& pdf) {
    // No extension here: pdftoppm adds .png itself, and -singlefile keeps it from adding a page
    // number too.
    const fs::path png = pdf.parent_path() / "from-pdf";
    const std::string command =
        "pdftoppm -r 96 -png -singlefile '" + pdf.string() + "' '" + png.string() + "'";
    // A failed or absent pdftoppm gives a null image, so the PDF test fails on the size and is not
    // skipped.
    if (std::system(command.c_str()) != 0)
        return {};
    return ReadImage(png.string() + ".png");
}

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white. Smoothed edges blend colours, so the checks compare this with a threshold and do not ask
// for equality.
int Distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
           std::abs(a.blue() - b.blue());
}

// The rows a 2-pixel pen along the formula's curve covers in a pixel column: from the curve's
// highest to its lowest point within the pen's half width (one pixel) of the column, either way.
struct Span {
    double top;
    double bottom;
};

Span FormulaSpan(const ChartGeometry& geometry, const ChartData& chart, Cycle cycle, int x) {
    // An inverted, empty span: the first sample replaces both ends.
    Span span{1e9, -1e9};
    for (double edge = -1; edge <= 2; edge += 0.125) {
        // Where this point of the column lies between the days, in days from the first.
        const double at = (x + edge - geometry.Plot().left()) / geometry.DayWidth() - 0.5;
        const double y =
            geometry.ValueY(FormulaValue(chart.first + at, chart.persons[0].birth, cycle));
        span = {std::min(span.top, y - 1), std::max(span.bottom, y + 1)};
    }
    return span;
}

// In the pixel column where each day's 00:00 lies, the rows in the cycle's colour are where the
// formula puts the curve, within one pixel. Columns where another curve passes close by are left
// out: the colours mix there.
void ExpectCurvesOnTheFormula(const QImage& image, const ChartData& chart) {
    // A fatal check leaves just this function, but nothing after it would make sense: the geometry
    // holds for this size alone, and pixels outside a smaller image cannot be read.
    ASSERT_EQ(image.size(), ChartFileSize);
    ASSERT_EQ(chart.persons.size(), 1u);
    const ChartGeometry geometry(QSizeF(ChartFileSize), chart);
    int checked = 0;
    for (int day = 0; day < chart.days; ++day) {
        const int x = static_cast<int>(geometry.DayX(day));
        for (const Cycle cycle : AllCycles) {
            const Span span = FormulaSpan(geometry, chart, cycle, x);
            // Another curve counts as close when the two spans come within 4 pixels. With this
            // span at 100 to 104, one at 107 to 111 is too close (103 < 104), while one at 109 to
            // 113 is not (105 < 104 fails).
            bool crowded = false;
            for (const Cycle other : AllCycles) {
                const Span near = FormulaSpan(geometry, chart, other, x);
                crowded |=
                    other != cycle && near.top - 4 < span.bottom && span.top < near.bottom + 4;
            }
            if (crowded)
                continue;
            int top = -1;
            int bottom = -1;
            // Just the plot's rows are scanned, so the cycle's colour used elsewhere in the
            // picture cannot be taken for the curve.
            for (int y = static_cast<int>(geometry.Plot().top());
                 y < static_cast<int>(geometry.Plot().bottom()); ++y) {
                if (Distance(image.pixelColor(x, y), CycleColor(cycle)) < 90) {
                    top = top < 0 ? y : top;
                    // The row's lower edge, to compare with the span's coordinates: coloured rows
                    // 50 and 51 give top 50 and bottom 52.
                    bottom = y + 1;
                }
            }
            const std::string where =
                "day " + std::to_string(day) + " cycle " + std::to_string(static_cast<int>(cycle));
            // Without a coloured row, top and bottom are still -1 and the comparisons below would
            // mean nothing.
            ASSERT_GE(top, 0) << where;
            EXPECT_GE(top, span.top - 1) << where;
            EXPECT_LE(bottom, span.bottom + 1) << where;
            // Not a stray pixel: the colour covers the curve's middle.
            EXPECT_LE(top, (span.top + span.bottom) / 2 + 1) << where;
            EXPECT_GE(bottom, (span.top + span.bottom) / 2 - 1) << where;
            ++checked;
        }
    }
    // Guards against a pass in which nearly every column was left out as crowded: a chart of 31
    // days needs at least 32 checked curve positions.
    EXPECT_GT(checked, chart.days); // most days of most cycles
}

// In each cycle's two rows of shared days, a day's column is shaded exactly when both persons
// are high (first row) or both critical (second row) by the formula.
void ExpectSharedDaysShaded(const QImage& image, const ChartData& chart) {
    ASSERT_EQ(image.size(), ChartFileSize);
    ASSERT_EQ(chart.persons.size(), 2u);
    const ChartGeometry geometry(QSizeF(ChartFileSize), chart);
    int shadedDays = 0;
    for (const Cycle cycle : AllCycles) {
        for (int day = 0; day < chart.days; ++day) {
            const DateValue t = chart.first + day;
            // Both start true and are narrowed person by person, so one person who is not high, or
            // not critical, clears the day for both.
            bool high = true;
            bool critical = true;
            for (const ChartPerson& person : chart.persons) {
                const double today = FormulaValue(t, person.birth, cycle);
                const double tomorrow = FormulaValue(t + 1, person.birth, cycle);
                high &= today > 0;
                // A day is critical when the value is zero at its 00:00 or changes sign before the
                // next: 0.2 today and -0.1 tomorrow give a product of -0.02.
                critical &= today == 0 || today * tomorrow < 0;
            }
            const int x = static_cast<int>(geometry.DayX(day));
            for (const auto& [row, shared] : {std::pair{0, high}, std::pair{1, critical}}) {
                // Two rows per cycle, so the cycle numbered 1 has its high days in row 2 and its
                // critical days in row 3. The row's centre keeps clear of its edges.
                const int y = static_cast<int>(
                    geometry.SharedRow(2 * static_cast<int>(cycle) + row).center().y());
                // Shaded means clearly different from the plot's background; the shade's own
                // colour is not checked.
                const bool shaded = Distance(image.pixelColor(x, y), QColor(ChartPlotRgb)) > 30;
                EXPECT_EQ(shaded, shared) << "day " << day << " cycle " << static_cast<int>(cycle)
                                          << (row == 0 ? " both high" : " both critical");
                shadedDays += shaded;
            }
        }
    }
    // Without a single shared day, a chart that never shades would pass every comparison above.
    EXPECT_GT(shadedDays, 0);
}

// A month and a leap year's length try wide and narrow days. The second run writes over the first
// one's file.
TEST(ChartFile, PngCurvesFollowTheFormula) {
    const TempFolder folder;
    for (const int days : {31, 366}) {
        const CliResult result = DrawChart(folder, {"1990-03-01"}, days, "one.png");
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        EXPECT_EQ(result.out + result.err, "");
        ExpectCurvesOnTheFormula(ReadImage(folder.Path() / "one.png"), Chart({{"", Anna}}, days));
    }
}

TEST(ChartFile, PngShadesExactlyTheSharedDays) {
    const TempFolder folder;
    for (const int days : {31, 366}) {
        const CliResult result = DrawChart(folder, {"1990-03-01", "1990-03-13"}, days, "two.png");
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        ExpectSharedDaysShaded(ReadImage(folder.Path() / "two.png"),
                               Chart({{"", Anna}, {"", Boris}}, days));
    }
}

// Both pictures go through the same checks as the PNG files, so a shifted or scaled page fails
// too.
TEST(ChartFile, PdfShowsTheSamePicture) {
    const TempFolder folder;
    ASSERT_EQ(DrawChart(folder, {"1990-03-01"}, 31, "one.pdf").exitStatus, 0);
    ExpectCurvesOnTheFormula(PdfAsImage(folder.Path() / "one.pdf"), Chart({{"", Anna}}, 31));
    ASSERT_EQ(DrawChart(folder, {"1990-03-01", "1990-03-13"}, 31, "two.pdf").exitStatus, 0);
    ExpectSharedDaysShaded(PdfAsImage(folder.Path() / "two.pdf"),
                           Chart({{"", Anna}, {"", Boris}}, 31));
}

// Tries one to four persons, the most the command accepts, and expects 3, 6, 9 and 12 paths. The
// capital ending shows that the format is chosen whatever the letters' case.
TEST(ChartFile, SvgIsXmlWithOnePathPerCurve) {
    const TempFolder folder;
    const std::vector<std::string> persons{"1990-03-01", "1990-03-13", "1985-11-20", "2001-01-01"};
    for (std::size_t count = 1; count <= persons.size(); ++count) {
        const CliResult result = DrawChart(
            folder, {persons.begin(), persons.begin() + static_cast<long>(count)}, 31, "chart.SVG");
        ASSERT_EQ(result.exitStatus, 0) << result.err;
        QFile file(QString::fromStdString((folder.Path() / "chart.SVG").string()));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QXmlStreamReader xml(&file);
        int paths = 0;
        while (!xml.atEnd())
            if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"path")
                ++paths;
        // The reader also reports its end after an error, so the loop stopping does not prove that
        // the file was well formed.
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(paths, static_cast<int>(3 * count));
    }
}

// The texts of an SVG's text elements.
std::vector<std::string> SvgTexts(const fs::path& svg) {
    QFile file(QString::fromStdString(svg.string()));
    std::vector<std::string> texts;
    if (!file.open(QIODevice::ReadOnly))
        return texts;
    // Each text is trimmed, so the callers can compare whole labels. A file that does not open
    // gives an empty list, and their searches then fail.
    QXmlStreamReader xml(&file);
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts.push_back(xml.readElementText().trimmed().toStdString());
    return texts;
}

// The legend names the persons as the lists do, the axis shows the days in the short date format
// (the C locale's: mm/dd/yy), and today is marked.
TEST(ChartFile, LabelsNamesDaysAndToday) {
    const TempFolder folder;
    folder.Put("name.txt", "Anna\r\n");
    folder.Put("date.txt", "03/01/1990\r\n");
    // Without --from, today's label must still appear. The name is typed in small letters, but the
    // legend must show the list's spelling.
    const CliResult result =
        RunCli(folder.Path(), {"chart", "anna", "1990-03-13", "--days", "3", "-o", "chart.svg"});
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char today[16];
    std::strftime(today, sizeof today, "%m/%d/%y", &local);
    const std::vector<std::string> texts = SvgTexts(folder.Path() / "chart.svg");
    for (const std::string& expected : std::vector<std::string>{
             "Anna", "1990-03-13", "Physical", "Emotional", "Intellectual", "today", today}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
    }
}

// A list in an 8-bit set: the chart shows the names and dates as the window does, decoded.
TEST(ChartFile, ShowsNamesOfAnEightBitSetDecoded) {
    const TempFolder folder;
    folder.Put("name.txt", "\xC0\xED\xED\xE0\r\n"); // "Анна" in CP1251
    folder.Put("date.txt", "01.03.1990\r\n");
    CliRunOptions cp1251;
    cp1251.locale = "ru_RU.CP1251";
    // The bytes are the same name in small letters, so the search must ignore case by the locale's
    // rules and not just for ASCII. The expected texts are UTF-8, as the SVG's are once read.
    const CliResult result = RunCli(
        folder.Path(),
        {"chart", "\xE0\xED\xED\xE0", "--from", "2024-05-01", "--days", "3", "-o", "chart.svg"},
        cp1251);
    ASSERT_EQ(result.exitStatus, 0) << result.err;
    const std::vector<std::string> texts = SvgTexts(folder.Path() / "chart.svg");
    for (const std::string& expected : std::vector<std::string>{"Анна", "01.05.2024"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

// A set, because directory iteration has no promised order. Comparing two listings also reveals
// temporary files left behind.
std::set<std::string> Listing(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The first field becomes the test's name, so it must be unique and hold just letters, digits and
// underscores. The message need only occur somewhere in the errors.
struct BadChart {
    const char* what;
    std::vector<std::string> arguments;
    int exitStatus;
    const char* message;
};

class ChartFails : public ::testing::TestWithParam<BadChart> {};

// Each row's arguments follow "chart anna", so four more names make five persons. The old file
// must keep its bytes, which a listing alone would not show.
TEST_P(ChartFails, WithAClearMessageAndWritesNoFile) {
    const TempFolder folder;
    folder.Put("name.txt", "Anna\r\n");
    folder.Put("date.txt", "03/01/1990\r\n");
    folder.Put("old.png", "an older chart");
    const std::set<std::string> before = Listing(folder.Path());
    std::vector<std::string> arguments{"chart", "anna"};
    arguments.insert(arguments.end(), GetParam().arguments.begin(), GetParam().arguments.end());
    const CliResult result = RunCli(folder.Path(), arguments);
    EXPECT_EQ(result.exitStatus, GetParam().exitStatus);
    EXPECT_NE(result.err.find(GetParam().message), std::string::npos) << result.err;
    EXPECT_EQ(Listing(folder.Path()), before);
    EXPECT_EQ(folder.Get("old.png"), "an older chart");
}

// Status 2 is for a command line that does not parse, 1 for a failure once it has been understood.
// Rows that name old.png prove that the refusal comes before the existing file is touched.
INSTANTIATE_TEST_SUITE_P(
    BadInput, ChartFails,
    ::testing::Values(
        BadChart{"unknown_extension",
                 {"-o", "chart.gif"},
                 1,
                 "Cannot write a chart to chart.gif: the file name must end in .svg, .png or "
                 ".pdf.\n"},
        BadChart{"no_extension", {"-o", "old"}, 1, "must end in .svg, .png or .pdf"},
        BadChart{"no_days", {"--days", "0", "-o", "old.png"}, 2, "--days: Value 0 not in range"},
        BadChart{"too_many_days",
                 {"--days", "3661", "-o", "old.png"},
                 2,
                 "--days: Value 3661 not in range 1 to 3660"},
        BadChart{"no_such_folder",
                 {"-o", "missing/chart.png"},
                 1,
                 "Cannot create file missing/chart.png.\n"},
        BadChart{"folder_is_a_file",
                 {"-o", "name.txt/chart.png"},
                 1,
                 "Cannot create file name.txt/chart.png.\n"},
        BadChart{"unknown_person", {"olga", "-o", "old.png"}, 1, "No person named olga.\n"},
        BadChart{"five_persons",
                 {"anna", "anna", "anna", "anna", "-o", "old.png"},
                 2,
                 "At Most 4 required but received 5"},
        BadChart{"no_output", {}, 2, "--output is required"}),
    [](const ::testing::TestParamInfo<BadChart>& row) { return std::string(row.param.what); });

// The old content is no PNG, so reading an image of the right size proves that it was replaced.
// The listing shows that no backup or temporary file stays.
TEST(ChartFile, ReplacesAnOlderChartWhole) {
    const TempFolder folder;
    folder.Put("chart.png", "an older chart");
    ASSERT_EQ(DrawChart(folder, {"1990-03-01"}, 31, "chart.png").exitStatus, 0);
    EXPECT_EQ(ReadImage(folder.Path() / "chart.png").size(), ChartFileSize);
    EXPECT_EQ(Listing(folder.Path()), (std::set<std::string>{"chart.png"}));
}

} // namespace
} // namespace keldora::test
