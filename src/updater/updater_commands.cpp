/*
 * Exposes checking, installing and closing updates as commands, and builds the updater from the
 * build's configuration. An install is split between a timer and a worker job that share one gate:
 * the timer can answer the caller while the worker is still busy, and the worker consults the same
 * gate before it touches the executable. Whatever the worker throws becomes a failure reply,
 * passed on through the scheduling's post function.
 */
#include "velka/updater/updater_commands.h"

#include "velka/build_config.h"
#include "velka/host_protocol.h"
#include "velka/updater/curl_http_client.h"

namespace velka::updater {
namespace {

// at() throws if the argument is missing, so this relies on the argument check declared with each
// command.
std::chrono::milliseconds timeout_of(const Json& args) {
  return std::chrono::milliseconds(args.at("timeoutMs").get<std::uint64_t>());
}

std::shared_ptr<UpdaterService> service_of(const AppState& state) { return state.get<UpdaterService>(); }

}  // namespace

std::shared_ptr<Updater> make_build_updater(const std::filesystem::path& executable) {
  return std::make_shared<Updater>(
      UpdaterConfig{
          .endpoint = std::string(build::update_endpoint),
          .public_key = std::string(build::update_pubkey),
          .current_version = std::string(build::version),
          .target = "linux-x86_64",
          .archive_entry = std::string(build::executable_name),
          .executable = executable,
      },
      std::make_shared<CurlHttpClient>(std::string(build::dev_tls_cert)));
}

void register_updater_commands(CommandRegistry& registry, InstallScheduling scheduling) {
  const auto service = state_value<UpdaterService>("updater");
  // Checking waits for the network, hence the blocking handler; closing only erases a map entry
  // and runs synchronously.
  registry.add(CommandDef{
      .name = protocol::command::updater_check.name,
      .shell_values = {service},
      .args = protocol::command::updater_check.args,
      .run = BlockingHandler([](const Json& args, AppState& state) -> Json {
        return service_of(state)->updater->check(timeout_of(args));
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::updater_download_and_install.name,
      .shell_values = {service},
      .args = protocol::command::updater_download_and_install.args,
      // The time-out and the worker both answer; the registry keeps the first.
      .run = AsyncHandler([scheduling = std::move(scheduling)](Invocation& call, ReplyFn reply) {
        auto channel = call.args.at("channel").get<std::string>();
        // Checked before the gate and the timer exist, so a refused call leaves nothing scheduled.
        // The prefix keeps a caller from having progress events sent under an unrelated event
        // name.
        if (!channel.starts_with(kDownloadChannelPrefix)) {
          throw CommandFailure("shell:updater.download_and_install: `channel` must start with " +
                               std::string(kDownloadChannelPrefix));
        }
        const auto rid = call.args.at("rid").get<std::uint64_t>();
        const auto timeout = timeout_of(call.args);
        // Shared ownership keeps the gate alive for whichever of the timer and the worker runs
        // last.
        auto gate = std::make_shared<InstallGate>(timeout);
        scheduling.after(timeout, [gate, reply] {
          // The timer answers only if expire() returns true, so a timer that fires after a settled
          // install stays silent.
          if (gate->expire()) reply(CommandOutcome::failure(gate->timeout_text()));
        });
        // The job holds its own copies of the service pointer, the reply and the post function,
        // because the handler returns before the work is done.
        scheduling.work([service = service_of(call.host.state()), rid, timeout, channel = std::move(channel), gate,
                         reply, post = scheduling.post] {
          // Stays a success with a null value unless one of the handlers below replaces it.
          CommandOutcome outcome = CommandOutcome::success(nullptr);
          try {
            service->updater->download_and_install(
                rid, timeout, [&](const Json& event) { service->emit(channel, event); }, *gate);
          } catch (const std::exception& e) {
            // Exceptions are caught here because the job runs outside the handler call, where the
            // registry could no longer turn them into a reply.
            outcome = CommandOutcome::failure(e.what());
          } catch (...) {
            outcome = CommandOutcome::failure("the update failed with an unknown error");
          }
          // Reached after success and failure alike, and placed before the reply is posted so that
          // the timer finds the gate settled.
          gate->settle();
          post([reply, outcome = std::move(outcome)] { reply(outcome); });
        });
      }),
  });
  registry.add(CommandDef{
      .name = protocol::command::updater_close.name,
      .shell_values = {service},
      .args = protocol::command::updater_close.args,
      .run = SyncHandler([](Invocation& call) -> Json {
        service_of(call.host.state())->updater->close(call.args.at("rid").get<std::uint64_t>());
        return nullptr;
      }),
  });
}

}  // namespace velka::updater
