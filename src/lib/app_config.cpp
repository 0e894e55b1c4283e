/*
 * Gathers the build's constants into one AppConfig, either directly or on a thread with a stack of
 * its own size. The caller's BuildJob is shared with that thread: build_job fills it, and the
 * caller reads it only after the join. A failed build comes back as an empty optional, which turns
 * into an Error, while a thread that cannot start ends the process.
 */
#include "app_config.h"

#include <pthread.h>

#include <cstdlib>
#include <exception>
#include <optional>

#include "velka/build_config.h"
#include "velka/host_protocol.h"
#include "velka/log.h"

namespace velka {

AppConfig build_app_config() {
  return AppConfig{
      .product_name = std::string(build::product_name),
      .version = std::string(build::version),
      .app_id = std::string(build::app_id),
      .url_scheme = std::string(build::url_scheme),
      .page_scheme = "velka",
      .page_origin = "velka://app",
      .main_window =
          {
              .label = "main",
              .title = std::string(build::product_name),
              .width = protocol::window_size::main_window.width,
              .height = protocol::window_size::main_window.height,
              .min_width = protocol::window_size::main_window_min.width,
              .min_height = protocol::window_size::main_window_min.height,
              .resizable = true,
              .decorated = true,
              .transparent = true,
          },
  };
}

namespace {

struct BuildJob {
  std::optional<AppConfig> config;
};

void* build_job(void* raw) {
  auto* job = static_cast<BuildJob*>(raw);
  // An exception leaving a thread's entry function would terminate the process, so it becomes an
  // empty config.
  try {
    job->config = build_app_config();
  } catch (const std::exception&) {
    job->config.reset();
  }
  return nullptr;
}

}  // namespace

Result<AppConfig> build_app_config_on_large_stack() {
  BuildJob job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread;
  const int created = pthread_create(&thread, &attributes, build_job, &job);
  // pthread_create has read the attributes by now, so they may go while the thread runs.
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    log_line("unable to create thread with 8MiB stack");
    std::abort();
  }
  pthread_join(thread, nullptr);
  if (!job.config) return Error{"[startup] building the application configuration failed"};
  return std::move(*job.config);
}

}  // namespace velka
