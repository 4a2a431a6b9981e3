#include "connection/transaction.h"

#include "connection/ifx_exception.h"

namespace zerk2 {

Transaction::Transaction(TIDatabase &Database) : database_(Database) {
  database_.StartTransaction();
  level_ = database_.TransactionLevel;
  finished_ = level_ == 0;
}

Transaction::~Transaction() {
  if (finished_) return;
  try {
    Rollback();
  } catch (...) {
    // Unwinding, or the scope ended without a decision: nobody can take it.
  }
}

bool Transaction::still_open() const {
  return database_.Connected && database_.TransactionLevel == level_;
}

void Transaction::Commit() {
  if (finished_) return;
  finished_ = true;
  if (!still_open())
    throw EIfxException("Transaction was rolled back before it could be committed");
  database_.Commit();
}

void Transaction::Rollback() {
  if (finished_) return;
  finished_ = true;
  // An inner guard or a failed statement may have rolled back already.
  if (database_.Connected && database_.TransactionLevel >= level_) database_.Rollback();
}

}  // namespace zerk2
