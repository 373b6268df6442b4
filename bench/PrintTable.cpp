// print_table: the benchmark rows (BenchTable.h), tab-separated on standard input, as one Markdown
// table on standard output under the header what, baseline, measured, ratio, goal, met, each
// column as wide as its widest cell in characters (UTF-8), so that it reads in a terminal too.
#include <algorithm>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

// Characters, not bytes: "×", "—" and "µ" take one column each.
std::size_t Width(std::string_view text) {
    std::size_t width = 0;
    for (const char c : text)
        width += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return width;
}

Cells Split(const std::string& line) {
    Cells cells;
    std::size_t start = 0;
    for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        cells.push_back(line.substr(start, tab - start));
    cells.push_back(line.substr(start));
    return cells;
}

void PrintLine(const Cells& cells, const std::vector<std::size_t>& widths) {
    for (std::size_t i = 0; i < widths.size(); ++i) {
        const std::string cell = i < cells.size() ? cells[i] : std::string();
        std::cout << "| " << cell << std::string(widths[i] - Width(cell), ' ') << ' ';
    }
    std::cout << "|\n";
}

} // namespace

int main() {
    std::vector<Cells> lines{{"what", "baseline", "measured", "ratio", "goal", "met"}};
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty())
            lines.push_back(Split(line));
    std::vector<std::size_t> widths;
    for (const Cells& cells : lines) {
        widths.resize(std::max(widths.size(), cells.size()), 0);
        for (std::size_t i = 0; i < cells.size(); ++i)
            widths[i] = std::max(widths[i], Width(cells[i]));
    }
    PrintLine(lines.front(), widths);
    for (const std::size_t width : widths)
        std::cout << '|' << std::string(width + 2, '-');
    std::cout << "|\n";
    for (std::size_t i = 1; i < lines.size(); ++i)
        PrintLine(lines[i], widths);
    return std::cout ? 0 : 1;
}
