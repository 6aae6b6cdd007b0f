/*
 * Builds the application context on a thread whose stack is set to 8 MiB, and joins it. Any
 * failure becomes one line on standard error followed by exit code 101. exit_now flushes stdout
 * and stderr, then calls _exit, which skips atexit handlers and static destructors.
 */
#include "shell/launch.h"

#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

namespace qv {
namespace {

constexpr std::size_t kContextStack = 8u << 20;
constexpr int kStartFailure = 101;

// Shared by the caller and the thread without a lock: the thread sets either context or failure,
// and the caller reads them only after pthread_join.
struct ContextJob {
  const AssetTable* assets;
  std::optional<AppContext> context;
  std::string failure;
};

void* build_on_thread(void* raw) {
  auto* job = static_cast<ContextJob*>(raw);
  try {
    job->context = build_context(*job->assets);
  } catch (const std::exception& error) {
    job->failure = error.what();
  } catch (...) {
    job->failure = "unknown error";
  }
  return nullptr;
}

[[noreturn]] void fatal(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  exit_now(kStartFailure);
}

}  // namespace

AppContext build_context_on_own_thread(const AssetTable& assets) {
  ContextJob job{&assets, std::nullopt, {}};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextStack);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_on_thread, &job);
  pthread_attr_destroy(&attributes);
  if (created != 0) fatal(std::string("unable to create thread with 8MiB stack: ") + std::strerror(created));
  pthread_setname_np(thread, "context");
  // The job lives on this function's stack, so the thread must be joined before the function
  // returns or fails.
  pthread_join(thread, nullptr);
  if (!job.context) fatal("the generated application context failed during its creation: " + job.failure);
  return std::move(*job.context);
}

void exit_now(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  ::_exit(code);
}

void fail_running(std::string_view description) {
  fatal("error while running Quorvastile: " + std::string(description));
}

}  // namespace qv
