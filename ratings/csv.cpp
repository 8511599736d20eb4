#include "ratings/csv.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "base/message_text.hpp"
#include "base/number_text.hpp"
#include "ratings/tool_path.hpp"

namespace gt {

char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = AsciiLower(c);
    return out;
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    }
    return true;
}

std::string CsvField(std::string_view text) {
    // Line breaks and commas would split the field when read back. An empty field needs no quotes,
    // and the check for emptiness must come before front() and back().
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        // A quote inside the field is written twice, so a"b becomes "a""b".
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

bool BeginsLikeAFormula(std::string_view text) {
    return !text.empty() &&
           std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
}

std::string SpreadsheetField(std::string_view text) {
    if (!BeginsLikeAFormula(text) || IsDecimalText(text, true)) return CsvField(text);
    return CsvField("'" + std::string(text));
}

namespace {

template <typename Fields>
std::string JoinedCsvLine(const Fields& fields, bool spreadsheet) {
    std::string out;
    bool first = true;
    for (const std::string_view field : fields) {
        if (!std::exchange(first, false)) out.push_back(',');
        out += spreadsheet ? SpreadsheetField(field) : CsvField(field);
    }
    out.push_back('\n');
    return out;
}

}  // namespace

std::string CsvLine(std::initializer_list<std::string_view> fields) {
    return JoinedCsvLine(fields, false);
}

std::string CsvLine(const std::vector<std::string>& fields) {
    return JoinedCsvLine(fields, false);
}

std::string SpreadsheetLine(std::initializer_list<std::string_view> fields) {
    return JoinedCsvLine(fields, true);
}

std::string SpreadsheetLine(const std::vector<std::string>& fields) {
    return JoinedCsvLine(fields, true);
}

std::string DescribeCsvError(const CsvError& error, const std::vector<std::string>& columns) {
    std::string out = "line " + std::to_string(error.line);
    if (error.field > 0) {
        out += ", field " + std::to_string(error.field);
        // A row that is too long is faulted at one field past the last column; that field has no
        // name and is given by number alone.
        if (error.field <= columns.size()) {
            out += " (" + EscapeForMessage(columns[error.field - 1], 40) + ")";
        }
    }
    return out + ": " + EscapeForMessage(error.message);
}

void PrintCsvFaults(std::ostream& err, const ToolPath& file, const std::vector<CsvError>& errors,
                    const std::vector<std::string>& columns) {
    // The fault that stopped reading is said last, and is not one of the "more".
    const bool stopped = !errors.empty() && errors.back().stopped_reading;
    // After ReadCsvTable stops there are 1001 errors: 1000 faults and the closing one. Twenty are
    // printed, then "and 980 more", then the closing one.
    const std::size_t faults = errors.size() - (stopped ? 1 : 0);
    for (std::size_t i = 0; i < faults && i < kMaxReportedFaults; ++i) {
        err << file << ": " << DescribeCsvError(errors[i], columns) << '\n';
    }
    if (faults > kMaxReportedFaults) {
        err << file << ": ... and " << faults - kMaxReportedFaults << " more\n";
    }
    if (stopped) err << file << ": " << DescribeCsvError(errors.back(), columns) << '\n';
}

// ---- The tokeniser ----

CsvReader::CsvReader(std::string_view text) : text_(text) {
    // The mark is stepped over here, or it would become part of the first header name and that
    // name would match nothing.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool CsvReader::AtLineEnd(std::size_t p) const {
    const std::size_t n = text_.size();
    // A CR counts only together with the LF after it. A lone CR is ordinary field text, even as
    // the last character.
    return p < n && (text_[p] == '\n' || (text_[p] == '\r' && p + 1 < n && text_[p + 1] == '\n'));
}

bool CsvReader::LoneCarriageReturn(std::size_t p) const {
    return p < text_.size() && text_[p] == '\r' && !AtLineEnd(p);
}

void CsvReader::SkipRestOfLine() {
    // The search ignores quotes, so a quoted line break in the skipped part ends the skip, and the
    // next row begins right after it.
    const std::size_t nl = text_.find('\n', pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    if (nl != std::string_view::npos) ++line_;
}

bool CsvReader::OnlyLineEndsLeft() const {
    // The remembered position holds as long as reading has not passed it, since the text never
    // changes. In "a\n\n\n\nb", asking at position 3 finds b at 5; asking again at 4 answers
    // without a scan.
    if (text_after_ != std::string_view::npos && text_after_ >= pos_ &&
        text_after_ < text_.size()) {
        return false;
    }
    std::size_t p = pos_;
    while (p < text_.size() && AtLineEnd(p)) p += text_[p] == '\r' ? 2 : 1;
    text_after_ = p;
    return p >= text_.size();
}

// A fault where reading stands; the rest of its line is skipped.
CsvError CsvReader::FaultHere(std::size_t field_no, std::string_view message) {
    CsvError fault{line_, field_no, std::string(message)};
    SkipRestOfLine();
    return fault;
}

std::optional<CsvError> CsvReader::ReadQuoted(std::string_view& field, bool keep,
                                              std::size_t field_no) {
    const std::size_t n = text_.size();
    const std::size_t start_line = line_;
    std::size_t run = ++pos_;         // the start of the field's text not yet copied
    std::string* unquoted = nullptr;  // the field's own copy, once a doubled quote is found
    for (;;) {
        const std::size_t quote = text_.find('"', pos_);
        const std::size_t stop = quote == std::string_view::npos ? n : quote;
        line_ += static_cast<std::size_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                       text_.begin() + static_cast<std::ptrdiff_t>(stop), '\n'));
        pos_ = stop;
        // The text ends in the field: there is no rest of a line to skip.
        if (quote == std::string_view::npos) {
            return CsvError{start_line, field_no, std::string(kUnclosedQuote)};
        }
        const bool doubled = quote + 1 < n && text_[quote + 1] == '"';
        if (keep && (doubled || unquoted)) {
            if (!unquoted) {
                while (unquoted_.size() <= fields_.size()) unquoted_.emplace_back();
                unquoted = &unquoted_[fields_.size()];
                unquoted->clear();
            }
            unquoted->append(text_.substr(run, quote + (doubled ? 1 : 0) - run));
        }
        if (!doubled) break;
        pos_ = run = quote + 2;
    }
    if (keep) field = unquoted ? std::string_view(*unquoted) : text_.substr(run, pos_ - run);
    ++pos_;
    if (LoneCarriageReturn(pos_)) return FaultHere(field_no, kLoneCarriageReturn);
    if (pos_ < n && text_[pos_] != ',' && !AtLineEnd(pos_)) {
        return FaultHere(field_no,
                         "text after the closing quote (a quote inside a quoted field is written "
                         "twice: \"\")");
    }
    return std::nullopt;
}

std::optional<CsvError> CsvReader::ReadPlain(std::string_view& field, bool keep,
                                             std::size_t field_no) {
    const std::size_t n = text_.size();
    std::size_t end = pos_;
    // A plain field runs to a comma, a quote or a carriage return or line feed, whichever is
    // first; what stopped it is then looked at.
    while (end < n) {
        const char c = text_[end];
        if (c == ',' || c == '"' || c == '\n' || c == '\r') break;
        ++end;
    }
    if (LoneCarriageReturn(end)) return FaultHere(field_no, kLoneCarriageReturn);
    if (end < n && text_[end] == '"') {
        return FaultHere(field_no,
                         "a quote in a field that does not begin with one (enclose the field in "
                         "quotes and write the quote twice: \"\")");
    }
    if (keep) field = text_.substr(pos_, end - pos_);
    pos_ = end;
    return std::nullopt;
}

std::optional<CsvRowView> CsvReader::NextView(std::size_t keep_fields) {
    const std::size_t n = text_.size();
    if (pos_ >= n) return std::nullopt;
    CsvRowView row;
    row.line = line_;
    row.empty_line = AtLineEnd(pos_);
    fields_.clear();
    for (;;) {
        const std::size_t field_no = row.field_count + 1;
        const bool keep = fields_.size() < keep_fields;
        std::string_view field;
        row.fault = pos_ < n && text_[pos_] == '"' ? ReadQuoted(field, keep, field_no)
                                                   : ReadPlain(field, keep, field_no);
        if (row.fault) break;
        if (keep) fields_.push_back(field);
        ++row.field_count;
        if (pos_ < n && text_[pos_] == ',') {
            ++pos_;
            continue;
        }
        if (pos_ < n) {  // at a line end
            pos_ += text_[pos_] == '\r' ? 2 : 1;
            ++line_;
        }
        break;
    }
    row.fields = fields_;
    return row;
}

std::optional<CsvRow> CsvReader::Next(std::size_t keep_fields) {
    std::optional<CsvRowView> view = NextView(keep_fields);
    if (!view) return std::nullopt;
    return CsvRow{view->line, view->empty_line,
                  std::vector<std::string>(view->fields.begin(), view->fields.end()),
                  view->field_count, std::move(view->fault)};
}

// ---- Tables ----

CsvTableReader::CsvTableReader(std::string_view text) : reader_(text) {
    // Past kMaxColumns the header is refused whatever its fields hold: they are only counted.
    std::optional<CsvRowView> row = reader_.NextView(kMaxColumns + 1);
    if (!row) {
        errors_.push_back({1, 0, "the file is empty; a header line is required"});
        done_ = true;
    } else if (row->fault) {
        done_ = Fault(std::move(*row->fault));
    } else if (row->empty_line) {
        done_ = Fault({row->line, 0, "empty line"});
    } else if (row->field_count > kMaxColumns) {
        errors_.push_back({row->line, kMaxColumns + 1,
                           "the header has more than " + std::to_string(kMaxColumns) + " fields"});
        done_ = true;
    } else {
        header_.assign(row->fields.begin(), row->fields.end());
    }
}

bool CsvTableReader::Fault(CsvError error) {
    errors_.push_back(std::move(error));
    if (errors_.size() < kMaxTableFaults) return false;
    errors_.push_back({reader_.line(), 0, std::string(kStoppedReading), true});
    return true;
}

std::optional<CsvTableRowView> CsvTableReader::Next() {
    // Past the header's width a row is wrong whatever its fields hold: they are only counted.
    while (!done_) {
        std::optional<CsvRowView> row = reader_.NextView(header_.size() + 1);
        if (!row) break;
        if (row->fault) {
            done_ = Fault(std::move(*row->fault));
        } else if (row->empty_line) {
            done_ = reader_.OnlyLineEndsLeft() || Fault({row->line, 0, "empty line"});
        } else if (row->field_count != header_.size() && !header_.empty()) {
            done_ = Fault({row->line, std::min(row->field_count, header_.size()) + 1,
                           "the header has " + std::to_string(header_.size()) +
                               " fields, this row " + std::to_string(row->field_count)});
        } else {
            return CsvTableRowView{row->line, row->fields};
        }
    }
    done_ = true;
    return std::nullopt;
}

CsvTable ReadCsvTable(std::string_view text) {
    CsvTableReader reader(text);
    CsvTable table;
    while (const std::optional<CsvTableRowView> row = reader.Next()) {
        table.rows.push_back(
            {row->line, std::vector<std::string>(row->fields.begin(), row->fields.end())});
    }
    table.header = reader.header();
    table.errors = std::move(reader.errors());
    return table;
}

namespace {

// Every place of a header that holds name, ignoring case.
std::vector<std::size_t> Places(const std::vector<std::string>& header, std::string_view name) {
    std::vector<std::size_t> places;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (EqualIgnoringCase(header[i], name)) places.push_back(i);
    }
    return places;
}

// The other word for the team that is not at home, as data sources and people write it:
// visitor_points for away_points and the other way round; empty for any other name.
std::string OtherAwayName(std::string_view name) {
    const std::string lower = AsciiLower(name);
    for (const auto& [one, other] :
         {std::pair<std::string_view, std::string_view>{"away", "visitor"}, {"visitor", "away"}}) {
        if (lower == one || lower.starts_with(std::string(one) + "_")) {
            return std::string(other) + lower.substr(one.size());
        }
    }
    return {};
}

// The places of a column under its own name, else its other away name, else its alias.
std::vector<std::size_t> ColumnPlaces(const std::vector<std::string>& header, std::string_view name,
                                      std::string_view alias) {
    std::vector<std::size_t> places = Places(header, name);
    if (const std::string other = OtherAwayName(name); places.empty() && !other.empty()) {
        places = Places(header, other);
    }
    if (places.empty() && !alias.empty()) places = Places(header, alias);
    return places;
}

}  // namespace

std::optional<HeaderColumns> ReadColumns(const std::vector<std::string>& header,
                                         std::span<const ColumnWanted> wanted,
                                         std::vector<CsvError>& errors) {
    std::vector<std::optional<std::size_t>> at(wanted.size());
    bool good = true;
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        const ColumnWanted& column = wanted[w];
        const std::vector<std::size_t> places = ColumnPlaces(header, column.name, column.alias);
        if (places.size() > 1) {
            errors.push_back({1, places[1] + 1,
                              "the column " + QuoteForMessage(header[places[1]]) +
                                  " is also field " + std::to_string(places[0] + 1) +
                                  "; a header names each column once"});
            good = false;
        } else if (!places.empty()) {
            at[w] = places.front();
        } else if (column.need == ColumnNeed::Needed) {
            std::string message = "the header has no column \"" + std::string(column.name) + "\"";
            if (!column.why.empty()) message += " (" + std::string(column.why) + ")";
            errors.push_back({1, 0, std::move(message)});
            good = false;
        }
    }
    if (!good) return std::nullopt;
    return HeaderColumns(std::move(at));
}

}  // namespace gt
