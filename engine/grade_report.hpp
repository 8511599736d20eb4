// The report of a file of picks graded against the results, for people (80 columns) and as CSV.
#pragma once

#include <string>

#include "engine/grade.hpp"

namespace gt {

// The record by week and in total, with units at each pick's price; the picks against the close;
// the rows that are no bet; the open picks.
std::string GradeReport(const PicksGraded& graded);
std::string GradeCsv(const PicksGraded& graded);

}  // namespace gt
