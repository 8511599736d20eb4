// The whole program on the headless backend, driven by random events: keys, typed characters,
// clicks, the wheel, clock ticks and resizes, from any first screen and over one of a few
// ratings files, in some runs with one call of the file layer failing. After every event:
// exactly one screen is visible (a message box may stand above it) until the program ends; no
// run-time error is reported but one from the injected fault, and that one ends the program on
// the next key with the file closed; no frame holds a control character; only the Teams screen
// holds the file open; and the file changes only through "&Save", in the 36 bytes of
// CurrentRecord, which then hold the fields as the save converts them, and not at all in an
// event that failed.
//
// Set DISPATCH_TRACE=1 to have each event printed as it is dispatched.
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "app/catalogue.hpp"
#include "base/errors.hpp"
#include "base/numconv.hpp"
#include "fuzz_support.hpp"
#include "ratings/team_file.hpp"
#include "screens/screens.hpp"
#include "toolkit/headless.hpp"

namespace gt::fuzz {
namespace {

constexpr std::size_t kMaxEvents = 300;
constexpr std::string_view kTeams = "frmTeams";
constexpr std::int16_t kLastRecordNumber = 32767;

// Every frame the toolkit presents is checked, the passing ones inside a handler too.
class CheckingBackend : public HeadlessBackend {
  public:
    void Present(const Grid& grid) override {
        CheckPrintable(grid);
        HeadlessBackend::Present(grid);
    }
};

// ---- The Teams screen, observed ---------------------------------------------------------------

// MaxRecord and CurrentRecord as the Teams screen's state table moves them, kept beside the
// screen by wrapping its handlers. A full file (32767 records) has no new record to move to;
// there CurrentRecord is 0.
struct TeamsModel {
    bool loaded = false;
    long max = 0;
    long current = 0;
    std::vector<int> clicks;   // buttons pressed during the current event
    long saved_record = 0;     // the record a save in this event was to write, 0: none
    TeamRecord saved_fields;   // what the fields held, converted as a save converts them
    bool saved_valid = false;  // every field converted
};

TeamsModel model;
MemoryFileSystem* files = nullptr;
HandlerFn teams_load = nullptr;
HandlerFn teams_click = nullptr;

void EnterNew() {
    model.current = model.max < kLastRecordNumber ? model.max + 1 : 0;
}

void ObservedLoad(Forms& f, int index) {
    model = TeamsModel{};
    teams_load(f, index);
    model.loaded = true;
    model.max = std::lround(std::nearbyint(static_cast<double>(files->bytes.size()) / 36.0));
    EnterNew();
}

// The record a save converts the fields to, and whether every rating converts.
bool FieldsAsRecord(Forms& f, TeamRecord& out) {
    SetTeamName(out, f.ReadText(kTeams, "txtTeam"));
    std::int16_t TeamRecord::*const fields[6] = {&TeamRecord::Offense, &TeamRecord::Defense,
                                                 &TeamRecord::HF,      &TeamRecord::HD,
                                                 &TeamRecord::RD,      &TeamRecord::RF};
    const char* const names[6] = {"txtOffense", "txtDefense", "txtHF", "txtHD", "txtRD", "txtRF"};
    for (int k = 0; k < 6; ++k) {
        try {
            out.*fields[k] = RatingFromText(f.ReadText(kTeams, names[k]));
        } catch (const RuntimeError&) {
            return false;
        }
    }
    return true;
}

void ObservedClick(Forms& f, int index) {
    model.clicks.push_back(index);
    const bool is_new = model.current == 0 || model.current > model.max;
    switch (index) {
        case 0:  // next
            if (!is_new && model.max > model.current) ++model.current;
            break;
        case 1:  // back
            if (model.current != 1) model.current = is_new ? model.max : model.current - 1;
            break;
        case 2:  // new
            EnterNew();
            break;
        case 3:  // save
            model.saved_record = model.current;
            model.saved_valid = FieldsAsRecord(f, model.saved_fields);
            break;
        case 6:  // first
            model.current = 1;
            break;
        case 7:  // last; an empty file has none
            if (model.max != 0) model.current = model.max;
            break;
        default:
            break;
    }
    const int writes_before = files->writes;
    teams_click(f, index);
    if (index == 3 && files->writes != writes_before) {
        if (model.current == model.max + 1) model.max = model.current;
        EnterNew();
    }
}

// The program's screens, with the Teams screen's load and button handlers wrapped.
std::vector<const ScreenDef*> ObservedCatalogue() {
    static const ScreenDef teams = [] {
        ScreenDef def = TeamsScreen();
        for (HandlerDef& h : def.handlers) {
            if (h.event == On::Load) {
                teams_load = h.fn;
                h.fn = ObservedLoad;
            } else if (h.event == On::Click && h.control == "cmdArray") {
                teams_click = h.fn;
                h.fn = ObservedClick;
            }
        }
        return def;
    }();
    std::vector<const ScreenDef*> screens = Catalogue();
    for (const ScreenDef*& s : screens) {
        if (s->name == kTeams) s = &teams;
    }
    return screens;
}

// ---- Ratings files ----------------------------------------------------------------------------

std::vector<unsigned char> Records(int count, int extra_bytes, bool hostile) {
    std::vector<unsigned char> out;
    for (int i = 1; i <= count; ++i) {
        TeamRecord r;
        std::string name = "Team " + std::to_string(i);
        if (hostile && i % 2 == 1) {
            name = std::string("\x1b[2J\x1b]0;x\x07\x9b\x90", 12) + std::string(1, '\0') +
                   "\xff\x1b[H";
        }
        SetTeamName(r, name);
        r.Offense = static_cast<std::int16_t>(i * 7 % 61 - 20);
        r.Defense = static_cast<std::int16_t>(i * 5 % 43 - 10);
        r.HF = static_cast<std::int16_t>(i % 2);
        r.HD = static_cast<std::int16_t>((i / 2) % 2);
        r.RD = static_cast<std::int16_t>((i / 3) % 2);
        r.RF = static_cast<std::int16_t>((i / 5) % 2);
        const TeamRecordBytes b = PackTeam(r);
        out.insert(out.end(), b.begin(), b.end());
    }
    for (int i = 0; i < extra_bytes; ++i) out.push_back(static_cast<unsigned char>(0xA5 ^ i));
    return out;
}

// The run-time errors a file fault may end in.
bool IsFileError(std::string_view message) {
    for (const ErrorCode code :
         {ErrorCode::DeviceIOError, ErrorCode::DiskFull, ErrorCode::PermissionDenied,
          ErrorCode::TooManyFiles, ErrorCode::PathNotFound, ErrorCode::PathFileAccessError}) {
        if (message == ErrorMessage(code)) return true;
    }
    return false;
}

// With the choice's top bit set, one call of the file layer fails, some way into the run.
void ChooseFault(MemoryFileSystem& fs, unsigned choice, Bytes& in) {
    if ((choice & 0x80) == 0) return;
    static constexpr int kErrnos[] = {EIO, ENOSPC, EDQUOT, EACCES, EPERM, EMFILE, ENOENT, EROFS};
    fs.fault_after = static_cast<int>(in.Word() % 1024);
    fs.fault_errno = kErrnos[in.Below(static_cast<unsigned>(std::size(kErrnos)))];
    fs.short_bytes = in.Below(static_cast<unsigned>(kTeamRecordLength));
}

void ChooseFile(MemoryFileSystem& fs, unsigned choice) {
    switch (choice % 6) {
        case 0:
            fs.exists = false;  // created empty by whichever screen opens it first
            break;
        case 1:
            break;  // empty
        case 2:
            fs.bytes = Records(195, 0, false);
            break;
        case 3:
            fs.bytes = Records(200, 19, false);  // a rounded-up count past the last whole record
            break;
        case 4:
            fs.bytes = Records(3, 0, false);
            break;
        case 5:
            fs.bytes = Records(40, 0, true);  // names full of terminal control sequences
            break;
    }
}

// ---- Events -----------------------------------------------------------------------------------

constexpr std::array<Key, 15> kKeys = {Key::Enter,     Key::Tab,      Key::BackTab, Key::Escape,
                                       Key::Up,        Key::Down,     Key::Left,    Key::Right,
                                       Key::PageUp,    Key::PageDown, Key::Home,    Key::End,
                                       Key::Backspace, Key::Delete,   Key::F10};

// Letters that are access keys somewhere, what rating and spread fields take, and characters
// from outside ASCII: some in CP437, some not, some control characters.
constexpr std::u32string_view kChars =
    U"abcdefghijklmnopqrstuvwxyzMPQSTBNFLX0123456789 .-+eEdD%&!#@$,/"
    U"\u00e9\u00fc\u2591\u263a\u00a0\x01\x1b\x7f\x85\x9b\u4e2d\ufffd\U0010ffff";

struct Run {
    CheckingBackend backend;
    NullPrinter printer;
    Forms forms;
    bool trace = std::getenv("DISPATCH_TRACE") != nullptr;
    Run() : forms(ObservedCatalogue(), backend, printer) { WireProgram(forms); }

    void Note(const std::string& what) {
        if (trace) std::fprintf(stderr, "event: %s\n", what.c_str());
    }

    void Dispatch(const Event& e, const std::string& what) {
        Note(what);
        forms.Dispatch(e);
        if (trace) {
            std::fprintf(stderr, "  on %s%s\n", std::string(forms.VisibleScreen()).c_str(),
                         forms.MessageBoxOpen() ? ", message box" : "");
        }
    }

    // One event from the input; false when the input is used up.
    bool Step(Bytes& in) {
        if (in.empty()) return false;
        const unsigned op = in.Byte() % 16;
        if (op <= 6) {
            const unsigned k = in.Byte();
            if (k == 255) {
                Dispatch(KeyOf(Key::CtrlC), "Ctrl+C");
            } else {
                Dispatch(KeyOf(kKeys[k % kKeys.size()]), "key " + std::to_string(k % kKeys.size()));
            }
        } else if (op <= 8 || op == 15) {
            const char32_t ch = kChars[in.Below(static_cast<unsigned>(kChars.size()))];
            const bool alt = op == 15;
            Dispatch(KeyEvent{Key::Char, ch, alt}, std::string(alt ? "alt+" : "") + "char U+" +
                                                       std::to_string(static_cast<unsigned>(ch)));
        } else if (op <= 11) {
            const int row = static_cast<int>(in.Below(kScreenRows));
            const int col = static_cast<int>(in.Below(kScreenCols));
            const MouseButton b =
                op == 11 ? (in.Byte() & 1 ? MouseButton::WheelUp : MouseButton::WheelDown)
                         : MouseButton::Left;
            Dispatch(MouseEvent{b, row, col}, "mouse " + std::to_string(static_cast<int>(b)) +
                                                  " at " + std::to_string(row) + "," +
                                                  std::to_string(col));
        } else if (op <= 13) {
            const unsigned n = 1 + in.Below(40);
            Note("ticks " + std::to_string(n));
            for (unsigned i = 0; i < n && !forms.Ended(); ++i) forms.Tick();
        } else {
            const bool normal = in.Byte() & 1;
            const int rows = normal ? kScreenRows : 5 + static_cast<int>(in.Below(50));
            const int cols = normal ? kScreenCols : 20 + static_cast<int>(in.Below(150));
            // The toolkit is told only that the size changed; the backend places the screen.
            Dispatch(ResizeEvent{}, "resize " + std::to_string(rows) + "x" + std::to_string(cols));
        }
        return true;
    }
};

// The file after an event: unchanged, or changed by a save in exactly the record the Teams
// screen was on, which holds what its fields held.
void CheckFile(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after,
               int writes) {
    if (writes == 0) {
        Check(before == after, "the file changed without a write");
        return;
    }
    Check(model.saved_record != 0, "the file was written outside a save");
    Check(model.saved_valid, "a save with a rating that does not convert wrote the file");
    const std::size_t start = static_cast<std::size_t>(model.saved_record - 1) * kTeamRecordLength;
    const std::size_t end = start + kTeamRecordLength;
    Check(after.size() == std::max(before.size(), end), "the file has the wrong length",
          std::to_string(after.size()) + " after saving record " +
              std::to_string(model.saved_record));
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (i >= start && i < end) continue;
        const unsigned char was = i < before.size() ? before[i] : 0;
        Check(
            after[i] == was, "a byte outside the saved record changed",
            "offset " + std::to_string(i) + ", saved record " + std::to_string(model.saved_record));
    }
    const TeamRecordBytes expected = PackTeam(model.saved_fields);
    Check(std::equal(expected.begin(), expected.end(), after.begin() + start),
          "the saved record does not hold the fields",
          "record " + std::to_string(model.saved_record));
}

}  // namespace
}  // namespace gt::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace gt;
    using namespace gt::fuzz;
    Bytes in(data, size);
    MemoryFileSystem fs;
    files = &fs;
    model = TeamsModel{};
    const std::vector<const ScreenDef*> screens = ObservedCatalogue();
    const std::string_view first = screens[in.Below(static_cast<unsigned>(screens.size()))]->name;
    const unsigned choice = in.Byte();
    ChooseFile(fs, choice & 0x7F);
    ChooseFault(fs, choice, in);
    {
        InstalledFileSystem use(fs);
        Run run;
        run.Note("start on " + std::string(first));
        run.forms.Start(first);
        for (std::size_t n = 0; n <= kMaxEvents; ++n) {
            Forms& f = run.forms;
            if (f.Error()) {
                // Only an injected fault may end in the report; one key then ends the program.
                run.Note("report: " + f.Error()->Text());
                Check(fs.faulted && IsFileError(f.Error()->message), "run-time error report",
                      f.Error()->Text());
                f.Dispatch(CharKey(U' '));
                Check(f.Ended() && f.ExitStatus() == 1, "the report did not end the program");
                Check(!TeamFileIsOpen() && fs.opens == 0, "the report left the file open");
                break;
            }
            if (f.Ended()) break;
            Check(
                !f.VisibleScreen().empty() && f.StateOf(f.VisibleScreen()) == ScreenState::Visible,
                "no screen visible");
            Check(f.StateOf(kTeams) != ScreenState::NotLoaded || !TeamFileIsOpen(),
                  "the file is held open with the Teams screen not loaded");
            CheckPrintable(f.Render());
            if (n == kMaxEvents) break;

            const std::vector<unsigned char> before = fs.bytes;
            const int writes = fs.writes;
            model.clicks.clear();
            model.saved_record = 0;
            if (!run.Step(in)) break;
            if (f.Ended()) {
                Check(!TeamFileIsOpen() && fs.opens == 0, "the program ended with the file open");
            }
            if (fs.writes != writes) run.Note("saved record " + std::to_string(model.saved_record));
            if (f.Error()) {
                Check(before == fs.bytes, "the file changed in a failed event");
            } else {
                CheckFile(before, fs.bytes, fs.writes - writes);
            }
        }
    }
    Check(fs.opens == 0, "a handle was left open");
    Check(fs.max_open <= 1, "more than one handle was open at once");
    files = nullptr;
    return 0;
}
