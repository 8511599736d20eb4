#include "tests/support/normal_equations.hpp"

#include <cmath>
#include <utility>

namespace gt::test {

NormalEquations EquationsOf(const RatingsSystem& system, double lambda,
                            const std::vector<char>& use) {
    const RidgeTargets& targets = system.Targets();
    const int T = static_cast<int>(targets.off.size());
    const int means = system.Means();
    const int kMu = 2 * T, kH = 2 * T + 1;
    NormalEquations n;
    n.rhs.assign(2 * T + 2 + 2 * means, 0);
    const auto add = [&](int r, int c, double v) { n.entries.push_back({r, c, v}); };
    // One equation: sum of coef * x = y, its outer product into the normal equations.
    const auto equation = [&](const std::vector<std::pair<int, double>>& coef, double y) {
        for (const auto& [r, a] : coef) {
            n.rhs[r] += a * y;
            for (const auto& [c, b] : coef) add(r, c, a * b);
        }
    };
    double at_home = 0, equations = 0;
    const auto games = system.Games();
    for (std::size_t k = 0; k < games.size(); ++k) {
        if (!use.empty() && (k >= use.size() || !use[k])) continue;
        const FitGame& g = games[k];
        std::vector<std::pair<int, double>> home = {{kMu, 1}, {g.home, 1}, {T + g.away, -1}};
        if (!g.neutral) home.emplace_back(kH, 1);
        equation(home, g.home_points);
        equation({{kMu, 1}, {g.away, 1}, {T + g.home, -1}}, g.away_points);
        at_home += g.neutral ? 0 : 1;
        equations += 2;
    }
    const double sq = std::sqrt(lambda);
    for (int i = 0; i < T; ++i) {
        for (const int side : {0, 1}) {
            std::vector<std::pair<int, double>> coef = {{side * T + i, sq}};
            if (const int m = system.MeanOf(i); m >= 0) {
                coef.emplace_back(2 * T + 2 + side * means + m, -sq);
            }
            equation(coef, sq * (side == 0 ? targets.off[i] : targets.def[i]));
        }
    }
    if (targets.h) {
        equation({{kH, sq}}, sq * *targets.h);
    } else if (at_home == 0) {
        add(kH, kH, 1);
    }
    if (equations == 0) add(kMu, kMu, 1);
    return n;
}

Solution FromUnknowns(const RatingsSystem& system, double lambda, const std::vector<double>& x) {
    const std::size_t T = system.Targets().off.size();
    Solution s;
    s.lambda = lambda;
    s.off.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(T));
    s.def.assign(x.begin() + static_cast<std::ptrdiff_t>(T),
                 x.begin() + static_cast<std::ptrdiff_t>(2 * T));
    s.mu = x[2 * T];
    s.h = x[2 * T + 1];
    return s;
}

}  // namespace gt::test
