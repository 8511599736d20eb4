// export, import and check: the ratings file to and from CSV, and what in it would surprise a
// user.
#include <ostream>

#include "base/message_text.hpp"
#include "engine/season_file.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/command_line.hpp"
#include "tool/commands.hpp"
#include "tool/writer_lock.hpp"

namespace gt {

ToolCommand ExportCommand(ExportCommandOptions options) {
    CommandFiles files{{options.dat}, {options.csv}, {}};
    return {"export", std::move(files), [options](ToolContext& context) {
                const std::string bytes = ReadTeamFileBytes(options.dat);
                const std::vector<TeamRecord> records = RecordsFromBytes(bytes);
                if (const std::size_t extra = TrailingBytes(bytes); extra != 0) {
                    context.err << kToolPrefix << "warning: " << options.dat << ": "
                                << Counted(bytes.size(), "byte")
                                << " is not a whole number of 36-byte records; the last "
                                << Counted(extra, "byte") << (extra == 1 ? " was" : " were")
                                << " not exported\n";
                }
                WriteToolOutput(options.csv, TeamsToCsv(records), context);
                return 0;
            }};
}

ToolCommand ImportCommand(ImportCommandOptions options) {
    CommandFiles files{{options.csv}, {options.dat}, {}};
    return {"import", std::move(files), [options](ToolContext& context) {
                const CsvImport parsed = TeamsFromCsv(ReadTeamsCsvText(options.csv, context.in));
                std::ostream& err = context.err;
                if (!parsed.errors.empty()) {
                    PrintCsvFaults(err, options.csv, parsed.errors, TeamsCsvColumns());
                    err << kToolPrefix << options.dat << " was not changed\n";
                    return 1;
                }
                if (parsed.records.empty() && !options.allow_empty) {
                    err << options.csv << ": no rows after the header; importing it would leave "
                        << options.dat
                        << " with no records (the team lists would show 195 blank teams); give "
                           "--allow-empty to do that on purpose\n"
                        << kToolPrefix << options.dat << " was not changed\n";
                    return 1;
                }
                const RatingsWriterLock lock(options.dat);
                ReplaceFileAtomically(options.dat, RecordsToBytes(parsed.records), context.replace);
                return 0;
            }};
}

ToolCommand CheckCommand(CheckCommandOptions options) {
    CommandFiles files{{options.dat}, {ToolPath::StandardOutput()}, {}};
    return {"check", std::move(files), [options](ToolContext& context) {
                const ToolPath dat = ResolvePath(context, options.dat);
                const CheckReport report = CheckTeamFile(ReadTeamFileBytes(dat));
                std::ostream& out = context.out;
                out << dat << ": " << Counted(report.records, "record") << ", "
                    << Counted(report.bytes, "byte") << "\n";
                for (const std::string& problem : report.problems) {
                    out << "  " << EscapeForMessage(problem) << '\n';
                }
                out << (report.problems.empty() ? std::string("no problems")
                                                : Counted(report.problems.size(), "problem"))
                    << " found\n";
                return report.problems.empty() ? 0 : 1;
            }};
}

}  // namespace gt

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
