// The command lines of export, import and check: the ratings file itself.
#include <memory>

#include "tool/ratings_tool.hpp"
#include "tool/commands.hpp"

namespace gt::cli {
namespace {

constexpr std::string_view kExportHelp = R"(
Writes every record as CSV, to OUT.csv or to the standard output. The header is
name,offense,defense,hf,hd,rd,rf; one line per record in record order. Names are
UTF-8 (code page 437 characters as their Unicode glyphs), without their trailing
blanks and trailing NULs, and quoted when they hold a comma, a quote, a line
break, or begin with a blank. Bytes after the last whole record are not
exported; a warning says so.)";

constexpr std::string_view kImportHelp = R"(
Replaces FILE.DAT with the records of IN.csv, in row order. The header is
required; every row has exactly 7 fields; a name has at most 24 code page 437
characters and no control characters; a rating is a whole number in
-32768..32767 written as digits with an optional sign (no blanks, no decimal
point). Names are padded with blanks, so a name that ended in NULs in the file
comes back ending in blanks. Nothing is written unless every row is good: each
fault is reported with its line and field and FILE.DAT is left as it was. A
CSV of the header alone is refused, as it would empty FILE.DAT, unless
--allow-empty is given. The file is replaced in one step (a temporary file
beside it, synced, then renamed over it) and keeps its permissions; when
FILE.DAT is a symbolic link, the file it points to is replaced and the link
stays.)";

constexpr std::string_view kCheckHelp = R"(
Reports the record count and whatever would surprise a user: a length that is
not whole records, a count other than the 195 teams the lists show, empty or
NUL names, control characters in names, duplicate names, HF/HD/RD/RF other than
0 or 1, and offense or defense outside 0..99.

Without FILE.DAT, checks your ratings file, the one gridtip opens. Only regular
files are read (no FIFOs, devices or directories): a ratings file of at most
1179647 bytes (32767 records and part of one more), a CSV of at most 8388608
bytes.)";

}  // namespace

CommandLine DeclareExport(CLI::App& tool) {
    struct Given {
        std::string dat, csv;
    };
    auto given = std::make_shared<Given>();
    auto* exp = tool.add_subcommand("export", "the ratings file as CSV");
    exp->add_option("FILE.DAT", given->dat, "ratings file")->required();
    auto* out = exp->add_option("OUT.csv", given->csv, "CSV file (default: standard output)");
    exp->footer(std::string(kExportHelp));
    return {exp, {"export FILE.DAT [OUT.csv]"}, [given, out] {
                return ExportCommand(
                    {.dat = ToolPath::File(given->dat),
                     .csv = *out ? ToolPath::CsvOutput(given->csv) : ToolPath::StandardOutput()});
            }};
}

CommandLine DeclareImport(CLI::App& tool) {
    struct Given {
        std::string csv, dat;
        bool allow_empty = false;
    };
    auto given = std::make_shared<Given>();
    auto* imp = tool.add_subcommand("import", "a ratings file from CSV");
    imp->add_option("IN.csv", given->csv, "CSV file (-: standard input)")->required();
    imp->add_option("FILE.DAT", given->dat, "ratings file to replace")->required();
    imp->add_flag("--allow-empty", given->allow_empty,
                  "a CSV of the header alone empties FILE.DAT");
    imp->footer(std::string(kImportHelp));
    return {imp, {"import [--allow-empty] IN.csv FILE.DAT"}, [given] {
                return ImportCommand({.csv = ToolPath::CsvInput(given->csv),
                                      .dat = ToolPath::File(given->dat),
                                      .allow_empty = given->allow_empty});
            }};
}

CommandLine DeclareCheck(CLI::App& tool) {
    struct Given {
        std::optional<std::string> dat;
    };
    auto given = std::make_shared<Given>();
    auto* chk = tool.add_subcommand("check", "what in a ratings file would surprise a user");
    chk->add_option("FILE.DAT", given->dat, "ratings file (default: yours, the one gridtip opens)");
    chk->footer(std::string(kCheckHelp));
    return {chk, {"check [FILE.DAT]"}, [given] {
                return CheckCommand({.dat = RatingsPath(given->dat)});
            }};
}

}  // namespace gt::cli
