#include "engine/source_import.hpp"

#include <algorithm>
#include <array>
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
    void Finish(const std::string& reference) {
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

std::string MedianSpreadText(std::vector<std::int64_t> thousandths) {
    if (thousandths.empty()) return {};
    std::sort(thousandths.begin(), thousandths.end());
    const std::size_t n = thousandths.size();
    // Twice the median, so that the mean of the two middle values stays exact: in 1/2000 of a
    // point, then 1/10000.
    const std::int64_t doubled =
        n % 2 == 1 ? 2 * thousandths[n / 2] : thousandths[n / 2 - 1] + thousandths[n / 2];
    const std::int64_t scaled = doubled * 5;
    const std::int64_t magnitude = scaled < 0 ? -scaled : scaled;
    std::string text = scaled < 0 ? "-" : "";
    text += std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

SourceConversion ConvertSource(const CsvTable& games, const CsvTable& lines, bool upcoming) {
    SourceConversion result;
    auto& gerr = result.games_errors;
    auto& lerr = result.lines_errors;
    const auto gcol = FindColumns(games.header, kSourceGamesColumns, gerr);
    const auto lcol = FindColumns(lines.header, kSourceLinesColumns, lerr);
    if (!gcol || !lcol) return result;
    const auto gfield = [&](const CsvTableRow& row, GamesColumn c) -> const std::string& {
        return row.fields[(*gcol)[c]];
    };
    const auto gfail = [&](const CsvTableRow& row, GamesColumn c, std::string message) {
        gerr.push_back({row.line, (*gcol)[c] + 1, std::move(message)});
    };

    // Every row counts towards a team's division and the file's season, kept or not.
    SeasonCheck games_season(gerr, (*gcol)[kSeason] + 1);
    std::unordered_map<std::uint64_t, std::size_t> id_lines;  // every game_id, its line
    std::map<std::string, Division, std::less<>> division;
    for (const CsvTableRow& row : games.rows) {
        games_season.Check(row.line, gfield(row, kSeason));
        const std::string& id = gfield(row, kGameId);
        if (!AllDigits(id, kMaxIdDigits)) {
            gfail(row, kGameId, QuoteForMessage(id) + " is not a game_id (a whole number)");
        } else if (const auto [it, fresh] = id_lines.emplace(DigitsValue(id), row.line); !fresh) {
            gfail(row, kGameId, "game " + id + " is also on line " + std::to_string(it->second));
        }
        for (const auto& [team, conference] :
             {std::pair{kHomeTeam, kHomeConference}, std::pair{kAwayTeam, kAwayConference}}) {
            const std::string_view name = OurTeamName(gfield(row, team));
            const std::string& conf = gfield(row, conference);
            if (Listed(conf, kFbsConferences)) {
                division.insert_or_assign(std::string(name), Division::Fbs);
            } else if (Listed(conf, kFcsConferences)) {
                division.emplace(std::string(name), Division::Fcs);
            }
        }
    }
    games_season.Finish("line " + std::to_string(games_season.FirstLine()));

    std::set<std::string, std::less<>> checked_names;
    for (const CsvTableRow& row : games.rows) {
        SourceGame g;
        g.line = row.line;
        g.home = OurTeamName(gfield(row, kHomeTeam));
        g.away = OurTeamName(gfield(row, kAwayTeam));
        const auto home_div = division.find(g.home);
        const auto away_div = division.find(g.away);
        if (home_div == division.end() || away_div == division.end()) {
            ++result.not_division_one;
            continue;
        }
        g.home_division = home_div->second;
        g.away_division = away_div->second;
        const std::size_t faults = gerr.size();

        bool scored = true;
        for (const auto& [c, points] :
             {std::pair{kHomePoints, &g.home_points}, std::pair{kAwayPoints, &g.away_points}}) {
            const std::string& text = gfield(row, c);
            if (text.empty()) {
                scored = false;
            } else if (const auto score = ParseScore(text)) {
                *points = score;
            } else {
                gfail(row, c, QuoteForMessage(text) + " is not a score (a whole number of points)");
            }
        }
        if (!scored) {
            g.home_points.reset();
            g.away_points.reset();
            if (!upcoming) {
                ++result.unplayed;
                continue;
            }
        }

        const std::string& start = gfield(row, kStartDate);
        g.date = start.substr(0, 10);
        if (!ParseDate(g.date)) {
            gfail(row, kStartDate,
                  QuoteForMessage(start) + " does not begin with a date YYYY-MM-DD");
        }
        g.week = gfield(row, kWeek);
        if (!AllDigits(g.week, kMaxCountDigits) || DigitsValue(g.week) < 1) {
            gfail(row, kWeek, QuoteForMessage(g.week) + " is not a week (a whole number from 1)");
        }
        g.season_type = gfield(row, kSeasonType);
        if (!EqualIgnoringCase(g.season_type, "regular") &&
            !EqualIgnoringCase(g.season_type, "postseason")) {
            gfail(row, kSeasonType,
                  QuoteForMessage(g.season_type) + " is neither regular nor postseason");
        }
        const std::string& neutral = gfield(row, kNeutralSite);
        if (const auto value = ParseNeutral(neutral)) {
            g.neutral = *value;
        } else {
            gfail(row, kNeutralSite, QuoteForMessage(neutral) + " is neither true nor false");
        }
        for (const auto& [c, name] :
             {std::pair{kHomeTeam, &g.home}, std::pair{kAwayTeam, &g.away}}) {
            if (!checked_names.insert(*name).second) continue;  // a refused name once, at its first
            if (std::string problem = NameProblem(*name); !problem.empty()) gfail(row, c, problem);
        }
        if (g.home == g.away)
            gfail(row, kAwayTeam, QuoteForMessage(g.away) + " cannot play itself");
        if (gerr.size() != faults) continue;
        g.game_id = DigitsValue(gfield(row, kGameId));
        if (!scored) ++result.to_play;
        result.games.push_back(std::move(g));
    }

    // The sportsbooks' spreads of each kept game, from the home team's side.
    std::unordered_map<std::uint64_t, std::vector<std::int64_t>> spreads;
    std::unordered_set<std::uint64_t> kept;
    for (const SourceGame& g : result.games) kept.insert(g.game_id);
    SeasonCheck lines_season(lerr, (*lcol)[kLinesSeason] + 1);
    if (games_season.Season()) lines_season.Expect(*games_season.Season());
    bool any_known = false;
    for (const CsvTableRow& row : lines.rows) {
        const auto field = [&](LinesColumn c) -> const std::string& {
            return row.fields[(*lcol)[c]];
        };
        const auto fail = [&](LinesColumn c, std::string message) {
            lerr.push_back({row.line, (*lcol)[c] + 1, std::move(message)});
        };
        lines_season.Check(row.line, field(kLinesSeason));
        const std::string& id = field(kLinesGameId);
        std::optional<std::uint64_t> game;
        if (AllDigits(id, kMaxIdDigits)) {
            game = DigitsValue(id);
            any_known = any_known || id_lines.contains(*game);
        } else {
            fail(kLinesGameId, QuoteForMessage(id) + " is not a game_id (a whole number)");
        }
        const std::string& text = field(kLinesSpread);
        if (text.empty()) continue;
        const auto spread = ParseSourceSpread(text);
        if (!spread) {
            fail(kLinesSpread,
                 QuoteForMessage(text) + " is not a spread (a number of at most 3 decimals)");
        } else if (*spread >= kMaxSpreadThousandths || *spread <= -kMaxSpreadThousandths) {
            fail(kLinesSpread, QuoteForMessage(text) + " is not a spread; it is below 100 points");
        } else if (game && kept.contains(*game)) {
            spreads[*game].push_back(*spread);
        }
    }
    lines_season.Finish(games_season.Season() ? std::string("the games file")
                                              : "line " + std::to_string(lines_season.FirstLine()));
    if (!lines.rows.empty() && !any_known && !id_lines.empty()) {
        lerr.push_back({lines.rows.front().line, (*lcol)[kLinesGameId] + 1,
                        "no game_id of this file is in the games file: the lines of other games "
                        "or another season"});
    }
    std::stable_sort(lerr.begin(), lerr.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });

    for (SourceGame& g : result.games) {
        if (const auto it = spreads.find(g.game_id); it != spreads.end()) {
            g.spread = MedianSpreadText(std::move(it->second));
            ++result.with_line;
        }
    }
    std::stable_sort(result.games.begin(), result.games.end(),
                     [](const SourceGame& a, const SourceGame& b) {
                         return a.date != b.date ? a.date < b.date : a.game_id < b.game_id;
                     });
    std::stable_sort(gerr.begin(), gerr.end(),
                     [](const CsvError& a, const CsvError& b) { return a.line < b.line; });
    if (!result.Good()) result.games.clear();
    return result;
}

std::string SourceGamesToCsv(const std::vector<SourceGame>& games) {
    std::string out;
    for (const std::string_view column : kSeasonColumns) {
        if (!out.empty()) out += ',';
        out += column;
    }
    out += '\n';
    const auto division = [](Division d) { return d == Division::Fbs ? "fbs" : "fcs"; };
    const auto points = [](const std::optional<int>& p) {
        return p ? std::to_string(*p) : std::string();
    };
    for (const SourceGame& g : games) {
        out += CsvLine({g.date, g.week, g.season_type, g.neutral ? "1" : "0", g.home,
                        division(g.home_division), g.away, division(g.away_division),
                        points(g.home_points), points(g.away_points), g.spread});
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
    return line;
}

}  // namespace gt
