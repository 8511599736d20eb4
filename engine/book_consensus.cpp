// The consensus of the books on a game: the median of each number over them, with the openers
// that are errors of the export left out, and the money lines' median in decimal odds.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/source_import.hpp"  // BookLine, SourceGame and the reaches of the openers

namespace gt {
namespace {

std::int64_t Magnitude(std::int64_t v) {
    return v < 0 ? -v : v;
}

// Twice the median of values, so that the mean of the two middle ones stays exact.
std::optional<std::int64_t> DoubledMedian(std::vector<std::int64_t> values) {
    if (values.empty()) return std::nullopt;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? 2 * values[n / 2] : values[n / 2 - 1] + values[n / 2];
}

}  // namespace

std::string MedianSpreadText(std::vector<std::int64_t> thousandths) {
    if (thousandths.empty()) return {};
    // Twice the median keeps the mean of the two middle values exact: in 1/2000 of a point,
    // then 1/10000.
    const std::int64_t scaled = *DoubledMedian(std::move(thousandths)) * 5;
    const std::int64_t magnitude = Magnitude(scaled);
    std::string text = scaled < 0 ? "-" : "";
    text += std::to_string(magnitude / 10000);
    std::string fraction = std::to_string(10000 + magnitude % 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) text += "." + fraction;
    return text;
}

namespace {

// Whether an opener is an error of the export rather than a line a book posted.
bool OpenerIsAnError(std::int64_t open, std::optional<std::int64_t> close,
                     std::optional<std::int64_t> doubled_median_close, std::int64_t reach) {
    if (!close) return false;
    if (Magnitude(open - *close) >= reach) return true;
    constexpr std::int64_t kSignedFromZero = 3'000;
    if ((open < 0) != (*close < 0) && Magnitude(open) >= kSignedFromZero &&
        Magnitude(*close) >= kSignedFromZero) {
        return true;
    }
    return doubled_median_close &&
           Magnitude(2 * *close - *doubled_median_close) > 2 * kBookCloseReach;
}

// The median of one number over the books, with openers checked against their book's close.
// pick gives a book's number, close its close; left_out counts the openers refused.
template <typename Pick, typename Close>
std::string MedianOver(const std::vector<BookLine>& books, const Pick& pick, const Close& close,
                       std::int64_t reach, std::size_t* left_out) {
    std::vector<std::int64_t> closes;
    for (const BookLine& b : books) {
        if (const auto c = close(b)) closes.push_back(*c);
    }
    const std::optional<std::int64_t> median_close = DoubledMedian(closes);
    std::vector<std::int64_t> values;
    for (const BookLine& b : books) {
        const std::optional<std::int64_t> v = pick(b);
        if (!v) continue;
        if (left_out && OpenerIsAnError(*v, close(b), median_close, reach)) {
            ++*left_out;
        } else {
            values.push_back(*v);
        }
    }
    return MedianSpreadText(std::move(values));
}

}  // namespace

std::string MedianMoneylineText(const std::vector<int>& american) {
    if (american.empty()) return {};
    std::vector<double> decimal;
    decimal.reserve(american.size());
    for (const int a : american) {
        decimal.push_back(a > 0 ? 1 + a / 100.0 : 1 + 100.0 / -a);
    }
    std::sort(decimal.begin(), decimal.end());
    const std::size_t n = decimal.size();
    const double median = n % 2 == 1 ? decimal[n / 2] : (decimal[n / 2 - 1] + decimal[n / 2]) / 2;
    const double back = median >= 2 ? (median - 1) * 100 : -100 / (median - 1);
    return std::to_string(std::lround(back));
}

void SummariseBooks(const std::vector<BookLine>& books, SourceGame& g, SourceConversion& c) {
    const auto spread = [](const BookLine& b) { return b.spread; };
    const auto total = [](const BookLine& b) { return b.total; };
    const auto none = [](const BookLine&) { return std::optional<std::int64_t>(); };
    g.spread = MedianOver(books, spread, none, 0, nullptr);
    if (!g.spread.empty()) ++c.with_line;
    g.spread_open = MedianOver(
        books, [](const BookLine& b) { return b.spread_open; }, spread, kSpreadOpenerReach,
        &c.openers_left_out);
    g.total = MedianOver(books, total, none, 0, nullptr);
    g.total_open = MedianOver(
        books, [](const BookLine& b) { return b.total_open; }, total, kTotalOpenerReach,
        &c.total_openers_left_out);
    std::vector<int> home, away;
    for (const BookLine& b : books) {
        if (b.home_moneyline) home.push_back(*b.home_moneyline);
        if (b.away_moneyline) away.push_back(*b.away_moneyline);
    }
    g.home_moneyline = MedianMoneylineText(home);
    g.away_moneyline = MedianMoneylineText(away);
}

}  // namespace gt
