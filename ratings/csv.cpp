#include "ratings/csv.hpp"

#include <algorithm>
#include <ostream>
#include <utility>

#include "base/message_text.hpp"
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
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

namespace {

template <typename Fields>
std::string JoinedCsvLine(const Fields& fields) {
    std::string out;
    bool first = true;
    for (const std::string_view field : fields) {
        if (!std::exchange(first, false)) out.push_back(',');
        out += CsvField(field);
    }
    out.push_back('\n');
    return out;
}

}  // namespace

std::string CsvLine(std::initializer_list<std::string_view> fields) {
    return JoinedCsvLine(fields);
}

std::string CsvLine(const std::vector<std::string>& fields) {
    return JoinedCsvLine(fields);
}

std::string DescribeCsvError(const CsvError& error, const std::vector<std::string>& columns) {
    std::string out = "line " + std::to_string(error.line);
    if (error.field > 0) {
        out += ", field " + std::to_string(error.field);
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
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
}

bool CsvReader::AtLineEnd(std::size_t p) const {
    const std::size_t n = text_.size();
    return p < n && (text_[p] == '\n' || (text_[p] == '\r' && p + 1 < n && text_[p + 1] == '\n'));
}

void CsvReader::SkipRestOfLine() {
    const std::size_t nl = text_.find('\n', pos_);
    pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
    if (nl != std::string_view::npos) ++line_;
}

bool CsvReader::OnlyLineEndsLeft() const {
    if (text_after_ != std::string_view::npos && text_after_ >= pos_ &&
        text_after_ < text_.size()) {
        return false;
    }
    std::size_t p = pos_;
    while (p < text_.size() && AtLineEnd(p)) p += text_[p] == '\r' ? 2 : 1;
    text_after_ = p;
    return p >= text_.size();
}

std::optional<CsvError> CsvReader::QuotedField(std::size_t field_no, bool keep,
                                               std::string& field) {
    const std::size_t n = text_.size();
    const std::size_t start_line = line_;
    ++pos_;
    bool closed = false;
    while (pos_ < n) {
        const char c = text_[pos_];
        if (c == '"') {
            if (pos_ + 1 < n && text_[pos_ + 1] == '"') {
                if (keep) field.push_back('"');
                pos_ += 2;
                continue;
            }
            ++pos_;
            closed = true;
            break;
        }
        if (c == '\n') ++line_;
        if (keep) field.push_back(c);
        ++pos_;
    }
    if (!closed) {
        return CsvError{start_line, field_no, "the quote that opens this field is never closed"};
    }
    if (pos_ < n && text_[pos_] != ',' && !AtLineEnd(pos_)) {
        const CsvError fault{line_, field_no,
                             "text after the closing quote (a quote inside a quoted field is "
                             "written twice: \"\")"};
        SkipRestOfLine();
        return fault;
    }
    return std::nullopt;
}

std::optional<CsvError> CsvReader::PlainField(std::size_t field_no, bool keep, std::string& field) {
    const std::size_t n = text_.size();
    std::size_t end = pos_;
    while (end < n && text_[end] != ',' && text_[end] != '"' && !AtLineEnd(end)) ++end;
    if (end < n && text_[end] == '"') {
        const CsvError fault{line_, field_no,
                             "a quote in a field that does not begin with one (enclose the field "
                             "in quotes and write the quote twice: \"\")"};
        SkipRestOfLine();
        return fault;
    }
    if (keep) field.assign(text_.substr(pos_, end - pos_));
    pos_ = end;
    return std::nullopt;
}

std::optional<CsvRow> CsvReader::Next(std::size_t keep_fields) {
    const std::size_t n = text_.size();
    if (pos_ >= n) return std::nullopt;
    CsvRow row;
    row.line = line_;
    row.empty_line = AtLineEnd(pos_);
    for (;;) {
        const std::size_t field_no = row.field_count + 1;
        const bool keep = row.fields.size() < keep_fields;
        std::string field;
        std::optional<CsvError> fault = pos_ < n && text_[pos_] == '"'
                                            ? QuotedField(field_no, keep, field)
                                            : PlainField(field_no, keep, field);
        if (fault) {
            row.fault = std::move(*fault);
            return row;
        }
        if (keep) row.fields.push_back(std::move(field));
        ++row.field_count;
        if (pos_ < n && text_[pos_] == ',') {
            ++pos_;
            continue;
        }
        if (pos_ < n) {  // at a line end
            pos_ += text_[pos_] == '\r' ? 2 : 1;
            ++line_;
        }
        return row;
    }
}

// ---- Tables ----

CsvTable ReadCsvTable(std::string_view text) {
    CsvTable table;
    CsvReader reader(text);
    // A fault is kept; past the limit, reading stops.
    const auto fault = [&](CsvError error) {
        table.errors.push_back(std::move(error));
        if (table.errors.size() < kMaxTableFaults) return false;
        table.errors.push_back({reader.line(), 0, std::string(kStoppedReading), true});
        return true;
    };
    bool first = true;
    // Past the header's width a row is wrong whatever its fields hold: they are only counted.
    while (auto row = reader.Next(first ? kMaxColumns + 1 : table.header.size() + 1)) {
        const bool header = std::exchange(first, false);
        if (row->fault) {
            if (fault(std::move(*row->fault))) return table;
        } else if (row->empty_line) {
            if (!header && reader.OnlyLineEndsLeft()) break;
            if (fault({row->line, 0, "empty line"})) return table;
        } else if (header) {
            if (row->field_count > kMaxColumns) {
                table.errors.push_back(
                    {row->line, kMaxColumns + 1,
                     "the header has more than " + std::to_string(kMaxColumns) + " fields"});
                return table;
            }
            table.header = std::move(row->fields);
        } else if (row->field_count != table.header.size() && !table.header.empty()) {
            if (fault({row->line, std::min(row->field_count, table.header.size()) + 1,
                       "the header has " + std::to_string(table.header.size()) +
                           " fields, this row " + std::to_string(row->field_count)})) {
                return table;
            }
        } else {
            table.rows.push_back({row->line, std::move(row->fields)});
        }
    }
    if (first) table.errors.push_back({1, 0, "the file is empty; a header line is required"});
    return table;
}

std::optional<std::size_t> FindColumn(const std::vector<std::string>& header,
                                      std::string_view name) {
    const auto named = [&header](std::string_view wanted) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < header.size(); ++i) {
            if (EqualIgnoringCase(header[i], wanted)) return i;
        }
        return std::nullopt;
    };
    if (const auto exact = named(name)) return exact;
    // Both words for the team that is not at home, as data sources and people write them.
    for (const auto& [one, other] :
         {std::pair<std::string_view, std::string_view>{"away", "visitor"}, {"visitor", "away"}}) {
        const std::string lower = AsciiLower(name);
        if (lower == one || lower.starts_with(std::string(one) + "_")) {
            return named(std::string(other) + lower.substr(one.size()));
        }
    }
    return std::nullopt;
}

}  // namespace gt
