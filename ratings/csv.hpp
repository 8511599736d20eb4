// CSV text as every file of gridtip-ratings writes it (RFC 4180 quoting, LF or CR LF, a UTF-8
// byte order mark skipped): one tokeniser, one reader of tables with a header line, one way of
// naming a fault and one printer of faults, shared by the ratings CSV and the season files.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gt {

class ToolPath;

// Letters compared as ASCII, without the locale: header names, divisions, team names.
char AsciiLower(char c);
std::string AsciiLower(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);

// A field as CSV writes it: quoted when it holds a comma, a quote, CR or LF, or begins or ends
// with a blank.
std::string CsvField(std::string_view text);

// A row as CSV writes it: each field as CsvField writes it, separated by commas, ended by LF.
std::string CsvLine(std::initializer_list<std::string_view> fields);
std::string CsvLine(const std::vector<std::string>& fields);

// A fault in a CSV text: its line (from 1), its field (from 1; 0 when it concerns the line as a
// whole) and what is wrong.
struct CsvError {
    std::size_t line = 0;
    std::size_t field = 0;
    std::string message;
    bool stopped_reading = false;  // the fault that says reading stopped here, after the others
};

// "line 3, field 2 (offense): ..." or "line 3: ...", the field named from columns when it has
// a name there. Input in the text is escaped, so the result can be printed as it stands.
std::string DescribeCsvError(const CsvError& error, const std::vector<std::string>& columns);

// A file's faults are printed up to this many, then how many more; a wrong file would otherwise
// flood the terminal.
inline constexpr std::size_t kMaxReportedFaults = 20;

// Prints the first kMaxReportedFaults faults as "FILE: line ...", then "FILE: ... and N more",
// and, when reading stopped early, the fault that says so last.
void PrintCsvFaults(std::ostream& err, const ToolPath& file, const std::vector<CsvError>& errors,
                    const std::vector<std::string>& columns);

// ---- The tokeniser ----

struct CsvRow {
    std::size_t line = 0;  // the line the row begins on
    bool empty_line = false;
    std::vector<std::string> fields;  // the first of them, as many as the caller keeps
    std::size_t field_count = 0;      // all of them, kept or not
    std::optional<CsvError> fault;    // a malformed field; the rest of its line was skipped
};

// Splits a text into rows one at a time, so that a caller stops reading when it has enough. A
// field past the number kept is only counted, so a line of commas costs nothing to hold. An
// empty line is a row of one empty field, marked. An unclosed quote ends the text: its row,
// with the fault, is the last.
class CsvReader {
  public:
    explicit CsvReader(std::string_view text);
    std::optional<CsvRow> Next(std::size_t keep_fields);
    std::size_t line() const { return line_; }  // where reading stands
    // Nothing but line ends after where reading stands: the empty lines an editor or a
    // spreadsheet leaves at the end of a file.
    bool OnlyLineEndsLeft() const;

  private:
    bool AtLineEnd(std::size_t p) const;
    void SkipRestOfLine();
    // One field from where reading stands, into field when keep; the fault, if any, which
    // ends the row.
    std::optional<CsvError> QuotedField(std::size_t field_no, bool keep, std::string& field);
    std::optional<CsvError> PlainField(std::size_t field_no, bool keep, std::string& field);
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    // The first character after pos_ that is not a line end, once OnlyLineEndsLeft has found
    // it: a run of empty lines is scanned once, however many of them are asked about.
    mutable std::size_t text_after_ = std::string_view::npos;
};

// ---- Tables with a header line ----

struct CsvTableRow {
    std::size_t line = 0;  // the line the row begins on
    std::vector<std::string> fields;
};

struct CsvTable {
    std::vector<std::string> header;
    std::vector<CsvTableRow> rows;
    std::vector<CsvError> errors;  // malformed quoting, empty lines, wrong field counts
};

// A header has at most this many columns; a season file has twelve.
inline constexpr std::size_t kMaxColumns = 256;
// Reading stops after this many faults, with one more that says so: a file that is not a table
// at all would otherwise keep a fault for each of its lines.
inline constexpr std::size_t kMaxTableFaults = 1000;
inline constexpr std::string_view kStoppedReading =
    "too many faults: the rest of the file is not read";

// The header and the rows of a text. A row with another number of fields than the header is a
// fault, and so is an empty line, unless only empty lines follow it.
CsvTable ReadCsvTable(std::string_view text);

// The column of a header named name (ignoring case), if any. Where no column has the name, one
// called visitor stands for away and the other way round, so also visitor_points for
// away_points.
std::optional<std::size_t> FindColumn(const std::vector<std::string>& header,
                                      std::string_view name);

// The column of each of names in a header, as FindColumn finds it; nothing, and a fault for each
// name it lacks, when it lacks any.
template <std::size_t N>
std::optional<std::array<std::size_t, N>> FindColumns(const std::vector<std::string>& header,
                                                      const std::string_view (&names)[N],
                                                      std::vector<CsvError>& errors) {
    std::array<std::size_t, N> columns{};
    bool all = true;
    for (std::size_t c = 0; c < N; ++c) {
        if (const auto found = FindColumn(header, names[c])) {
            columns[c] = *found;
        } else {
            errors.push_back({1, 0, "the header has no column \"" + std::string(names[c]) + "\""});
            all = false;
        }
    }
    if (!all) return std::nullopt;
    return columns;
}

}  // namespace gt
