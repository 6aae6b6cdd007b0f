#include "vellomar_input.h"

namespace deflate_rebuild {

std::string PlainText::summary() const {
  // The missing blank and comma are part of the established diagnostic text.
  return "PlainText { prefix_length: " + std::to_string(prefix_length) + ", pos_offset:" + std::to_string(pos_offset) +
         " data: len=" + std::to_string(data.size()) + " }";
}

std::string VellomarInput::debug_form() const {
  return "VellomarInput { data: " + text_->summary() + ", pos: " + std::to_string(pos_) + " }";
}

}  // namespace deflate_rebuild
