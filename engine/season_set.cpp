#include "engine/season_set.hpp"

#include <algorithm>
#include <ostream>
#include <string_view>
#include <unordered_set>

#include "base/message_text.hpp"
#include "engine/backtest.hpp"

namespace gt {

int SeasonYear(const std::vector<Game>& games) {
    if (games.empty()) return 0;
    const int first =
        std::min_element(games.begin(), games.end(), [](const Game& a, const Game& b) {
            return a.day < b.day;
        })->day;
    const std::string date = DateText(first);
    const int year = std::stoi(date.substr(0, 4));
    return date.substr(5, 2) < "07" ? year - 1 : year;
}

std::optional<SeasonFile> MakeSeason(std::vector<Game> games, const std::string& name,
                                     std::ostream& err) {
    // Views of the games' names, which stay where they are until the games are sorted.
    std::unordered_set<std::string_view> teams;
    std::size_t past_bound = 0;  // the line of the first team over the bound
    for (const Game& g : games) {
        for (const std::string* team : {&g.home, &g.away}) {
            if (teams.insert(*team).second && teams.size() == kMaxSeasonTeams + 1) {
                past_bound = g.line;
            }
        }
    }
    if (teams.size() > kMaxSeasonTeams) {
        err << name << ": line " << past_bound << ": " << teams.size()
            << " teams; a season has at most " << kMaxSeasonTeams << " (a real one about 265)\n";
        return std::nullopt;
    }
    // A file is most often in date order already, and then sorting it would change nothing.
    const auto by_day = [](const Game& a, const Game& b) { return a.day < b.day; };
    if (!std::is_sorted(games.begin(), games.end(), by_day)) {
        std::stable_sort(games.begin(), games.end(), by_day);
    }
    if (const auto weeks = BacktestWeeks(games); weeks.size() > kMaxSeasonWeeks) {
        const Game& first_past = games[weeks[kMaxSeasonWeeks].games.front()];
        err << name << ": line " << first_past.line << ": more than " << kMaxSeasonWeeks
            << " weeks (" << weeks.size() << "); a season has at most " << kMaxSeasonWeeks
            << " (a real one about 25)\n";
        return std::nullopt;
    }
    SeasonFile s;
    s.year = SeasonYear(games);
    s.name = name;
    const auto played = static_cast<std::size_t>(
        std::count_if(games.begin(), games.end(), [](const Game& g) { return g.played; }));
    if (played == games.size()) {
        s.games = std::move(games);
    } else {
        s.games.reserve(played);
        s.to_play.reserve(games.size() - played);
        for (Game& g : games) (g.played ? s.games : s.to_play).push_back(std::move(g));
    }
    if (s.games.empty() && !s.to_play.empty()) {
        err << name << ": line " << s.to_play.front().line
            << ": no game played yet; a season needs at least one result\n";
        return std::nullopt;
    }
    return s;
}

std::string SkippedToPlayNote(const std::vector<SeasonFile>& seasons) {
    std::string note;
    for (const SeasonFile& s : seasons) {
        if (s.to_play.empty()) continue;
        note += s.name + ": skipped " + Counted(s.to_play.size(), "game") + " not yet played\n";
    }
    return note;
}

bool OrderSeasons(std::vector<SeasonFile>& seasons, std::ostream& err) {
    std::stable_sort(seasons.begin(), seasons.end(),
                     [](const SeasonFile& a, const SeasonFile& b) { return a.year < b.year; });
    for (std::size_t i = 1; i < seasons.size(); ++i) {
        if (seasons[i].year == seasons[i - 1].year) {
            err << seasons[i].name << ": line " << seasons[i].games.front().line << ": the "
                << seasons[i].year << " season again; " << seasons[i - 1].name
                << " holds it already\n";
            return false;
        }
    }
    return true;
}

std::optional<SeasonFit> FitSeasons(const std::vector<SeasonFile>& seasons,
                                    const ModelParams& params, std::optional<int> through,
                                    bool cross_validate) {
    std::optional<Carried> carried;
    std::optional<SeasonFit> fit;
    for (std::size_t s = 0; s < seasons.size(); ++s) {
        const SeasonFile& season = seasons[s];
        if (through && !season.games.empty() && season.games.front().day >= *through) break;
        if (fit) carried = CarryOver(*fit, params.carry);
        const bool last =
            s + 1 == seasons.size() || (through && seasons[s + 1].games.front().day >= *through);
        FitOptions options{params.ridge, through, params.cap, cross_validate && last};
        options.keep_games = last;  // an earlier season's fit is only carried over
        fit = FitSeason(season.games, options, carried ? &*carried : nullptr);
    }
    return fit;
}

}  // namespace gt
