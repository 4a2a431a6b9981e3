// auto_transaction_p.h (internal): the transaction AutoTransaction puts
// around one statement.
//
// Begun before the statement; Finish(true) commits it.  A statement that
// failed (Finish(false), or the scope left by an exception) rolls the
// transaction back when it was the outermost one; inside a transaction the
// application holds only the nesting level goes back, and the application
// decides.  Errors while ending after a failure are dropped: the
// statement's own error is the one the caller must see.
#ifndef ZERK2_DATASET_INTERNAL_AUTO_TRANSACTION_P_H
#define ZERK2_DATASET_INTERNAL_AUTO_TRANSACTION_P_H

#include <utility>

#include "connection/database.h"

namespace zerk2::internal {

class AutoTransaction {
 public:
  // Does nothing unless On, or without a database (the statement then
  // fails on its own).
  AutoTransaction(TIDatabase *Database, bool On)
      : database_(On ? Database : nullptr),
        outer_level_(database_ != nullptr ? database_->GetTransactionLevel() : 0) {
    if (database_ != nullptr) database_->StartTransaction();
  }
  AutoTransaction(const AutoTransaction &) = delete;
  AutoTransaction &operator=(const AutoTransaction &) = delete;
  ~AutoTransaction() { Finish(false); }

  void Finish(bool Succeeded) {
    if (database_ == nullptr) return;
    if (Succeeded) {
      end(true);
      return;
    }
    try {
      end(false);
    } catch (...) {
    }
  }

 private:
  void end(bool succeeded) {
    TIDatabase *database = std::exchange(database_, nullptr);
    if (succeeded || outer_level_ > 0) {
      database->Commit();
    } else {
      database->Rollback();
    }
  }

  TIDatabase *database_;
  int outer_level_;
};

}  // namespace zerk2::internal

#endif  // ZERK2_DATASET_INTERNAL_AUTO_TRANSACTION_P_H
