// The console: phonectl plays the network and the far end for the phones of the phone
// service, as a mobile emulator's console does while the application under development
// runs. Each command acts at once for every program with a handle open on the phone:
// ring it, end, answer or hold a call from the far end, change battery, signal and
// operator, unplug and plug its link, add or change an event-log entry, list its calls.
// The console needs the phone service ("phonectl phone start"): without it each program
// has phones of its own and there is nobody to ring.
#include <optional>
#include <string>
#include <vector>

#include "command.h"
#include "report.h"
#include "simulator_world.h"
#include "value_names.h"

namespace phonectl {
namespace {

constexpr char kNoService[] =
    "the phone service is not running, so the console has no phone to drive (each program has phones of its own): "
    "start it with \"phonectl phone start\"";

// The phone of --serial on the phone service, for one console command.
class Console {
 public:
  // Checks in order that the library is there, that it runs in shared mode and that the phone
  // exists. A failed step reports its problem and returns with ready_ still false, so a run
  // function need only test ready() and leave, without a report of its own.
  explicit Console(const Invocation& invocation)
      : invocation_(invocation), world_(SimulatorWorld::Registered()), serial_(ToUtf8(invocation.phone.serial.c_str())) {
    Report& report = invocation.report;
    if (!world_) {
      report.Problem(world_.why());
      return;
    }
    // sim_mode is looked up and tested before it is called; a library without it is treated like
    // one that is not in shared mode.
    auto mode = PHONECTL_SIM_ENTRY(world_, sim_mode);
    if (!mode || mode() != SIM_MODE_SHARED) {
      report.Problem(kNoService);
      return;
    }
    report.Phone(invocation.phone.serial);
    // This read doubles as the test that the phone exists: no platform value means no such phone.
    platform_ = world_.Get(serial_, "platform");
    if (!platform_) {
      // Get gives a value or nothing, not a result code, so the code for an unknown phone is
      // supplied here.
      report.InternalResult("finding the phone", "sim_phone_get", SIM_E_UNKNOWN_PHONE);
      report.Hint(kListThePhones);
      return;
    }
    ready_ = true;
  }

  bool ready() const { return ready_; }
  bool z7() const { return platform_ && *platform_ == kZ7Platform; }
  const std::string& serial() const { return serial_; }
  const SimulatorWorld& world() const { return world_; }
  Report& report() const { return invocation_.report; }

  // The state of call `id`, or nothing (the report then says there is no such call).
  std::optional<uint32_t> CallState(uint32_t id) const {
    // For id 3 the key is "call.3". In "type=0 state=2 number=..." the text "state=" is found at
    // 7, and stoul reads from 13 and stops at the space, giving 2. A record without "state=" is
    // treated like a missing call.
    const std::optional<std::string> record = world_.Get(serial_, ("call." + std::to_string(id)).c_str());
    const size_t at = record ? record->find("state=") : std::string::npos;
    if (at == std::string::npos) {
      report().Problem("the phone has no call " + std::to_string(id) + " (\"phonectl phone calls\" lists its calls)");
      return std::nullopt;
    }
    return static_cast<uint32_t>(std::stoul(record->substr(at + 6)));
  }

  // Sets one key of the phone as a world-file line would.
  uint32_t Set(const char* key, const std::string& value) const {
    // Passes on the library's result code, which the caller must report. Call it only once ready()
    // is true, since the constructor may have stopped before finding a library or a phone.
    return PHONECTL_SIM_ENTRY(world_, sim_phone_set)(serial_.c_str(), key, value.c_str());
  }

 private:
  // Held by reference, so a Console must not outlive the invocation; the run functions keep theirs
  // as a local.
  const Invocation& invocation_;
  SimulatorWorld world_;
  std::string serial_;
  std::optional<std::string> platform_;
  // Set as the constructor's last step, so true means that every check passed.
  bool ready_ = false;
};

std::string StateName(uint32_t state) { return Named(kCallStates, state); }

void RunRing(const Invocation& invocation) {
  Console console(invocation);
  if (!console.ready()) return;
  const std::string number = ToUtf8(invocation.line.OperandText(0).c_str());
  const uint32_t callType = invocation.line.NumberOr("--call-type", 0);
  // Filled in by the call below. It is reported only on SIM_OK, because otherwise it may still be
  // this 0, which names no call.
  uint32_t id = 0;
  const uint32_t rc = PHONECTL_SIM_ENTRY(console.world(), sim_event_incoming_call)(console.serial().c_str(),
                                                                                  number.c_str(), callType, &id);
  invocation.report.Text("number", "caller's number", number);
  if (rc == SIM_OK) invocation.report.Value("call_id", "call (ringing)", id);
  // Reported on success and failure alike, since the command's exit status comes from the result
  // code in the report.
  invocation.report.InternalResult("ringing the phone", "sim_event_incoming_call", rc);
}

// A call's new state, told from the far end: only from the state `from` (when given).
void FarEnd(const Invocation& invocation, uint32_t state, std::optional<uint32_t> from, const char* what,
            const char* refusal) {
  Console console(invocation);
  if (!console.ready()) return;
  const uint32_t id = invocation.line.OperandNumber(0);
  // Read before anything is sent, so an unknown call ends here with the message CallState has
  // already reported.
  const std::optional<uint32_t> now = console.CallState(id);
  if (!now) return;
  invocation.report.Value("call_id", "call", id);
  // Without `from` any present state will do. For RunAnswer, from is 1 and state is 3: a call in
  // state 4 is refused here by its state's name, and no event reaches the phone.
  if (from && *now != *from) {
    invocation.report.Problem("call " + std::to_string(id) + " is " + StateName(*now) + ": " + refusal);
    return;
  }
  // Of the commands that come through here only "phone hangup" declares --cause; for the others
  // the lookup finds nothing and the cause is 0.
  const uint32_t cause = invocation.line.NumberOr("--cause", 0);
  const uint32_t rc =
      PHONECTL_SIM_ENTRY(console.world(), sim_event_call_state)(console.serial().c_str(), id, state, 0, cause);
  if (rc == SIM_OK) invocation.report.Value("state", "state now", state, kCallStates);
  invocation.report.InternalResult(what, "sim_event_call_state", rc);
}

void RunHangup(const Invocation& invocation) {
  // A call can be ended from any state, so there is no `from`. That is also why refusal may be
  // null: FarEnd adds it to a message only when `from` is given, and giving a `from` here would
  // need a text as well.
  FarEnd(invocation, 0, std::nullopt, "ending the call from the far end", nullptr);
}
void RunAnswer(const Invocation& invocation) {
  // From dialling (1) to active (3). A call that is ringing at the phone is not in state 1 and is
  // refused.
  FarEnd(invocation, 3, 1, "answering at the far end", "the far end answers only a call the phone is dialling");
}
void RunHold(const Invocation& invocation) {
  // Hold and resume are mirror images: 3 to 4 here, 4 to 3 in RunResume. Repeating either one is
  // refused, because the call has already left the state it starts from.
  FarEnd(invocation, 4, 3, "holding the call from the far end", "the far end holds only an active call");
}
void RunResume(const Invocation& invocation) {
  FarEnd(invocation, 3, 4, "resuming the call from the far end", "the far end resumes only a held call");
}

// The two numbers of a value "A,B" of the world format, or nothing.
std::optional<std::pair<uint32_t, uint32_t>> Pair(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  // "80,1" gives 80 and 1. Base 0 lets stoul also read hexadecimal after 0x, and a text without a
  // comma counts as no pair.
  const size_t comma = text->find(',');
  if (comma == std::string::npos) return std::nullopt;
  return std::make_pair(static_cast<uint32_t>(std::stoul(text->substr(0, comma), nullptr, 0)),
                        static_cast<uint32_t>(std::stoul(text->substr(comma + 1), nullptr, 0)));
}

void RunBattery(const Invocation& invocation) {
  Console console(invocation);
  if (!console.ready()) return;
  const uint32_t level = invocation.line.OperandNumber(0);
  // The charging state stays as it was unless given.
  const auto before = Pair(console.world().Get(console.serial(), "battery"));
  // When no pair can be read the state falls back to 0, not charging.
  const uint32_t charging = invocation.line.NumberOr("--charging", before ? before->second : 0);
  const uint32_t rc = console.Set("battery", std::to_string(level) + "," + std::to_string(charging));
  if (rc == SIM_OK) {
    invocation.report.Value("battery1", "battery level", level);
    invocation.report.Value("battery2", "battery state", charging, kChargingStates);
  }
  invocation.report.InternalResult("setting the battery", "sim_phone_set", rc);
}

void RunSignal(const Invocation& invocation) {
  Console console(invocation);
  if (!console.ready()) return;
  const uint32_t level = invocation.line.OperandNumber(0);
  // The key holds this one value, so there is nothing to read and carry over first.
  const uint32_t rc = console.Set("network", std::to_string(level));
  if (rc == SIM_OK) invocation.report.Value("level", "network level", level);
  invocation.report.InternalResult("setting the signal", "sim_phone_set", rc);
}

void RunOperator(const Invocation& invocation) {
  Console console(invocation);
  if (!console.ready()) return;
  // The numbers stay as they were unless given.
  uint32_t numbers[3] = {0, 0, 0};
  // The value is three numbers and a name, separated by commas. From "7,8,9,Old" the loop takes 7,
  // 8 and 9, each up to its comma, and stops before the name, so commas inside a name do no harm.
  // If a comma is missing, the numbers not yet read stay 0.
  if (std::optional<std::string> before = console.world().Get(console.serial(), "operator")) {
    size_t at = 0;
    for (uint32_t& n : numbers) {
      const size_t comma = before->find(',', at);
      if (comma == std::string::npos) break;
      n = static_cast<uint32_t>(std::stoul(before->substr(at, comma - at), nullptr, 0));
      // Steps past the comma, so the next search starts at the following number.
      at = comma + 1;
    }
  }
  const char* options[3] = {"--number1", "--number2", "--number3"};
  // Option i belongs to number i, and the number just read is the fallback. With 7, 8 and 9
  // stored, "--number2 5" gives 7, 5 and 9.
  for (int i = 0; i < 3; ++i) numbers[i] = invocation.line.NumberOr(options[i], numbers[i]);
  const std::string name = ToUtf8(invocation.line.OperandText(0).c_str());
  // The whole value is written anew, with the name last, in the order the loop above reads it.
  const uint32_t rc = console.Set("operator", std::to_string(numbers[0]) + "," + std::to_string(numbers[1]) + "," +
                                                  std::to_string(numbers[2]) + "," + name);
  if (rc == SIM_OK) {
    invocation.report.Value("number1", "operator number 1", numbers[0]);
    invocation.report.Value("number2", "operator number 2", numbers[1]);
    invocation.report.Value("number3", "operator number 3", numbers[2]);
    invocation.report.Text("name", "operator name", name);
  }
  invocation.report.InternalResult("setting the operator", "sim_phone_set", rc);
}

void LinkState(const Invocation& invocation, bool plugged) {
  Console console(invocation);
  if (!console.ready()) return;
  // Both directions use this one entry; the flag alone tells it which way the link changes.
  const uint32_t rc = PHONECTL_SIM_ENTRY(console.world(), sim_event_link_state)(console.serial().c_str(), plugged);
  if (rc == SIM_OK) {
    invocation.report.Text("link", "link", plugged ? "plugged in" : "unplugged");
    // Added only after a successful unplug, since the later failures on this phone would otherwise
    // be hard to explain.
    if (!plugged) invocation.report.Note("until it is plugged in again, every request on its links fails with SIM_E_UNPLUGGED");
  }
  invocation.report.InternalResult(plugged ? "plugging the link in" : "unplugging the link", "sim_event_link_state", rc);
}
void RunUnplug(const Invocation& invocation) { LinkState(invocation, false); }
void RunPlug(const Invocation& invocation) { LinkState(invocation, true); }

// An entry of 0 means add and any other number means change that entry. The same test picks the
// kind of change and the wording of the result below.
void LogEntry(const Invocation& invocation, uint32_t entry, const std::wstring& fields) {
  Console console(invocation);
  if (!console.ready()) return;
  const std::string text = ToUtf8(fields.c_str());
  uint32_t id = 0;
  const uint32_t rc =
      PHONECTL_SIM_ENTRY(console.world(), sim_event_log_entry)(console.serial().c_str(), entry, text.c_str(), &id);
  if (rc == SIM_OK) {
    // The identifier comes from the library, so for an added entry this is where the user learns
    // the number that "phone log change" needs.
    invocation.report.Value("entry_id", "log entry", id);
    // The call returns no kind of change, so it is worked out from the request: 1 for added, 2 for
    // changed.
    invocation.report.Value("change", "announced as", entry == 0 ? 1 : 2, kLogChanges);
  }
  invocation.report.InternalResult(entry == 0 ? "adding a log entry" : "changing a log entry", "sim_event_log_entry", rc);
}
void RunLogAdd(const Invocation& invocation) { LogEntry(invocation, 0, invocation.line.OperandText(0)); }
void RunLogChange(const Invocation& invocation) {
  // Operand 0 is the identifier and operand 1 the fields, in the order of kEntryOperands; for
  // adding, the fields are operand 0.
  LogEntry(invocation, invocation.line.OperandNumber(0), invocation.line.OperandText(1));
}

// A field of a call record of sim_phone_get ("type=0 state=2 ... number=+49..."); the
// number runs to the end.
std::string Field(const std::string& record, const std::string& name) {
  // An absent field gives an empty text, which RunCalls shows as "-" for a number.
  const size_t at = record.find(name + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + name.size() + 1;
  if (name == "number") return record.substr(start);
  // For "state" in "type=0 state=2 number=..." start is 13 and the next space is at 14, so one
  // character is taken. When no space follows, npos less start is still more than what remains,
  // and substr stops at the end of the record.
  return record.substr(start, record.find(' ', start) - start);
}

void RunCalls(const Invocation& invocation) {
  Console console(invocation);
  if (!console.ready()) return;
  std::vector<std::vector<Report::Cell>> rows;
  // Call identifiers are 1 to 15 (the phones give 1 to 7, a world file up to 15).
  for (uint32_t id = 1; id <= 15; ++id) {
    const std::optional<std::string> record = console.world().Get(console.serial(), ("call." + std::to_string(id)).c_str());
    // An identifier not in use is skipped, so the rows stay in rising order but may have gaps,
    // such as calls 1 and 3.
    if (!record) continue;
    const uint32_t state = static_cast<uint32_t>(std::stoul(Field(*record, "state")));
    const std::string number = Field(*record, "number");
    // Each cell has its readable text first and its JSON text second, which is why a missing
    // number is "-" in one and null in the other. The cells must keep the order of the columns
    // named in the Rows call below, as nothing else ties a cell to its column.
    rows.push_back({Report::PlainCell(std::to_string(id), std::to_string(id)),
                    Report::PlainCell(StateName(state), NameJson(NameOf(kCallStates, state))),
                    Report::PlainCell(std::to_string(state), std::to_string(state)),
                    Report::PlainCell(Field(*record, "type"), Field(*record, "type")),
                    Report::PlainCell(number.empty() ? "-" : number, number.empty() ? "null" : JsonQuote(number))});
  }
  // Counted before the rows are moved into the report; after the move the size could no longer be
  // relied on.
  invocation.report.Value("count", "calls", static_cast<uint32_t>(rows.size()));
  invocation.report.Rows("calls", {{"call", "call"}, {"state_name", "state"}, {"state", "", false}, {"type", "type"},
                                   {"number", "number"}},
                         std::move(rows));
  // The reads above give no result code, so success is reported outright. A phone without calls is
  // a success too, with a count of 0.
  invocation.report.InternalResult("listing the calls", "sim_phone_get", SIM_OK);
}

// The default in this help text is the fallback RunRing passes to NumberOr; change both together.
constexpr Option kRingOptions[] = {
    NumberOption("--call-type", "N", "the call type byte the phone reports (default 0)", kByteRange),
};
constexpr Option kHangupOptions[] = {
    NumberOption("--cause", "N", "the cause the phone reports with the call's end (default 0, none)", kAnyNumber),
};
// There is no fixed default to state here, because RunBattery falls back to the phone's present
// value.
constexpr Option kBatteryOptions[] = {
    NumberOption("--charging", "STATE", "the battery state (default: as it was)", kChargingRange),
};
// RunOperator looks these up by the same spelling. A name changed in only one place would still
// compile, but the option would then read as not given.
constexpr Option kOperatorOptions[] = {
    NumberOption("--number1", "N", "operator number 1 (default: as it was)", kOperatorNumberRange),
    NumberOption("--number2", "N", "operator number 2 (default: as it was)", kOperatorNumberRange),
    NumberOption("--number3", "N", "operator number 3 (default: as it was)", kOperatorNumberRange),
};
constexpr Operand kNumberOperand[] = {TextOperand("NUMBER", "the caller's number")};
// Shared by hangup, answer, hold and resume, which all read it in FarEnd as operand 0.
constexpr Operand kCallOperand[] = {NumberOperand("ID", "the call, by the identifier the phone gave it", kCallIdRange)};
constexpr Operand kBatteryOperand[] = {
    NumberOperand("LEVEL", "the first battery value (the default world's phones: percent)", kByteRange)};
constexpr Operand kSignalOperand[] = {NumberOperand("LEVEL", "the network level, on the phone's scale", kByteRange)};
constexpr Operand kNameOperand[] = {TextOperand("NAME", "the operator's name")};
// All the fields form one operand, so a user has to quote them when they contain spaces; the
// parser refuses further words as unexpected operands.
constexpr Operand kFieldsOperand[] = {TextOperand("FIELDS", "the entry's fields, in the world format")};
constexpr Operand kEntryOperands[] = {NumberOperand("ID", "the entry, by its identifier", kLogEntryRange),
                                      TextOperand("FIELDS", "the fields to change, in the world format")};

// The names contain spaces so that CommandsOf("phone") can gather them as a group. Each entry is
// kPhone, so these commands take --serial and --phone but not --media: they act on the phone
// itself and open no connection to it.
constexpr Command kCommands[] = {
    {"phone ring", PhoneUse::kPhone, kNumberOperand, kRingOptions, "the phone rings: a call from NUMBER",
     "The network brings the phone a call from NUMBER: a new ringing call, announced to every\n"
     "program with a call-control handle on the phone (OnCallNotify, call status, state\n"
     "ringing). Shows the call's identifier, which \"phonectl answer ID\" answers.\n",
     RunRing},
    {"phone hangup", PhoneUse::kPhone, kCallOperand, kHangupOptions, "the far end ends the call ID",
     "The far end ends call ID: the call leaves the phone, announced as state released (0)\n"
     "with --cause when given.\n",
     RunHangup},
    {"phone answer", PhoneUse::kPhone, kCallOperand, {}, "the far end answers the call ID",
     "The far end answers call ID, which the phone is dialling: the call becomes active,\n"
     "announced to every program with a handle on the phone.\n",
     RunAnswer},
    {"phone hold", PhoneUse::kPhone, kCallOperand, {}, "the far end puts the call ID on hold",
     "The far end puts the active call ID on hold: announced as state held (4).\n", RunHold},
    {"phone resume", PhoneUse::kPhone, kCallOperand, {}, "the far end takes the call ID off hold",
     "The far end takes the held call ID off hold: announced as state active (3).\n", RunResume},
    {"phone calls", PhoneUse::kPhone, {}, {}, "list the phone's calls",
     "Lists the calls the phone has now: identifier, state, call type and number.\n", RunCalls},
    {"phone battery", PhoneUse::kPhone, kBatteryOperand, kBatteryOptions, "set the battery level (and charging)",
     "Sets the phone's two battery values: LEVEL and, with --charging, its state: charging (1)\n"
     "or not charging (0). DIAPI_GetBatteryInfo of every program reads them from now on.\n",
     RunBattery},
    {"phone signal", PhoneUse::kPhone, kSignalOperand, {}, "set the network level",
     "Sets the phone's network level, which DIAPI_GetNetworkLevel of every program reads from\n"
     "now on.\n",
     RunSignal},
    {"phone operator", PhoneUse::kPhone, kNameOperand, kOperatorOptions, "set the network operator",
     "Sets the operator's name to NAME and, when given, its three numbers; every program's\n"
     "DIAPI_GetOperatorInfo reads them from now on.\n",
     RunOperator},
    {"phone unplug", PhoneUse::kPhone, {}, {}, "unplug the phone's link",
     "Unplugs the phone's link: every program's handles on the phone hear the link notice\n"
     "(OnLinkNotify), and until \"phonectl phone plug\" every request on the phone fails with\n"
     "SIM_E_UNPLUGGED and no handle opens.\n",
     RunUnplug},
    {"phone plug", PhoneUse::kPhone, {}, {}, "plug the phone's link in again",
     "Plugs the phone's link in again: another link notice, and requests work again.\n", RunPlug},
    {"phone log add", PhoneUse::kPhone, kFieldsOperand, {}, "add an entry to the phone's event log",
     "Adds an entry to the phone's event log, described by FIELDS as a world file describes\n"
     "one (a \"log\" value for a DXIF phone: id=N category=N kind=N value=N text1=T text2=T\n"
     "time=YYYY-MM-DDTHH:MM:SS; a \"kellog\" value for a Z7 phone: folder=1..3 text1=T time=...\n"
     "value=N), and announces the change (added (1)) to every event-log handle on the phone\n"
     "(OnLogNotify). Without id= the entry takes the next free identifier.\n",
     RunLogAdd},
    {"phone log change", PhoneUse::kPhone, kEntryOperands, {}, "change an entry of the phone's event log",
     "Changes the FIELDS given of the event-log entry ID (as \"phone log add\" describes them;\n"
     "a Z7 entry's time= and value= replace all of its time stamps or values) and announces\n"
     "the change (changed (2)) to every event-log handle on the phone.\n",
     RunLogChange},
};

}  // namespace

// Called while kFamilies is being filled at program start. kCommands is constexpr, so it is
// complete by then whatever order the files are initialised in.
CommandFamily ConsoleCommands() { return {"phone console", kCommands}; }

}  // namespace phonectl
