// The Informix connection against the embedded server: login record, names,
// switching between connections, refusals, fetch buffer size.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "connection/database.h"
#include "tests/connection/fixture.h"

namespace zerk2 {
namespace {

using test_support::kServer;

// Supplies connections that are still closed, so a test can set fields and handlers before the
// connect reads them.
class ConnectionTest : public test_support::ServerTest {
 protected:
  std::unique_ptr<TIfxConnection> make_connection() {
    auto conn = std::make_unique<TIfxConnection>(nullptr);
    conn->InformixServer = kServer;
    return conn;
  }
};

TEST_F(ConnectionTest, ConnectGivesADistinctNameAndMakesTheConnectionCurrent) {
  auto a = make_connection();
  auto b = make_connection();
  EXPECT_TRUE(a->ConnectionName().empty());
  // The opening order matters: b connects last, so b is the one expected to be current below.
  a->Open();
  b->Open();
  const std::regex name("Con[0-9A-F]{8}");
  EXPECT_TRUE(std::regex_match(a->ConnectionName(), name)) << a->ConnectionName();
  EXPECT_TRUE(std::regex_match(b->ConnectionName(), name)) << b->ConnectionName();
  EXPECT_NE(a->ConnectionName(), b->ConnectionName());
  EXPECT_EQ(b->CurrentConnection(), b->ConnectionName());

  // Asking a displaced connection whether it is connected makes it current.
  EXPECT_TRUE(a->GetConnected());
  EXPECT_EQ(a->CurrentConnection(), a->ConnectionName());
  // SetConnect(true) on a connection that is not current makes it current
  // and, single-threaded, does not park it.
  EXPECT_TRUE(b->SetConnect(true));
  EXPECT_EQ(b->CurrentConnection(), b->ConnectionName());
}

TEST_F(ConnectionTest, DisconnectReleasesTheLibraryConnection) {
  auto conn = make_connection();
  conn->Open();
  // A copy of the name is kept because it is needed after Close, once to compare with the object
  // and once to ask the library directly.
  const std::string name = conn->ConnectionName();
  conn->Close();
  EXPECT_FALSE(conn->GetConnected());
  EXPECT_EQ(conn->ConnectionName(), name);  // kept until the next connect
  EXPECT_NE(conn->CurrentConnection(), name);
  // The library no longer knows the name.
  EXPECT_LT(sqli_connect_set(0, name.c_str(), 0), 0);
}

// The login record returned by fninetlogin() is shared by the connections, so each round opens a
// new one and reads the record right after the connect. The letter depends on the answer the
// handler leaves in ask: ltPrompt gives 'p', ltYes 'y' and ltNo 'n'.
TEST_F(ConnectionTest, OnLoginReplacesUserAndPasswordAndSetsThePromptLetter) {
  struct Case {
    TIfxAskPassword ask;
    char letter;
  };
  for (const Case &c : {Case{ltPrompt, 'p'}, Case{ltYes, 'y'}, Case{ltNo, 'n'}}) {
    auto conn = make_connection();
    // These two values must not reach the handler, which expects empty strings, nor the login
    // record.
    conn->User = "ignored_user";
    conn->Password = "ignored_pw";
    int calls = 0;
    conn->OnLogin = [&](host::TObject *sender, std::string &user, std::string &password,
                        TIfxAskPassword &ask) {
      ++calls;
      EXPECT_EQ(sender, conn.get());
      EXPECT_TRUE(user.empty());
      EXPECT_TRUE(password.empty());
      EXPECT_EQ(ask, ltPrompt);
      user = "handler_user";
      password = "secret";
      ask = c.ask;
    };
    conn->Open();
    const ifx_inetlogin_t *login = fninetlogin();
    EXPECT_STREQ(login->User, "handler_user");
    EXPECT_STREQ(login->Pass, "secret");
    EXPECT_EQ(login->AskPassAtConnect[0], c.letter);
    EXPECT_STREQ(login->InfxServer, kServer);
    EXPECT_EQ(conn->User, "ignored_user");  // the properties stay as they were

    // DoConnect is called directly, without passing through Open, so the call count shows that the
    // hook itself checks for an existing connection.
    conn->DoConnect();  // already connected: no second login
    EXPECT_EQ(calls, 1);
  }
}

// The steps of a connect have a fixed order here: the environment is applied, the handler runs,
// its answer is measured, and only then is the login record filled. The refused cases show both
// ends of it, since the handler has seen the setting while the record is still blank.
TEST_F(ConnectionTest, OnLoginSeesTheConnectionsEnvironmentAndItsAnswerIsChecked) {
  struct Case {
    std::string user, password;
    bool accepted;
  };
  const Case cases[] = {
      {std::string(18, 'u'), std::string(18, 'p'), true},
      {std::string(19, 'u'), "", false},
      {"", std::string(19, 'p'), false},
  };
  int round = 0;
  for (const Case &c : cases) {
    // Each round has its own value, so a setting left over from the round before cannot be
    // mistaken for this one.
    const std::string setting = "round" + std::to_string(++round);
    auto conn = make_connection();
    conn->DBEnvironment->Add("ZK_LOGIN_ENV=" + setting);
    std::string seen;
    conn->OnLogin = [&](host::TObject *, std::string &user, std::string &password,
                        TIfxAskPassword &) {
      const char *value = ifx_getenv("ZK_LOGIN_ENV");
      seen = value ? value : "";
      user = c.user;
      password = c.password;
    };
    // The shared record still holds the previous login. Zeroing it makes an empty User afterwards
    // a proof that nothing was written.
    std::memset(fninetlogin(), 0, sizeof(ifx_inetlogin_t));
    if (c.accepted) {
      conn->Open();
      EXPECT_EQ(std::string(fninetlogin()->User), c.user);
    } else {
      EXPECT_THROW(conn->Open(), EIfxException) << c.user.size() << "/" << c.password.size();
      EXPECT_EQ(fninetlogin()->User[0], '\0');  // refused before the record was filled
    }
    EXPECT_EQ(seen, setting);
    EXPECT_EQ(conn->GetConnected(), c.accepted);
  }
}

TEST_F(ConnectionTest, WithoutOnLoginTheUserAndPasswordPropertiesAreUsed) {
  auto conn = make_connection();
  // Set by hand before the connect, because the test wants to see that a connect without a handler
  // does not write this field.
  std::strcpy(fninetlogin()->AskPassAtConnect, "y");
  conn->User = "alice";
  conn->Password = "pw";
  conn->Open();
  EXPECT_STREQ(fninetlogin()->User, "alice");
  EXPECT_STREQ(fninetlogin()->Pass, "pw");
  EXPECT_STREQ(fninetlogin()->AskPassAtConnect, "y");  // left as it was
}

// The table uses pointers to members, so one loop can overfill a different property in each case
// while the others keep their defaults. Options is tried with 20 characters and the other fields
// with 19.
TEST_F(ConnectionTest, LoginValuesLongerThanTheirFieldAreRefusedBeforeAnythingIsSent) {
  const std::string long18(18, 'h');
  const std::string long19(19, 'h');
  const std::string long20(20, 'o');
  struct Case {
    const char *what;
    std::string TIfxConnection::*field;
    std::string value;
  };
  const Case cases[] = {
      {"InformixServer", &TIfxConnection::InformixServer, long19},
      {"Host", &TIfxConnection::Host, long19},
      {"Service", &TIfxConnection::Service, long19},
      {"Protocol", &TIfxConnection::Protocol, long19},
      {"User", &TIfxConnection::User, long19},
      {"Password", &TIfxConnection::Password, long19},
      {"Options", &TIfxConnection::Options, long20},
  };
  for (const Case &c : cases) {
    auto conn = make_connection();
    // The value is the name of the field under test. If the environment were applied before the
    // lengths are checked, the probe read at the end of the round would equal this case's name; a
    // value from another case would not match.
    conn->DBEnvironment->Add("ZK_LOGIN_PROBE=" + std::string(c.what));
    (*conn).*c.field = c.value;
    std::memset(fninetlogin(), 0, sizeof(ifx_inetlogin_t));
    try {
      conn->Open();
      ADD_FAILURE() << c.what << " was accepted";
    } catch (const EIfxException &e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
      // A code of 0 tells this refusal, raised by the component, from an error reported by the
      // server or the library, which the other tests expect to be negative.
      EXPECT_EQ(e.SQLCODE, 0);
    }
    EXPECT_FALSE(conn->GetConnected()) << c.what;
    EXPECT_EQ(fninetlogin()->User[0], '\0') << c.what;  // the record was not touched
    const char *probe = ifx_getenv("ZK_LOGIN_PROBE");
    // A missing variable and one with another case's name both count as not applied.
    EXPECT_TRUE(probe == nullptr || std::string(probe) != c.what) << "environment was applied";
  }
  // A value of exactly 18 characters fits.
  auto conn = make_connection();
  conn->User = long18;
  conn->Open();
  EXPECT_EQ(std::string(fninetlogin()->User), long18);
}

TEST_F(ConnectionTest, OperationsOnAConnectionThatIsNotConnectedAreRefused) {
  // Another connection is current: the refused calls must not reach it.
  auto other = make_connection();
  other->Open();
  auto idle = make_connection();
  // The label is the text the exception must contain, so every entry also fixes the wording that
  // identifies the refused operation.
  struct Case {
    const char *label;
    std::function<void(TIfxConnection &)> call;
  };
  const Case cases[] = {
      {"Open Database", [](TIfxConnection &c) { c.db_open("anything", false); }},
      {"Close Database", [](TIfxConnection &c) { c.db_close(); }},
      {"Begin Transaction", [](TIfxConnection &c) { c.db_begin(); }},
      {"Commit Transaction", [](TIfxConnection &c) { c.db_commit(); }},
      {"Rollback", [](TIfxConnection &c) { c.db_rollback(); }},
      {"Execute Immediate: create database refused",
       [](TIfxConnection &c) { c.db_execute_immediate("create database refused"); }},
  };
  for (const Case &c : cases) {
    try {
      c.call(*idle);
      ADD_FAILURE() << c.label << " went through";
    } catch (const EIfxException &e) {
      EXPECT_NE(std::string(e.what()).find(c.label), std::string::npos) << e.what();
    }
    // CurrentConnection reports the library's current connection, whichever object is asked. It
    // must still be the other one after each refusal, or the call has switched connections before
    // it was refused.
    EXPECT_EQ(idle->CurrentConnection(), other->ConnectionName()) << c.label;
  }
  // If the last case had slipped through on the current connection, the server would have created
  // this database in its directory.
  EXPECT_FALSE(std::filesystem::exists(server_dir_ / "refused.db"));
  // Asking about requests needs no connection: nothing can run on it.
  EXPECT_TRUE(idle->db_sqldone());
  EXPECT_TRUE(idle->db_interrupt());
}

// With no request running there is nothing to interrupt, and db_interrupt reports that as success
// rather than as an error.
TEST_F(ConnectionTest, InterruptWhileNothingRunsSucceedsWithoutBreaking) {
  auto conn = make_connection();
  conn->Open();
  EXPECT_TRUE(conn->db_sqldone());
  EXPECT_TRUE(conn->db_interrupt());
}

TEST_F(ConnectionTest, SqlExitEndsTheConnectionAndAFreshConnectWorks) {
  auto conn = make_connection();
  conn->Open();
  // Read before the exit so that the library can be asked about exactly this connection
  // afterwards.
  const std::string name = conn->ConnectionName();
  EXPECT_TRUE(conn->db_sqlexit());
  // The library has no connection left, and the object knows it.
  EXPECT_LT(sqli_connect_set(0, name.c_str(), 0), 0);
  EXPECT_FALSE(conn->GetConnected());
  conn->Open();
  EXPECT_TRUE(conn->GetConnected());
  EXPECT_EQ(conn->CurrentConnection(), conn->ConnectionName());
}

// The library keeps the size in one variable that outlives the test, so the last statement puts
// 4096 back for the tests that follow. The value 1234 is planted before the object exists, and
// differs from the object's own copy, which makes a write visible.
TEST_F(ConnectionTest, FetchBufferSizeIsWrittenOnlyWhenItDiffersFromTheCopy) {
  *fnFetBufSize() = 1234;
  auto conn = make_connection();
  conn->SetFetBufSize(4096);  // equals the copy made at construction: not written
  EXPECT_EQ(*fnFetBufSize(), 1234);
  EXPECT_EQ(conn->FetBufSize.get(), 1234);  // reading takes the library's value
  conn->FetBufSize = 8192;
  EXPECT_EQ(*fnFetBufSize(), 8192);
  // Writing the same size again must leave the library's value alone, whether or not the
  // assignment is passed on.
  conn->FetBufSize = 8192;
  EXPECT_EQ(*fnFetBufSize(), 8192);
  *fnFetBufSize() = 4096;
}

// The option is set before Open because the connect is where it is used; changing it afterwards
// only changes the stored value that is read back.
TEST_F(ConnectionTest, ConcurrentTransactionIsStoredAsOneOrZero) {
  auto conn = make_connection();
  EXPECT_FALSE(conn->ConcurrentTransaction);
  conn->ConcurrentTransaction = true;
  EXPECT_TRUE(conn->GetConcurrentTx());
  conn->Open();  // takes effect at the connect
  EXPECT_TRUE(conn->GetConnected());
  conn->ConcurrentTransaction = false;
  EXPECT_FALSE(conn->ConcurrentTransaction);
}

TEST_F(ConnectionTest, ConnectToAnUnknownServerRaisesWithTheLabel) {
  auto conn = make_connection();
  conn->InformixServer = test_support::kNetworkServer;
  try {
    conn->Open();
    FAIL() << "connected to an unknown server";
  } catch (const EIfxException &e) {
    EXPECT_LT(e.SQLCODE, 0);
    const std::string text = e.what();
    // This checks that the message ends with the label: its last occurrence must start exactly one
    // label length before the end. If the label were missing, rfind would return npos and the
    // comparison would fail.
    EXPECT_EQ(text.rfind("\r\n\r\n(GET CONNECT)"),
              text.size() - std::strlen("\r\n\r\n(GET CONNECT)"))
        << text;
  }
  EXPECT_FALSE(conn->GetConnected());
}

// The database is created beforehand through the fixture, since conn is only there to show the
// switching. Each operation must first make the parked connection current and then park it again,
// so a caller cannot rely on it being current afterwards.
TEST_F(ConnectionTest, MultiThreadedConnectionsParkAfterEachOperation) {
  create_database("mt");
  auto conn = make_connection();
  conn->MultiThreaded = true;
  conn->Open();
  ASSERT_TRUE(conn->db_open("mt", false));
  // Parked as dormant: no connection is current on this thread now.
  EXPECT_NE(conn->CurrentConnection(), conn->ConnectionName());
  // Making a parked connection current does not park it again at once.
  EXPECT_TRUE(conn->SetConnect(true));
  EXPECT_EQ(conn->CurrentConnection(), conn->ConnectionName());
  conn->db_execute_immediate("create table t (a integer)");
  // No SetConnect comes before this call: db_close has to fetch the connection back by itself.
  EXPECT_TRUE(conn->db_close());
  conn->Close();
  EXPECT_FALSE(conn->GetConnected());
}

TEST_F(ConnectionTest, OnLoginThatLeavesTheUserEmptyConnectsWithAnEmptyUser) {
  auto conn = make_connection();
  conn->User = "alice";
  // The handler changes nothing, so what it was given is what gets sent: an empty user in place of
  // "alice", and ltPrompt, which is written as "p".
  conn->OnLogin = [](host::TObject *, std::string &, std::string &, TIfxAskPassword &) {};
  conn->Open();
  EXPECT_TRUE(conn->GetConnected());
  EXPECT_STREQ(fninetlogin()->User, "");
  EXPECT_STREQ(fninetlogin()->AskPassAtConnect, "p");
}

// Both rounds provoke the same failure and differ only in whether a handler is set. With the
// handler the object accepts the loss and counts as disconnected; without it the exception leaves
// the object believing it is still connected.
TEST_F(ConnectionTest, AFailedReleaseKeepsTheConnectionUnlessOnErrorHandledIt) {
  for (bool handled : {false, true}) {
    auto conn = make_connection();
    conn->Open();
    // The library forgets the connection behind the object's back.
    ASSERT_EQ(sqli_connect_close(0, conn->ConnectionName().c_str(), 0, 0), 0);
    int calls = 0;
    // The handler leaves its bool argument untouched, and the failed release still raises nothing.
    if (handled) conn->OnError = [&](host::TObject *, int, int, std::string, bool &) { ++calls; };
    if (handled) {
      EXPECT_NO_THROW(conn->DoDisconnect());
      EXPECT_EQ(calls, 1);
      EXPECT_FALSE(conn->GetConnected());  // no switch is tried any more
      // The count is checked again because a GetConnected that still tried to switch would have
      // reported a second error.
      EXPECT_EQ(calls, 1);
    } else {
      try {
        conn->DoDisconnect();
        ADD_FAILURE() << "the failed release raised nothing";
      } catch (const EIfxException &e) {
        EXPECT_NE(std::string(e.what()).find("(RELEASE CONNECT)"), std::string::npos) << e.what();
      }
      // Still taken for connected: asking tries the switch, which fails.
      EXPECT_THROW(conn->GetConnected(), EIfxException);
    }
  }
}

}  // namespace
}  // namespace zerk2
