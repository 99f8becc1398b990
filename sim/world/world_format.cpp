// The world description format: UTF-8 text, one "key = value" per line, "#" comments,
// "[phone SERIAL]" opening a phone. Text values run to the end of the line (quotes
// optional, "<null>" for a missing text); record values are "name=value" lists.
#include <cstdlib>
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
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
  return s;
}

Text ParseText(const std::string& value) {
  std::string v = Trim(value);
  if (v == "<null>") return std::nullopt;
  return Widen(Unquote(v));
}

bool ParseNumber(const std::string& s, uint64_t* out) {
  std::string t = Trim(s);
  if (t.empty()) return false;
  char* end = nullptr;
  *out = strtoull(t.c_str(), &end, 0);
  return end && *end == '\0';
}

// "a=1 b="two words" c=3" into ordered pairs; the same name may repeat.
std::vector<std::pair<std::string, std::string>> ParseFields(const std::string& s) {
  std::vector<std::pair<std::string, std::string>> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    size_t eq = s.find('=', i);
    if (i >= s.size() || eq == std::string::npos) break;
    std::string name = Trim(s.substr(i, eq - i));
    i = eq + 1;
    std::string value;
    if (i < s.size() && s[i] == '"') {
      size_t close = s.find('"', i + 1);
      if (close == std::string::npos) close = s.size();
      value = s.substr(i, close + 1 - i);
      i = close + 1;
    } else {
      size_t sp = s.find_first_of(" \t", i);
      if (sp == std::string::npos) sp = s.size();
      value = s.substr(i, sp - i);
      i = sp;
    }
    out.emplace_back(name, value);
  }
  return out;
}

std::vector<std::string> SplitCommas(const std::string& s, size_t maxParts) {
  std::vector<std::string> parts;
  size_t start = 0;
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
  int n = sscanf(s.c_str(), "%u-%u-%u%*[T ]%u:%u:%u", &y, &mo, &d, &h, &mi, &se);
  if (n != 3 && n != 6) return false;
  *t = {static_cast<uint16_t>(y), static_cast<uint8_t>(mo), static_cast<uint8_t>(d),
        static_cast<uint8_t>(h), static_cast<uint8_t>(mi), static_cast<uint8_t>(se)};
  return true;
}

bool Fail(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// Reads a name=value list into fields, calling set(name, value) for each; unknown names fail.
template <class F>
bool ForFields(const std::string& value, std::string* error, F set) {
  for (auto& [name, v] : ParseFields(value))
    if (!set(name, v)) return Fail(error, "bad field " + name + "=" + v);
  return true;
}

}  // namespace

bool ApplyPhoneKey(World& world, Phone& phone, const std::string& keyIn, const std::string& value, std::string* error) {
  std::string key = Trim(keyIn);
  uint64_t n = 0;
  auto number = [&](auto* field) {
    if (!ParseNumber(value, &n)) return Fail(error, "number expected for " + key);
    *field = static_cast<std::remove_pointer_t<decltype(field)>>(n);
    return true;
  };
  bool ok = true;
  if (key == "platform") {
    ok = number(&phone.platform);
  } else if (key.rfind("device.text", 0) == 0 && key.size() == 12 && key[11] >= '1' && key[11] <= '4') {
    phone.deviceText[key[11] - '1'] = ParseText(value);
  } else if (key.rfind("info.text", 0) == 0 && key.size() == 10 && key[9] >= '1' && key[9] <= '3') {
    phone.infoText[key[9] - '1'] = ParseText(value);
  } else if (key == "info.value1") {
    ok = number(&phone.infoValue[0]);
  } else if (key == "info.value2") {
    ok = number(&phone.infoValue[1]);
  } else if (key == "connection") {
    Connection c;
    ok = ForFields(value, error, [&](const std::string& f, const std::string& v) {
      uint64_t x = 0;
      if (f == "text1") return c.text1 = ParseText(v), true;
      if (f == "text2") return c.text2 = ParseText(v), true;
      if (!ParseNumber(v, &x)) return false;
      if (f == "media") return c.media = static_cast<uint32_t>(x), true;
      if (f == "value1") return c.value1 = static_cast<uint32_t>(x), true;
      if (f == "value2") return c.value2 = static_cast<uint32_t>(x), true;
      return false;
    });
    if (ok) phone.connections.push_back(c);
  } else if (key == "connections" && Trim(value) == "none") {
    phone.connections.clear();
  } else if (key.rfind("property.", 0) == 0) {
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
    if (Trim(value) == "<null>") {
      phone.hasAddress = false;
    } else if (sscanf(Trim(value).c_str(), "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]) == 6) {
      phone.hasAddress = true;
      for (int i = 0; i < 6; ++i) phone.address[i] = static_cast<uint8_t>(b[i]);
    } else {
      ok = Fail(error, "address expected as 00:1A:2B:3C:4D:5E");
    }
  } else if (key == "di.platform" || key == "battery" || key == "network") {
    auto parts = SplitCommas(value, 3);
    size_t need = key == "di.platform" ? 3 : key == "battery" ? 2 : 1;
    if (parts.size() != need) return Fail(error, key + " needs " + std::to_string(need) + " values");
    for (size_t i = 0; i < need && ok; ++i) {
      ok = ParseNumber(parts[i], &n);
      if (key == "di.platform") phone.diPlatform[i] = static_cast<uint16_t>(n);
      if (key == "battery") phone.battery[i] = static_cast<uint8_t>(n);
      if (key == "network") phone.networkLevel = static_cast<uint8_t>(n);
    }
    if (!ok) Fail(error, "numbers expected for " + key);
  } else if (key == "operator") {
    auto parts = SplitCommas(value, 4);
    if (parts.size() != 4) return Fail(error, "operator needs three numbers and a text");
    for (int i = 0; i < 3 && ok; ++i) {
      ok = ParseNumber(parts[i], &n);
      phone.operatorNumber[i] = static_cast<uint16_t>(n);
    }
    phone.operatorText = ParseText(parts[3]);
    if (!ok) Fail(error, "numbers expected for operator");
  } else if (key == "log") {
    DxifLogEntry e;
    ok = ForFields(value, error, [&](const std::string& f, const std::string& v) {
      uint64_t x = 0;
      if (f == "text1") return e.text1 = ParseText(v), true;
      if (f == "text2") return e.text2 = ParseText(v), true;
      if (f == "time") return ParseTime(Unquote(v), &e.time);
      if (!ParseNumber(v, &x)) return false;
      if (f == "id") return e.entryId = static_cast<uint32_t>(x), true;
      if (f == "category") return e.category = static_cast<uint8_t>(x), true;
      if (f == "kind") return e.kind = static_cast<uint8_t>(x), true;
      if (f == "value") return e.value = static_cast<uint32_t>(x), true;
      if (f == "data1") return e.data1 = x, true;
      if (f == "data2") return e.data2 = x, true;
      if (f == "extra") return e.extra = static_cast<uint32_t>(x), true;
      return false;
    });
    if (ok) phone.dxifLog.push_back(e);
  } else if (key == "log.batch") {
    ok = number(&phone.dxifBatch);
    if (ok && phone.dxifBatch == 0) ok = Fail(error, "log.batch must be at least 1");
  } else if (key == "log.end") {
    ok = number(&phone.dxifEndResult);
  } else if (key == "kellog") {
    KelLogEntry e;
    bool hasPosition = false;
    ok = ForFields(value, error, [&](const std::string& f, const std::string& v) {
      uint64_t x = 0;
      if (f == "text1") return e.text1 = ParseText(v), true;
      if (f == "text2") return e.text2 = ParseText(v), true;
      if (f == "time") {
        TimeStamp t;
        if (!ParseTime(Unquote(v), &t)) return false;
        e.times.push_back(t);
        return true;
      }
      if (!ParseNumber(v, &x)) return false;
      if (f == "folder") return e.folder = static_cast<uint8_t>(x), true;
      if (f == "pos") return e.position = static_cast<uint16_t>(x), hasPosition = true, true;
      if (f == "id") return e.entryId = static_cast<uint32_t>(x), true;
      if (f == "value") return e.values.push_back(static_cast<uint32_t>(x)), true;
      return false;
    });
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
    ok = number(&phone.kelWrap);
  } else if (key == "call") {
    Call c;
    ok = ForFields(value, error, [&](const std::string& f, const std::string& v) {
      uint64_t x = 0;
      if (f == "number") return c.number = Widen(Unquote(v)), true;
      if (!ParseNumber(v, &x)) return false;
      if (f == "id") return c.id = static_cast<uint8_t>(x), true;
      if (f == "flags") return c.idFlags = static_cast<uint8_t>(x), true;
      if (f == "type") return c.type = static_cast<uint8_t>(x), true;
      if (f == "state") return c.state = static_cast<uint8_t>(x), true;
      if (f == "detail") return c.detail = static_cast<uint8_t>(x), true;
      if (f == "attribute") return c.numberAttribute = static_cast<uint8_t>(x), true;
      if (f == "numbertype") return c.numberType = static_cast<uint8_t>(x), true;
      if (f == "cause") return c.cause = static_cast<uint32_t>(x), true;
      return false;
    });
    if (ok && (c.id == 0 || c.id > 15 || phone.FindCall(c.id))) ok = Fail(error, "call id must be a free 1..15");
    if (ok) phone.calls.push_back(c);
  } else if (key == "status.nocall") {
    ok = number(&phone.statusNoCall);
  } else if (key == "on_open") {
    std::string v = Trim(value);
    if (v.rfind("incoming", 0) != 0) return Fail(error, "on_open supports: incoming number=... type=... delay=...");
    ScenarioStep step;
    ok = ForFields(v.substr(8), error, [&](const std::string& f, const std::string& fv) {
      uint64_t x = 0;
      if (f == "number") return step.number = Widen(Unquote(fv)), true;
      if (!ParseNumber(fv, &x)) return false;
      if (f == "type") return step.callType = static_cast<uint8_t>(x), true;
      if (f == "delay") return step.delayMs = static_cast<uint32_t>(x), true;
      return false;
    });
    if (ok) phone.onOpen.push_back(step);
  } else {
    ok = Fail(error, "unknown key " + key);
  }
  if (ok) phone.keys[key] = Trim(value);
  (void)world;
  return ok;
}

uint32_t LoadWorldText(World& world, const std::string& text) {
  std::istringstream in(text);
  std::string line;
  Phone* phone = nullptr;
  int lineNo = 0;
  while (std::getline(in, line)) {
    ++lineNo;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    std::string error;
    if (t.front() == '[') {
      if (t.back() != ']' || t.rfind("[phone ", 0) != 0) {
        error = "section must read [phone SERIAL]";
      } else {
        std::string serial = Trim(t.substr(7, t.size() - 8));
        if (serial.empty())
          error = "serial number missing";
        else
          phone = &world.PhoneNamed(Widen(serial));
      }
    } else {
      size_t eq = t.find('=');
      if (!phone)
        error = "key outside a [phone SERIAL] section";
      else if (eq == std::string::npos)
        error = "key = value expected";
      else
        ApplyPhoneKey(world, *phone, t.substr(0, eq), t.substr(eq + 1), &error);
    }
    if (!error.empty()) {
      world.lastError = "line " + std::to_string(lineNo) + ": " + error;
      return SIM_E_SYNTAX;
    }
  }
  return SIM_OK;
}

}  // namespace simphone
