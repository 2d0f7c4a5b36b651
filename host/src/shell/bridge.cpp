/*
 * Turns messages from a page's script into command calls and answers the page's promise.
 * on_script_message checks the message, handles listen and unlisten on the window itself, and
 * passes an invoke to run with a callback that owns the pending reply. run chooses the thread by
 * the command's async flag, and execute builds the context and calls the table on that thread. The
 * table, state, shell and pool are held by reference, so they must outlive the bridge and its
 * queued jobs.
 */
#include "shell/bridge.h"

#include <utility>

#include "shell/gobject_ptr.h"
#include "shell/gtk_shell.h"
#include "shell/main_thread.h"

namespace verbix::shell {
namespace {

// A page's pending promise: answered exactly once, from the main loop.
class ScriptReply {
 public:
  // Takes its own reference, because an async answer is sent after the signal handler that
  // received the reply has returned.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(retain(context)) {}
  // Leaves the source with a null reply, so its destructor neither answers nor releases a second
  // time.
  ScriptReply(ScriptReply&& o) noexcept
      : reply_(std::exchange(o.reply_, nullptr)), context_(std::move(o.context_)) {}
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;
  ScriptReply& operator=(ScriptReply&&) = delete;
  ~ScriptReply() {
    if (reply_ == nullptr) return;
    // A reply destroyed unsent is rejected here; otherwise the page's promise would stay pending.
    webkit_script_message_reply_return_error_message(reply_, "the host dropped the call");
    webkit_script_message_reply_unref(reply_);
  }

  void send(const CommandResult& result) {
    if (reply_ == nullptr) return;
    if (result) {
      // Sent as JSON text and parsed by the page's bridge script: a value
      // built here loses the key order of objects on its way to the page.
      std::string text = result->dump();
      GObjectPtr<JSCValue> value(jsc_value_new_string(context_.get(), text.c_str()));
      webkit_script_message_reply_return_value(reply_, value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply_, result.error().c_str());
    }
    // Clearing the pointer makes a second send return at the guard and keeps the destructor from
    // answering again.
    webkit_script_message_reply_unref(std::exchange(reply_, nullptr));
  }

 private:
  WebKitScriptMessageReply* reply_;
  GObjectPtr<JSCContext> context_;
};

}  // namespace

Bridge::Bridge(const CommandTable& table, ManagedState& state, GtkShell& shell,
               std::filesystem::path data_dir, std::filesystem::path config_dir, TaskPool& pool)
    : table_(table),
      state_(state),
      shell_(shell),
      data_dir_(std::move(data_dir)),
      config_dir_(std::move(config_dir)),
      pool_(pool) {}

CommandResult Bridge::execute(const Call& call) noexcept {
  try {
    // The offset is clamped because subspan past the end is undefined: with a buffer of 10 bytes
    // and an offset of 12, min gives 10 and the attachment is empty.
    CommandContext ctx{
        .data_dir = data_dir_,
        .config_dir = config_dir_,
        .state = state_,
        .shell = &shell_,
        .caller = call.caller,
        .attachment = std::span<const std::uint8_t>(call.buffer)
                          .subspan(std::min(call.attachment_offset, call.buffer.size()))};
    return table_.invoke(call.name, call.args, ctx);
  } catch (...) {
    return std::unexpected("command " + call.name + " failed");
  }
}

void Bridge::run(Call call, std::move_only_function<void(CommandResult)> done) {
  const Command* command = table_.find(call.name);
  // An unknown name takes the synchronous path too, so whatever invoke answers for it is returned
  // at once.
  if (command == nullptr || !command->async()) {
    done(execute(call));
    return;
  }
  // The pool takes copyable tasks; the answer is not copyable, so share it.
  struct Job {
    Call call;
    std::move_only_function<void(CommandResult)> done;
  };
  auto job = std::make_shared<Job>(std::move(call), std::move(done));
  pool_.post([this, job] {
    // The attachment span points into job->call.buffer, so the job has to stay alive while the
    // command runs.
    CommandResult result = execute(job->call);
    post_to_main([result = std::move(result), job]() mutable { job->done(std::move(result)); });
  });
}

void Bridge::on_script_message(WebviewWindow& window, JSCValue* message,
                               WebKitScriptMessageReply* reply) {
  ScriptReply answer(reply, jsc_value_get_context(message));
  GCharPtr text(jsc_value_to_json(message, 0));
  // With exceptions off, bad text gives a discarded value, and missing text gives null; neither is
  // an object, so both fail the check below.
  json m = text ? json::parse(text.get(), nullptr, false) : json();
  if (!m.is_object() || !m.contains("kind") || !m["kind"].is_string())
    return answer.send(std::unexpected("malformed host message"));
  const std::string kind = m["kind"];
  if (kind == "listen" || kind == "unlisten") {
    if (!m.contains("event") || !m["event"].is_string())
      return answer.send(std::unexpected("malformed host message"));
    if (kind == "listen")
      window.add_listener(m["event"]);
    else
      window.remove_listener(m["event"]);
    return answer.send(json(nullptr));
  }
  if (kind != "invoke" || !m.contains("name") || !m["name"].is_string())
    return answer.send(std::unexpected("malformed host message"));
  // The caller comes from the window and not from the message, so the page has no say in it.
  Call call{.caller = window.label(),
            .name = m["name"],
            .args = m.contains("args") ? std::move(m["args"]) : json::object()};
  run(std::move(call), [answer = std::move(answer)](CommandResult r) mutable { answer.send(r); });
}

}  // namespace verbix::shell
