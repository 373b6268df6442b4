// The date pickers' display format: the short date pattern in the letters of Qt's date formats.
#pragma once

#include "ShortDateFormat.h"

#include <QString>

namespace keldora {

// The Qt display format that shows a date as FormatDateText writes it: d dd ddd dddd for the day,
// M MM MMM MMMM for the month, yy or yyyy for the year, the separator for '/', quoted and other
// text as literal text; the era and time letters that a date text leaves out are left out here
// too. A pattern that shows no day, month or year gives the format of the default pattern.
QString QtDisplayFormat(const ShortDateFormat& format);

} // namespace keldora
