#pragma once
// Failures that end an event handler and are shown by the general error
// handler as a message box with exactly this text; the program then goes on.
#include <stdexcept>
#include <string>

namespace tonmark {

class TonmarkError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A setting's text that is not a number where a number is required.
class ConvertError : public TonmarkError {
  public:
    using TonmarkError::TonmarkError;
};

// Inside a threshold run only: the sound output could not do what the run
// asked (its SoundStatus message), and the run ends as a stop with this text
// instead of waiting for a pulse that will never finish. The run catches it
// itself; the services around it report with a SoundStatus instead.
class SoundOutputError : public TonmarkError {
  public:
    using TonmarkError::TonmarkError;
};

} // namespace tonmark
