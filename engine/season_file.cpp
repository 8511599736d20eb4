#include "engine/season_file.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <ostream>
#include <span>
#include <unordered_map>

#include "base/cp437.hpp"
#include "base/message_text.hpp"
#include "base/number_text.hpp"

namespace gt {
namespace {

constexpr double kMaxSpread = 100;

std::optional<Division> ParseDivision(std::string_view text, std::string& problem) {
    if (EqualIgnoringCase(text, "fbs")) return Division::Fbs;
    if (EqualIgnoringCase(text, "fcs")) return Division::Fcs;
    problem = QuoteForMessage(text) + " is not a division; it is fbs or fcs";
    return std::nullopt;
}

// Whether text is a team's name as the ratings file can hold it; problem says why not.
bool IsTeamName(std::string_view text, std::string& problem) {
    if (text.empty()) {
        problem = "empty; a team name is required";
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            problem = QuoteForMessage(text) + " holds a control character";
            return false;
        }
    }
    const std::optional<std::string> cp437 = Utf8ToCp437(text);
    if (!cp437) {
        problem = QuoteForMessage(text) + " is not UTF-8 text of code page 437 characters";
        return false;
    }
    if (cp437->size() > kTeamNameLength) {
        problem = QuoteForMessage(text) + " has " + std::to_string(cp437->size()) +
                  " characters; at most 24 fit in the ratings file";
        return false;
    }
    if (text.front() == ' ' || text.back() == ' ') {
        problem = QuoteForMessage(text) + " begins or ends with a blank";
        return false;
    }
    return true;
}

}  // namespace

std::optional<int> ParseMoneyLine(std::string_view text, std::string& problem) {
    const auto v = ParseDecimal(text, problem);
    if (!v || *v != std::floor(*v) || std::fabs(*v) < 100 || std::fabs(*v) > kMaxAmericanOdds) {
        problem = QuoteForMessage(text) +
                  " is not a money line; it is whole American odds, -100000 to -100 or 100 to "
                  "100000";
        return std::nullopt;
    }
    return static_cast<int>(*v);
}

namespace {

// The optional market columns of a row: spreads as ParseSpread reads them, totals as points from 0
// to 300, money lines as whole American odds of at least 100 either way.
// fail_at(column, problem) takes the column's place in the row, from 0.
template <typename Fail>
void ReadMarket(std::span<const std::string_view> fields,
                const std::array<std::optional<std::size_t>, std::size(kMarketColumns)>& market,
                Game& g, const Fail& fail_at) {
    std::string problem;
    const auto text = [&](std::size_t m) -> std::string_view {
        return market[m] && *market[m] < fields.size() ? fields[*market[m]] : std::string_view();
    };
    const auto fail = [&](std::size_t m, const std::string& why) { fail_at(*market[m], why); };
    if (!text(0).empty()) {
        if (const auto v = ParseSpread(text(0), problem)) {
            g.spread_open = *v;
        } else {
            fail(0, problem);
        }
    }
    for (const auto& [m, total] :
         {std::pair<std::size_t, std::optional<double>*>{1, &g.total},
          std::pair<std::size_t, std::optional<double>*>{2, &g.total_open}}) {
        if (text(m).empty()) continue;
        const auto v = ParseDecimal(text(m), problem);
        if (!v) {
            fail(m, problem);
        } else if (*v < 0 || *v > 300) {
            fail(m, QuoteForMessage(text(m)) + " is not a total; it is from 0 to 300 points");
        } else {
            *total = *v;
        }
    }
    for (const auto& [m, price] :
         {std::pair<std::size_t, std::optional<int>*>{3, &g.home_moneyline},
          std::pair<std::size_t, std::optional<int>*>{4, &g.away_moneyline}}) {
        if (text(m).empty()) continue;
        if (const auto v = ParseMoneyLine(text(m), problem)) {
            *price = *v;
        } else {
            fail(m, problem);
        }
    }
}

}  // namespace

// ---- Numbers and dates ----

std::optional<double> ParseDecimal(std::string_view text, std::string& problem) {
    if (text.size() > 12 || !IsDecimalText(text, true)) {
        problem =
            QuoteForMessage(text) + " is not a number (digits, an optional sign and decimal point)";
        return std::nullopt;
    }
    // The text is all digits with an optional sign and fraction, which from_chars reads as
    // strtod does (both round correctly), but for the plus sign it does not take.
    const std::string_view unsigned_text = text.front() == '+' ? text.substr(1) : text;
    double value = 0;
    std::from_chars(unsigned_text.data(), unsigned_text.data() + unsigned_text.size(), value);
    return value;
}

std::optional<int> ParseCount(std::string_view text, int lowest, std::string& problem) {
    bool digits = !text.empty() && text.size() <= 6;
    for (const char c : text) digits = digits && c >= '0' && c <= '9';
    if (!digits) {
        problem = QuoteForMessage(text) + " is not a whole number";
        return std::nullopt;
    }
    int value = 0;
    for (const char c : text) value = value * 10 + (c - '0');
    if (value < lowest) {
        problem = QuoteForMessage(text) + " is below " + std::to_string(lowest);
        return std::nullopt;
    }
    return value;
}

bool IsPickEm(std::string_view text) {
    return EqualIgnoringCase(text, "pk");
}

std::optional<double> ParseSpread(std::string_view text, std::string& problem) {
    if (IsPickEm(text)) return 0.0;
    const std::optional<double> value = ParseDecimal(text, problem);
    if (!value) {
        problem = QuoteForMessage(text) +
                  " is not a spread (points with an optional sign and decimal point, or PK)";
        return std::nullopt;
    }
    if (std::fabs(*value) >= kMaxSpread) {
        problem = QuoteForMessage(text) + " is not a spread; it is below 100 points";
        return std::nullopt;
    }
    return value;
}

// Days from civil dates and back, in the proleptic Gregorian calendar.
std::optional<int> ParseDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (const std::size_t k : {0, 1, 2, 3, 5, 6, 8, 9}) {
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    }
    const auto num = [&](std::size_t at, std::size_t len) {
        int v = 0;
        for (std::size_t k = at; k < at + len; ++k) v = v * 10 + (text[k] - '0');
        return v;
    };
    int y = num(0, 4);
    const int m = num(5, 2), d = num(8, 2);
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (m < 1 || m > 12 || d < 1 || d > kDays[m - 1] || (m == 2 && d == 29 && !leap)) {
        return std::nullopt;
    }
    if (y < kFirstYear || y > kLastYear) return std::nullopt;
    y -= m <= 2;
    const int era = (y >= 0 ? y : y - 399) / 400;  // floored, as DateText's is
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

std::string DateText(int day) {
    const int z = day + 719468;
    const int era = (z >= 0 ? z : z - 146096) / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    const int d = doy - (153 * mp + 2) / 5 + 1;
    const int m = mp + (mp < 10 ? 3 : -9);
    const int y = yoe + era * 400 + (m <= 2);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
    return buf;
}

namespace {

// A value that rounds to zero is printed as zero, whatever its sign.
std::string WithoutNegativeZero(std::string text) {
    if (text.size() > 1 && text[0] == '-' && text.find_first_not_of("0.", 1) == std::string::npos) {
        text.erase(0, 1);
    }
    return text;
}

}  // namespace

std::string Fixed(double value, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    return WithoutNegativeZero(buf);
}

std::string Shortest(double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", value);
    return buf;
}

std::string Padded(const std::string& text, std::size_t width, bool right) {
    if (text.size() >= width) return text;
    const std::string fill(width - text.size(), ' ');
    return right ? fill + text : text + fill;
}

std::string Signed(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%+.1f", value);
    return std::string(buf) == "-0.0" ? "+0.0" : buf;
}

// ---- The season ----

int CoverResult(int margin, double spread) {
    const double against = margin + spread;
    return against > 0 ? 1 : against < 0 ? -1 : 0;
}

namespace {

constexpr std::size_t kMarketAt = std::size(kSeasonColumns);

// The columns a season file is read by: its own, each needed, then the market's, each optional.
std::vector<ColumnWanted> SeasonColumnsWanted() {
    std::vector<ColumnWanted> wanted;
    for (const std::string_view name : kSeasonColumns) wanted.push_back({name});
    for (const std::string_view name : kMarketColumns) {
        wanted.push_back({name, {}, {}, ColumnNeed::Optional});
    }
    return wanted;
}

enum SeasonColumn : std::size_t {
    kDate,
    kWeek,
    kSeasonType,
    kNeutral,
    kHome,
    kHomeDivision,
    kAway,
    kAwayDivision,
    kHomePoints,
    kAwayPoints,
    kSpread
};

// A team's name as a key, looked up by a view of the text.
struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const {
        return std::hash<std::string_view>{}(name);
    }
};

// One row of a season file read into a game, each fault kept with its line and field. Teams
// must keep their division through the file, so the reader remembers each team's first.
class SeasonRowReader {
  public:
    SeasonRowReader(const HeaderColumns& columns, std::vector<CsvError>& errors) : errors_(errors) {
        for (std::size_t c = 0; c < at_.size(); ++c) at_[c] = columns[c];
        for (std::size_t m = 0; m < market_.size(); ++m) market_[m] = columns.Find(kMarketAt + m);
    }

    // Whether the row made a good game of g, which it fills.
    bool Read(const CsvTableRowView& row, Game& g) {
        row_ = &row;
        good_ = true;
        g.line = row.line;
        ReadWhen(g);
        ReadTeams(g);
        ReadScore(g);
        ReadSpread(g);
        ReadMarket(row.fields, market_, g,
                   [&](std::size_t column, const std::string& why) { FailAt(column, why); });
        return good_;
    }

  private:
    std::string_view Field(std::size_t c) const { return row_->fields[at_[c]]; }
    void FailAt(std::size_t place, const std::string& problem) {
        errors_.push_back({row_->line, place + 1, problem});
        good_ = false;
    }
    void Fail(std::size_t c, const std::string& problem) { FailAt(at_[c], problem); }

    void ReadWhen(Game& g) {
        std::string problem;
        if (const auto day = ParseDate(Field(kDate))) {
            g.day = *day;
        } else {
            Fail(kDate, QuoteForMessage(Field(kDate)) + " is not a date written YYYY-MM-DD");
        }
        if (const auto week = ParseCount(Field(kWeek), 1, problem)) {
            g.week = *week;
        } else {
            Fail(kWeek, problem);
        }
        if (EqualIgnoringCase(Field(kSeasonType), "regular")) {
            g.postseason = false;
        } else if (EqualIgnoringCase(Field(kSeasonType), "postseason")) {
            g.postseason = true;
        } else {
            Fail(kSeasonType,
                 QuoteForMessage(Field(kSeasonType)) + " is neither regular nor postseason");
        }
        if (Field(kNeutral) == "0" || Field(kNeutral) == "1") {
            g.neutral = Field(kNeutral) == "1";
        } else {
            Fail(kNeutral, QuoteForMessage(Field(kNeutral)) + " is neither 0 nor 1");
        }
    }

    void ReadTeams(Game& g) {
        std::string problem;
        for (const auto& [name_col, div_col, name, division] :
             {std::tuple{kHome, kHomeDivision, &g.home, &g.home_division},
              std::tuple{kAway, kAwayDivision, &g.away, &g.away_division}}) {
            const std::string_view text = Field(name_col);
            // A name seen before with its division was a good one; only a new one is checked.
            const auto seen = divisions_.find(text);
            const bool team = seen != divisions_.end() || IsTeamName(text, problem);
            if (team) {
                name->assign(text);
            } else {
                Fail(name_col, problem);
            }
            const auto div = ParseDivision(Field(div_col), problem);
            if (div) {
                *division = *div;
            } else {
                Fail(div_col, problem);
            }
            if (!team || !div) continue;
            if (seen == divisions_.end()) {
                divisions_.emplace(std::string(text), std::pair{*div, row_->line});
            } else if (seen->second.first != *div) {
                Fail(div_col, QuoteForMessage(text) + " is in another division on line " +
                                  std::to_string(seen->second.second));
            }
        }
        // Said only of a row whose other fields are good, as it is the least of its faults.
        if (good_ && g.home == g.away) Fail(kAway, QuoteForMessage(g.away) + " cannot play itself");
    }

    // Both scores, or neither for a game not yet played.
    void ReadScore(Game& g) {
        const bool home_empty = Field(kHomePoints).empty();
        const bool away_empty = Field(kAwayPoints).empty();
        if (home_empty && away_empty) {
            g.played = false;
            return;
        }
        std::string problem;
        for (const auto& [c, points, other] :
             {std::tuple{kHomePoints, &g.home_points, kAwayPoints},
              std::tuple{kAwayPoints, &g.away_points, kHomePoints}}) {
            if (Field(c).empty()) {
                Fail(c, "empty, but " + std::string(kSeasonColumns[other]) +
                            " is not; a game still to play has neither score");
            } else if (const auto value = ParseCount(Field(c), 0, problem); !value) {
                Fail(c, problem);
            } else if (*value > kMaxPoints) {
                Fail(c, QuoteForMessage(Field(c)) + " is above " + std::to_string(kMaxPoints) +
                            "; no game's score is");
            } else {
                *points = *value;
            }
        }
    }

    void ReadSpread(Game& g) {
        if (Field(kSpread).empty()) return;
        std::string problem;
        if (const auto spread = ParseSpread(Field(kSpread), problem)) {
            g.spread = *spread;
            g.spread_text = Field(kSpread);
        } else {
            Fail(kSpread, problem);
        }
    }

    std::array<std::size_t, std::size(kSeasonColumns)> at_{};  // each column's place in a row
    std::array<std::optional<std::size_t>, std::size(kMarketColumns)> market_{};
    std::vector<CsvError>& errors_;
    const CsvTableRowView* row_ = nullptr;
    bool good_ = true;
    // team: division, line
    std::unordered_map<std::string, std::pair<Division, std::size_t>, NameHash, std::equal_to<>>
        divisions_;
};

// No row of a season file that reads as a game is shorter than this: the shortest date, week,
// season type, neutral flag, names and divisions, ten commas and a line feed.
constexpr std::size_t kShortestGameRow = 38;

// How many games a text may hold at most, to make room for them at once.
std::size_t GamesAtMost(std::string_view text) {
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    return std::min(lines, text.size() / kShortestGameRow + 1);
}

}  // namespace

SeasonRead SeasonFromCsv(std::string_view text) {
    SeasonRead result;
    CsvTableReader table(text);
    result.header = table.header();
    // Without the columns, only the faults of the text as a table are said.
    const auto faults_of_table = [&] {
        while (table.Next()) {
        }
        result.errors = std::move(table.errors());
    };
    if (result.header.empty()) {
        faults_of_table();
        return result;
    }

    std::vector<CsvError> missing;
    const auto columns = ReadColumns(result.header, SeasonColumnsWanted(), missing);
    if (!columns) {
        faults_of_table();
        result.errors.insert(result.errors.begin(), missing.begin(), missing.end());
        return result;
    }
    std::vector<CsvError> row_errors;
    SeasonRowReader reader(*columns, row_errors);
    result.games.reserve(GamesAtMost(text));
    while (const std::optional<CsvTableRowView> row = table.Next()) {
        if (!reader.Read(*row, result.games.emplace_back())) result.games.pop_back();
    }
    // The faults of the table come before those of the rows, as the table is read first.
    result.errors = std::move(table.errors());
    result.errors.insert(result.errors.end(), row_errors.begin(), row_errors.end());
    if (!result.errors.empty()) result.games.clear();
    std::stable_sort(result.errors.begin(), result.errors.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    return result;
}

}  // namespace gt
