// screen/console/formatted_text.h - printf-style formatting for the
// consoles and standard output: on the stack when the text is short, on the
// heap when it is not, so that no text is ever cut.
#ifndef SCREEN_CONSOLE_FORMATTED_TEXT_H_
#define SCREEN_CONSOLE_FORMATTED_TEXT_H_

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

class formatted_text {
 public:
  // Formats `format` with `args`; the caller still ends `args` (va_end).
  formatted_text(const char* format, va_list args) {
    va_list again;
    va_copy(again, args);
    length_ = std::vsnprintf(small_, sizeof small_, format, args);
    if (length_ >= 0 && static_cast<std::size_t>(length_) >= sizeof small_) {
      large_.resize(static_cast<std::size_t>(length_) + 1);
      std::vsnprintf(&large_[0], large_.size(), format, again);
      text_ = large_.c_str();
    }
    va_end(again);
  }
  formatted_text(const formatted_text&) = delete;
  formatted_text& operator=(const formatted_text&) = delete;

  // 0 when the format could not be applied (an encoding error); the text is
  // then empty.
  int ok() const {
    return length_ >= 0;
  }
  const char* text() const {
    return ok() ? text_ : "";
  }
  std::size_t length() const {
    return ok() ? static_cast<std::size_t>(length_) : 0;
  }

 private:
  char small_[512];
  std::string large_;
  const char* text_ = small_;
  int length_;
};

#endif  // SCREEN_CONSOLE_FORMATTED_TEXT_H_
