// A base for test datasets that never hold records: every record and
// bookmark hook of the framework is answered with "nothing there", so a test
// dataset only says how it allocates buffers and how it opens and closes.
#ifndef ZERK2_TESTS_SUPPORT_RECORDLESS_DATASET_H
#define ZERK2_TESTS_SUPPORT_RECORDLESS_DATASET_H

#include "host/db/dataset.h"

namespace zerk2::test_support {

class RecordlessDataSet : public host::TDataSet {
 public:
  explicit RecordlessDataSet(host::TComponent *AOwner) : host::TDataSet(AOwner) {}

 protected:
  host::TGetResult GetRecord(host::TRecordBuffer, host::TGetMode, bool) override {
    return host::grEOF;
  }
  void InternalInitFieldDefs() override {}
  void InternalFirst() override {}
  void InternalLast() override {}
  void InternalSetToRecord(host::TRecordBuffer) override {}
  void InternalGotoBookmark(host::TBookmark) override {}
  void InternalInitRecord(host::TRecordBuffer) override {}
  void GetBookmarkData(host::TRecordBuffer, void *) override {}
  void SetBookmarkData(host::TRecordBuffer, void *) override {}
  host::TBookmarkFlag GetBookmarkFlag(host::TRecordBuffer) override { return host::bfCurrent; }
  void SetBookmarkFlag(host::TRecordBuffer, host::TBookmarkFlag) override {}
};

}  // namespace zerk2::test_support

#endif  // ZERK2_TESTS_SUPPORT_RECORDLESS_DATASET_H
