// The client environment of a connection: lines name=value, loaded from the
// current user's registry, handed to the client library before each connect.
#include <cctype>

#include "client/IfxConst.h"
#include "connection/ifx_connection.h"
#include "host/rtl/format.h"
#include "host/rtl/registry.h"
#include "host/rtl/scope_guard.h"
#include "host/rtl/sysutils.h"

namespace zerk2 {

namespace {

// The registry keeps variable names in upper case (ASCII, as
// host::UpperCase maps); the environment gets each line exactly as written.
std::string upper_ascii(const std::string &Text) { return host::UpperCase(Text); }

}  // namespace

// Value keeps any later '=' signs: "A=b=c" gives "A" and "b=c", and "A=" gives an empty Value.
// Neither output may be the same string as Line, because Name is written before Value is cut from
// Line.
void SplitDBEnvLine(const std::string &Line, std::string &Name, std::string &Value) {
  const auto pos = Line.find('=');
  if (pos == std::string::npos) {
    Name.clear();
    Value.clear();
    return;
  }
  Name = Line.substr(0, pos);
  Value = Line.substr(pos + 1);
}

host::TStrings *TIfxConnection::GetDBEnvironment() const { return FDBEnvironment.get(); }

void TIfxConnection::SetDBEnvironment(host::TStrings *Value) {
  FDBEnvironment->BeginUpdate();
  host::ScopeGuard end_update([this] { FDBEnvironment->EndUpdate(); });
  FDBEnvironment->Assign(Value);
  end_update.finish();
}

// The list is emptied before the key is opened, so a missing key leaves no lines rather than the
// old ones.
void TIfxConnection::GetRegistryDBEnvironment() {
  FDBEnvironment->Clear();
  host::TRegistry registry;
  registry.RootKey = host::HKEY_CURRENT_USER;
  if (!registry.OpenKey(kRegistryEnvironmentKey, false)) return;
  host::TStringList names;
  registry.GetValueNames(&names);
  for (int i = 0; i < names.Count; ++i) {
    const std::string name = names[i];
    FDBEnvironment->Add(host::Format("%s=%s", {name, registry.ReadString(name)}));
  }
  registry.CloseKey();
}

// Touches only the names the list holds: a variable dropped from the list stays in the registry
// until a line such as "NAME=" deletes it. A line without '=' yields an empty name and changes
// nothing.
void TIfxConnection::SetRegistryDBEnvironment() {
  for (int i = 0; i < FDBEnvironment->Count; ++i) {
    const std::string line = FDBEnvironment->Strings[i];
    if (line.empty()) continue;
    std::string name, value;
    SplitDBEnvLine(line, name, value);
    SetDBEnvValue(name, value);
  }
}

void TIfxConnection::SetDBEnvValue(const std::string &Name, const std::string &Value) {
  host::TRegistry registry;
  registry.RootKey = host::HKEY_CURRENT_USER;
  // Unlike the read, this creates the key when it is absent.
  if (!registry.OpenKey(kRegistryEnvironmentKey, true)) return;
  if (!Name.empty()) {
    if (!Value.empty())
      registry.WriteString(upper_ascii(Name), Value);
    else
      registry.DeleteValue(upper_ascii(Name));
  }
  registry.CloseKey();
}

// Lines go out in list order, so when a name occurs twice its later line is handed over last.
void TIfxConnection::SetConnectionEnvironment() {
  for (int i = 0; i < FDBEnvironment->Count; ++i) {
    const std::string line = FDBEnvironment->Strings[i];
    ifx_putenv(line.c_str());
  }
}

}  // namespace zerk2
