// A small dataset for the connection tests: no records, but it opens and
// closes through the framework and, like the package's datasets, registers
// with a database, asks it whether to stay connected when it closes, and
// drops its reference when the database goes.
#ifndef ZERK2_TESTS_CONNECTION_TEST_DATASET_H
#define ZERK2_TESTS_CONNECTION_TEST_DATASET_H

#include <string>
#include <vector>

#include "connection/database.h"
#include "host/db/dataset.h"
#include "tests/support/recordless_dataset.h"

namespace zerk2::test_support {

class TestDataSet : public RecordlessDataSet, public DatabaseClient {
 public:
  explicit TestDataSet(host::TComponent *AOwner, std::vector<std::string> *Log = nullptr)
      : RecordlessDataSet(AOwner), log_(Log) {}
  ~TestDataSet() override {
    Destroying();
    Close();
    if (log_)
      log_->push_back(std::string(database_ ? "destroyed attached " : "destroyed detached ") +
                      Name.get());
    SetDatabase(nullptr);
  }

  void SetDatabase(TIDatabase *Database) {
    if (Database == database_) return;
    // The reference goes first: unregistering may close the database, and
    // a failure there must not leave it behind.
    TIDatabase *previous = database_;
    database_ = Database;
    if (previous) previous->UnRegisterClient(this);
    if (database_) database_->RegisterClient(this);
  }
  TIDatabase *Database() const { return database_; }

  void DetachDatabase(TIDatabase *Database) override {
    if (log_) log_->push_back("detach " + Name.get());
    if (Database == database_) SetDatabase(nullptr);
  }

  // Whether the database was still open when this dataset closed.
  bool database_open_at_close = false;
  // Each end of the database's transaction, "undone" when a rollback reached
  // the server, "kept" otherwise.
  std::vector<std::string> transactions_heard;
  void TransactionEnded(TIDatabase *, bool RolledBack) noexcept override {
    transactions_heard.push_back(RolledBack ? "undone" : "kept");
  }

 protected:
  host::TRecordBuffer AllocRecordBuffer() override { return new char[1](); }
  void FreeRecordBuffer(host::TRecordBuffer &Buffer) override {
    delete[] Buffer;
    Buffer = nullptr;
  }
  void InternalOpen() override {
    if (database_ && !database_->Connected) database_->Open();
    open_ = true;
  }
  void InternalClose() override {
    open_ = false;
    if (log_) log_->push_back("close " + Name.get());
    if (database_) {
      database_open_at_close = database_->Connected;
      database_->CheckIfKeepConnected();
    }
  }
  bool IsCursorOpen() const override { return open_; }

 private:
  TIDatabase *database_ = nullptr;
  std::vector<std::string> *log_;
  bool open_ = false;
};

}  // namespace zerk2::test_support

#endif  // ZERK2_TESTS_CONNECTION_TEST_DATASET_H
