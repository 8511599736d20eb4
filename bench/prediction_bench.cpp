// The work of one timer tick on the Matchups screen: the ten field texts read back as numbers,
// then both decisions.
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "base/numconv.hpp"
#include "ratings/prediction.hpp"

namespace {

// Field texts as the screen holds them: ratings written by IntToText, spreads as typed.
const std::array<std::string, 10> kFields = {" 30", " 10", " 1", " 0", " 20",
                                             " 25", " 1",  " 0", "",   "3.5"};

void BM_MatchupTick(benchmark::State& state) {
    for (auto _ : state) {
        gt::MatchupInputs in;
        in.homeOff = gt::TextToNumber(kFields[0]);
        in.homeDef = gt::TextToNumber(kFields[1]);
        in.homeHF = gt::TextToNumber(kFields[2]);
        in.homeHD = gt::TextToNumber(kFields[3]);
        in.visOff = gt::TextToNumber(kFields[4]);
        in.visDef = gt::TextToNumber(kFields[5]);
        in.visRd = gt::TextToNumber(kFields[6]);
        in.visRF = gt::TextToNumber(kFields[7]);
        in.homeFav = gt::TextToNumber(kFields[8]);
        in.visFav = gt::TextToNumber(kFields[9]);
        benchmark::DoNotOptimize(gt::PredictWinner(in));
        benchmark::DoNotOptimize(gt::RecommendBet(in));
    }
}
BENCHMARK(BM_MatchupTick);

void BM_Decisions(benchmark::State& state) {
    gt::MatchupInputs in{30, 10, 1, 0, 20, 25, 1, 0, 0, 3.5};
    for (auto _ : state) {
        benchmark::DoNotOptimize(in);
        benchmark::DoNotOptimize(gt::PredictWinner(in));
        benchmark::DoNotOptimize(gt::RecommendBet(in));
    }
}
BENCHMARK(BM_Decisions);

}  // namespace
