#include "engine/source_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "base/message_text.hpp"
#include "ratings/csv.hpp"
#include "ratings/team_record.hpp"

namespace gt {
namespace {

constexpr std::string_view kFbsConferences[] = {
    "ACC",           "Big Ten",           "Big 12",          "SEC",
    "Pac-12",        "American Athletic", "Conference USA",  "Mid-American",
    "Mountain West", "Sun Belt",          "FBS Independents"};
constexpr std::string_view kFcsConferences[] = {"Big Sky",      "Big South-OVC",
                                                "Big South",    "OVC",
                                                "CAA",          "Ivy",
                                                "MEAC",         "MVFC",
                                                "NEC",          "Patriot",
                                                "Pioneer",      "Southern",
                                                "Southland",    "SWAC",
                                                "UAC",          "Western Athletic",
                                                "Atlantic Sun", "FCS Independents"};

constexpr std::pair<std::string_view, std::string_view> kOurNames[] = {
    {"Miami", "Miami (FL)"},
    {"Hawai'i", "Hawaii"},
    {"San Jos\xC3\xA9 State", "San Jose State"},
    {"App State", "Appalachian State"},
    {"Long Island University", "LIU"},
    {"UAlbany", "Albany"},
    {"SE Louisiana", "Southeastern Louisiana"},
    {"Florida International", "FIU"},
    {"Massachusetts", "UMass"},
};

// A game_id is at most 18 digits, so that it fits in 64 bits whatever it holds.
constexpr std::size_t kMaxIdDigits = 18;
constexpr std::size_t kMaxCountDigits = 6;
constexpr std::int64_t kMaxSpreadThousandths = 100'000;
constexpr std::int64_t kMaxTotalThousandths = std::int64_t{kMaxPoints} * 1000;
constexpr std::int64_t kMaxMoneyline = 100'000;

enum GamesColumn : std::size_t {
    kGameId,
    kSeason,
    kWeek,
    kSeasonType,
    kStartDate,
    kNeutralSite,
    kHomeTeam,
    kHomePoints,
    kAwayTeam,
    kAwayPoints,
    kHomeConference,
    kAwayConference
};
enum LinesColumn : std::size_t { kLinesGameId, kLinesSeason, kLinesSpread };

bool AllDigits(std::string_view text, std::size_t max_digits) {
    return !text.empty() && text.size() <= max_digits &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::uint64_t DigitsValue(std::string_view digits) {
    std::uint64_t value = 0;
    for (const char c : digits) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    return value;
}

// The export writes points as "21" in some seasons and "21.0" in others.
std::optional<int> ParseScore(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    if (!AllDigits(whole, kMaxCountDigits)) return std::nullopt;
    if (point != std::string_view::npos) {
        const std::string_view fraction = text.substr(point + 1);
        if (fraction.empty() ||
            !std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; })) {
            return std::nullopt;
        }
    }
    return static_cast<int>(DigitsValue(whole));
}

std::optional<bool> ParseNeutral(std::string_view text) {
    for (const std::string_view yes : {"True", "true", "1", "yes", "t"}) {
        if (text == yes) return true;
    }
    for (const std::string_view no : {"False", "false", "0", "no", "f", ""}) {
        if (text == no) return false;
    }
    return std::nullopt;
}

bool Listed(std::string_view conference, const auto& list) {
    return std::find(std::begin(list), std::end(list), conference) != std::end(list);
}

// Why a name cannot go into a season file, or empty when it can.
std::string NameProblem(std::string_view name) {
    if (name.empty()) return "empty; a team name is required";
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return QuoteForMessage(name) + " holds a control character";
        if (byte > 0x7F) {
            return QuoteForMessage(name) + " is not ASCII; the names of a season file are";
        }
    }
    if (name.size() > kTeamNameLength) {
        return QuoteForMessage(name) + " has " + std::to_string(name.size()) +
               " characters; at most 24 fit in the ratings file";
    }
    if (name.front() == ' ' || name.back() == ' ') {
        return QuoteForMessage(name) + " begins or ends with a blank";
    }
    if (BeginsLikeAFormula(name)) {
        return QuoteForMessage(name) +
               " begins with =, +, - or @, which a spreadsheet takes for a formula";
    }
    return {};
}

// A season column that must hold one season throughout. The first row of another season is
// reported once, with how many rows are like it, so that a file of the wrong season is one fault
// rather than thousands.
class SeasonCheck {
  public:
    SeasonCheck(std::vector<CsvError>& errors, std::size_t field)
        : errors_(errors), field_(field) {}

    // The season every row must have; without it, the first good row's.
    void Expect(std::string season) { season_ = std::move(season); }

    void Check(std::size_t line, const std::string& text) {
        if (!AllDigits(text, kMaxCountDigits)) {
            errors_.push_back({line, field_, QuoteForMessage(text) + " is not a season (a year)"});
            return;
        }
        if (!season_) {
            season_ = text;
            first_line_ = line;
        } else if (DigitsValue(text) != DigitsValue(*season_) && others_++ == 0) {
            first_other_ = errors_.size();
            errors_.push_back({line, field_, QuoteForMessage(text) + " is not the season of "});
        }
    }

    // Completes the fault of the first row of another season; reference names what it should
    // match ("line 2", "the games file").
    void CompleteFault(const std::string& reference) {
        if (others_ == 0) return;
        std::string& message = errors_[first_other_].message;
        message += reference + " (" + *season_ + ")";
        if (others_ > 1) message += "; nor are " + std::to_string(others_ - 1) + " rows after it";
    }

    const std::optional<std::string>& Season() const { return season_; }
    std::size_t FirstLine() const { return first_line_; }

  private:
    std::vector<CsvError>& errors_;
    std::size_t field_;
    std::optional<std::string> season_;
    std::size_t first_line_ = 0;
    std::size_t others_ = 0;
    std::size_t first_other_ = 0;
};

}  // namespace

std::string_view OurTeamName(std::string_view source_name) {
    for (const auto& [theirs, ours] : kOurNames) {
        if (source_name == theirs) return ours;
    }
    return source_name;
}

std::optional<std::int64_t> ParseSourceSpread(std::string_view text) {
    const bool negative = !text.empty() && text[0] == '-';
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) text.remove_prefix(1);
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (!AllDigits(whole, kMaxCountDigits)) return std::nullopt;
    if (point != std::string_view::npos && !AllDigits(fraction, 3)) return std::nullopt;
    std::int64_t value = static_cast<std::int64_t>(DigitsValue(whole)) * 1000;
    std::int64_t scale = 100;
    for (const char c : fraction) {
        value += (c - '0') * scale;
        scale /= 10;
    }
    return negative ? -value : value;
}

namespace {

// What every row of the games export says, kept or not: its season, its game_id, and the
// division each team's conference puts it in.
struct GamesIndex {
    std::optional<std::string> season;
    std::unordered_map<std::uint64_t, std::size_t> id_lines;  // every game_id, its line
    std::map<std::string, Division, std::less<>> division;
};

GamesIndex IndexGames(const CsvTable& games, const HeaderColumns& col,
                      std::vector<CsvError>& gerr) {
    GamesIndex index;
    SeasonCheck season(gerr, col[kSeason] + 1);
    for (const CsvTableRow& row : games.rows) {
        season.Check(row.line, row.fields[col[kSeason]]);
        const std::string& id = row.fields[col[kGameId]];
        if (!AllDigits(id, kMaxIdDigits)) {
            gerr.push_back({row.line, col[kGameId] + 1,
                            QuoteForMessage(id) + " is not a game_id (a whole number)"});
        } else if (const auto [it, fresh] = index.id_lines.emplace(DigitsValue(id), row.line);
                   !fresh) {
            gerr.push_back({row.line, col[kGameId] + 1,
                            "game " + id + " is also on line " + std::to_string(it->second)});
        }
        for (const auto& [team, conference] :
             {std::pair{kHomeTeam, kHomeConference}, std::pair{kAwayTeam, kAwayConference}}) {
            const std::string_view name = OurTeamName(row.fields[col[team]]);
            const std::string& conf = row.fields[col[conference]];
            if (Listed(conf, kFbsConferences)) {
                index.division.insert_or_assign(std::string(name), Division::Fbs);
            } else if (Listed(conf, kFcsConferences)) {
                index.division.emplace(std::string(name), Division::Fcs);
            }
        }
    }
    season.CompleteFault("line " + std::to_string(season.FirstLine()));
    index.season = season.Season();
    return index;
}

// Turns the rows of the games export into the games of the season file, counting those left out.
class GameRowConverter {
  public:
    GameRowConverter(const HeaderColumns& col, const GamesIndex& index, bool upcoming,
                     SourceConversion& result)
        : col_(col), index_(index), upcoming_(upcoming), result_(result) {}

    void Convert(const CsvTableRow& row) {
        row_ = &row;
        SourceGame g;
        g.line = row.line;
        g.home = OurTeamName(Field(kHomeTeam));
        g.away = OurTeamName(Field(kAwayTeam));
        const auto home_div = index_.division.find(g.home);
        const auto away_div = index_.division.find(g.away);
        if (home_div == index_.division.end() || away_div == index_.division.end()) {
            ++result_.not_division_one;
            return;
        }
        g.home_division = home_div->second;
        g.away_division = away_div->second;
        const std::size_t faults = result_.games_errors.size();
        const Scores scores = ReadScores(g);
        if (scores != Scores::Both && !upcoming_) {
            ++result_.unplayed;
            return;
        }
        ReadWhen(g);
        ReadNames(g);
        if (result_.games_errors.size() != faults) return;
        if (scores == Scores::One) {  // neither a result nor a game still to play
            ++result_.unplayed;
            return;
        }
        g.game_id = DigitsValue(Field(kGameId));
        if (scores == Scores::Neither) ++result_.to_play;
        result_.games.push_back(std::move(g));
    }

  private:
    const std::string& Field(GamesColumn c) const { return row_->fields[col_[c]]; }
    void Fail(GamesColumn c, std::string message) {
        result_.games_errors.push_back({row_->line, col_[c] + 1, std::move(message)});
    }

    enum class Scores { Both, One, Neither };

    // The game's scores; a game without both keeps neither.
    Scores ReadScores(SourceGame& g) {
        int empty = 0;
        for (const auto& [c, points] :
             {std::pair{kHomePoints, &g.home_points}, std::pair{kAwayPoints, &g.away_points}}) {
            const std::string& text = Field(c);
            if (text.empty()) {
                ++empty;
            } else if (const auto score = ParseScore(text); !score) {
                Fail(c, QuoteForMessage(text) + " is not a score (a whole number of points)");
            } else if (*score > kMaxPoints) {
                Fail(c, QuoteForMessage(text) + " is above " + std::to_string(kMaxPoints) +
                            "; no game's score is");
            } else {
                *points = score;
            }
        }
        if (empty == 0) return Scores::Both;
        g.home_points.reset();
        g.away_points.reset();
        return empty == 2 ? Scores::Neither : Scores::One;
    }

    void ReadWhen(SourceGame& g) {
        const std::string& start = Field(kStartDate);
        g.date = start.substr(0, 10);
        if (!ParseDate(g.date)) {
            Fail(kStartDate, QuoteForMessage(start) + " does not begin with a date YYYY-MM-DD");
        }
        g.week = Field(kWeek);
        if (!AllDigits(g.week, kMaxCountDigits) || DigitsValue(g.week) < 1) {
            Fail(kWeek, QuoteForMessage(g.week) + " is not a week (a whole number from 1)");
        }
        g.season_type = Field(kSeasonType);
        if (!EqualIgnoringCase(g.season_type, "regular") &&
            !EqualIgnoringCase(g.season_type, "postseason")) {
            Fail(kSeasonType,
                 QuoteForMessage(g.season_type) + " is neither regular nor postseason");
        }
        const std::string& neutral = Field(kNeutralSite);
        if (const auto value = ParseNeutral(neutral)) {
            g.neutral = *value;
        } else {
            Fail(kNeutralSite, QuoteForMessage(neutral) + " is neither true nor false");
        }
    }

    void ReadNames(const SourceGame& g) {
        for (const auto& [c, name] :
             {std::pair{kHomeTeam, &g.home}, std::pair{kAwayTeam, &g.away}}) {
            if (!checked_names_.insert(*name).second)
                continue;  // a refused name once, at its first
            if (std::string problem = NameProblem(*name); !problem.empty()) Fail(c, problem);
        }
        if (g.home == g.away) Fail(kAwayTeam, QuoteForMessage(g.away) + " cannot play itself");
    }

    const HeaderColumns& col_;
    const GamesIndex& index_;
    bool upcoming_;
    SourceConversion& result_;
    const CsvTableRow* row_ = nullptr;
    std::set<std::string, std::less<>> checked_names_;
};

// The optional columns of the lines export, after its needed ones.
constexpr std::size_t kLinesMarketAt = std::size(kSourceLinesColumns);
constexpr std::string_view kSourceMarketColumns[] = {"spread_open", "over_under", "over_under_open",
                                                     "home_moneyline", "away_moneyline"};
enum LinesMarket : std::size_t { kSpreadOpen, kOverUnder, kOverUnderOpen, kHomeLine, kAwayLine };

std::vector<ColumnWanted> LinesColumnsWanted() {
    std::vector<ColumnWanted> wanted;
    for (const std::string_view name : kSourceLinesColumns) wanted.push_back({name});
    for (const std::string_view name : kSourceMarketColumns) {
        wanted.push_back({name, {}, {}, ColumnNeed::Optional});
    }
    return wanted;
}

// Reads the lines export into the book lines of each kept game.
class LinesReader {
  public:
    LinesReader(const CsvTable& lines, const HeaderColumns& col, const GamesIndex& index,
                SourceConversion& result)
        : lines_(lines), col_(col), index_(index), result_(result) {}

    std::unordered_map<std::uint64_t, std::vector<BookLine>> Read() {
        std::unordered_set<std::uint64_t> kept;
        for (const SourceGame& g : result_.games) kept.insert(g.game_id);
        SeasonCheck season(result_.lines_errors, col_[kLinesSeason] + 1);
        if (index_.season) season.Expect(*index_.season);
        bool any_known = false;
        std::unordered_map<std::uint64_t, std::vector<BookLine>> books;
        for (const CsvTableRow& row : lines_.rows) {
            row_ = &row;
            season.Check(row.line, row.fields[col_[kLinesSeason]]);
            const std::string& id = row.fields[col_[kLinesGameId]];
            std::optional<std::uint64_t> game;
            if (AllDigits(id, kMaxIdDigits)) {
                game = DigitsValue(id);
                any_known = any_known || index_.id_lines.contains(*game);
            } else {
                Fail(col_[kLinesGameId],
                     QuoteForMessage(id) + " is not a game_id (a whole number)");
            }
            BookLine book = ReadBook();
            if (game && kept.contains(*game)) books[*game].push_back(book);
        }
        season.CompleteFault(index_.season ? std::string("the games file")
                                           : "line " + std::to_string(season.FirstLine()));
        if (!lines_.rows.empty() && !any_known && !index_.id_lines.empty()) {
            result_.lines_errors.push_back(
                {lines_.rows.front().line, col_[kLinesGameId] + 1,
                 "no game_id of this file is in the games file: the lines of other games "
                 "or another season"});
        }
        std::stable_sort(result_.lines_errors.begin(), result_.lines_errors.end(),
                         [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
        return books;
    }

  private:
    void Fail(std::size_t place, std::string message) {
        result_.lines_errors.push_back({row_->line, place + 1, std::move(message)});
    }
    const std::string* Text(std::size_t wanted) const {
        const auto place = col_.Find(wanted);
        if (!place || row_->fields[*place].empty()) return nullptr;
        return &row_->fields[*place];
    }

    BookLine ReadBook() {
        BookLine book;
        if (const std::string* text = Text(kLinesSpread)) {
            book.spread = ReadSpread(col_[kLinesSpread], *text);
        }
        if (const std::string* text = Text(kLinesMarketAt + kSpreadOpen)) {
            book.spread_open = ReadSpread(col_[kLinesMarketAt + kSpreadOpen], *text);
        }
        for (const auto& [m, total] :
             {std::pair{kOverUnder, &book.total}, std::pair{kOverUnderOpen, &book.total_open}}) {
            if (const std::string* text = Text(kLinesMarketAt + m)) {
                *total = ReadTotal(col_[kLinesMarketAt + m], *text);
            }
        }
        for (const auto& [m, price] : {std::pair{kHomeLine, &book.home_moneyline},
                                       std::pair{kAwayLine, &book.away_moneyline}}) {
            if (const std::string* text = Text(kLinesMarketAt + m)) {
                *price = ReadMoneyline(col_[kLinesMarketAt + m], *text);
            }
        }
        return book;
    }

    std::optional<std::int64_t> ReadSpread(std::size_t place, const std::string& text) {
        const auto spread = ParseSourceSpread(text);
        if (!spread) {
            Fail(place,
                 QuoteForMessage(text) + " is not a spread (a number of at most 3 decimals)");
        } else if (*spread >= kMaxSpreadThousandths || *spread <= -kMaxSpreadThousandths) {
            Fail(place, QuoteForMessage(text) + " is not a spread; it is below 100 points");
        } else {
            return spread;
        }
        return std::nullopt;
    }

    // A total not above 0 or above kMaxTotal is the export's placeholder (it writes -1 for some
    // games), left out and counted.
    std::optional<std::int64_t> ReadTotal(std::size_t place, const std::string& text) {
        const auto total = ParseSourceSpread(text);
        if (!total) {
            Fail(place, QuoteForMessage(text) + " is not a total (a number of at most 3 decimals)");
            return std::nullopt;
        }
        if (*total <= 0 || *total > kMaxTotalThousandths) {
            ++result_.totals_out_of_range;
            return std::nullopt;
        }
        return total;
    }

    std::optional<int> ReadMoneyline(std::size_t place, const std::string& text) {
        const auto price = ParseSourceSpread(text);
        if (!price || *price % 1000 != 0 || *price / 1000 > kMaxMoneyline ||
            *price / 1000 < -kMaxMoneyline || (*price > -100'000 && *price < 100'000)) {
            Fail(place, QuoteForMessage(text) +
                            " is not a money line (whole American odds, -100000 to -100 or 100 "
                            "to 100000)");
            return std::nullopt;
        }
        return static_cast<int>(*price / 1000);
    }

    const CsvTable& lines_;
    const HeaderColumns& col_;
    const GamesIndex& index_;
    SourceConversion& result_;
    const CsvTableRow* row_ = nullptr;
};

}  // namespace

SourceConversion ConvertSource(const CsvTable& games, const CsvTable& lines, bool upcoming) {
    SourceConversion result;
    const auto gcol = ReadColumns(games.header, kSourceGamesColumns, result.games_errors);
    const auto lcol = ReadColumns(lines.header, LinesColumnsWanted(), result.lines_errors);
    if (!gcol || !lcol) return result;

    // Every row counts towards a team's division and the file's season, kept or not.
    const GamesIndex index = IndexGames(games, *gcol, result.games_errors);
    GameRowConverter converter(*gcol, index, upcoming, result);
    for (const CsvTableRow& row : games.rows) converter.Convert(row);

    auto books = LinesReader(lines, *lcol, index, result).Read();
    for (SourceGame& g : result.games) {
        if (const auto it = books.find(g.game_id); it != books.end()) {
            SummariseBooks(it->second, g, result);
        }
    }
    std::stable_sort(result.games.begin(), result.games.end(),
                     [](const SourceGame& a, const SourceGame& b) {
                         return a.date != b.date ? a.date < b.date : a.game_id < b.game_id;
                     });
    std::stable_sort(result.games_errors.begin(), result.games_errors.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    if (!result.Good()) result.games.clear();
    return result;
}

std::string SourceGamesToCsv(const std::vector<SourceGame>& games) {
    std::vector<std::string> header(std::begin(kSeasonColumns), std::end(kSeasonColumns));
    header.insert(header.end(), std::begin(kMarketColumns), std::end(kMarketColumns));
    std::string out = CsvLine(header);
    const auto division = [](Division d) { return d == Division::Fbs ? "fbs" : "fcs"; };
    const auto points = [](const std::optional<int>& p) {
        return p ? std::to_string(*p) : std::string();
    };
    for (const SourceGame& g : games) {
        out += CsvLine({g.date, g.week, g.season_type, g.neutral ? "1" : "0", g.home,
                        division(g.home_division), g.away, division(g.away_division),
                        points(g.home_points), points(g.away_points), g.spread, g.spread_open,
                        g.total, g.total_open, g.home_moneyline, g.away_moneyline});
    }
    return out;
}

std::string SourceReport(const SourceConversion& c) {
    const std::size_t kept = c.games.size();
    std::string line =
        "Kept " + Counted(kept, "game") + " (" + std::to_string(c.with_line) + " with a line";
    if (c.to_play > 0) line += ", " + std::to_string(c.to_play) + " to play";
    line += ")";
    if (c.not_division_one > 0 || c.unplayed > 0) {
        line += "; skipped ";
        if (c.not_division_one > 0) {
            line += std::to_string(c.not_division_one) + " outside Division I";
            if (c.unplayed > 0) line += ", ";
        }
        if (c.unplayed > 0) line += std::to_string(c.unplayed) + " unscored";
    }
    std::vector<std::string> left_out;
    if (c.openers_left_out > 0) left_out.push_back(Counted(c.openers_left_out, "opening spread"));
    if (c.total_openers_left_out > 0) {
        left_out.push_back(Counted(c.total_openers_left_out, "opening total"));
    }
    if (c.totals_out_of_range > 0) left_out.push_back(Counted(c.totals_out_of_range, "total"));
    for (std::size_t i = 0; i < left_out.size(); ++i) {
        line += (i == 0 ? "; left out as errors of the export: " : ", ") + left_out[i];
    }
    return line;
}

}  // namespace gt
