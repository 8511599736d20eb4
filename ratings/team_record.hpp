// One team of the ratings file: 24 name bytes, then six little-endian 16-bit signed integers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gt {

inline constexpr std::size_t kTeamNameLength = 24;
inline constexpr std::size_t kTeamRecordLength = 36;

struct TeamRecord {
    std::array<char, kTeamNameLength> Team{};  // blank-padded, no terminator
    std::int16_t Offense = 0;
    std::int16_t Defense = 0;
    std::int16_t HF = 0;
    std::int16_t HD = 0;
    std::int16_t RD = 0;
    std::int16_t RF = 0;

    bool operator==(const TeamRecord&) const = default;
};

using TeamRecordBytes = std::array<unsigned char, kTeamRecordLength>;

// Field by field, fixed byte order: never a copy of the struct's memory.
TeamRecordBytes PackTeam(const TeamRecord& record);
TeamRecord UnpackTeam(const TeamRecordBytes& bytes);

// The 24 characters of Team as a text, trailing blanks and NULs included.
std::string TeamName(const TeamRecord& record);

// Stores a text into Team: the first 24 characters, the rest blanks.
void SetTeamName(TeamRecord& record, std::string_view text);

}  // namespace gt
