// zerk2::Transaction: a transaction of a TIDatabase for the length of a scope.
//
//   zerk2::Transaction tx(db);       // StartTransaction
//   db.ExecSQL("update ...");
//   tx.Commit();                     // or leave the scope: rolled back
//
// Aware of the database's nesting: a guard opened inside another adds a
// level (StartTransaction), and its Commit gives the level back. The server
// knows no inner transactions, so a guard left without Commit rolls back the
// whole transaction, inner or outer; an outer guard then refuses to commit
// (EIfxException) rather than report work as kept that is gone.
//
// Lifetime: borrows the database, which must outlive it. Not copyable.
// Threading: the database's thread.
#ifndef ZERK2_CONNECTION_TRANSACTION_H
#define ZERK2_CONNECTION_TRANSACTION_H

#include "connection/database.h"

namespace zerk2 {

class Transaction {
 public:
  // Starts a transaction, or a nested level of the open one. A database that
  // is not connected starts nothing (as StartTransaction), and the guard
  // then does nothing either.
  explicit Transaction(TIDatabase &Database);
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  // Rolls back when neither Commit nor Rollback ran; never throws (a failed
  // rollback is dropped: the error that left the scope is the one to see).
  ~Transaction();

  // Commits this level (the server's COMMIT WORK for the outermost one).
  // EIfxException when the transaction was rolled back meanwhile.
  void Commit();
  // Rolls the whole transaction back now.
  void Rollback();

  bool Active() const noexcept { return !finished_; }

 private:
  // The transaction is still the one this guard opened (or joined).
  bool still_open() const;

  TIDatabase &database_;
  int level_ = 0;  // the database's TransactionLevel this guard stands for
  bool finished_ = false;
};

}  // namespace zerk2

#endif  // ZERK2_CONNECTION_TRANSACTION_H
