#include "Curves.h"

#include "Charset.h"
#include "DateText.h"
#include "Errors.h"
#include "Translate.h"

#include <strings.h>

#include <ctime>
#include <optional>
#include <utility>

namespace keldora {

namespace {

// -1, 0 or 1: the sign of the curve, taken from the phase so that a whole-day zero is exact.
int CurveSign(DateValue moment, DateValue birth, CycleFraction fraction) {
    const long double phase = CyclePhase(moment, birth, fraction);
    const auto period = static_cast<long double>(fraction.period);
    if (phase == 0 || 2 * phase == period)
        return 0;
    return 2 * phase < period ? 1 : -1;
}

// The chart's texts in UTF-8, which its painter reads: names and date texts come in the
// locale's character set, as the window decodes them. The C locale's ASCII, and a set that iconv
// does not know, are read as UTF-8, as Qt reads them.
class ChartText {
public:
    ChartText() {
        const std::string charset = LocaleCharset();
        for (const char* utf8 : {"UTF-8", "UTF8", "ANSI_X3.4-1968", "ASCII"})
            if (::strcasecmp(charset.c_str(), utf8) == 0)
                return;
        try {
            converter_.emplace(charset, "UTF-8");
        } catch (const ECharsetError&) {
        }
    }

    std::string operator()(std::string bytes) {
        return converter_ ? converter_->Convert(bytes, Unconvertible::Replace) : bytes;
    }

private:
    std::optional<CharsetConverter> converter_;
};

} // namespace

CycleDay CycleDayOf(DateValue day, DateValue birth, CycleFraction fraction) {
    const int today = CurveSign(day, birth, fraction);
    const int tomorrow = CurveSign(day + 1, birth, fraction);
    // A curve that reaches 0 exactly at the next day crosses on that day, not on this one.
    return {CycleValue(day, birth, fraction), today > 0, today == 0 || today * tomorrow < 0};
}

std::string_view CycleStateName(const CycleDay& day) {
    if (day.critical)
        return N_("critical");
    return day.high ? N_("high") : N_("low");
}

ChartData MakeChartData(std::vector<ChartPerson> persons, DateValue first, int days,
                        DateValue today) {
    ChartData chart;
    chart.first = first;
    chart.days = days;
    ChartText text;
    chart.dayTexts.reserve(static_cast<std::size_t>(days));
    for (int day = 0; day < days; ++day) {
        const DateValue value = first + day;
        if (!IsDateValueInRange(value))
            throw EConvertError(_("The days run past 31 December 9999"));
        chart.dayTexts.push_back(text(FormatDateText(value)));
    }
    if (today >= first && today < first + days)
        chart.today = static_cast<int>(today - first);
    if (persons.size() == 2) {
        for (const Cycle cycle : AllCycles) {
            auto& shared = chart.shared[static_cast<std::size_t>(cycle)];
            shared.reserve(static_cast<std::size_t>(days));
            for (int day = 0; day < days; ++day)
                shared.push_back(Shared(CycleDayOf(first + day, persons[0].birth, cycle),
                                        CycleDayOf(first + day, persons[1].birth, cycle)));
        }
    }
    for (ChartPerson& person : persons)
        person.label = text(std::move(person.label));
    chart.persons = std::move(persons);
    return chart;
}

DateValue DayOf(DateValue value) {
    return EncodeDateValue(DecodeDateValue(value).date);
}

DateValue LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    using namespace std::chrono;
    return EncodeDateValue(year{local.tm_year + 1900} /
                           month{static_cast<unsigned>(local.tm_mon + 1)} /
                           day{static_cast<unsigned>(local.tm_mday)});
}

} // namespace keldora
