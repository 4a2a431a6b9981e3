// The application object: where exceptions that reach the framework's event
// handling are shown.
//
// host::Application() is the process-wide instance a program has, as on the
// platform.  By default HandleException writes the exception's message to
// standard error (EAbort is silent); a program installs OnException to show
// it its own way.  Set OnException and ErrorOutput during start-up; the
// object takes no locks.
#ifndef ZERK2_HOST_RTL_APPLICATION_H
#define ZERK2_HOST_RTL_APPLICATION_H

#include <exception>
#include <functional>
#include <iosfwd>
#include <string>

#include "host/rtl/object.h"

namespace host {

class TApplication : public TObject {
 public:
  using TExceptionEvent = std::function<void(TObject *Sender, const std::exception &E)>;

  TApplication();

  // Shows E through OnException if set, otherwise through ShowException.
  void HandleException(TObject *Sender, const std::exception &E);
  // The same for the exception being handled (call inside a catch block);
  // does nothing when there is none.
  void HandleException(TObject *Sender);
  // Writes the message (prefixed "Exception: " for exceptions that are not
  // host::Exception) and a newline to ErrorOutput.
  void ShowException(const std::exception &E);

  TExceptionEvent OnException;
  std::ostream *ErrorOutput;  // not owned; standard error by default
  std::string Title;
};

TApplication &Application();

}  // namespace host

#endif  // ZERK2_HOST_RTL_APPLICATION_H
