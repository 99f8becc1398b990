// The world description format: UTF-8 text, one "key = value" per line, "#" comments,
// "[phone SERIAL]" opening a phone. Text values run to the end of the line (quotes
// optional, "<null>" for a missing text); record values are "name=value" lists.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <sstream>

#include "world.h"

namespace simphone {

namespace {

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

std::string Unquote(const std::string& s) {
  // The size test keeps a lone quote from counting as both the opening and the closing one. Only
  // the outer pair goes; quotes inside stay.
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

Text ParseText(const std::string& value) {
  std::string v = Trim(value);
  // Compared before the quotes come off, so "<null>" written in quotes is the literal text and
  // only the bare word means missing. An empty value is an empty text, not a missing one.
  if (v == "<null>") return std::nullopt;
  return Widen(Unquote(v));
}

// Reads a number as the format writes them: decimal, or hexadecimal after 0x; never a
// sign, never a leading zero (which other readers take for octal), at most max. On
// failure *why says what is wrong.
bool ParseNumber(const std::string& s, uint64_t* out, uint64_t max = UINT64_MAX, std::string* why = nullptr) {
  auto fail = [&](const std::string& text) {
    if (why) *why = text;
    return false;
  };
  std::string t = Trim(s);
  bool hex = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
  size_t first = hex ? 2 : 0;
  // Catches an empty value and a bare "0x" alike. A single "0" gets past the next test because it
  // is only one character long.
  if (t.size() == first) return fail("\"" + t + "\" is not a number");
  if (!hex && t.size() > 1 && t[0] == '0') return fail("\"" + t + "\" has a leading zero (write decimal, or 0x hexadecimal)");
  uint64_t value = 0;
  for (size_t i = first; i < t.size(); ++i) {
    char c = t[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return fail("\"" + t + "\" is not a number");
    }
    const uint64_t base = hex ? 16 : 10;
    // Tests before multiplying, so value itself cannot overflow. With max 255, "256" arrives here
    // with value 25 and digit 6: (255 - 6) / 10 is 24, and 25 is too much; for "255" the limit is
    // 25 and it passes. max must be at least 15, the largest digit, or the subtraction would wrap.
    if (value > (max - digit) / base) return fail("\"" + t + "\" is out of range (0 to " + std::to_string(max) + ")");
    value = value * base + digit;
  }
  *out = value;
  return true;
}

// Reads a number into field, checked against the range of the field's type.
template <class T>
bool ParseInto(const std::string& s, T* field, std::string* why) {
  uint64_t n = 0;
  // The limit is the largest value of the field's own type, so the cast below loses nothing. The
  // field is untouched when the number is refused.
  if (!ParseNumber(s, &n, std::numeric_limits<T>::max(), why)) return false;
  *field = static_cast<T>(n);
  return true;
}

// "a=1 b="two words" c=3" into ordered pairs; the same name may repeat. A word without
// "=" or a quote without its closing quote fails, with *why naming it.
bool ParseFields(const std::string& s, std::vector<std::pair<std::string, std::string>>* out, std::string* why) {
  size_t i = 0;
  while (true) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    if (i >= s.size()) return true;
    size_t eq = s.find('=', i);
    size_t space = s.find_first_of(" \t", i);
    // A blank found before the "=" ends the word early: "a = 1" fails on "a". Names and their sign
    // have to be written together.
    if (eq == std::string::npos || (space != std::string::npos && space < eq)) {
      *why = "\"" + s.substr(i, space == std::string::npos ? std::string::npos : space - i) + "\" is not name=value";
      return false;
    }
    std::string name = Trim(s.substr(i, eq - i));
    i = eq + 1;
    std::string value;
    if (i < s.size() && s[i] == '"') {
      size_t close = s.find('"', i + 1);
      if (close == std::string::npos) {
        *why = "the value of " + name + " lacks its closing quote";
        return false;
      }
      // The quotes stay in the value and the setter takes them off with Unquote; a number in
      // quotes is therefore refused by ParseNumber. There is no escape, so the next quote
      // character ends the value.
      value = s.substr(i, close + 1 - i);
      i = close + 1;
    } else {
      size_t sp = s.find_first_of(" \t", i);
      if (sp == std::string::npos) sp = s.size();
      value = s.substr(i, sp - i);
      i = sp;
    }
    out->emplace_back(name, value);
  }
}

std::vector<std::string> SplitCommas(const std::string& s, size_t maxParts) {
  std::vector<std::string> parts;
  size_t start = 0;
  // Stops one short of maxParts, so the last part takes the rest with its commas: "1,2,3,a,b" in 4
  // parts gives 1, 2, 3 and "a,b". The result has at least one part, an empty one for an empty
  // string.
  while (parts.size() + 1 < maxParts) {
    size_t c = s.find(',', start);
    if (c == std::string::npos) break;
    parts.push_back(Trim(s.substr(start, c - start)));
    start = c + 1;
  }
  parts.push_back(Trim(s.substr(start)));
  return parts;
}

bool ParseTime(const std::string& s, TimeStamp* t) {
  unsigned y, mo, d, h = 0, mi = 0, se = 0;
  // The separator is read but not counted, so a date alone gives 3 and a date with a full time
  // gives 6. An hour without minutes and seconds gives 4 and is refused. The time stays 00:00:00
  // when only the date is given.
  int n = sscanf(s.c_str(), "%u-%u-%u%*[T ]%u:%u:%u", &y, &mo, &d, &h, &mi, &se);
  if (n != 3 && n != 6) return false;
  *t = {static_cast<uint16_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d),
        static_cast<uint8_t>(h), static_cast<uint8_t>(mi), static_cast<uint8_t>(se)};
  return true;
}

// Lets a caller store the message and return false in one statement. LoadWorldText recognises a
// bad line by this text, so what must not be empty.
bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// Reads a name=value list into fields, calling set(name, value, &why) for each; a name
// set does not know, or a value it cannot use, fails the line.
template <class F>
bool ForFields(const std::string& value, std::string* error, F set) {
  std::vector<std::pair<std::string, std::string>> fields;
  std::string why;
  // The whole list is split before the first field is set, so a broken quote near the end changes
  // nothing. A bad value is found later, when the fields before it are already set; the callers
  // therefore fill a local object and store it only on success.
  if (!ParseFields(value, &fields, &why)) return Fail(error, why);
  for (auto& [name, v] : fields) {
    why.clear();
    if (!set(name, v, &why)) return Fail(error, "bad field " + name + "=" + v + (why.empty() ? "" : ": " + why));
  }
  return true;
}

// The fields of a "log" value onto *e (those not given keep their values).
bool ReadDxifLogFields(const std::string& value, DxifLogEntry* entry, std::string* error) {
  DxifLogEntry& e = *entry;
  return ForFields(value, error, [&](const std::string& f, const std::string& v, std::string* why) {
    // The comma expression stores the text and returns true, since a text cannot be malformed. A
    // wrong time or an unknown name leaves why empty, and the message then shows just name=value.
    if (f == "text1") return e.text1 = ParseText(v), true;
    if (f == "text2") return e.text2 = ParseText(v), true;
    if (f == "time") return ParseTime(Unquote(v), &e.time);
    if (f == "id") return ParseInto(v, &e.entryId, why);
    if (f == "category") return ParseInto(v, &e.category, why);
    if (f == "kind") return ParseInto(v, &e.kind, why);
    if (f == "value") return ParseInto(v, &e.value, why);
    if (f == "data1") return ParseInto(v, &e.data1, why);
    if (f == "data2") return ParseInto(v, &e.data2, why);
    if (f == "extra") return ParseInto(v, &e.extra, why);
    return false;
  });
}

// The fields of a "kellog" value onto *e: the first time= and value= given replace the
// entry's time stamps and values, later ones add to them; *hasPosition says whether pos=
// was given.
bool ReadKelLogFields(const std::string& value, KelLogEntry* entry, bool* hasPosition, std::string* error) {
  KelLogEntry& e = *entry;
  bool timesGiven = false, valuesGiven = false;
  const bool ok = ForFields(value, error, [&](const std::string& f, const std::string& v, std::string* why) {
    if (f == "text1") return e.text1 = ParseText(v), true;
    if (f == "text2") return e.text2 = ParseText(v), true;
    if (f == "time") {
      TimeStamp t;
      if (!ParseTime(Unquote(v), &t)) return false;
      // Cleared only once the new time has been understood, and only for the first one. An entry
      // holding two times that is edited with a single time= ends up with just that one; without
      // any time= it keeps both.
      if (!timesGiven) e.times.clear();
      timesGiven = true;
      e.times.push_back(t);
      return true;
    }
    if (f == "folder") return ParseInto(v, &e.folder, why);
    // Only ever set to true here, so the caller must start it at false.
    if (f == "pos") return *hasPosition = true, ParseInto(v, &e.position, why);
    if (f == "id") return ParseInto(v, &e.entryId, why);
    if (f == "value") {
      uint32_t x = 0;
      if (!ParseInto(v, &x, why)) return false;
      if (!valuesGiven) e.values.clear();
      valuesGiven = true;
      e.values.push_back(x);
      return true;
    }
    return false;
  });
  return ok;
}

}  // namespace

// Applies one line to the phone: scalar keys overwrite, while connection, log, kellog, call and
// on_open append. A failing line may already have changed the phone (log.batch = 0 is stored and
// then refused), so a caller that needs all or nothing works on a copy, as LoadWorldText does.
bool ApplyPhoneKey(World& world, Phone& phone, const std::string& keyIn, const std::string& value, std::string* error) {
  std::string key = Trim(keyIn);
  std::string why;
  // A whole value that is one number, checked against the field it fills.
  auto number = [&](auto* field) {
    if (!ParseInto(value, field, &why)) return Fail(error, key + ": " + why);
    return true;
  };
  // A comma-separated list of exactly `count` numbers; the fields change only when every
  // number fits.
  auto numbers = [&](auto* fields, size_t count) {
    // Asking for one part more than needed exposes surplus values: for battery, "1,2,3" splits
    // into 3 parts, not 2, and fails instead of hiding the surplus in the last number.
    auto parts = SplitCommas(value, count + 1);
    if (parts.size() != count) return Fail(error, key + " needs " + std::to_string(count) + " values");
    // Room for 3 values, so count must not exceed 3; the callers pass 1, 2 or 3.
    std::remove_pointer_t<decltype(fields)> read[3] = {};
    for (size_t i = 0; i < count; ++i) {
      if (!ParseInto(parts[i], &read[i], &why)) return Fail(error, key + ": " + why);
    }
    std::copy(read, read + count, fields);
    return true;
  };
  bool ok = true;
  if (key == "platform") {
    ok = number(&phone.platform);
  } else if (key.rfind("device.text", 0) == 0 && key.size() == 12 && key[11] >= '1' && key[11] <= '4') {
    // The size test allows exactly one digit after the prefix, and the character test keeps the
    // index within 0 to 3: device.text3 fills deviceText[2].
    phone.deviceText[key[11] - '1'] = ParseText(value);
  } else if (key.rfind("info.text", 0) == 0 && key.size() == 10 && key[9] >= '1' && key[9] <= '3') {
    phone.infoText[key[9] - '1'] = ParseText(value);
  } else if (key == "info.value1") {
    ok = number(&phone.infoValue[0]);
  } else if (key == "info.value2") {
    ok = number(&phone.infoValue[1]);
  } else if (key == "connection") {
    Connection c;
    ok = ForFields(value, error, [&](const std::string& f, const std::string& v, std::string* why) {
      if (f == "text1") return c.text1 = ParseText(v), true;
      if (f == "text2") return c.text2 = ParseText(v), true;
      if (f == "media") return ParseInto(v, &c.media, why);
      if (f == "value1") return ParseInto(v, &c.value1, why);
      if (f == "value2") return ParseInto(v, &c.value2, why);
      return false;
    });
    if (ok) phone.connections.push_back(c);
  } else if (key == "connections") {
    if (Trim(value) != "none") return Fail(error, "connections takes only none");
    // A phone already in the world is loaded as a copy with its connections, and further
    // connection lines add to them; this line empties the list first.
    phone.connections.clear();
  } else if (key.rfind("property.", 0) == 0) {
    // The property's name is whatever follows the 9 characters of "property.", in the case it was
    // written.
    phone.properties[Widen(key.substr(9))] = ParseText(value);
  } else if (key == "properties.result") {
    ok = number(&phone.propertyResult);
  } else if (key == "di.text1") {
    phone.diText1 = ParseText(value);
  } else if (key == "di.text3") {
    phone.diText3 = ParseText(value);
  } else if (key == "di.text4") {
    phone.diText4 = ParseText(value);
  } else if (key == "di.address") {
    unsigned b[6];
    // Catches text left over after six short groups. "0:1:2:3:4:5-extra" also has 17 characters,
    // but the scan then returns 7 instead of 6. The bytes reach the phone only after both tests.
    char end = 0;
    if (Trim(value) == "<null>") {
      phone.hasAddress = false;
    } else if (Trim(value).size() == 17 &&
               sscanf(Trim(value).c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%c", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5], &end) ==
                   6) {
      phone.hasAddress = true;
      for (int i = 0; i < 6; ++i) phone.address[i] = static_cast<uint8_t>(b[i]);
    } else {
      ok = Fail(error, "address expected as 00:1A:2B:3C:4D:5E");
    }
  } else if (key == "di.platform") {
    ok = numbers(phone.diPlatform, 3);
  } else if (key == "battery") {
    ok = numbers(phone.battery, 2);
  } else if (key == "network") {
    ok = numbers(&phone.networkLevel, 1);
  } else if (key == "operator") {
    // The fourth part keeps its commas, so the operator's text may contain some. The numbers are
    // collected in read first, and neither they nor the text are stored unless all three fit.
    auto parts = SplitCommas(value, 4);
    if (parts.size() != 4) return Fail(error, "operator needs three numbers and a text");
    uint16_t read[3] = {};
    for (int i = 0; i < 3 && ok; ++i) {
      if (!ParseInto(parts[i], &read[i], &why)) ok = Fail(error, key + ": " + why);
    }
    if (ok) {
      std::copy(read, read + 3, phone.operatorNumber);
      phone.operatorText = ParseText(parts[3]);
    }
  } else if (key == "log") {
    DxifLogEntry e;
    ok = ReadDxifLogFields(value, &e, error);
    if (ok) phone.dxifLog.push_back(e);
  } else if (key == "log.batch") {
    ok = number(&phone.dxifBatch);
    if (ok && phone.dxifBatch == 0) ok = Fail(error, "log.batch must be at least 1");
  } else if (key == "log.end") {
    ok = number(&phone.dxifEndResult);
  } else if (key == "kellog") {
    KelLogEntry e;
    bool hasPosition = false;
    ok = ReadKelLogFields(value, &e, &hasPosition, error);
    if (ok && !hasPosition) {
      // Positions count from 1 within the folder, in the order the entries are given.
      e.position = static_cast<uint16_t>(phone.kelLastPosition[e.folder] + 1);
    }
    if (ok) phone.AddKelLogEntry(e);
  } else if (key == "kellog.empty") {
    ok = number(&phone.kelEmptyResult);
  } else if (key == "kellog.past_end") {
    ok = number(&phone.kelPastEndResult);
  } else if (key == "kellog.wrap") {
    // Read as a number first, so that 2 is refused instead of turning into true; the phone keeps
    // its old setting then.
    uint8_t wrap = 0;
    ok = number(&wrap);
    if (ok && wrap > 1) ok = Fail(error, "kellog.wrap is 0 or 1");
    if (ok) phone.kelWrap = wrap != 0;
  } else if (key == "call") {
    Call c;
    ok = ForFields(value, error, [&](const std::string& f, const std::string& v, std::string* why) {
      if (f == "number") return c.number = Widen(Unquote(v)), true;
      if (f == "id") return ParseInto(v, &c.id, why);
      if (f == "flags") return ParseInto(v, &c.idFlags, why);
      if (f == "type") return ParseInto(v, &c.type, why);
      if (f == "state") return ParseInto(v, &c.state, why);
      if (f == "detail") return ParseInto(v, &c.detail, why);
      if (f == "attribute") return ParseInto(v, &c.numberAttribute, why);
      if (f == "numbertype") return ParseInto(v, &c.numberType, why);
      if (f == "cause") return ParseInto(v, &c.cause, why);
      return false;
    });
    // The check runs after all fields are read, because id= may stand anywhere in the list. The
    // phone may be a copy of one already in the world, and FindCall is asked on that copy.
    if (ok && (c.id == 0 || c.id > 15 || phone.FindCall(c.id))) ok = Fail(error, "call id must be a free 1..15");
    if (ok) phone.calls.push_back(c);
  } else if (key == "status.nocall") {
    ok = number(&phone.statusNoCall);
  } else if (key == "on_open") {
    std::string v = Trim(value);
    // The first word picks the kind of step and fields its length, 8 or 9 characters, so that only
    // the name=value list behind it is parsed. The kind must be settled before that, as it decides
    // which names are accepted.
    ScenarioStep step;
    size_t fields = 0;
    if (v.rfind("incoming", 0) == 0) {
      fields = 8;
    } else if (v.rfind("logchange", 0) == 0) {
      step.kind = ScenarioStep::kLogChange;
      fields = 9;
    } else {
      return Fail(error, "on_open supports: incoming number=... type=... delay=..., logchange id=... change=... "
                         "pos=... delay=...");
    }
    ok = ForFields(v.substr(fields), error, [&](const std::string& f, const std::string& fv, std::string* why) {
      if (f == "delay") return ParseInto(fv, &step.delayMs, why);
      if (step.kind == ScenarioStep::kIncomingCall) {
        if (f == "number") return step.number = Widen(Unquote(fv)), true;
        if (f == "type") return ParseInto(fv, &step.callType, why);
      } else {
        if (f == "id") return ParseInto(fv, &step.entryId, why);
        if (f == "change") return ParseInto(fv, &step.change, why);
        if (f == "pos") return ParseInto(fv, &step.position, why);
      }
      return false;
    });
    if (ok) phone.onOpen.push_back(step);
  } else {
    ok = Fail(error, "unknown key " + key);
  }
  // Keeps the value as written, without outer blanks, and only for lines that were accepted. Keys
  // that may repeat, such as log, keep just their last line here.
  if (ok) phone.keys[key] = Trim(value);
  (void)world;
  return ok;
}

// Works on a copy of the entry, or on a new one, and stores it only after every check, so a
// refused edit leaves the log as it was. The platform decides which of the two logs is meant. *id
// and *position are written on success only.
bool EditLogEntry(Phone& phone, uint32_t entryId, const std::string& fields, uint32_t* id, uint32_t* position,
                  std::string* error) {
  if (phone.platform != kPlatformZ7) {
    DxifLogEntry e;
    auto found = std::find_if(phone.dxifLog.begin(), phone.dxifLog.end(),
                              [&](const DxifLogEntry& x) { return x.entryId == entryId; });
    if (entryId != 0) {
      if (found == phone.dxifLog.end()) return Fail(error, "the phone's log has no entry " + std::to_string(entryId));
      e = *found;
    } else {
      // A new entry takes the identifier after the largest one unless it names its own.
      e.entryId = 1;
      // Identifiers 3 and 7 give 8 whatever their order; an empty log gives 1. An id= among the
      // fields replaces this afterwards.
      for (const DxifLogEntry& x : phone.dxifLog) e.entryId = std::max(e.entryId, x.entryId + 1);
    }
    if (!ReadDxifLogFields(fields, &e, error)) return false;
    // Compared after reading, since the fields may repeat the entry's own id but not name another.
    if (entryId != 0 && e.entryId != entryId) return Fail(error, "a changed entry keeps its id");
    if (entryId != 0)
      *found = e;
    else
      phone.dxifLog.push_back(e);
    *id = e.entryId;
    *position = 0;
    return true;
  }
  KelLogEntry e;
  // The log's size stands for "not found". The loop does not run for entryId 0, so a new entry
  // leaves it there too; at may be used as an index only when entryId is not 0.
  size_t at = phone.kelLog.size();
  for (size_t i = 0; i < phone.kelLog.size() && entryId != 0; ++i)
    if (phone.kelLog[i].entryId == entryId) at = i;
  if (entryId != 0 && at == phone.kelLog.size())
    return Fail(error, "the phone's log has no entry " + std::to_string(entryId));
  if (entryId != 0) {
    e = phone.kelLog[at];
  } else {
    e.entryId = 1;
    for (const KelLogEntry& x : phone.kelLog) e.entryId = std::max(e.entryId, x.entryId + 1);
  }
  bool hasPosition = false;
  if (!ReadKelLogFields(fields, &e, &hasPosition, error)) return false;
  // A changed entry goes straight back into its slot without AddKelLogEntry, so its id, folder and
  // position must stay what they were. Giving the same values again is allowed.
  if (entryId != 0 && (e.entryId != entryId || e.folder != phone.kelLog[at].folder ||
                       e.position != phone.kelLog[at].position))
    return Fail(error, "a changed entry keeps its id, folder and position");
  // Has to come before kelLastPosition is indexed with the folder below. It applies to changed
  // entries as well as new ones.
  if (e.folder < 1 || e.folder > 3) return Fail(error, "folder is 1, 2 or 3");
  if (entryId != 0) {
    phone.kelLog[at] = e;
  } else {
    // A new entry comes after the folder's last one unless it names its position.
    if (!hasPosition) e.position = static_cast<uint16_t>(phone.kelLastPosition[e.folder] + 1);
    phone.AddKelLogEntry(e);
  }
  *id = e.entryId;
  *position = e.position;
  return true;
}

// Only the phones named in the text are touched; others stay as they are, and an empty text
// succeeds without changing anything. lastError is written on failure and not cleared on success.
uint32_t LoadWorldText(World& world, const std::string& text, const std::string& source) {
  // The phones of the text are built aside (a phone already in the world starts as a
  // copy of it) and enter the world only when every line was understood, so a text
  // with a fault leaves the world as it was.
  std::vector<std::unique_ptr<Phone>> staged;
  auto stagedPhone = [&](const std::wstring& serial) -> Phone& {
    for (auto& p : staged)
      if (p->serial == serial) return *p;
    // Starting from a copy makes the text an addition: keys it does not give keep their values,
    // and log lines extend the log the phone already has. The world's own phone is only read here.
    const Phone* existing = world.FindPhone(serial);
    staged.push_back(existing ? std::make_unique<Phone>(*existing) : std::make_unique<Phone>());
    staged.back()->serial = serial;
    // The reference is to the phone itself, not to its place in the vector, so the loop's phone
    // pointer survives later growth of staged.
    return *staged.back();
  };
  // Where each section of this text opened: a second section for one serial number is
  // a mistake (a copied block not renamed), not a continuation.
  std::map<std::wstring, int> sectionLines;
  // A world file is UTF-8 text, which an editor may begin with a byte order mark.
  static const std::string kByteOrderMark = "\xEF\xBB\xBF";
  std::istringstream in(text.rfind(kByteOrderMark, 0) == 0 ? text.substr(kByteOrderMark.size()) : text);
  std::string line;
  Phone* phone = nullptr;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    // Trimming also removes the "\r" of files with Windows line ends. "#" starts a comment only at
    // the beginning of a line; in "info.text1 = Line #2" it belongs to the text.
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::string error;
    if (t.front() == '[') {
      if (t.back() != ']' || t.rfind("[phone ", 0) != 0) {
        error = "section must read [phone SERIAL]";
      } else {
        // "[phone " has 7 characters and the bracket is the eighth: "[phone ABC]" has 11, so 3 are
        // taken from index 7. The tests above ensure at least 8 characters, and "[phone ]" gives
        // an empty serial.
        std::string serial = Trim(t.substr(7, t.size() - 8));
        auto [first, isNew] = sectionLines.emplace(Widen(serial), lineNo);
        if (serial.empty())
          error = "serial number missing";
        else if (!isNew)
          error = "phone " + serial + " is given twice (first at line " + std::to_string(first->second) + ")";
        else
          phone = &stagedPhone(Widen(serial));
      }
    } else {
      // Only the first "=" separates key and value; later ones belong to the value, which the
      // name=value lists need.
      size_t eq = t.find('=');
      if (!phone)
        error = "key outside a [phone SERIAL] section";
      else if (eq == std::string::npos)
        error = "key = value expected";
      else
        ApplyPhoneKey(world, *phone, t.substr(0, eq), t.substr(eq + 1), &error);
    }
    if (!error.empty()) {
      world.lastError = (source.empty() ? std::string() : source + ", ") + "line " + std::to_string(lineNo) + ": " + error;
      return SIM_E_SYNTAX;
    }
  }
  // Nothing in this loop can refuse a phone, so the text is taken as a whole. A known phone is
  // overwritten in place, which keeps its address and its index in phones, and with it the slot
  // FindPhone remembers; a new one goes to the end.
  for (auto& p : staged) {
    if (Phone* existing = world.FindPhone(p->serial)) {
      *existing = std::move(*p);
    } else {
      world.phones.push_back(std::move(p));
    }
  }
  return SIM_OK;
}

}  // namespace simphone
