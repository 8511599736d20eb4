// The normal equations of a ratings system written out whole, for checking and measuring the
// product's solves against a plain factorisation of them.
#pragma once

#include <vector>

#include "engine/fit.hpp"

namespace gt::test {

// Unknowns off (T), def (T), mu, h, then the free division means (offense, then defense).
struct NormalEquations {
    struct Entry {
        int row;
        int column;
        double value;
    };
    std::vector<Entry> entries;  // both triangles; entries at the same place add up
    std::vector<double> rhs;
};

// On the games whose entry of use is non-zero (all of them when use is empty).
NormalEquations EquationsOf(const RatingsSystem& system, double lambda,
                            const std::vector<char>& use = {});

// A solution from the solution vector of the normal equations.
Solution FromUnknowns(const RatingsSystem& system, double lambda, const std::vector<double>& x);

}  // namespace gt::test
