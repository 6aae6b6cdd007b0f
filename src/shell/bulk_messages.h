// What the window and its web process extension (page_extension.cpp) agree on for the page's calls whose body or
// reply is large: they travel as memory files passed between the two processes, never 8 KiB at a time through the
// command scheme. Nothing listens on a port.
//   page -> window  kBulkCallMessage  (command name, request headers as a JSON object of texts); fd 0, when the
//                                      call has a body: a memory file holding exactly the body
//   window -> page  the reply to it   (channel messages sent before the reply); fd 0: a sealed memory file
//                                      holding the reply as reply_frames.h's 'J' | 'B' | 'E' frame
#pragma once

namespace qv {

inline constexpr const char* kBulkCallMessage = "quorvastile-bulk-call";
inline constexpr const char* kBulkCallParameters = "(ss)";
inline constexpr const char* kBulkReplyParameters = "(u)";
// The page's global object that the extension defines: call(name, headersJson, body, done).
inline constexpr const char* kBulkGlobal = "__QUORVASTILE_BULK__";

}  // namespace qv
