#include "ratings/ratings_csv.hpp"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>

#include "base/cp437.hpp"
#include "base/message_text.hpp"

namespace gt {
namespace {

// The order is the column order of the CSV. The targets in ParseRow and the values in TeamsToCsv
// follow it, so a change here must be made there too.
constexpr std::array<std::string_view, kTeamsCsvFields> kFieldNames = {
    "name", "offense", "defense", "hf", "hd", "rd", "rf"};

std::string Hex2(unsigned value) {
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", value & 0xFF);
    return buf;
}

// At least four digits, more when needed: U+00E9, but U+1F3C8.
std::string CodePoint(char32_t ch) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", static_cast<unsigned>(ch));
    return buf;
}

std::string TrimmedName(const TeamRecord& record) {
    // Blanks and NULs are cut only at the end; leading blanks and NULs between letters remain, so
    // CheckTeamFile can still report them.
    std::string name = TeamName(record);
    while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
    return name;
}

// ---- Field parsing ----

// Why a UTF-8 name cannot become code page 437.
std::string WhyNotCp437(std::string_view text) {
    // Goes through the text one character at a time and explains the first that cannot be
    // converted. ParseRow calls it only after Utf8ToCp437 has refused the name.
    for (std::size_t i = 0; i < text.size();) {
        // A piece is one byte and all continuation bytes after it, perhaps more or fewer than its
        // first byte calls for; the size test below finds that out.
        std::size_t j = i + 1;
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
        const std::string_view piece = text.substr(i, j - i);
        const auto lead = static_cast<unsigned char>(piece[0]);
        const std::size_t want = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // For the bytes C3 A9, want is 2 and the lead byte gives 3; the loop makes 3 * 64 + 41 =
        // 233, which is U+00E9.
        char32_t ch = want == 1   ? lead
                      : want == 2 ? (lead & 0x1F)
                      : want == 3 ? (lead & 0x0F)
                                  : (lead & 0x07);
        for (std::size_t k = 1; k < piece.size(); ++k) {
            ch = (ch << 6) | (static_cast<unsigned char>(piece[k]) & 0x3F);
        }
        // A sequence is well formed exactly when encoding its value gives it back.
        std::string again;
        AppendUtf8(again, ch);
        // The test on the lead byte rejects a continuation byte standing first. Comparing the
        // bytes rejects overlong forms such as C0 80, whose value 0 encodes as a single byte.
        const bool valid = (lead < 0x80 || lead >= 0xC0) && piece.size() == want && again == piece;
        if (!valid) {
            return "not valid UTF-8 (byte 0x" + Hex2(lead) + " at byte " + std::to_string(i + 1) +
                   " of the field); save the file as UTF-8";
        }
        // Comes before the code page lookup, so a control character gets this message rather than
        // the one about code page 437.
        if (ch < 0x20 || (ch >= 0x7F && ch <= 0x9F)) {
            return "the control character " + CodePoint(ch) + " is not allowed in a name";
        }
        if (!UnicodeToCp437(ch)) {
            return QuoteForMessage(piece) + " (" + CodePoint(ch) +
                   ") is not a character of code page 437";
        }
        i = j;
    }
    // Reached only when no character above gave a reason.
    return "cannot be written in code page 437";
}

// Returns the number, or nothing with the reason in problem; on success problem is left as it was.
std::optional<std::int16_t> ParseRating(std::string_view text, std::string& problem) {
    if (text.empty()) {
        problem = "empty; a whole number is required";
        return std::nullopt;
    }
    std::size_t i = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const bool negative = text[0] == '-';
    // A sign with nothing after it starts out as false here, so "+" and "-" are refused.
    bool digits = i < text.size();
    for (std::size_t k = i; k < text.size(); ++k) {
        if (text[k] < '0' || text[k] > '9') digits = false;
    }
    if (!digits) {
        // Blanks are never accepted, only explained: the trimmed text is parsed to see whether it
        // would have been a number. The trimmed text has no outer blanks, so the inner call cannot
        // call itself again.
        const std::size_t first = text.find_first_not_of(" \t");
        const std::size_t last = text.find_last_not_of(" \t");
        std::string dummy;
        if (first != std::string_view::npos && (first != 0 || last + 1 != text.size()) &&
            ParseRating(text.substr(first, last - first + 1), dummy)) {
            problem =
                QuoteForMessage(text) + " has blanks around the number; write the digits alone";
        } else {
            problem = QuoteForMessage(text) + " is not a whole number";
        }
        return std::nullopt;
    }
    long value = 0;
    for (; i < text.size(); ++i) {
        value = value * 10 + (text[i] - '0');
        // 32768 itself must pass, since "-32768" is valid and the sign is applied later. Any
        // larger value is out of range with either sign, so the remaining digits do not matter.
        if (value > 32768) break;  // already out of range; stop before it can overflow
    }
    if (negative) value = -value;
    if (value < -32768 || value > 32767) {
        problem = QuoteForMessage(text) + " is out of range; a rating is -32768..32767";
        return std::nullopt;
    }
    return static_cast<std::int16_t>(value);
}

// Adds at most one fault, the first found from left to right, since one shifted column would make
// all later ones wrong as well.
void CheckHeader(const CsvRow& row, std::vector<CsvError>& errors) {
    const std::string expected(kTeamsCsvHeader);
    // Must come first: a row with a fault may hold no fields, and the next test reads fields[0].
    // An empty line does have one empty field.
    if (row.fault) {
        errors.push_back(*row.fault);
        return;
    }
    // A wrong first field is taken to mean there is no header at all, as when the file starts
    // straight with a team.
    if (row.empty_line || !EqualIgnoringCase(row.fields[0], kFieldNames[0])) {
        errors.push_back({row.line, 1,
                          "the header line " + expected + " is missing (found " +
                              QuoteForMessage(row.fields[0]) + " where \"name\" belongs)"});
        return;
    }
    for (std::size_t f = 1; f < kTeamsCsvFields; ++f) {
        if (f >= row.fields.size()) {
            errors.push_back({row.line, f + 1, "missing from the header; it is " + expected});
            return;
        }
        if (!EqualIgnoringCase(row.fields[f], kFieldNames[f])) {
            errors.push_back({row.line, f + 1,
                              "the header has " + QuoteForMessage(row.fields[f]) + " where \"" +
                                  std::string(kFieldNames[f]) + "\" belongs; it is " + expected});
            return;
        }
    }
    // TeamsFromCsv keeps eight fields at most, so a size of eight stands for eight or more, and
    // the message names no number.
    if (row.fields.size() > kTeamsCsvFields) {
        errors.push_back({row.line, kTeamsCsvFields + 1,
                          "the header has more than 7 fields; it is " + expected});
    }
}

void ParseRow(const CsvRow& row, std::vector<TeamRecord>& records, std::vector<CsvError>& errors) {
    if (row.fault) {
        errors.push_back(*row.fault);
        return;
    }
    if (row.empty_line) {
        errors.push_back({row.line, 0, "empty line; every line after the header is one team"});
        return;
    }
    // field_count, not fields.size(), because fields past the eighth are not kept: a row of twelve
    // must be reported as twelve.
    const std::size_t count = row.field_count;
    const std::string shape = "a row has 7 fields (" + std::string(kTeamsCsvHeader) +
                              "), this one has " + std::to_string(count);
    if (count < kTeamsCsvFields) {
        errors.push_back({row.line, count + 1, "missing; " + shape});
        return;
    }
    // The usual cause is an unquoted name with a comma, which splits in two and makes eight
    // fields; hence the hint.
    if (count > kTeamsCsvFields) {
        errors.push_back({row.line, kTeamsCsvFields + 1,
                          "one field too many; " + shape +
                              " (a name with a comma must be enclosed in double quotes)"});
        return;
    }

    TeamRecord record;
    bool good = true;
    // Converted before its length is measured, because the limit applies to the code page 437
    // text. An é takes two bytes in UTF-8 but one there.
    const std::optional<std::string> name = Utf8ToCp437(row.fields[0]);
    if (!name) {
        errors.push_back({row.line, 1, WhyNotCp437(row.fields[0])});
        good = false;
    } else if (name->size() > kTeamNameLength) {
        errors.push_back(
            {row.line, 1,
             "the name has " + std::to_string(name->size()) + " characters; at most 24 fit"});
        good = false;
    } else {
        SetTeamName(record, *name);
    }
    // The element at f - 1 receives field f of the row, the name being field 0.
    std::array<std::int16_t*, 6> targets = {&record.Offense, &record.Defense, &record.HF,
                                            &record.HD,      &record.RD,      &record.RF};
    // Runs even after a bad name, so that one import reports every wrong field of the row.
    for (std::size_t f = 1; f < kTeamsCsvFields; ++f) {
        std::string problem;
        const auto value = ParseRating(row.fields[f], problem);
        if (!value) {
            errors.push_back({row.line, f + 1, problem});
            good = false;
        } else {
            *targets[f - 1] = *value;
        }
    }
    // A record with any bad field is dropped whole, never stored half filled.
    if (good) records.push_back(record);
}

}  // namespace

// ---- Records and bytes ----

std::vector<TeamRecord> RecordsFromBytes(std::string_view bytes) {
    std::vector<TeamRecord> records;
    records.reserve(bytes.size() / kTeamRecordLength);
    // Takes whole records only. With 80 bytes, records start at 0 and 36; one at 72 would need 108
    // bytes, so the last 8 are left out, and TrailingBytes counts them.
    for (std::size_t at = 0; at + kTeamRecordLength <= bytes.size(); at += kTeamRecordLength) {
        TeamRecordBytes raw;
        for (std::size_t i = 0; i < kTeamRecordLength; ++i) {
            // char may be signed, so each byte is cast before it goes into the raw record.
            raw[i] = static_cast<unsigned char>(bytes[at + i]);
        }
        records.push_back(UnpackTeam(raw));
    }
    return records;
}

std::size_t TrailingBytes(std::string_view bytes) {
    return bytes.size() % kTeamRecordLength;
}

std::string RecordsToBytes(const std::vector<TeamRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * kTeamRecordLength);
    for (const TeamRecord& record : records) {
        const TeamRecordBytes raw = PackTeam(record);
        bytes.append(reinterpret_cast<const char*>(raw.data()), raw.size());
    }
    return bytes;
}

// ---- Export ----

std::string CsvTeamName(const TeamRecord& record) {
    // Trimmed first, so the padding does not reach the CSV. Blanks at the end of a name are
    // therefore lost in an export.
    return Cp437ToUtf8(TrimmedName(record));
}

std::string TeamsToCsv(const std::vector<TeamRecord>& records) {
    std::string csv(kTeamsCsvHeader);
    csv.push_back('\n');
    for (const TeamRecord& r : records) {
        // Only the name can need quotes; the ratings are digits with perhaps a minus sign.
        csv += CsvField(CsvTeamName(r));
        for (const std::int16_t value : {r.Offense, r.Defense, r.HF, r.HD, r.RD, r.RF}) {
            csv.push_back(',');
            csv += std::to_string(value);
        }
        csv.push_back('\n');
    }
    return csv;
}

// ---- Import ----

const std::vector<std::string>& TeamsCsvColumns() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<std::string> columns(kFieldNames.begin(), kFieldNames.end());
    return columns;
}

std::string DescribeCsvError(const CsvError& error) {
    // A fault in field 2 is thus shown as "field 2 (offense)"; field 8, one too many, has no
    // column and is shown by number alone.
    return DescribeCsvError(error, TeamsCsvColumns());
}

CsvImport TeamsFromCsv(std::string_view text) {
    CsvImport result;
    CsvReader reader(text);
    // No row needs more than one field past the seven to be told apart.
    std::optional<CsvRow> header = reader.Next(kTeamsCsvFields + 1);
    if (!header) {
        result.errors.push_back({1, 0,
                                 "the file is empty; the header line " +
                                     std::string(kTeamsCsvHeader) + " is required"});
        return result;
    }
    // Reading goes on after a bad header, so the faults of the rows are listed in the same run.
    // The first line is used up either way and is not parsed as a team.
    CheckHeader(*header, result.errors);
    // r counts the rows after the header, faulty ones included, so the limit applies to lines in
    // the file and not to records accepted.
    for (std::size_t r = 1; auto row = reader.Next(kTeamsCsvFields + 1); ++r) {
        // Must come before the limit and ParseRow, or the empty lines at the end of a file would
        // be reported as missing teams.
        if (row->empty_line && reader.OnlyLineEndsLeft()) break;
        if (r > kMaxTeamRecords) {
            result.errors.push_back(
                {row->line, 0, "more than 32767 teams; record numbers end at 32767"});
            break;
        }
        ParseRow(*row, result.records, result.errors);
    }
    // Record numbers follow from position, so leaving out only the bad rows would shift the teams
    // after them; with any fault nothing is returned.
    if (!result.errors.empty()) result.records.clear();
    return result;
}

// ---- Check ----

namespace {

// What in record i (from 0) would surprise a user; first_with_name holds the names met so far.
void CheckRecord(const TeamRecord& r, std::size_t i,
                 std::map<std::string, std::size_t>& first_with_name,
                 std::vector<std::string>& problems) {
    const std::string raw = TeamName(r);
    const std::string name = TrimmedName(r);
    const std::string label =
        "record " + std::to_string(i + 1) +
        (name.empty() ? std::string() : " " + QuoteForMessage(Cp437ToUtf8(name)));
    const auto add = [&](const std::string& what) { problems.push_back(label + ": " + what); };

    if (raw == std::string(kTeamNameLength, '\0')) {
        const bool zeros =
            r.Offense == 0 && r.Defense == 0 && r.HF == 0 && r.HD == 0 && r.RD == 0 && r.RF == 0;
        add(zeros ? "never written (36 zero bytes)" : "the name is 24 NUL characters");
    } else if (name.empty()) {
        add("empty name");
    } else if (raw.find('\0') != std::string::npos) {
        add("the name holds NUL characters");
    }
    for (const char c : raw) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x01 && byte < 0x20) || byte == 0x7F) {
            std::string glyph;
            AppendUtf8(glyph, Cp437ToUnicode(byte));
            add("the name holds the control character 0x" + Hex2(byte) + " (shown as " + glyph +
                ")");
            break;
        }
    }
    if (!name.empty() && name.front() == ' ') add("the name begins with a blank");
    if (!name.empty()) {
        const auto [it, fresh] = first_with_name.emplace(AsciiLower(name), i + 1);
        if (!fresh) add("the same name as record " + std::to_string(it->second));
    }

    const std::array<std::pair<const char*, std::int16_t>, 4> flags = {
        {{"HF", r.HF}, {"HD", r.HD}, {"RD", r.RD}, {"RF", r.RF}}};
    for (const auto& [field, value] : flags) {
        if (value != 0 && value != 1) {
            add(std::string(field) + " is " + std::to_string(value) +
                "; the prediction only tells 1 from anything else");
        }
    }
    const std::array<std::pair<const char*, std::int16_t>, 2> strengths = {
        {{"Offense", r.Offense}, {"Defense", r.Defense}}};
    for (const auto& [field, value] : strengths) {
        if (value < kPlausibleRatingMin || value > kPlausibleRatingMax) {
            add(std::string(field) + " is " + std::to_string(value) +
                ", outside the plausible 0..99");
        }
    }
}

}  // namespace

CheckReport CheckTeamFile(std::string_view bytes) {
    CheckReport report;
    report.bytes = bytes.size();
    const std::vector<TeamRecord> records = RecordsFromBytes(bytes);
    report.records = records.size();
    auto& problems = report.problems;

    if (const std::size_t extra = TrailingBytes(bytes); extra != 0) {
        problems.push_back(Counted(bytes.size(), "byte") +
                           " is not a whole number of 36-byte records: " + Counted(extra, "byte") +
                           (extra == 1 ? " is" : " are") + " left over after record " +
                           std::to_string(records.size()));
    }
    // The Teams screen counts records as the length / 36 rounded to nearest, ties to even.
    if (std::nearbyint(static_cast<double>(bytes.size()) / 36.0) > 32767.0) {
        problems.push_back("too long: the Teams screen cannot count more than 32767 records");
    }
    if (records.size() < kListedTeams) {
        problems.push_back(Counted(records.size(), "record") +
                           ": the team lists show 195, the missing ones as empty names "
                           "whose ratings read as 0");
    } else if (records.size() > kListedTeams) {
        problems.push_back(std::to_string(records.size()) +
                           " records: the team lists show only the first 195; records 196 to " +
                           std::to_string(records.size()) + " never appear in them");
    }

    std::map<std::string, std::size_t> first_with_name;
    for (std::size_t i = 0; i < records.size(); ++i) {
        CheckRecord(records[i], i, first_with_name, problems);
    }
    return report;
}

// ---- Files ----

std::string ReadTeamFileBytes(const ToolPath& path) {
    // The limit has room for part of a record after the last, so a full file with bytes left over
    // can still be read and checked.
    return ReadRegularFile(path, kMaxTeamFileBytes,
                           "a ratings file is at most " + std::to_string(kMaxTeamFileBytes) +
                               " bytes (32767 records of 36 bytes, and part of one more)");
}

std::string ReadTeamsCsvText(const ToolPath& path, std::istream& standard_input) {
    return ReadToolInput(path, standard_input, kMaxTeamsCsvBytes,
                         "a ratings CSV is at most " + std::to_string(kMaxTeamsCsvBytes) +
                             " bytes (a header and 32767 rows of up to " +
                             std::to_string(kMaxCsvRowBytes) + " bytes)");
}

}  // namespace gt
