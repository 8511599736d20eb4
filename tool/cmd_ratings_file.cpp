// export, import and check: the ratings file to and from CSV, and what in it would surprise a
// user.
#include <ostream>

#include "base/message_text.hpp"
#include "ratings/ratings_csv.hpp"
#include "tool/commands.hpp"
#include "engine/season_file.hpp"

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
