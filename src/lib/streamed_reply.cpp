/*
 * Creates a reply stream and runs the producer as a blocking job. The reply carrying the reader is
 * returned at once.
 */
#include "lib/streamed_reply.h"

#include "lib/command_failure.h"

namespace qv {

Reply streamed_reply(TaskRuntime& runtime, std::uint64_t expected_size, std::function<void(StreamWriter&)> produce) {
  auto [writer, reader] = make_reply_stream(expected_size);
  // The writer is held by shared_ptr so that the job stays a copyable std::function.
  runtime.spawn_blocking([writer = std::make_shared<StreamWriter>(std::move(writer)), produce = std::move(produce)] {
    try {
      produce(*writer);
      writer->finish();
    } catch (const std::exception& error) {
      writer->fail(command_failure(error).value_or(Failure::fault(error.what())));
    }
  });
  return Reply::stream(std::move(reader));
}

}  // namespace qv
