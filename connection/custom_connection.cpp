#include "connection/custom_connection.h"

#include <algorithm>

#include "host/rtl/exception.h"
#include "host/db/dataset.h"
#include "host/rtl/format.h"

namespace zerk2 {

namespace {

template <class T>
void remove_first(std::vector<T *> &list, const void *item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it != list.end()) list.erase(it);
}

}  // namespace

TCustomConnection::TCustomConnection(host::TComponent *AOwner) : host::TComponent(AOwner) {}

void TCustomConnection::BeforeDestruction() noexcept {
  try {
    SetConnected(false);
  } catch (...) {
    // Nobody can take a failed disconnect of a component being freed.
  }
}

// BeforeDestruction has disconnected a component freed by its owner or by
// host::Free; after a plain delete of a subclass that is still connected the
// subclass's own destructor disconnected it (virtual calls do not reach it
// from here), so this request only completes the sequence for the base.
TCustomConnection::~TCustomConnection() {
  try {
    SetConnected(false);
  } catch (...) {
    // A destructor cannot report a failed disconnect.
  }
}

void TCustomConnection::Open() { SetConnected(true); }

void TCustomConnection::Close() { SetConnected(false); }

void TCustomConnection::DoConnect() {}

void TCustomConnection::DoDisconnect() {}

bool TCustomConnection::GetConnected() { return false; }

host::TDataSet *TCustomConnection::GetDataSet(int Index) {
  if (Index < 0 || Index >= static_cast<int>(FDataSets.size()))
    throw host::EListError(host::Format("List index out of bounds (%d)", {Index}));
  return FDataSets[static_cast<size_t>(Index)];
}

int TCustomConnection::GetDataSetCount() { return static_cast<int>(FDataSets.size()); }

// The event parameter is the domain's signature, taken by value and unused.
void TCustomConnection::RegisterClient(
    host::TObject *Client,
    TConnectChangeEvent /*Event*/) {  // NOLINT(performance-unnecessary-value-param)
  FClients.push_back(Client);
  if (auto *ds = dynamic_cast<host::TDataSet *>(Client)) FDataSets.push_back(ds);
}

void TCustomConnection::UnRegisterClient(host::TObject *Client) {
  if (auto *ds = dynamic_cast<host::TDataSet *>(Client)) remove_first(FDataSets, ds);
  remove_first(FClients, Client);
}

void TCustomConnection::SetConnected(bool Value) {
  if (Value && GetComponentState().contains(host::csReading)) {
    FStreamedConnected = true;
    return;
  }
  if (Value == GetConnected()) return;
  if (Value) {
    if (BeforeConnect) BeforeConnect(this);
    DoConnect();
    if (AfterConnect) AfterConnect(this);
  } else {
    if (BeforeDisconnect) BeforeDisconnect(this);
    DoDisconnect();
    if (AfterDisconnect) AfterDisconnect(this);
  }
}

void TCustomConnection::Loaded() {
  host::TComponent::Loaded();
  if (FStreamedConnected) {
    FStreamedConnected = false;
    SetConnected(true);
  }
}

}  // namespace zerk2
