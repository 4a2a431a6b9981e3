// TCustomConnection: the base of the package's connection components.
//
// It knows whether it is connected (through GetConnected, filled in by
// subclasses), connects and disconnects through DoConnect/DoDisconnect with
// the Before/After events around them, and keeps the list of client objects
// that use it; clients that are datasets are listed a second time in
// FDataSets.
//
// Lifetime: a component; its owner frees it.  Clients are referenced, never
// owned: a client must unregister before it dies, and the database component
// detaches the clients still registered when it dies (see TIDatabase).
// Threading: one thread at a time, normally the application's main thread.
#ifndef ZERK2_CONNECTION_CUSTOM_CONNECTION_H
#define ZERK2_CONNECTION_CUSTOM_CONNECTION_H

#include <functional>
#include <vector>

#include "host/rtl/component.h"

namespace host {
class TDataSet;
}  // namespace host

namespace zerk2 {

// Told when a registered client's connection connects or disconnects.
using TConnectChangeEvent = std::function<void(host::TObject *Sender, bool Connecting)>;

class TCustomConnection : public host::TComponent {
 public:
  explicit TCustomConnection(host::TComponent *AOwner);
  ~TCustomConnection() override;
  TCustomConnection(const TCustomConnection &) = delete;
  TCustomConnection &operator=(const TCustomConnection &) = delete;

  void Open();
  void Close();

  virtual void DoConnect();
  virtual void DoDisconnect();
  virtual bool GetConnected();
  virtual host::TDataSet *GetDataSet(int Index);
  virtual int GetDataSetCount();
  virtual void RegisterClient(host::TObject *Client, TConnectChangeEvent Event = nullptr);
  virtual void SetConnected(bool Value);
  virtual void UnRegisterClient(host::TObject *Client);

  // Not published: assigned from code.  An empty event is skipped.
  host::TNotifyEvent AfterConnect;
  host::TNotifyEvent AfterDisconnect;
  host::TNotifyEvent BeforeConnect;
  host::TNotifyEvent BeforeDisconnect;

 protected:
  // A connect requested while the component was read from a stream is
  // carried out here, once the whole form has been read.
  void Loaded() override;
  // Disconnects (SetConnected with false) while the whole object exists, so
  // that the subclass's own GetConnected and DoDisconnect run, between
  // BeforeDisconnect and AfterDisconnect; a failure is dropped.
  void BeforeDestruction() noexcept override;

  std::vector<host::TObject *> FClients;
  std::vector<host::TDataSet *> FDataSets;
  bool FStreamedConnected = false;
};

}  // namespace zerk2

#endif  // ZERK2_CONNECTION_CUSTOM_CONNECTION_H
