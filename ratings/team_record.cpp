/*
 * Converts a team between its in-memory struct and the 36-byte file layout, and gets and sets its
 * blank-padded name; nothing here checks values, so all 16-bit ratings and name bytes pass through
 * unchanged.
 */
#include "ratings/team_record.hpp"

#include <algorithm>

namespace gt {
namespace {

void PutInt16(TeamRecordBytes& bytes, std::size_t at, std::int16_t value) {
    // Going through unsigned makes the shift well defined for negatives: -2 becomes 0xFFFE, stored
    // as FE FF.
    const auto bits = static_cast<std::uint16_t>(value);
    bytes[at] = static_cast<unsigned char>(bits & 0xFF);
    bytes[at + 1] = static_cast<unsigned char>(bits >> 8);
}

std::int16_t GetInt16(const TeamRecordBytes& bytes, std::size_t at) {
    const auto bits = static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
    return static_cast<std::int16_t>(bits);
}

}  // namespace

TeamRecordBytes PackTeam(const TeamRecord& record) {
    TeamRecordBytes bytes{};
    for (std::size_t i = 0; i < kTeamNameLength; ++i) {
        bytes[i] = static_cast<unsigned char>(record.Team[i]);
    }
    // These offsets are the file format; UnpackTeam must use the same ones.
    PutInt16(bytes, 24, record.Offense);
    PutInt16(bytes, 26, record.Defense);
    PutInt16(bytes, 28, record.HF);
    PutInt16(bytes, 30, record.HD);
    PutInt16(bytes, 32, record.RD);
    PutInt16(bytes, 34, record.RF);
    return bytes;
}

TeamRecord UnpackTeam(const TeamRecordBytes& bytes) {
    TeamRecord record;
    for (std::size_t i = 0; i < kTeamNameLength; ++i) {
        record.Team[i] = static_cast<char>(bytes[i]);
    }
    record.Offense = GetInt16(bytes, 24);
    record.Defense = GetInt16(bytes, 26);
    record.HF = GetInt16(bytes, 28);
    record.HD = GetInt16(bytes, 30);
    record.RD = GetInt16(bytes, 32);
    record.RF = GetInt16(bytes, 34);
    return record;
}

std::string TeamName(const TeamRecord& record) {
    return std::string(record.Team.data(), record.Team.size());
}

void SetTeamName(TeamRecord& record, std::string_view text) {
    // Blanking first keeps the tail of a longer old name from surviving; text must therefore not
    // view record.Team itself.
    record.Team.fill(' ');
    std::copy_n(text.begin(), std::min(text.size(), kTeamNameLength), record.Team.begin());
}

}  // namespace gt
