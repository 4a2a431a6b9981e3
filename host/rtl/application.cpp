/*
 * Routes an exception to OnException or, when no handler is set, writes its text to ErrorOutput;
 * both HandleException overloads pass through the same filter, which drops EAbort first.
 */
#include "host/rtl/application.h"

#include <iostream>
#include <typeinfo>

#include "host/rtl/exception.h"

namespace host {

TApplication::TApplication() : ErrorOutput(&std::cerr) {}

void TApplication::HandleException(TObject *Sender, const std::exception &E) {
  if (dynamic_cast<const EAbort *>(&E) != nullptr) return;
  if (OnException) {
    OnException(Sender, E);
  } else {
    ShowException(E);
  }
}

void TApplication::HandleException(TObject *Sender) {
  // Rethrowing the current exception recovers its type, so the other overload can tell EAbort
  // apart; a thrown object that is no std::exception is reported with a fixed text.
  std::exception_ptr current = std::current_exception();
  if (!current) return;
  try {
    std::rethrow_exception(current);
  } catch (const std::exception &e) {
    HandleException(Sender, e);
  } catch (...) {
    HandleException(Sender, Exception("Unknown exception"));
  }
}

void TApplication::ShowException(const std::exception &E) {
  if (ErrorOutput == nullptr) return;
  std::string msg = E.what();
  if (dynamic_cast<const Exception *>(&E) == nullptr) msg = std::string("Exception: ") + msg;
  *ErrorOutput << msg << std::endl;
}

TApplication &Application() {
  static TApplication app;
  return app;
}

}  // namespace host
