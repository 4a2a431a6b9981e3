// The connection base: events around the hooks, the client registry and a
// connect requested while the component is read from a stream.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "connection/custom_connection.h"
#include "host/rtl/exception.h"
#include "tests/connection/test_dataset.h"

namespace zerk2 {
namespace {
using test_support::TestDataSet;

// Records the hooks and events in the order they run; connected only when
// told so, like a subclass whose connect can succeed or fail.
class RecordingConnection : public TCustomConnection {
 public:
  // The log belongs to the caller and is held by reference, so it must outlive the connection. The
  // handlers capture this, which ties them to this object's address.
  explicit RecordingConnection(std::vector<std::string> &log)
      : TCustomConnection(nullptr), log_(log) {
    BeforeConnect = [this](host::TObject *s) { record("BeforeConnect", s); };
    AfterConnect = [this](host::TObject *s) { record("AfterConnect", s); };
    BeforeDisconnect = [this](host::TObject *s) { record("BeforeDisconnect", s); };
    AfterDisconnect = [this](host::TObject *s) { record("AfterDisconnect", s); };
  }
  // The entry is written before the throw, so a failed attempt still shows in the log. A throw
  // also leaves connected unchanged.
  void DoConnect() override {
    log_.push_back("DoConnect");
    if (fail_connect) throw host::Exception("connect failed");
    connected = remember_connect;
  }
  void DoDisconnect() override {
    log_.push_back("DoDisconnect");
    connected = false;
  }
  // Answers from the flag alone and logs nothing, so tests can ask at any point without disturbing
  // the recorded order.
  bool GetConnected() override { return connected; }
  // This and the next three methods open up protected parts of the base: the component state flag,
  // the remembered request, the Loaded step and the client list.
  void SetReading(bool on) { SetComponentStateItem(host::csReading, on); }
  bool StreamedConnected() const { return FStreamedConnected; }
  void FinishLoading() { Loaded(); }
  const std::vector<host::TObject *> &Clients() const { return FClients; }

  bool connected = false;
  bool remember_connect = true;
  bool fail_connect = false;

 private:
  // A wrong sender alters the logged text, so every comparison of the log also checks who raised
  // the event.
  void record(const char *what, host::TObject *sender) {
    log_.push_back(std::string(what) + (sender == this ? "" : "(wrong sender)"));
  }
  std::vector<std::string> &log_;
};

class CustomConnectionTest : public ::testing::Test {
 protected:
  // Declared before conn, because conn binds a reference to it when constructed and members are
  // destroyed in reverse order.
  std::vector<std::string> log;
  RecordingConnection conn{log};
};

TEST_F(CustomConnectionTest, NewConnectionIsNotConnectedAndOpenAsksEveryTime) {
  // The plain base class has no connect of its own and stays disconnected. Open therefore never
  // finds it connected, and both calls run the full pair of events.
  TCustomConnection plain(nullptr);
  EXPECT_FALSE(plain.GetConnected());
  int before = 0, after = 0;
  plain.BeforeConnect = [&](host::TObject *) { ++before; };
  plain.AfterConnect = [&](host::TObject *) { ++after; };
  plain.Open();
  plain.Open();
  EXPECT_EQ(before, 2);
  EXPECT_EQ(after, 2);
  EXPECT_FALSE(plain.GetConnected());
}

TEST_F(CustomConnectionTest, OpenAndCloseRunTheHooksBetweenTheirEvents) {
  conn.Open();
  conn.Open();  // already connected: nothing
  conn.Close();
  conn.Close();  // already disconnected: nothing
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeConnect", "DoConnect", "AfterConnect",
                                           "BeforeDisconnect", "DoDisconnect", "AfterDisconnect"}));
}

// The base destructor cannot reach the subclass: the owner, and host::Free,
// disconnect each connection while it is still whole.
TEST(CustomConnectionFreed, DisconnectsThroughItsOwnHookBetweenTheEvents) {
  const std::vector<std::string> expected{"BeforeDisconnect", "DoDisconnect", "AfterDisconnect"};
  {
    std::vector<std::string> log;
    auto owner = std::make_unique<host::TComponent>(nullptr);
    auto *first = new RecordingConnection(log);
    auto *second = new RecordingConnection(log);
    owner->InsertComponent(first);
    owner->InsertComponent(second);
    first->Open();
    second->Open();
    // Drops the entries of the two connects, leaving only what the freeing itself records.
    log.clear();
    owner.reset();
    // Two connections write to one log, so the sequence must appear twice in a row. Interleaved
    // entries would fail; which of the two goes first is not checked.
    std::vector<std::string> twice = expected;
    twice.insert(twice.end(), expected.begin(), expected.end());
    EXPECT_EQ(log, twice) << "freeing the owner";
  }
  {
    std::vector<std::string> log;
    auto *alone = new RecordingConnection(log);
    alone->Open();
    log.clear();
    host::Free(alone);
    EXPECT_EQ(log, expected) << "host::Free";
  }
}

// The exception passes through Open to the caller. BeforeConnect has already run by then, so a
// handler cannot assume that AfterConnect will follow it.
TEST_F(CustomConnectionTest, FailedConnectSkipsAfterConnect) {
  conn.fail_connect = true;
  EXPECT_THROW(conn.Open(), host::Exception);
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeConnect", "DoConnect"}));
  EXPECT_FALSE(conn.GetConnected());
}

TEST_F(CustomConnectionTest, OpenWhileReadingOnlyRemembersTheRequestUntilLoaded) {
  // Sets the state by hand that a component has while its properties are read from a stream.
  conn.SetReading(true);
  conn.Open();
  EXPECT_TRUE(conn.StreamedConnected());
  EXPECT_TRUE(log.empty());
  EXPECT_FALSE(conn.GetConnected());

  conn.SetReading(false);
  // Runs Loaded, which carries out the remembered request with its normal events and then clears
  // it. The reading flag is taken off first, as it is what makes Open postpone the connect.
  conn.FinishLoading();
  EXPECT_TRUE(conn.GetConnected());
  EXPECT_FALSE(conn.StreamedConnected());
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeConnect", "DoConnect", "AfterConnect"}));
}

// Reading delays only a connect. A close takes effect at once, even with the flag set, and leaves
// no request behind.
TEST_F(CustomConnectionTest, CloseWhileReadingStillDisconnects) {
  conn.Open();
  log.clear();
  conn.SetReading(true);
  conn.Close();
  EXPECT_FALSE(conn.GetConnected());
  EXPECT_FALSE(conn.StreamedConnected());
  EXPECT_EQ(log, (std::vector<std::string>{"BeforeDisconnect", "DoDisconnect", "AfterDisconnect"}));
}

TEST_F(CustomConnectionTest, OnlyDatasetsAreCountedAsDatasets) {
  TestDataSet ds1(nullptr), ds2(nullptr);
  host::TComponent other(nullptr);
  conn.RegisterClient(&ds1);
  conn.RegisterClient(&other);
  // Registered with a callback that fails the test when invoked; the Open and Close at the end
  // give it the chance.
  conn.RegisterClient(&ds2, [](host::TObject *, bool) { FAIL() << "the event is never called"; });
  EXPECT_EQ(conn.Clients().size(), 3u);
  ASSERT_EQ(conn.GetDataSetCount(), 2);
  EXPECT_EQ(conn.GetDataSet(0), &ds1);
  // Dataset indexes skip other clients: ds2 was registered third but is dataset 1, because the
  // plain component between them is not counted.
  EXPECT_EQ(conn.GetDataSet(1), &ds2);
  conn.Open();
  conn.Close();
}

// The client list is ds, ds, other. The first removal takes one ds, leaving 2 clients and 1
// dataset; the second leaves only other; the third finds nothing and must not touch what remains.
TEST_F(CustomConnectionTest, UnregisteringATwiceRegisteredClientRemovesOneOccurrence) {
  TestDataSet ds(nullptr);
  host::TComponent other(nullptr);
  conn.RegisterClient(&ds);
  conn.RegisterClient(&ds);
  conn.RegisterClient(&other);
  conn.UnRegisterClient(&ds);
  EXPECT_EQ(conn.GetDataSetCount(), 1);
  EXPECT_EQ(conn.Clients().size(), 2u);
  conn.UnRegisterClient(&ds);
  conn.UnRegisterClient(&ds);  // no longer registered: ignored
  EXPECT_EQ(conn.GetDataSetCount(), 0);
  EXPECT_EQ(conn.Clients(), std::vector<host::TObject *>{&other});
}

TEST_F(CustomConnectionTest, DataSetIndexOutsideTheListIsAListError) {
  TestDataSet ds(nullptr);
  conn.RegisterClient(&ds);
  // With one dataset only index 0 is valid, so 1 is the first index past the end and -1 the last
  // one before the start.
  for (int index : {-1, 1, 5}) EXPECT_THROW(conn.GetDataSet(index), host::EListError) << index;
  EXPECT_EQ(conn.GetDataSet(0), &ds);
}

}  // namespace
}  // namespace zerk2
