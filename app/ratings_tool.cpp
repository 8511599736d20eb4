// gridtip-ratings: converts the ratings file to and from CSV and checks it.
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ratings/message_text.hpp"
#include "ratings/ratings_csv.hpp"

namespace {

constexpr std::string_view kHelp = R"(Usage:
  gridtip-ratings export FILE.DAT [OUT.csv]
  gridtip-ratings import IN.csv FILE.DAT
  gridtip-ratings import --allow-empty IN.csv FILE.DAT
  gridtip-ratings check FILE.DAT
  gridtip-ratings --help

A file name beginning with - can be given after --.

Converts the Gridtip ratings file (GTPSCF93.DAT: 36-byte records of a 24-character
name and six 16-bit ratings) to and from CSV, and checks it.

export  Writes every record as CSV, to OUT.csv or to the standard output. The
        header is name,offense,defense,hf,hd,rd,rf; one line per record in record
        order. Names are UTF-8 (code page 437 characters as their Unicode
        glyphs), without their trailing blanks and trailing NULs, and quoted when
        they hold a comma, a quote, a line break, or begin with a blank. Bytes
        after the last whole record are not exported; a warning says so.

import  Replaces FILE.DAT with the records of IN.csv, in row order. The header is
        required; every row has exactly 7 fields; a name has at most 24 code page
        437 characters and no control characters; a rating is a whole number in
        -32768..32767 written as digits with an optional sign (no blanks, no
        decimal point). Names are padded with blanks, so a name that ended in
        NULs in the file comes back ending in blanks. Nothing is written unless
        every row is good: each fault is reported with its line and field and
        FILE.DAT is left as it was. A CSV of the header alone is refused, as it
        would empty FILE.DAT, unless --allow-empty is given. The file is
        replaced in one step (a temporary file beside it, synced, then renamed
        over it) and keeps its permissions; when FILE.DAT is a symbolic link,
        the file it points to is replaced and the link stays.

check   Reports the record count and whatever would surprise a user: a length
        that is not whole records, a count other than the 195 teams the lists
        show, empty or NUL names, control characters in names, duplicate names,
        HF/HD/RD/RF other than 0 or 1, and offense or defense outside 0..99.

Only regular files are read (no FIFOs, devices or directories): a ratings file of
at most 1179647 bytes (32767 records and part of one more), a CSV of at most
8388608 bytes.

Exit status: 0 success (check: no problems), 1 failure (check: problems found or
the file cannot be read), 2 wrong usage.
)";

int Usage(std::string_view problem) {
    std::cerr << "gridtip-ratings: " << gt::EscapeForMessage(problem) << "\n"
              << "Try 'gridtip-ratings --help'.\n";
    return 2;
}

int Run(int argc, char** argv) {
    // Options come before "--"; a file whose name begins with '-' can follow it.
    std::vector<std::string> args;
    bool options_done = false;
    bool allow_empty = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!options_done && arg == "--") {
            options_done = true;
        } else if (!options_done && (arg == "--help" || arg == "-h")) {
            std::cout << kHelp;
            std::cout.flush();
            return std::cout ? 0 : 1;
        } else if (!options_done && arg == "--allow-empty") {
            allow_empty = true;
        } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
            return Usage("unknown option " + arg);
        } else {
            args.push_back(arg);
        }
    }
    if (args.empty()) return Usage("a command is required (export, import or check)");

    const std::string& command = args[0];
    const std::size_t operands = args.size() - 1;
    if (allow_empty && command != "import") return Usage("--allow-empty is an option of import");
    if (command == "export") {
        if (operands < 1 || operands > 2) return Usage("export takes FILE.DAT [OUT.csv]");
        const std::optional<std::string> out =
            operands == 2 ? std::optional<std::string>(args[2]) : std::nullopt;
        return gt::ExportCommand(args[1], out, std::cout, std::cerr);
    }
    if (command == "import") {
        if (operands != 2) return Usage("import takes IN.csv FILE.DAT");
        return gt::ImportCommand(args[1], args[2], std::cerr, allow_empty);
    }
    if (command == "check") {
        if (operands != 1) return Usage("check takes FILE.DAT");
        return gt::CheckCommand(args[1], std::cout, std::cerr);
    }
    return Usage("unknown command " + command);
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return Run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::cerr << "gridtip-ratings: out of memory\n";
        return 1;
    }
}
