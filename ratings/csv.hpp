// CSV text as every file of gridtip-ratings writes it (RFC 4180 quoting, LF or CR LF, never CR
// alone outside quotes; a UTF-8 byte order mark skipped): one tokeniser, one reader of tables with
// a header line, one way of naming a fault and one printer of faults, shared by the ratings CSV and
// the season files.
#pragma once

#include <cstddef>
#include <deque>
#include <initializer_list>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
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

// Whether a field begins as a spreadsheet formula does: with =, +, -, @, a tab or a carriage
// return.
bool BeginsLikeAFormula(std::string_view text);

// A field of a CSV made for spreadsheets (a slate, bets, grades, a tuning table): as CsvField
// writes it, after a ' put before a field that BeginsLikeAFormula and is not a plain number
// ("-3.5" stays), so that the spreadsheet shows the text and runs nothing. Not for a file that
// is read back as it was written: the ratings export stays exact.
std::string SpreadsheetField(std::string_view text);

// A row as CSV writes it: each field as CsvField writes it, separated by commas, ended by LF.
std::string CsvLine(std::initializer_list<std::string_view> fields);
std::string CsvLine(const std::vector<std::string>& fields);
// The same for a spreadsheet: each field as SpreadsheetField writes it.
std::string SpreadsheetLine(std::initializer_list<std::string_view> fields);
std::string SpreadsheetLine(const std::vector<std::string>& fields);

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

// The same row with its fields as views: into the text, or, for a quoted field that holds a
// doubled quote, into the reader's own copy of it. They stay valid until the reader's next row.
struct CsvRowView {
    std::size_t line = 0;
    bool empty_line = false;
    std::span<const std::string_view> fields;
    std::size_t field_count = 0;
    std::optional<CsvError> fault;
};

inline constexpr std::string_view kUnclosedQuote =
    "the quote that opens this field is never closed";
// The fault of a carriage return outside quotes that no line feed follows.
inline constexpr std::string_view kLoneCarriageReturn =
    "a carriage return without a line feed; lines end in LF or CR LF (save the file with those)";

// Splits a text into rows one at a time, so that a caller stops reading when it has enough. A
// field past the number kept is only counted, so a line of commas costs nothing to hold. An
// empty line is a row of one empty field, marked. An unclosed quote ends the text: its row,
// with the fault, is the last.
class CsvReader {
  public:
    explicit CsvReader(std::string_view text);
    std::optional<CsvRow> Next(std::size_t keep_fields);
    // The same without a copy of the fields: a reader that makes its own values of them.
    std::optional<CsvRowView> NextView(std::size_t keep_fields);
    std::size_t line() const { return line_; }  // where reading stands
    // Nothing but line ends after where reading stands: the empty lines an editor or a
    // spreadsheet leaves at the end of a file.
    bool OnlyLineEndsLeft() const;

  private:
    bool AtLineEnd(std::size_t p) const;
    // A carriage return outside quotes with no line feed after it: an old Mac file, whose lines
    // it would otherwise run together unnoticed.
    bool LoneCarriageReturn(std::size_t p) const;
    void SkipRestOfLine();
    CsvError FaultHere(std::size_t field_no, std::string_view message);
    // One field from where reading stands, kept in field when keep; a fault ends the row.
    std::optional<CsvError> ReadQuoted(std::string_view& field, bool keep, std::size_t field_no);
    std::optional<CsvError> ReadPlain(std::string_view& field, bool keep, std::size_t field_no);
    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    // The fields of the row being read, and the text of each kept field that held a doubled
    // quote, by its place among the kept (a deque, so that a view of one outlives the next).
    std::vector<std::string_view> fields_;
    std::deque<std::string> unquoted_;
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

// A row of a table with its fields as views, valid until the next row is asked for.
struct CsvTableRowView {
    std::size_t line = 0;
    std::span<const std::string_view> fields;
};

// The rows of a text one at a time, with the faults that ReadCsvTable finds: for a reader that
// makes its own values of each row and needs no copy of the fields.
class CsvTableReader {
  public:
    // Reads the header line.
    explicit CsvTableReader(std::string_view text);
    const std::vector<std::string>& header() const { return header_; }
    // The next row with as many fields as the header; nothing at the end of the text or where
    // reading stopped.
    std::optional<CsvTableRowView> Next();
    // The faults in the order of the text: all of them once Next has returned nothing.
    std::vector<CsvError>& errors() { return errors_; }

  private:
    // Keeps a fault; past the limit, says that reading stops, and true.
    bool Fault(CsvError error);
    CsvReader reader_;
    std::vector<std::string> header_;
    std::vector<CsvError> errors_;
    bool done_ = false;
};

// ---- The columns a reader wants from a header ----
//
// A reader says once which columns it reads, in a table of ColumnWanted, and ReadColumns finds
// each in the header ignoring letter case; where no column has the name, one called visitor
// stands for away and the other way round (so also visitor_points for away_points); and where
// neither is there, under its alias. A column the reader needs and the header lacks is a
// fault that says why it is needed; so is a column the reader wants named twice, with both
// places:
//
//     const ColumnWanted wanted[] = {{"home"}, {"away", "or \"visitor\""},
//                                    {"side", {}, "bet"}, {"date", {}, {}, ColumnNeed::Optional}};
//     const auto columns = ReadColumns(table.header, wanted, errors);
//     if (!columns) return;                       // the faults are in errors, each on line 1
//     row.fields[(*columns)[0]];                  // a needed column
//     if (const auto d = columns->Find(3)) ...    // an optional one
enum class ColumnNeed { Needed, Optional };

struct ColumnWanted {
    std::string_view name;  // as the files write it, lower case
    // Said in parentheses after the fault of a missing column: "--week needs season_type".
    std::string_view why = {};
    std::string_view alias = {};  // another name for the column, looked for when name is absent
    ColumnNeed need = ColumnNeed::Needed;
};

// Where each wanted column is, in the order of the table given to ReadColumns.
class HeaderColumns {
  public:
    explicit HeaderColumns(std::vector<std::optional<std::size_t>> at) : at_(std::move(at)) {}
    // The place of a wanted column in the header, from 0, if the header has it.
    std::optional<std::size_t> Find(std::size_t wanted) const { return at_.at(wanted); }
    bool Has(std::size_t wanted) const { return at_.at(wanted).has_value(); }
    // The place of a column the header has (a needed one always does).
    std::size_t operator[](std::size_t wanted) const { return at_.at(wanted).value(); }

  private:
    std::vector<std::optional<std::size_t>> at_;
};

// Finds the wanted columns in a header. Nothing, with the faults appended to errors, when a
// needed column is missing ("the header has no column \"spread\"", then " (why)" when the table
// says why) or a wanted column is named twice (the second place, saying the first).
std::optional<HeaderColumns> ReadColumns(const std::vector<std::string>& header,
                                         std::span<const ColumnWanted> wanted,
                                         std::vector<CsvError>& errors);

// The same for a table of names that are all needed, none said why: the columns of a file with
// one layout.
template <std::size_t N>
std::optional<HeaderColumns> ReadColumns(const std::vector<std::string>& header,
                                         const std::string_view (&names)[N],
                                         std::vector<CsvError>& errors) {
    std::vector<ColumnWanted> wanted;
    for (const std::string_view name : names) wanted.push_back({name});
    return ReadColumns(header, wanted, errors);
}

}  // namespace gt
