// TEAMS: browsing and editing the records of the ratings file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/numconv.hpp"
#include "ratings/team_file.hpp"
#include "screens/controls.hpp"
#include "screens/screens.hpp"

namespace gt {
namespace {

using namespace controls;

constexpr std::string_view kScreen = "frmTeams";

// The highest record number there is: a file holding this many records can take no more.
constexpr std::int16_t kLastRecordNumber = 32767;

// The number of records the screen takes the file to hold, and the record the fields belong to:
// 1..MaxRecord an existing record, MaxRecord + 1 the new record a save appends. A full file has
// no MaxRecord + 1; there the new record is CurrentRecord 0, which a save refuses.
std::int16_t MaxRecord = 0;
std::int16_t CurrentRecord = 0;

struct RatingField {
    std::string_view control;
    std::string_view label;  // as the screen shows it, for messages
    std::int16_t TeamRecord::*field;
};
constexpr std::array<RatingField, 6> kRatings{{
    {"txtOffense", "Offensive Strength", &TeamRecord::Offense},
    {"txtDefense", "Defensive Strength", &TeamRecord::Defense},
    {"txtHF", "Home Favorite", &TeamRecord::HF},
    {"txtHD", "Home Dog", &TeamRecord::HD},
    {"txtRD", "Road Dog", &TeamRecord::RD},
    {"txtRF", "Road Favorite", &TeamRecord::RF},
}};

bool IsNew() {
    return CurrentRecord == 0 || CurrentRecord > MaxRecord;
}

void EnterNewState() {
    CurrentRecord = MaxRecord < kLastRecordNumber ? static_cast<std::int16_t>(MaxRecord + 1) : 0;
}

void ShowRecord(Forms& f, std::int16_t n) {
    ReadTeam(n);
    const TeamRecord& r = TeamBuffer();
    f.WriteText(kScreen, "txtTeam", TeamName(r));
    for (const RatingField& rf : kRatings) f.WriteText(kScreen, rf.control, IntToText(r.*rf.field));
}

void Clear(Forms& f) {
    f.WriteText(kScreen, "txtTeam", "");
    for (const RatingField& rf : kRatings) f.WriteText(kScreen, rf.control, "");
    f.FocusControl(kScreen, "txtTeam");
}

void Form_Load(Forms& f, int) {
    MaxRecord = 0;
    CurrentRecord = 0;
    OpenTeamFile();
    // Taken before the length is read: what this screen counts is then what no other writer
    // changes behind it.
    const bool in_use = LockTeamFileForWriting() == WriterLock::InUse;
    MaxRecord = TeamRecordCount();
    f.PrintLine("MaxRecord is:" + IntToText(MaxRecord) + " ");
    f.PrintLine("Length of team stat record is:" +
                IntToText(static_cast<std::int16_t>(kTeamRecordLength)) + " ");
    EnterNewState();
    if (in_use) {
        // Said before anything is typed, so that nobody types a record that cannot be saved.
        f.MessageBox(
            "The ratings file GTPSCF93.DAT is in use: another\r\nprogram has it open to "
            "change it. You can browse\r\nthe records here, but nothing can be saved.\r\nTo "
            "make changes, Exit and start again once\r\nthe other program has finished.",
            "Teams");
    }
}

void Next(Forms& f) {
    if (IsNew() || MaxRecord <= CurrentRecord) {
        f.Beep();
        return;
    }
    ++CurrentRecord;
    ShowRecord(f, CurrentRecord);
}

void Back(Forms& f) {
    if (CurrentRecord == 1) {
        f.Beep();
        return;
    }
    CurrentRecord = CurrentRecord == 0 ? MaxRecord : static_cast<std::int16_t>(CurrentRecord - 1);
    ShowRecord(f, CurrentRecord);
}

void New(Forms& f) {
    EnterNewState();
    Clear(f);
}

// What is wrong with a text whose type sign does not fit its number ("7.5%"): the number may be
// in range, the sign asks for more. The sign is the first "%", "&" or "@" after a leading "&H"
// or "&O" prefix, as no number holds one.
std::string_view TypeSignAdvice(std::string_view text) {
    std::size_t from = text.find_first_not_of(" \t\n");
    if (from != std::string_view::npos && text[from] == '&') ++from;
    const std::size_t sign =
        from == std::string_view::npos ? from : text.find_first_of("%&@", from);
    switch (sign == std::string_view::npos ? '\0' : text[sign]) {
        case '%':
            return "With % at its end a number must be whole, from -32768 to 32767.\r\nTake the "
                   "sign away, or correct the number.";
        case '&':
            return "With & at its end a number must be whole, from -2147483648 to "
                   "2147483647.\r\nTake the sign away, or correct the number.";
        case '@':
            return "With @ at its end a number may have no exponent and at most four "
                   "decimals.\r\nTake the sign away, or correct the number.";
        default:
            return "The number does not fit the type sign after it.";
    }
}

// A full file takes no new record. A rating text the conversions refuse (a value past 16 bits,
// a suffix that does not fit) refuses the whole save: every field is checked before anything
// is written.
void Save(Forms& f) {
    if (CurrentRecord == 0) {
        f.MessageBox(
            "The ratings file holds 32767 records, as many as it can.\r\nThis record "
            "cannot be added.",
            "Teams");
        return;
    }
    TeamRecord record;
    SetTeamName(record, f.ReadText(kScreen, "txtTeam"));
    for (const RatingField& rf : kRatings) {
        std::optional<std::int16_t> value;
        const std::string text = f.ReadText(kScreen, rf.control);
        std::string_view advice = "Enter a number from -32768 to 32767.";
        try {
            value = RatingFromText(text);
        } catch (const RuntimeError& e) {
            if (e.code() == ErrorCode::TypeMismatch) advice = TypeSignAdvice(text);
        }
        if (!value) {
            const std::string_view control = rf.control;
            f.MessageBox(
                std::string(rf.label) + ": this value cannot be stored.\r\n" + std::string(advice),
                "Teams", [&f, control] { f.FocusControl(kScreen, control); });
            return;
        }
        record.*rf.field = *value;
    }
    TeamBuffer() = record;
    try {
        WriteTeam(CurrentRecord);
    } catch (const TeamFileReplaced&) {
        // The handle holds a file nobody can reach any more. Ending in the error report would
        // lose the typing as well; the box keeps the fields on show so they can be noted.
        f.MessageBox(
            "The ratings file GTPSCF93.DAT was replaced or removed\r\nwhile this screen was "
            "open. Nothing was saved.\r\nThe fields keep what you typed: note it, then Exit and"
            "\r\nstart again to work on the ratings file as it is now.",
            "Teams");
        return;
    } catch (const TeamFileInUse&) {
        f.MessageBox(
            "The ratings file GTPSCF93.DAT is in use by another\r\nprogram. Nothing was "
            "saved.\r\nThe fields keep what you typed: note it, then Exit and\r\nstart again "
            "once the other program has finished.",
            "Teams");
        return;
    }
    if (CurrentRecord == MaxRecord + 1) MaxRecord = CurrentRecord;
    EnterNewState();
    Clear(f);
}

void Exit(Forms& f) {
    CloseTeamFile();
    f.UnloadScreen(kScreen);
}

void First(Forms& f) {
    CurrentRecord = 1;
    ShowRecord(f, CurrentRecord);
}

void Last(Forms& f) {
    if (MaxRecord == 0) {  // record 0 does not exist: an empty file has no last record
        f.Beep();
        return;
    }
    CurrentRecord = MaxRecord;
    ShowRecord(f, CurrentRecord);
}

void cmdArray_Click(Forms& f, int index) {
    switch (index) {
        case 0:
            Next(f);
            break;
        case 1:
            Back(f);
            break;
        case 2:
            New(f);
            break;
        case 3:
            Save(f);
            break;
        case 4:
            Exit(f);
            break;
        case 5:  // "&Delete" has no action: records are known only by their position
            break;
        case 6:
            First(f);
            break;
        case 7:
            Last(f);
            break;
        default:
            break;
    }
}

// Closing the window through its control-menu box ends the screen as "E&xit" does.
void Form_Close(Forms& f, int) {
    Exit(f);
}

}  // namespace

const ScreenDef& TeamsScreen() {
    static const ScreenDef def{
        .name = kScreen,
        .module = "TEAMS",
        .title = "Teams",
        .window = {3, 15, 17, 63},
        .frame = FrameStyle::Sizable,
        .controls =
            {
                // name, {row, col, height, width}, tab order, caption
                Label("lblTeam", {2, 2, 1, 6}, 0, "Team"),
                Field("txtTeam", {1, 9, 3, 36}, 1),
                Label("lblOffense", {5, 14, 1, 19}, 14, "Offensive Strength"),
                Field("txtOffense", {4, 33, 3, 12}, 2),
                Label("lblDefense", {8, 14, 1, 19}, 15, "Defensive Strength"),
                Field("txtDefense", {7, 33, 3, 12}, 3),
                Label("Label1", {11, 19, 1, 14}, 16, "Home Favorite"),
                Field("txtHF", {10, 33, 3, 12}, 4),
                Label("Label2", {14, 24, 1, 9}, 17, "Home Dog"),
                Field("txtHD", {13, 33, 3, 12}, 5),
                Label("Label3", {17, 24, 1, 9}, 18, "Road Dog"),
                Field("txtRD", {16, 33, 3, 12}, 6),
                Label("Label4", {20, 19, 1, 14}, 19, "Road Favorite"),
                Field("txtRF", {19, 33, 3, 12}, 7),
                // cmdArray(index), {row, col, height, width}, tab order, tab stop, caption
                Button("cmdArray", 0, {2, 53, 3, 12}, 10, false, "Nex&t ->"),
                Button("cmdArray", 1, {5, 53, 3, 12}, 11, false, "<- &Back"),
                Button("cmdArray", 2, {8, 53, 3, 12}, 9, false, "&New"),
                Button("cmdArray", 3, {11, 53, 3, 12}, 8, true, "&Save"),
                Button("cmdArray", 4, {14, 53, 3, 12}, 13, false, "E&xit"),
                Button("cmdArray", 5, {17, 53, 3, 12}, 12, false, "&Delete"),
                Button("cmdArray", 6, {7, 66, 3, 12}, 20, false, "&First"),
                Button("cmdArray", 7, {11, 66, 3, 12}, 21, false, "&Last"),
            },
        .handlers =
            {
                {On::Load, "", "Form_Load", Form_Load},
                {On::Click, "cmdArray", "cmdArray_Click", cmdArray_Click},
                {On::Menu, kControlClose, "Form_Close", Form_Close},
            },
        .maximised = true,
    };
    return def;
}

}  // namespace gt
