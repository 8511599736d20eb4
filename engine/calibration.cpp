#include "engine/calibration.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <tuple>

#include "engine/season_file.hpp"

namespace gt {

namespace {

// Whether a fitted figure can be told from zero: its 95% interval leaves it out.
bool Supported(double value, double se) {
    return se > 0 && std::fabs(value) > 1.959963984540054 * se;
}

}  // namespace

bool Calibration::EdgeMatters() const {
    return Supported(cover_slope, cover_slope_se);
}

bool Calibration::HomeMatters() const {
    return Supported(cover_intercept, cover_intercept_se);
}

double NormalCdf(double x) {
    return 0.5 * std::erfc(-x / std::sqrt(2.0));
}

double WinProbability(double margin, double sigma) {
    return NormalCdf(margin / sigma);
}

std::optional<std::size_t> PushRow(double spread) {
    const double points = std::fabs(spread);
    if (points == 0 || points != std::floor(points)) return std::nullopt;
    for (std::size_t k = 0; k < kKeyNumbers.size(); ++k) {
        if (points == kKeyNumbers[k]) return k;
    }
    return kKeyNumbers.size();
}

double PushProbability(const Calibration& c, double spread) {
    const auto row = PushRow(spread);
    return row ? c.push[*row] : 0.0;
}

double CalibratedMargin(const Calibration& c, double screen_margin, bool neutral) {
    return screen_margin + (neutral ? 0.0 : c.home_edge);
}

namespace {

double Logistic(double z) {
    return 1 / (1 + std::exp(-z));
}

}  // namespace

std::pair<double, double> CoverProbabilities(const Calibration& c, double margin, double spread) {
    const double no_push = 1 - PushProbability(c, spread);
    const double home = Logistic((c.HomeMatters() ? c.cover_intercept : 0) +
                                 (c.EdgeMatters() ? c.cover_slope : 0) * (margin + spread));
    return {no_push * home, no_push * (1 - home)};
}

bool ValidAmericanOdds(int odds) {
    return std::abs(odds) >= 100;
}

double WinPayout(int odds) {
    return odds > 0 ? odds / 100.0 : 100.0 / -odds;
}

double BreakEven(int odds) {
    return 1 / (1 + WinPayout(odds));
}

double ExpectedValue(int odds, double p_win, double p_push) {
    return p_win * WinPayout(odds) - (1 - p_win - p_push);
}

double NoVigHome(int home_odds, int away_odds) {
    const double home = BreakEven(home_odds), away = BreakEven(away_odds);
    return home / (home + away);
}

MatchupChances ChancesOf(const Calibration& c, double screen_margin, bool neutral,
                         std::optional<double> spread, int price, std::optional<MoneyLines> money) {
    MatchupChances m;
    const double line = spread.value_or(0);
    m.margin = CalibratedMargin(c, screen_margin, neutral);
    m.model_win = WinProbability(m.margin, c.model_sigma);
    if (spread) m.line_win = WinProbability(-line, c.line_sigma);
    m.push = PushProbability(c, line);
    std::tie(m.home_cover, m.visitor_cover) = CoverProbabilities(c, m.margin, line);
    m.price = price;
    m.home_value = ExpectedValue(price, m.home_cover, m.push);
    m.visitor_value = ExpectedValue(price, m.visitor_cover, m.push);
    if (money) {
        m.money = money;
        m.no_vig_win = NoVigHome(money->home, money->away);
        m.home_money_value = ExpectedValue(money->home, m.model_win);
        m.away_money_value = ExpectedValue(money->away, 1 - m.model_win);
        m.home_money_market_value = ExpectedValue(money->home, *m.no_vig_win);
        m.away_money_market_value = ExpectedValue(money->away, 1 - *m.no_vig_win);
    }
    return m;
}

std::vector<CalibrationGame> CalibrationGames(const BacktestResult& result,
                                              const std::vector<SeasonFile>& seasons) {
    std::vector<CalibrationGame> out;
    std::size_t lined = 0;
    for (std::size_t s = 0; s < result.seasons.size() && s < seasons.size(); ++s) {
        if (!result.seasons[s].scored) continue;
        lined += static_cast<std::size_t>(
            std::count_if(seasons[s].games.begin(), seasons[s].games.end(),
                          [](const Game& g) { return g.spread.has_value(); }));
    }
    out.reserve(lined);
    for (std::size_t s = 0; s < result.seasons.size() && s < seasons.size(); ++s) {
        const SeasonResult& season = result.seasons[s];
        if (!season.scored) continue;
        const std::vector<Game>& games = seasons[s].games;
        std::vector<const GradedGame*> graded(games.size(), nullptr);
        for (const WeekResult& w : season.weeks) {
            if (!w.graded || w.early) continue;
            for (const GradedGame& g : w.games) graded[g.game] = &g;
        }
        for (std::size_t k = 0; k < games.size(); ++k) {
            const Game& game = games[k];
            if (!game.spread) continue;
            out.push_back({season.year, game.neutral, game.Margin(), *game.spread,
                           graded[k] ? graded[k]->decision.home_margin : 0, game.home_moneyline,
                           game.away_moneyline, graded[k] != nullptr});
        }
    }
    return out;
}

namespace {

// The logistic fit of y on a + b x by Newton's method, with the standard errors from the
// inverse of the information at the end.
struct LogisticFit {
    double a = 0, b = 0, se_a = 0, se_b = 0;
};
LogisticFit FitLogistic(const std::vector<std::pair<double, bool>>& points) {
    LogisticFit f;
    double i00 = 0, i01 = 0, i11 = 0;
    for (int iteration = 0; iteration < 100; ++iteration) {
        double g0 = 0, g1 = 0;
        i00 = i01 = i11 = 0;
        for (const auto& [x, y] : points) {
            const double p = Logistic(f.a + f.b * x);
            const double w = p * (1 - p);
            g0 += (y ? 1.0 : 0.0) - p;
            g1 += ((y ? 1.0 : 0.0) - p) * x;
            i00 += w;
            i01 += w * x;
            i11 += w * x * x;
        }
        const double det = i00 * i11 - i01 * i01;
        if (!(det > 0)) break;
        const double da = (i11 * g0 - i01 * g1) / det;
        const double db = (i00 * g1 - i01 * g0) / det;
        f.a += da;
        f.b += db;
        if (std::fabs(da) < 1e-12 && std::fabs(db) < 1e-12) break;
    }
    const double det = i00 * i11 - i01 * i01;
    if (det > 0) {
        f.se_a = std::sqrt(i11 / det);
        f.se_b = std::sqrt(i00 / det);
    }
    return f;
}

// The margins of a fit by their distinct values: the screen's margins are whole points (plus
// the home edge where there is one) and the line's half points, so some thousands of games
// hold a few hundred values. Each game keeps the place of its value and of who won.
struct DistinctMargins {
    std::vector<std::pair<double, bool>> values;
    std::vector<std::uint32_t> of_game;
};

DistinctMargins Distinct(const std::vector<std::pair<double, bool>>& margins) {
    // Told apart by their bits, so that no two values that differ in any way are taken as one.
    const auto key = [](const std::pair<double, bool>& m) {
        return std::pair{std::bit_cast<std::uint64_t>(m.first), m.second};
    };
    DistinctMargins d;
    d.values = margins;
    std::sort(d.values.begin(), d.values.end(),
              [&](const auto& a, const auto& b) { return key(a) < key(b); });
    d.values.erase(std::unique(d.values.begin(), d.values.end(),
                               [&](const auto& a, const auto& b) { return key(a) == key(b); }),
                   d.values.end());
    d.of_game.reserve(margins.size());
    for (const auto& m : margins) {
        const auto at =
            std::lower_bound(d.values.begin(), d.values.end(), m,
                             [&](const auto& a, const auto& b) { return key(a) < key(b); });
        d.of_game.push_back(static_cast<std::uint32_t>(at - d.values.begin()));
    }
    return d;
}

// The spread at which a normal error best accounts for who won: the maximum of the likelihood
// of the winners, by golden-section search (the log likelihood is unimodal in the spread).
double WinnerSigma(const std::vector<std::pair<double, bool>>& margins) {
    const DistinctMargins distinct = Distinct(margins);
    std::vector<double> cost(distinct.values.size());
    // Each game's term is its value's, computed once, and the terms are added in the games'
    // order: the sum is the one of adding each game's term as it comes, to the last bit.
    const auto loss = [&](double sigma) {
        for (std::size_t v = 0; v < cost.size(); ++v) {
            const auto& [margin, home_won] = distinct.values[v];
            const double p = WinProbability(margin, sigma);
            cost[v] = std::log(std::max(1e-12, home_won ? p : 1 - p));
        }
        double sum = 0;
        for (const std::uint32_t v : distinct.of_game) sum -= cost[v];
        return sum;
    };
    const double ratio = (std::sqrt(5.0) - 1) / 2;
    double low = 1, high = 60;
    double a = high - ratio * (high - low), b = low + ratio * (high - low);
    double fa = loss(a), fb = loss(b);
    while (high - low > 1e-7) {
        if (fa < fb) {
            high = b;
            b = a;
            fb = fa;
            a = high - ratio * (high - low);
            fa = loss(a);
        } else {
            low = a;
            a = b;
            fa = fb;
            b = low + ratio * (high - low);
            fb = loss(b);
        }
    }
    return (low + high) / 2;
}

}  // namespace

std::optional<Calibration> FitCalibration(const std::vector<CalibrationGame>& games, int first,
                                          int last) {
    std::vector<const CalibrationGame*> used;
    Calibration c;
    std::array<int, kKeyNumbers.size() + 1> pushes{};
    for (const CalibrationGame& g : games) {
        if (g.year < first || g.year > last) continue;
        if (g.graded) used.push_back(&g);
        if (const auto row = PushRow(g.spread)) {
            ++c.push_games[*row];
            pushes[*row] += g.margin + g.spread == 0;
        }
    }
    if (used.empty()) return std::nullopt;
    c.first = first;
    c.last = last;
    c.games = static_cast<int>(used.size());
    double home_sum = 0;
    int at_home = 0;
    for (const CalibrationGame* g : used) {
        if (!g->neutral) {
            home_sum += g->margin - g->screen_margin;
            ++at_home;
        }
    }
    c.home_edge = at_home > 0 ? home_sum / at_home : 0;
    std::vector<std::pair<double, bool>> covers, model_wins, line_wins;
    for (const CalibrationGame* g : used) {
        const double margin = CalibratedMargin(c, g->screen_margin, g->neutral);
        if (g->margin != 0) {
            model_wins.emplace_back(margin, g->margin > 0);
            line_wins.emplace_back(-g->spread, g->margin > 0);
        }
        const double beat = g->margin + g->spread;
        if (beat != 0) covers.emplace_back(margin + g->spread, beat > 0);
    }
    c.model_sigma = WinnerSigma(model_wins);
    c.line_sigma = WinnerSigma(line_wins);
    for (std::size_t k = 0; k < c.push.size(); ++k) {
        c.push[k] = c.push_games[k] > 0 ? static_cast<double>(pushes[k]) / c.push_games[k] : 0;
    }
    const LogisticFit fit = FitLogistic(covers);
    c.cover_intercept = fit.a;
    c.cover_slope = fit.b;
    c.cover_intercept_se = fit.se_a;
    c.cover_slope_se = fit.se_b;
    c.cover_games = static_cast<int>(covers.size());
    return c;
}

namespace {

constexpr std::string_view kColumns[] = {"name", "value", "standard_error", "games"};

std::string PushName(std::size_t row) {
    return "push_" + (row < kKeyNumbers.size() ? std::to_string(kKeyNumbers[row]) : "other");
}

// The rows of the file, each with the field of the calibration it fills.
struct Row {
    std::string name;
    double* value;  // nothing for a count alone
    double* se;     // nothing where the figure has no standard error
    int* games;     // nothing where it has no count
    bool whole;     // a season, written without a fraction
    double lowest;
    double highest;
};

std::vector<Row> Rows(Calibration& c, double& first, double& last) {
    std::vector<Row> rows = {
        {"first_season", &first, nullptr, nullptr, true, 1869, 9999},
        {"last_season", &last, nullptr, nullptr, true, 1869, 9999},
        {"games", nullptr, nullptr, &c.games, false, 0, 0},
        {"home_edge", &c.home_edge, nullptr, nullptr, false, -50, 50},
        {"model_sigma", &c.model_sigma, nullptr, nullptr, false, 0.01, 100},
        {"line_sigma", &c.line_sigma, nullptr, nullptr, false, 0.01, 100},
    };
    for (std::size_t k = 0; k < c.push.size(); ++k) {
        rows.push_back({PushName(k), &c.push[k], nullptr, &c.push_games[k], false, 0, 1});
    }
    rows.push_back({"cover_intercept", &c.cover_intercept, &c.cover_intercept_se, &c.cover_games,
                    false, -50, 50});
    rows.push_back(
        {"cover_slope", &c.cover_slope, &c.cover_slope_se, &c.cover_games, false, -50, 50});
    return rows;
}

}  // namespace

std::string CalibrationCsv(const Calibration& calibration) {
    Calibration c = calibration;
    double first = c.first, last = c.last;
    std::string out = CsvLine({kColumns[0], kColumns[1], kColumns[2], kColumns[3]});
    for (const Row& row : Rows(c, first, last)) {
        out +=
            CsvLine({row.name,
                     !row.value  ? ""
                     : row.whole ? Fixed(*row.value, 0)
                                 : Fixed(*row.value, 6),
                     row.se ? Fixed(*row.se, 6) : "", row.games ? std::to_string(*row.games) : ""});
    }
    return out;
}

// A row's value, standard error and count of games into its figure, each where the figure has
// one; a field it has no use for must be empty.
template <typename Fault>
void ReadFigure(const Row& figure, const CsvTableRow& row, const HeaderColumns& columns,
                const Fault& fault) {
    std::string problem;
    const std::string& value_text = row.fields[columns[1]];
    const auto value = figure.value ? ParseDecimal(value_text, problem) : std::nullopt;
    if (!figure.value) {
        if (!value_text.empty()) {
            fault(row.line, columns[1], figure.name + " is a count alone: leave value empty");
        }
    } else if (!value) {
        fault(row.line, columns[1], problem);
    } else if (*value < figure.lowest || *value > figure.highest ||
               (figure.whole && *value != std::floor(*value))) {
        fault(row.line, columns[1],
              figure.name + " must be " + (figure.whole ? "a whole number " : "") + "from " +
                  Shortest(figure.lowest) + " to " + Shortest(figure.highest));
    } else {
        *figure.value = *value;
    }
    const std::string& se_text = row.fields[columns[2]];
    if (figure.se) {
        const auto se = ParseDecimal(se_text, problem);
        if (!se || *se < 0) {
            fault(row.line, columns[2], se ? "a standard error cannot be negative" : problem);
        } else {
            *figure.se = *se;
        }
    } else if (!se_text.empty()) {
        fault(row.line, columns[2], figure.name + " has no standard error: leave it empty");
    }
    const std::string& games_text = row.fields[columns[3]];
    if (figure.games) {
        const auto games = ParseCount(games_text, 0, problem);
        if (!games) {
            fault(row.line, columns[3], problem);
        } else {
            *figure.games = *games;
        }
    } else if (!games_text.empty()) {
        fault(row.line, columns[3], figure.name + " has no count of games: leave it empty");
    }
}

CalibrationRead CalibrationFromCsv(std::string_view text) {
    CalibrationRead read;
    CsvTable table = ReadCsvTable(text);
    read.header = table.header;
    read.errors = std::move(table.errors);
    const auto columns = ReadColumns(read.header, kColumns, read.errors);
    if (!columns) return read;
    Calibration c;
    double first = 0, last = 0;
    std::vector<Row> rows = Rows(c, first, last);
    std::map<std::string, std::size_t> seen;  // the line each row was read on
    const auto fault = [&](std::size_t line, std::size_t column, const std::string& message) {
        read.errors.push_back({line, column + 1, message});
    };
    for (const CsvTableRow& row : table.rows) {
        const std::string& name = row.fields[(*columns)[0]];
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&](const Row& r) { return EqualIgnoringCase(r.name, name); });
        if (it == rows.end()) {
            fault(row.line, (*columns)[0],
                  "no figure of a calibration is called \"" + name.substr(0, 40) + "\"");
            continue;
        }
        if (const auto [at, fresh] = seen.try_emplace(it->name, row.line); !fresh) {
            fault(row.line, (*columns)[0],
                  it->name + " is given twice (first on line " + std::to_string(at->second) + ")");
            continue;
        }
        ReadFigure(*it, row, *columns, fault);
    }
    const std::size_t end = table.rows.empty() ? 2 : table.rows.back().line + 1;
    for (const Row& row : rows) {
        if (!seen.contains(row.name)) {
            read.errors.push_back({end, 0, "the file ends without a row " + row.name});
        }
    }
    if (read.errors.empty() && first > last) {
        read.errors.push_back(
            {seen["first_season"], (*columns)[1] + 1, "first_season is after last_season"});
    }
    if (!read.errors.empty()) return read;
    c.first = static_cast<int>(first);
    c.last = static_cast<int>(last);
    read.calibration = c;
    return read;
}

}  // namespace gt
