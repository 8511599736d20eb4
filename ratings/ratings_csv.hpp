// The ratings file as CSV text and its checks: the logic behind the gridtip-ratings tool, kept
// here so that it can be tested without running the tool.
//
// CSV form: a header line "name,offense,defense,hf,hd,rd,rf", then one line per record in record
// order, fields separated by commas, a field that needs it enclosed in double quotes with its
// quotes doubled (RFC 4180). Text is UTF-8; names hold the code page 437 characters of the file
// as their Unicode glyphs. A name is written without its trailing blanks and trailing NULs; the
// file pads a name with blanks, so a name that ended in NULs comes back ending in blanks. Every
// other character, a NUL inside a name included (as U+0000), round-trips unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/csv.hpp"
#include "ratings/team_file.hpp"
#include "ratings/team_record.hpp"
#include "ratings/tool_io.hpp"

namespace gt {

inline constexpr std::string_view kTeamsCsvHeader = "name,offense,defense,hf,hd,rd,rf";
inline constexpr std::size_t kTeamsCsvFields = 7;
// The longest ratings file the tool reads: the most records and a partial one after them (which
// export leaves out with a warning and check reports).
inline constexpr std::size_t kMaxTeamFileBytes =
    kMaxTeamRecords * kTeamRecordLength + (kTeamRecordLength - 1);
// The longest ratings CSV the tool reads. A row without leading zeros is at most 118 bytes: a
// quoted name of 24 characters of up to 3 UTF-8 bytes (74), six ratings of up to 6 characters
// with their commas (42), CR LF (2). The bound allows 256 bytes for the header and for each of
// 32,767 rows, 8 MiB, so that no file a person or a spreadsheet writes comes near it.
inline constexpr std::size_t kMaxCsvRowBytes = 256;
inline constexpr std::size_t kMaxTeamsCsvBytes = kMaxCsvRowBytes * (kMaxTeamRecords + 1);
// What a user expects of the two strength ratings; the file itself allows any 16-bit value.
inline constexpr int kPlausibleRatingMin = 0;
inline constexpr int kPlausibleRatingMax = 99;
// The team lists always show this many records: TeamListSize, as a count of them.
inline constexpr std::size_t kListedTeams = TeamListSize;

// ---- Records and bytes ----

// The whole records of a file's contents, in record order; bytes after the last whole record
// are left out (see TrailingBytes).
std::vector<TeamRecord> RecordsFromBytes(std::string_view bytes);
std::size_t TrailingBytes(std::string_view bytes);
std::string RecordsToBytes(const std::vector<TeamRecord>& records);

// ---- Export ----

// The name of a record as it appears in the CSV text (before quoting): trailing blanks and NULs
// dropped, code page 437 as UTF-8.
std::string CsvTeamName(const TeamRecord& record);

// The header line and one line per record, each ended by LF.
std::string TeamsToCsv(const std::vector<TeamRecord>& records);

// ---- Import ----

// The names of the seven columns, for naming a fault's field.
const std::vector<std::string>& TeamsCsvColumns();

// "line 3, field 2 (offense): ..." or "line 3: ...".
std::string DescribeCsvError(const CsvError& error);

struct CsvImport {
    std::vector<TeamRecord> records;  // meaningful only when errors is empty
    std::vector<CsvError> errors;     // in the order of the text
};

// Reads the CSV form. Strict by design, so that a mistake is reported rather than guessed at:
// the header line is required; every row has exactly 7 fields; a name has at most 24 code page
// 437 characters and no control characters (an empty name is allowed); a rating is a whole
// number in -32768..32767 written as digits with an optional + or - sign and nothing else (no
// blanks, no decimal point). A UTF-8 byte order mark at the start is skipped; lines may end
// with LF or CR LF; an empty line is an error.
CsvImport TeamsFromCsv(std::string_view text);

// ---- Check ----

struct CheckReport {
    std::size_t records = 0;
    std::size_t bytes = 0;
    std::vector<std::string> problems;  // empty when nothing would surprise a user
};

// Looks for what would surprise a user of the program: a length that is not whole records, a
// record count other than the 195 that the team lists show or too large for the Teams screen to
// count, empty names, NUL or control characters in names, names beginning with a blank,
// duplicate names (ignoring case), situation flags other than 0 and 1, and strength ratings
// outside 0..99.
CheckReport CheckTeamFile(std::string_view bytes);

// ---- Files ----

// The contents of a ratings file; FileError when it is not a regular file or is longer than
// kMaxTeamFileBytes.
std::string ReadTeamFileBytes(const ToolPath& path);

// The text of a ratings CSV, a file or the standard input; FileError when it is not a regular
// file or is longer than kMaxTeamsCsvBytes.
std::string ReadTeamsCsvText(const ToolPath& path, std::istream& standard_input);

}  // namespace gt
