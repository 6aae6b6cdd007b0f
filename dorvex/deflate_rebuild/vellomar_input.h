// The growing plain text of one Deflate stream, and a cursor into it.
//
// `prefix_length` bytes at the start of `data` may precede the stream's own text (references can reach into
// them); `pos_offset` is the stream position of `data[0]`. Every analysis and rebuild here starts empty with
// both 0, so indexes into `data` are stream positions. One PlainText and its cursors belong to one thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace deflate_rebuild {

struct PlainText {
  std::vector<std::uint8_t> data;
  std::uint32_t prefix_length = 0;
  std::uint32_t pos_offset = 0;

  // Plain bytes written after the prefix.
  std::uint64_t stream_length() const { return data.size() - prefix_length; }

  // "PlainText { prefix_length: 0, pos_offset:0 data: len=5 }", the form diagnostics print.
  std::string summary() const;
};

// A position in a PlainText. Does not own the text, which must outlive it.
class VellomarInput {
 public:
  explicit VellomarInput(const PlainText& text, std::uint32_t pos = 0) : text_(&text), pos_(pos) {}

  const PlainText& text() const { return *text_; }
  std::uint32_t pos() const { return pos_; }
  // The position counted from the start of the stream's own text.
  std::uint32_t stream_position() const { return pos_ + text_->pos_offset - text_->prefix_length; }
  // Bytes of `data` from the cursor on.
  std::uint64_t remaining() const { return text_->data.size() - pos_; }
  bool at_end() const { return pos_ >= text_->data.size(); }
  void advance(std::uint32_t count) { pos_ += count; }

  // "VellomarInput { data: PlainText { ... }, pos: 3 }".
  std::string debug_form() const;

 private:
  const PlainText* text_;
  std::uint32_t pos_;
};

}  // namespace deflate_rebuild
