/*
 * Turns rows of test data into the bytes of a ratings file, packing one record per row in the
 * order given; no rows give an empty string.
 */
#include "tests/support/program.hpp"

#include "ratings/team_record.hpp"

namespace gt::test {

std::string MakeTeamFile(const std::vector<TeamRow>& rows) {
    std::string bytes;
    for (const TeamRow& r : rows) {
        TeamRecord rec;
        SetTeamName(rec, r.name);
        rec.Offense = r.off;
        rec.Defense = r.def;
        rec.HF = r.hf;
        rec.HD = r.hd;
        rec.RD = r.rd;
        rec.RF = r.rf;
        const TeamRecordBytes b = PackTeam(rec);
        bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    return bytes;
}

}  // namespace gt::test
