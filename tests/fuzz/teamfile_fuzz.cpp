// The ratings file as arbitrary bytes: any length, whole records or not. The input is the file.
// FillTeamLists gives 195 names of records 1..195 (zero-filled past the end); ReadTeam gives
// every record as its bytes decode, field by field; the record count is the length / 36 rounded
// half to even, or "Overflow"; the Teams screen browses the records and shows each as it is
// stored. Nothing of this writes to the file.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/catalogue.hpp"
#include "base/errors.hpp"
#include "base/numconv.hpp"
#include "fuzz_support.hpp"
#include "ratings/team_file.hpp"
#include "screens/team_lists.hpp"
#include "toolkit/headless.hpp"

namespace gt::fuzz {
namespace {

constexpr int kRecord = 36;
// Browsing shows this many records from each end of the file: enough to cross every boundary
// without making a long file slow to fuzz.
constexpr int kBrowse = 8;

// Record n of the file as stored, decoded here byte by byte; past the end it reads as zeros.
struct Expected {
    std::string name;  // 24 bytes
    std::int16_t ratings[6];
};

Expected RecordOf(const std::vector<unsigned char>& file, long n) {
    unsigned char raw[kRecord] = {};
    const long start = (n - 1) * kRecord;
    for (int i = 0; i < kRecord; ++i) {
        const long at = start + i;
        if (at < static_cast<long>(file.size())) raw[i] = file[static_cast<std::size_t>(at)];
    }
    Expected e;
    e.name.assign(reinterpret_cast<const char*>(raw), kTeamNameLength);
    for (int k = 0; k < 6; ++k) {
        const unsigned v = raw[24 + 2 * k] | (raw[25 + 2 * k] << 8);
        e.ratings[k] = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    }
    return e;
}

std::int16_t TeamRating(const TeamRecord& r, int k) {
    const std::int16_t values[6] = {r.Offense, r.Defense, r.HF, r.HD, r.RD, r.RF};
    return values[k];
}

void CheckBuffer(const std::vector<unsigned char>& file, long n) {
    const Expected e = RecordOf(file, n);
    const TeamRecord& r = TeamBuffer();
    Check(TeamName(r) == e.name, "ReadTeam: name differs", "record " + std::to_string(n));
    for (int k = 0; k < 6; ++k) {
        Check(TeamRating(r, k) == e.ratings[k], "ReadTeam: rating differs",
              "record " + std::to_string(n) + " field " + std::to_string(k));
    }
}

bool RaisesBadRecordNumber(std::int32_t n) {
    try {
        ReadTeam(n);
    } catch (const RuntimeError& e) {
        return e.code() == ErrorCode::BadRecordNumber;
    }
    return false;
}

// The record count of a file of `length` bytes, or -1 for "Overflow".
long ExpectedCount(std::size_t length) {
    const double q = std::nearbyint(static_cast<double>(length) / 36.0);  // ties to even
    return q > 32767.0 ? -1 : static_cast<long>(q);
}

void CheckRecords(const std::vector<unsigned char>& file) {
    OpenTeamFile();
    Check(TeamFileLength() == static_cast<std::int32_t>(file.size()), "TeamFileLength");
    const long expected = ExpectedCount(file.size());
    try {
        const std::int16_t count = TeamRecordCount();
        Check(expected == count, "record count",
              std::to_string(count) + " for " + std::to_string(file.size()) + " bytes");
    } catch (const RuntimeError& e) {
        Check(expected < 0 && e.code() == ErrorCode::Overflow, "record count raised",
              std::string(ErrorMessage(e.code())));
    }
    // Every record that holds a stored byte, and one wholly past the end.
    const long last = static_cast<long>((file.size() + kRecord - 1) / kRecord) + 1;
    for (long n = 1; n <= std::min<long>(last, 32767); ++n) {
        ReadTeam(static_cast<std::int32_t>(n));
        CheckBuffer(file, n);
    }
    // ReadNextTeam goes on from the record read last.
    ReadTeam(1);
    ReadNextTeam();
    CheckBuffer(file, 2);
    Check(RaisesBadRecordNumber(0), "record 0 is no Bad record number");
    Check(RaisesBadRecordNumber(32768), "record 32768 is no Bad record number");
    CloseTeamFile();
}

const ScreenDef& ListScreen() {
    static const ScreenDef def{
        .name = "Lists",
        .module = "LISTS",
        .title = "Lists",
        .window = {0, 0, 25, 80},
        .controls =
            {
                {.name = "List1", .kind = ControlKind::ListBox, .rect = {1, 1, 10, 30}},
                {.name = "List2", .kind = ControlKind::ListBox, .rect = {1, 40, 10, 30}},
            },
    };
    return def;
}

void CheckLists(const std::vector<unsigned char>& file, MemoryFileSystem& fs) {
    HeadlessBackend backend;
    NullPrinter printer;
    Forms forms({&ListScreen()}, backend, printer);
    // Filled while hidden, so that the 390 appends are not 390 frames; drawn once afterwards.
    FillTeamLists(forms, "Lists", "List1", "List2");
    forms.Start("Lists");
    Check(!TeamFileIsOpen() && fs.opens == 0, "FillTeamLists left the file open");
    for (const char* list : {"List1", "List2"}) {
        const Control* c = forms.FindControl("Lists", list);
        Check(c != nullptr && c->items.size() == static_cast<std::size_t>(TeamListSize),
              "a list does not hold 195 items");
        for (int p = 0; p < TeamListSize; ++p) {
            Check(c->items[static_cast<std::size_t>(p)] == RecordOf(file, p + 1).name,
                  "list item is not the record's name", std::to_string(p));
        }
    }
    CheckPrintable(forms.Render());
}

// The seven fields of the Teams screen show record n as stored.
void CheckShown(Forms& forms, const std::vector<unsigned char>& file, long n) {
    const Expected e = RecordOf(file, n);
    static const char* const kFields[6] = {"txtOffense", "txtDefense", "txtHF",
                                           "txtHD",      "txtRD",      "txtRF"};
    Check(forms.ReadText("frmTeams", "txtTeam") == e.name, "txtTeam",
          "record " + std::to_string(n));
    for (int k = 0; k < 6; ++k) {
        Check(forms.ReadText("frmTeams", kFields[k]) == IntToText(e.ratings[k]), kFields[k],
              "record " + std::to_string(n));
    }
}

void CheckBrowsing(const std::vector<unsigned char>& file) {
    HeadlessBackend backend;
    NullPrinter printer;
    Forms forms(Catalogue(), backend, printer);
    WireProgram(forms);
    forms.Start(kTeamsScreen);
    const long count = ExpectedCount(file.size());
    if (count < 0) {
        Check(forms.Error() && forms.Error()->message == "Overflow", "no Overflow on loading");
        return;
    }
    Check(!forms.Error(), "loading the Teams screen failed");
    Check(printer.lines == 2, "the Teams screen printed other than two lines");
    auto press = [&](char32_t key) {
        forms.Dispatch(AltKey(key));
        Check(!forms.Error(), "a browse button raised", forms.Error() ? forms.Error()->Text() : "");
        CheckPrintable(forms.Render());
    };
    const int beeps = forms.BeepCount();
    press(U't');  // next right after loading: the new state has no next
    Check(forms.BeepCount() == beeps + 1, "next in the new state did not beep");
    if (count == 0) {
        press(U'f');  // record 1 lies past the last whole record yet shows what it holds
        CheckShown(forms, file, 1);
        return;
    }
    press(U'b');  // back from the new state shows the last record
    CheckShown(forms, file, count);
    for (long n = count - 1; n >= std::max(1L, count - kBrowse); --n) {
        press(U'b');
        CheckShown(forms, file, n);
    }
    press(U'f');
    CheckShown(forms, file, 1);
    for (long n = 2; n <= std::min(count, static_cast<long>(kBrowse)); ++n) {
        press(U't');
        CheckShown(forms, file, n);
    }
    press(U'l');
    CheckShown(forms, file, count);
    const int before = forms.BeepCount();
    press(U't');  // at the last record next beeps and keeps it on show
    Check(forms.BeepCount() == before + 1, "next at the last record did not beep");
    CheckShown(forms, file, count);
    forms.Dispatch(AltKey(U'x'));
    Check(forms.Ended() && forms.ExitStatus() == 0, "exit did not end the Teams-only program");
}

}  // namespace
}  // namespace gt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gt::fuzz;
    MemoryFileSystem fs;
    fs.bytes.assign(data, data + size);
    const std::vector<unsigned char> original = fs.bytes;
    {
        InstalledFileSystem use(fs);
        CheckRecords(original);
        CheckLists(original, fs);
        CheckBrowsing(original);
    }
    Check(fs.opens == 0, "a handle was left open");
    Check(fs.max_open <= 1, "more than one handle was open at once");
    Check(fs.writes == 0 && fs.bytes == original, "reading and browsing changed the file");
    return 0;
}
