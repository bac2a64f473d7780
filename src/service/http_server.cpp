/*
 * Answers the web interface's HTTP calls on library worker threads, while one other thread, the
 * owner, looks after the served remotes. A handler that needs the remotes queues a closure, wakes
 * the owner through a pipe and sleeps until the closure's completion is finished or its time runs
 * out. Changes to a remote's file are made on the handler's own thread under a lock, then the file
 * is loaded again on the owner's thread. Events go into one shared numbered list that the open
 * streams read at their own pace. The server must be started before the owner polls its descriptor
 * and calls handle, and stopping has to end the workers before the pipe is closed.
 */
#include "service/http_server.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <httplib.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "ac/ac_engine.h"
#include "formats/format_codec.h"
#include "formats/press_recording.h"
#include "irp/protocol_engine.h"
#include "notation/long_code.h"
#include "service/http_api.h"
#include "service/http_assets.h"
#include "service/http_remote_edit.h"
#include "service/irsend_json.h"
#include "service/mqtt_bridge.h"
#include "service/press_receiver.h"
#include "signal/compare.h"
#include "storage/remote_file.h"
#include "text/cp1251.h"
#include "view/signal_picture.h"
#include "view/svg_plot.h"

namespace {

using json = nlohmann::ordered_json;
using Clock = std::chrono::steady_clock;

// Written on one line (indent -1), which the event streams rely on: a data field ends at a line
// break. With the replace handler, bytes that are not UTF-8 become replacement characters instead
// of an exception out of dump.
std::string dump(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

// The status an error of the service's kinds is answered with.
int status_of(ErrorKind kind) {
  // There is no default case, so a compiler that checks enum switches can point at a kind added
  // later. Until it gets its own case, such a kind is answered with the 500 below.
  switch (kind) {
    case ErrorKind::BadInput: return 400;
    case ErrorKind::NotFound: return 404;
    case ErrorKind::Usage: return 409;
    case ErrorKind::Capacity: return 409;
    case ErrorKind::Unsupported: return 409;
    case ErrorKind::Io: return 500;
  }
  return 500;
}

// An answer made on the owner's thread and written by the connection's.
struct Reply {
  // A default Reply is a 200 with an empty body. The checks made on the owner's thread return it
  // to mean "go on".
  int status = 200;
  // Not always meant for the client: changeable_path carries a file path here from the owner's
  // thread to the handler, and rename_reply the name of an origin.
  std::string body;
  std::string type = "application/json";
};

Reply json_reply(std::string body) { return Reply{200, std::move(body), "application/json"}; }
Reply error_reply(int status, std::string_view message) { return Reply{status, error_json(message), "application/json"}; }
Reply error_reply(const Error& error) { return error_reply(status_of(error.kind), error.message); }

// One call waiting for the owner's thread: finished once, read by the connection's thread.
class Completion {
 public:
  // The first reply stays and later ones are dropped, so the two ends of a call need not agree on
  // who finishes it. Finishing after the waiter has given up does no harm, because the closure
  // shares ownership of the object.
  void finish(Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (done_) return;
    reply_ = std::move(reply);
    done_ = true;
    ready_.notify_all();
  }
  // The reply, or a 503 once stopping is set or the time is up.
  Reply wait(std::chrono::milliseconds timeout, const std::atomic<bool>& stopping) {
    // The end is fixed once on the steady clock, so the repeated short waits below cannot stretch
    // the timeout and a change of the wall clock does not move it.
    const auto until = Clock::now() + timeout;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!done_) {
      if (stopping) return error_reply(503, "the service is stopping");
      if (Clock::now() >= until) return error_reply(504, "the service did not answer in time");
      // Setting the stopping flag does not notify this condition variable, so the wait is cut into
      // slices of kEventPoll and the flag is looked at again after each. done_ is tested first, so
      // a reply that is there already wins over stopping or a late clock.
      ready_.wait_for(lock, kEventPoll);
    }
    return reply_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  bool done_ = false;
  Reply reply_;
};

// The events every open stream reads: one numbered list of the latest, so
// that memory stays the same however many streams are open; a stream that
// falls behind by more than the list is closed (the page reconnects).
class EventHub {
 public:
  // Builds the event-stream form: publish("sent", "{}") gives the line "event: sent", the line
  // "data: {}" and an empty line that ends the event. Neither argument may hold a line break, or
  // the client would read the rest as another field.
  void publish(const char* name, const std::string& data) {
    std::string text = std::string("event: ") + name + "\ndata: " + data + "\n\n";
    {
      std::lock_guard<std::mutex> lock(mutex_);
      events_.push_back(std::move(text));
      // An event's number is first_ plus its place in the list, so first_ has to grow with each
      // one dropped. With events 10, 11 and 12 held, dropping the oldest makes first_ 11, and the
      // other two keep the numbers 11 and 12 that readers remember.
      if (events_.size() > kEventBacklog) {
        events_.pop_front();
        ++first_;
      }
    }
    arrived_.notify_all();
  }
  // The number the next published event will get. A stream that starts from it sees what comes
  // later and nothing from the backlog.
  std::uint64_t next() {
    std::lock_guard<std::mutex> lock(mutex_);
    return first_ + events_.size();
  }
  // The events from number from on, waiting at most a while for one; false when they are gone already.
  bool read(std::uint64_t& from, std::string& out) {
    // from is the reader's own place and moves on only when true is returned. When the wait runs
    // out with nothing new, the result is still true and out is unchanged, so the caller has to
    // look at the text to tell the two apart.
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, kEventPoll, [&] { return first_ + events_.size() > from; });
    // Has to come before the subtraction below: the numbers are unsigned, so a from smaller than
    // first_ would wrap to a huge index and the lost events would go unnoticed.
    if (from < first_) return false;
    // With first_ at 100, five events held and from at 103, the places 3 and 4 are added to out
    // and from becomes 105.
    for (std::uint64_t i = from - first_; i < events_.size(); ++i) out += events_[i];
    from = first_ + events_.size();
    return true;
  }
  void wake_all() { arrived_.notify_all(); }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::string> events_;
  std::uint64_t first_ = 0;
};

// Reports through status, which is left as it was on success, so the caller passes a fresh one and
// tests it before using the text. Line ends and blanks at the end of the file are cut, so a token
// written with an editor or echo works; a blank further in is an error.
std::string read_token(const std::string& path, Status& status) {
  Result<std::string> read = read_whole_file(path.c_str());
  if (!read) {
    status = fail(read.error().kind, "--http-token " + path + ": " + read.message());
    return {};
  }
  std::string text = std::move(*read);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  // An empty token_ is also what the server has when no token file was given, so a file without a
  // token is an error instead of being taken for that case.
  if (text.empty()) status = fail(ErrorKind::BadInput, "--http-token " + path + ": the file holds no token");
  for (char c : text)
    if (c <= ' ' || c == 127)
      status = fail(ErrorKind::BadInput, "--http-token " + path + ": the token holds a blank or a control character");
  return text;
}

// The SVG of a button, as the signal view draws it: a remote file's code laid
// out as the play command sends it; another file's signal as its timings.
Result<std::string> button_svg(const ServiceRemote& remote, const ServiceButton& button) {
  // The picture is built from pointers to, or views of, these locals, so they are declared out
  // here, where they outlive the block that fills them.
  SignalPictureModel picture;
  PictureSources sources;
  std::vector<std::uint32_t> timings;
  char bits[kCodeTextSize] = "";
  CodeSources code{};
  if (remote.remote_file) {
    // The file is read again because the plot needs the code text, prefix, suffix and clock, which
    // it takes from the file's own fields. A button no longer in the file gives a negative index
    // and is drawn from its served signal below.
    Result<RemoteRead> read = read_remote_file(remote.path.c_str());
    if (!read) return read.error();
    const int index = find_remote_button(read->remote, utf8_to_cp1251(button.name));
    if (index >= 0) {
      const Remote& file = read->remote;
      expand_code(file.buttons[static_cast<std::size_t>(index)].code.c_str(), bits, file.prefix.c_str(),
                  file.suffix.c_str());
      // atoi gives 0 for a field that is empty or holds no number, so a header without these
      // values does not stop the plot.
      auto number = [](const std::string& text) { return static_cast<std::int32_t>(std::atoi(text.c_str())); };
      code = CodeSources{bits, number(file.filler), number(file.data_clock), kServiceSamplesPerSecond};
      sources.code = &code;
    }
  }
  // Reached for another tool's file, and for a remote file in which the button was not found.
  if (sources.code == nullptr) {
    timings = press_durations(*button.signal);
    sources.replay = timings;
  }
  build_picture(sources, picture);
  if (picture.lane_count() == 0) return fail(ErrorKind::NotFound, "button \"" + button.name + "\" sends nothing to plot");
  // mkstemp writes the name it chose over the X characters, so path must be a writable array, and
  // it is the real file name from here on. The descriptor is not needed, since save_svg and the
  // read below open the file by its path.
  char path[] = "/tmp/vantrel-plot-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return fail(ErrorKind::Io, std::string("cannot make a file for the plot: ") + std::strerror(errno));
  close(fd);
  const std::string title = remote.name + ": " + button.name;
  const Status saved = save_svg(picture, picture.extent(), title.c_str(), path);
  // The text is read before the file is removed, and unlink follows on both outcomes, so a failed
  // save leaves no file behind and its error is what the caller gets.
  Result<std::string> read = saved ? read_whole_file(path) : Result<std::string>(saved.error());
  unlink(path);
  return read;
}

// Its methods run on two kinds of threads. add_poll_fds, handle, wakeup_ms, on_press and the
// closures given to on_owner belong to the owner's thread; the route handlers and the reply
// methods they call directly run on the library's workers and reach core_ and learning_ through
// on_owner alone.
class Server final : public HttpServer {
 public:
  Server(const HttpOptions& options, ServiceCore& core, HttpServiceInfo info)
      : options_(options), core_(core), info_(std::move(info)) {}

  ~Server() override {
    // The threads go first, because a handler still running may write to the pipe, and a closed
    // descriptor's number can be given to another file.
    stop_threads();
    for (int fd : wake_)
      if (fd >= 0) close(fd);
  }

  // Prepares everything the workers read before the listener thread exists, so those fields need
  // no lock later. When it fails no thread is running, and the destructor closes the pipe if it
  // was made.
  Status start() {
    if (!options_.token_file.empty()) {
      Status read;
      token_ = read_token(options_.token_file, read);
      if (!read) return read;
    }
    // Non-blocking at both ends: handle reads until the pipe is empty and would otherwise hang
    // there, and a handler must not block on a full pipe. Bytes already in a full pipe wake the
    // owner just as well.
    if (pipe2(wake_, O_NONBLOCK | O_CLOEXEC) != 0)
      return fail(ErrorKind::Io, "http: pipe: " + std::string(std::strerror(errno)));
    // Imports go into the folder of the first remote served at the start: for "/srv/ir/tv.ir" that
    // is "/srv/ir". It is made absolute so that a later change of working directory does not
    // matter. With no remote it stays empty, and import_reply refuses.
    if (!core_.remotes().empty()) {
      std::error_code error;
      folder_ = std::filesystem::absolute(core_.remotes().front().path, error).parent_path().string();
    }
    // The library deletes the pool itself. An open event stream occupies one worker for as long as
    // it lasts, so kHttpWorkers has to stay above kMaxEventStreams, or full streams would leave no
    // worker for ordinary calls.
    server_.new_task_queue = [] { return new httplib::ThreadPool(kHttpWorkers); };
    server_.set_read_timeout(kHttpReadTimeout);
    server_.set_write_timeout(kHttpWriteTimeout);
    server_.set_keep_alive_timeout(5);
    // An answer goes out as its header and its body, an event as soon as it is written: no waiting for ACKs.
    server_.set_tcp_nodelay(true);
    // The limit for the largest call, an import. Handlers that take JSON test their smaller limit
    // themselves, since this one holds for the whole server.
    server_.set_payload_max_length(kMaxImportBody);
    server_.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response& response) {
      return pre_route(request, response);
    });
    server_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
          // The library's own refusals (a body too large, a request it cannot read) in the interface's form.
          if (response.body.empty()) {
            // Only an empty body is filled in, because this handler also runs for the errors the
            // routes answer with, whose message must stay. The size is written out as text, so it
            // has to be changed together with kMaxImportBody.
            const std::string what = response.status == 413   ? "the body is larger than 1 MiB"
                                     : response.status == 404 ? "no such page or call"
                                     : response.status == 400 ? "the request cannot be read"
                                                              : "status " + std::to_string(response.status);
            response.set_content(error_json(what), "application/json");
          }
          return httplib::Server::HandlerResponse::Handled;
        }));
    server_.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
      response.status = 500;
      response.set_content(error_json("the call failed inside the service"), "application/json");
    });
    // The listening socket is remembered to widen its queue below. Only SO_REUSEADDR, not the library's
    // SO_REUSEPORT too, so that a second service on the same port is refused rather than handed half the calls.
    server_.set_socket_options([this](int sock) {
      const int yes = 1;
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
      listening_ = sock;
    });
    routes();
    if (!server_.bind_to_port(options_.address, options_.port))
      return fail(ErrorKind::Io, "--http " + options_.address + ":" + std::to_string(options_.port) +
                                     ": cannot listen: " + std::strerror(errno));
    // The library listens with a queue of 5 connections: more clients connecting at once than that, on a
    // busy machine, have their connection dropped unanswered. Listening again sets the kernel's largest queue.
    if (listening_ >= 0 && listen(listening_, SOMAXCONN) != 0)
      return fail(ErrorKind::Io, "--http: listen: " + std::string(std::strerror(errno)));
    // listen_after_bind blocks until server_.stop(), hence a thread of its own. Binding was done
    // before it, so a port in use is reported by start and not lost inside the thread.
    listener_ = std::thread([this] { server_.listen_after_bind(); });
    return {};
  }

  void add_poll_fds(std::vector<pollfd>& fds) const override { fds.push_back({wake_[0], POLLIN, 0}); }

  // The polled set is not looked at: the pipe is simply tried. So handle may be called after a
  // poll that merely timed out, and it must be, for a learn's deadline to be noticed.
  void handle(std::span<const pollfd>) override {
    char drain[256];
    // The pipe is emptied before the queue is taken. on_owner queues first and writes second, so a
    // job that arrives between the two steps leaves a byte for the next poll. The other way round,
    // its byte could be eaten while the job stayed in the queue.
    while (read(wake_[0], drain, sizeof drain) > 0) {
    }
    std::deque<std::function<void()>> work;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Swapped out so that the jobs run without the lock: a plot or a file load would otherwise
      // hold up handlers that only want to queue their work.
      work.swap(work_);
    }
    for (auto& job : work) job();
    // on_press resets learning_ when it takes a press, so a learn still here at its deadline got
    // none. Clearing it lets the next learn begin.
    if (learning_ && Clock::now() >= learning_->until) {
      learning_->completion->finish(error_reply(408, "no press was received within " +
                                                          std::to_string(kLearnTimeout.count()) + " s; nothing was learned"));
      learning_.reset();
    }
  }

  // The longest the owner may sleep in poll: -1 for no limit, else the time to the learn's
  // deadline. 1500 ms left gives 1500; a deadline already past gives 0, not a negative number that
  // poll would take as endless.
  int wakeup_ms() const override {
    if (!learning_) return -1;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(learning_->until - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
  }

  // True means the press went to a learn and no "press" event was published for it. During a learn
  // the first report with repeat 0 is taken; held repeats before it are swallowed.
  bool on_press(const Press& press, const PressReport& report) override {
    if (learning_ && report.repeat == 0) {
      // The press is the learn's; a learn's own work (coding, saving) is done by its connection.
      learning_->press->assign(press.durations_us.begin(), press.durations_us.end());
      learning_->completion->finish(Reply{200, {}, {}});
      learning_.reset();
      return true;
    }
    if (learning_) return true;  // the hold of a press before the learn began: not what is learned
    events_.publish("press", press_event_json(press, report, core_.remotes()));
    return false;
  }

  void shut_down() override { stop_threads(); }

 private:
  // The one learn that may be waiting. The completion and the press vector are shared with the
  // handler in learn_reply, so both stay valid if that handler gives up first.
  struct Learning {
    std::shared_ptr<Completion> completion;
    Clock::time_point until;
    std::shared_ptr<std::vector<std::uint32_t>> press;
  };

  void stop_threads() {
    // Set before the join, because the listener ends only after its workers do, and those waiting
    // for an answer or holding a stream leave when they see this flag. They must not depend on the
    // owner's thread, which may be the one stuck in this join.
    stopping_ = true;
    events_.wake_all();
    // Not joinable after a failed start or an earlier stop, so shut_down followed by the
    // destructor is fine.
    if (listener_.joinable()) {
      server_.stop();
      listener_.join();
    }
  }

  // Runs work on the owner's thread and waits for its reply.
  Reply on_owner(std::function<void(const std::shared_ptr<Completion>&)> work,
                 std::chrono::milliseconds timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kServiceAnswerTimeout)) {
    // Shared between the handler and the queued closure. After a timeout the closure still runs
    // later and finishes an object that exists, though nobody reads it. For the same reason work
    // must capture by value, not refer to the handler's locals.
    auto completion = std::make_shared<Completion>();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      work_.push_back([completion, work = std::move(work)] { work(completion); });
    }
    (void)!write(wake_[1], "x", 1);
    // Must not be reached from the owner's own thread: the job it waits for is run by that thread,
    // so the wait could only end by timeout or stopping.
    return completion->wait(timeout, stopping_);
  }
  // The same for work that answers at once.
  Reply on_owner_now(std::function<Reply()> work) {
    return on_owner([work = std::move(work)](const std::shared_ptr<Completion>& completion) { completion->finish(work()); });
  }

  // A body sent without its length is only measured once it has been read.
  static Reply too_large() { return error_reply(413, "the body is larger than 64 KiB"); }

  static void answer(httplib::Response& response, const Reply& reply) {
    response.status = reply.status;
    response.set_content(reply.body, reply.type.c_str());
  }

  httplib::Server::HandlerResponse pre_route(const httplib::Request& request, httplib::Response& response) {
    // The page's own files pass without the check; calls under /api/ go through check_api_request
    // before a route sees them.
    if (request.path.rfind("/api/", 0) != 0) return httplib::Server::HandlerResponse::Unhandled;
    HttpRequestView view;
    view.method = request.method;
    view.path = request.path;
    view.header = [&request](std::string_view name) { return request.get_header_value(std::string(name).c_str()); };
    const std::string query_token = request.get_param_value("token");
    view.query_token = query_token;
    // The body has not been read yet, so its size is taken from the header. Without that header
    // the text is empty and the size 0, which is why the JSON handlers measure the body again.
    view.body_size = static_cast<std::size_t>(std::strtoull(request.get_header_value("Content-Length").c_str(), nullptr, 10));
    if (std::optional<HttpRefusal> refused = check_api_request(view, token_)) {
      answer(response, error_reply(refused->status, refused->message));
      // HTTP asks a 401 to name the scheme the client should use.
      if (refused->status == 401) response.set_header("WWW-Authenticate", "Bearer");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  }

  // The served remote called name and its index, on the owner's thread; an error reply when there is none.
  const ServiceRemote* find_remote(const std::string& name, std::size_t* index, Reply& refusal) {
    // The pointer leads into core_.remotes(), so it is good only within the same job; a later job
    // may replace or add a remote. What a handler needs afterwards is copied into the Reply.
    const ServiceRemote* remote = find_service_remote(core_.remotes(), name);
    if (remote == nullptr) {
      refusal = error_reply(404, "no remote \"" + name + "\" is served");
      return nullptr;
    }
    if (index != nullptr) *index = static_cast<std::size_t>(remote - core_.remotes().data());
    return remote;
  }

  // Loads the remote's file again in place of the one served (on the owner's
  // thread), keeping the origins of the buttons it had; the button named
  // changed gets origin.
  Status reload(const std::string& path, const std::string& changed, ButtonOrigin origin) {
    // Loaded in full before anything served is touched, so a file that cannot be read leaves the
    // old remote in service.
    Result<ServiceRemote> loaded = load_service_remote(path);
    if (!loaded) return loaded.error();
    // Starts one past the last remote, meaning "not served yet". If no path matches, set_remote
    // gets that index, as import_reply does to add a remote.
    std::size_t index = core_.remotes().size();
    for (std::size_t i = 0; i < core_.remotes().size(); ++i)
      if (core_.remotes()[i].path == path) index = i;
    for (ServiceButton& button : loaded->buttons) {
      if (button.name == changed) {
        button.origin = origin;
      } else if (index < core_.remotes().size()) {
        // Origins are carried over by button name, since they are taken from the remote being
        // replaced. A button that is neither the changed one nor in the old remote keeps what the
        // load gave it.
        if (const ServiceButton* old = find_service_button(core_.remotes()[index], button.name)) button.origin = old->origin;
      }
    }
    // Copied now because loaded is moved away in the next statement and the event still needs the
    // name.
    const std::string name = loaded->name;
    core_.set_remote(index, std::move(*loaded));
    events_.publish("changed", dump(json{{"Remote", name}}));
    return {};
  }
  Reply reload_reply(const std::string& path, const std::string& changed, ButtonOrigin origin, Reply done) {
    // done is made beforehand and sent only if the load works. The file has been changed by then,
    // so the error text says "saved", and sending the same call again may be refused because the
    // change is there already.
    return on_owner_now([this, path, changed, origin, done] {
      if (Status loaded = reload(path, changed, origin); !loaded)
        return error_reply(500, "saved, but the file cannot be loaded again: " + loaded.message());
      return done;
    });
  }

  // The path of a served remote file that may be changed, found by its name
  // on the owner's thread. (Captured by value: a call that timed out has
  // gone when its work runs.)
  Reply changeable_path(const std::string& name, std::string& path) {
    Reply found = on_owner_now([this, name] {
      Reply refusal;
      const ServiceRemote* remote = find_remote(name, nullptr, refusal);
      if (remote == nullptr) return refusal;
      if (!remote->remote_file)
        return error_reply(409, std::filesystem::path(remote->path).filename().string() +
                                    " is another tool's file, not a remote file (.ir): the service changes only remote files");
      return Reply{200, remote->path, {}};
    });
    // On success the body is the path, for the caller alone; on any other status path is untouched
    // and the reply is passed on to the client.
    if (found.status == 200) path = found.body;
    return found;
  }

  // The library tries the patterns of a method in the order they were added and wants the whole
  // path to match. So the catch-all Get has to stay last, or it would take the GET calls added
  // after it. Each ([^/]+) takes exactly one path segment.
  void routes() {
    server_.Get("/api/service", [this](const httplib::Request&, httplib::Response& response) {
      answer(response, json_reply(dump(json{{"language", info_.language}, {"version", info_.version},
                                           {"remotes_folder", folder_}})));
    });
    server_.Get("/api/remotes", [this](const httplib::Request&, httplib::Response& response) {
      answer(response, on_owner_now([this] { return json_reply(remotes_json(core_.remotes())); }));
    });
    server_.Get(R"(/api/remotes/([^/]+))", [this](const httplib::Request& request, httplib::Response& response) {
      // Copied into a string before it is captured, since the request is gone if the handler times
      // out before the job runs.
      const std::string name = request.matches[1];
      answer(response, on_owner_now([this, name] { return remote_reply(name); }));
    });
    server_.Get(R"(/api/remotes/([^/]+)/buttons/([^/]+)/plot\.svg)",
                [this](const httplib::Request& request, httplib::Response& response) {
                  const std::string remote = request.matches[1], button = request.matches[2];
                  answer(response, on_owner_now([this, remote, button] { return plot_reply(remote, button); }));
                });
    server_.Get(R"(/api/remotes/([^/]+)/export)", [this](const httplib::Request& request, httplib::Response& response) {
      const std::string remote = request.matches[1], format = request.get_param_value("format");
      answer(response, on_owner_now([this, remote, format] { return export_reply(remote, format); }));
    });
    server_.Get("/api/ac", [](const httplib::Request&, httplib::Response& response) {
      // Built once, at the first call, and shared by later ones; the language makes that first
      // construction happen once even if two workers arrive together.
      static const std::string table = ac_table_json();
      answer(response, json_reply(table));
    });
    server_.Get("/api/events", [this](const httplib::Request&, httplib::Response& response) { open_stream(response); });
    server_.Post("/api/send", [this](const httplib::Request& request, httplib::Response& response) {
      answer(response, send_reply(request.body));
    });
    server_.Post("/api/ac/send", [this](const httplib::Request& request, httplib::Response& response) {
      answer(response, ac_send_reply(request.body));
    });
    server_.Post("/api/learn", [this](const httplib::Request& request, httplib::Response& response) {
      answer(response, learn_reply(request.body));
    });
    server_.Delete(R"(/api/remotes/([^/]+)/buttons/([^/]+))",
                   [this](const httplib::Request& request, httplib::Response& response) {
                     answer(response, delete_reply(request.matches[1], request.matches[2]));
                   });
    server_.Post(R"(/api/remotes/([^/]+)/buttons/([^/]+)/rename)",
                 [this](const httplib::Request& request, httplib::Response& response) {
                   answer(response, rename_reply(request.matches[1], request.matches[2], request.body));
                 });
    server_.Post(R"(/api/remotes/([^/]+)/buttons/([^/]+)/ac)",
                 [this](const httplib::Request& request, httplib::Response& response) {
                   answer(response, ac_save_reply(request.matches[1], request.matches[2], request.body));
                 });
    server_.Post("/api/import", [this](const httplib::Request& request, httplib::Response& response) {
      answer(response, import_reply(request.get_param_value("name"), request.body));
    });
    // The page's own files; anything else under /api/ is no call.
    server_.Get(R"(/(.*))", [](const httplib::Request& request, httplib::Response& response) {
      // "/" matches with an empty name and gives the start page. A name under api/ is not looked
      // up among the assets, so a mistyped call gets the JSON 404.
      const std::string name = request.matches[1].str().empty() ? "index.html" : request.matches[1].str();
      const HttpAsset* asset = name.rfind("api/", 0) == 0 ? nullptr : find_http_asset(name);
      if (asset == nullptr) {
        answer(response, error_reply(404, "no such page or call: " + request.path));
        return;
      }
      response.set_header("Cache-Control", "no-cache");
      response.set_header("X-Content-Type-Options", "nosniff");
      response.set_content(reinterpret_cast<const char*>(asset->bytes), asset->size, std::string(asset->content_type).c_str());
    });
  }

  Reply remote_reply(const std::string& name) {
    Reply refusal;
    const ServiceRemote* remote = find_remote(name, nullptr, refusal);
    if (remote == nullptr) return refusal;
    // Stays an empty object for another tool's file. It does too when a remote file cannot be
    // viewed at this moment: the buttons are still listed, with empty codes, instead of the whole
    // call failing.
    json fields = json::object();
    std::vector<std::pair<std::string, std::string>> codes;
    if (remote->remote_file) {
      if (Result<RemoteFileView> view = view_remote_file(remote->path); view) {
        for (auto& [key, value] : view->fields) fields[key] = value;
        codes = std::move(view->codes);
      }
    }
    json buttons = json::array();
    for (const ServiceButton& button : remote->buttons) {
      std::string code;
      // Matched by name, not by place. The loop runs to the end, so if a name occurs twice the
      // last code is the one shown.
      for (const auto& [named, text] : codes)
        if (named == button.name) code = text;
      if (!remote->remote_file) {
        // Another tool's file: the timings, as mode2 and the raw forms give them.
        for (std::uint32_t duration : press_durations(*button.signal)) {
          if (!code.empty()) code.push_back(' ');
          code.append(std::to_string(duration));
        }
      }
      buttons.push_back({{"name", button.name}, {"code", code}, {"line", button_line(button)},
                         {"origin", origin_name(button.origin)}});
    }
    return json_reply(dump(json{{"name", remote->name},
                                {"file", std::filesystem::path(remote->path).filename().string()},
                                {"fields", std::move(fields)},
                                {"buttons", std::move(buttons)}}));
  }

  Reply plot_reply(const std::string& remote_name, const std::string& button_name) {
    Reply refusal;
    const ServiceRemote* remote = find_remote(remote_name, nullptr, refusal);
    if (remote == nullptr) return refusal;
    const ServiceButton* button = find_service_button(*remote, button_name);
    if (button == nullptr) return error_reply(404, remote->name + " has no button \"" + button_name + "\"");
    Result<std::string> svg = button_svg(*remote, *button);
    if (!svg) return error_reply(svg.error());
    return Reply{200, std::move(*svg), "image/svg+xml"};
  }

  Reply export_reply(const std::string& remote_name, const std::string& format) {
    Reply refusal;
    const ServiceRemote* remote = find_remote(remote_name, nullptr, refusal);
    if (remote == nullptr) return refusal;
    const FormatCodec* codec = find_codec(format);
    if (codec == nullptr) {
      std::string names;
      for (const FormatCodec& each : kFormatCodecs) names += (names.empty() ? "" : ", ") + std::string(each.name);
      return error_reply(400, "format: \"" + format + "\" is none of " + names);
    }
    SignalRemote signals;
    signals.name = remote->name;
    // A codec knows nothing of ServiceRemote, so the remote is rebuilt as a SignalRemote with
    // copies of the signals. The writer works on these and the served ones stay as they are.
    signals.min_repeat = static_cast<std::uint32_t>(remote->min_repeat);
    for (const ServiceButton& button : remote->buttons) {
      signals.buttons.emplace_back(button.name);
      signals.buttons.back().signal = *button.signal;
      signals.buttons.back().lirc_code = button.code;
    }
    std::string text, error;
    // A writer that refuses is answered with 409, not 400: the format name was good, but this
    // remote cannot be written in it.
    if (!codec->write(signals, text, error)) return error_reply(409, std::string(codec->description) + ": " + error);
    return Reply{200, std::move(text), "text/plain; charset=utf-8"};
  }

  void open_stream(httplib::Response& response) {
    // The slot is taken and tested in one atomic step, so two clients cannot both get the last
    // one. fetch_add gives the count before: with a limit of 8, the ninth caller sees 8, gives its
    // slot back and is refused.
    if (streams_.fetch_add(1) >= kMaxEventStreams) {
      --streams_;
      answer(response, error_reply(503, std::to_string(kMaxEventStreams) + " event streams are open already"));
      return;
    }
    struct Stream {
      std::uint64_t next;
      Clock::time_point written;
      bool greeted = false;
    };
    // Held by a shared_ptr because the library calls the provider below long after this method has
    // returned. Reading starts at the next event, so a new client must fetch the present state by
    // the ordinary calls.
    auto stream = std::make_shared<Stream>(Stream{events_.next(), Clock::now()});
    response.set_header("Cache-Control", "no-cache");
    response.set_header("X-Accel-Buffering", "no");
    // The library calls the provider again and again while it returns true; false ends the stream.
    // The last argument runs when the stream is over, however it ended, and gives back the slot
    // taken above.
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, stream](std::size_t, httplib::DataSink& sink) {
          if (stopping_) return false;
          std::string text;
          if (!stream->greeted) {
            // The page's EventSource tries again a second after the service went away.
            text = "retry: 1000\n\n";
            stream->greeted = true;
          } else if (!events_.read(stream->next, text)) {
            return false;  // fell behind the backlog: the page reconnects and reads the remotes afresh
          }
          // A line that begins with a colon is a comment to an event-stream reader. It keeps idle
          // connections from being cut by proxies, and the write lets a client that has gone be
          // noticed, which frees its slot.
          if (text.empty() && Clock::now() - stream->written >= kKeepAliveInterval) text = ": keep-alive\n\n";
          // Nothing to send yet, but the stream goes on. This does not spin, because events_.read
          // has already waited up to kEventPoll.
          if (text.empty()) return true;
          stream->written = Clock::now();
          return sink.write(text.data(), text.size());
        },
        [this](bool) { --streams_; });
  }

  Reply send_reply(const std::string& body) {
    if (body.size() > kMaxJsonBody) return too_large();
    Result<IrSendRequest> request = read_irsend_json(body);
    if (!request) return error_reply(400, request.message());
    // The job may run after this handler has timed out, so it shares ownership of the request
    // instead of referring to a local.
    auto shared = std::make_shared<IrSendRequest>(std::move(*request));
    const Reply reply = on_owner([this, shared](const std::shared_ptr<Completion>& completion) {
      Result<ResolvedSend> resolved = resolve_irsend(*shared, core_.remotes());
      if (!resolved) {
        completion->finish(error_reply(resolved.error()));
        return;
      }
      // The larger of the two counts is sent: 1 asked for and a minimum of 3 gives 3, while 5
      // asked for stays 5.
      const int repeats = std::max(shared->repeats, resolved->min_repeat);
      // Finished from the core's callback, not here, so the client's answer waits for the outcome
      // of the sending and not just for the queueing.
      auto done = [completion](const Status& status) {
        completion->finish(status ? json_reply(R"({"IRSend":"Done"})") : error_reply(503, status.message()));
      };
      // A signal made for this request is handed over together with its ownership; otherwise the
      // resolved signal is passed by reference.
      if (resolved->owned) core_.send_owned(std::move(resolved->owned), repeats, done);
      else core_.send(*resolved->signal, repeats, done);
    });
    if (reply.status == 200) {
      // Published only after a successful send, as the client wrote it. Parsing without exceptions
      // gives a discarded value for text that is not strict JSON; that, or JSON that is not an
      // object, is wrapped as {"Raw": body} so listeners always get an object.
      json sent = json::parse(body, nullptr, false);
      events_.publish("sent", dump(sent.is_discarded() || !sent.is_object() ? json{{"Raw", body}} : sent));
    }
    return reply;
  }

  // The press for an air conditioner's settings.
  static Result<std::unique_ptr<Signal>> ac_press(const AcRequest& request) {
    // Works on the request alone and touches neither the core nor the remotes, so it runs on the
    // handler's thread and the owner is not held up by the rendering.
    const ac::Row* row = ac::find_row(request.protocol);
    if (row == nullptr) return fail(ErrorKind::BadInput, "Protocol: \"" + request.protocol + "\" is none of " + ac::row_names());
    ac::Settings settings;
    for (const auto& [field, value] : request.settings) settings.push_back(ac::Setting{field, value});
    Result<ac::State> state = ac::make_state(*row, settings);
    if (!state) return fail(ErrorKind::BadInput, "Settings: " + state.message());
    auto signal = std::make_unique<Signal>();
    signal_clear(*signal);
    if (Status rendered = ac::render(*state, *signal); !rendered) return rendered.error();
    return signal;
  }

  Reply ac_send_reply(const std::string& body) {
    if (body.size() > kMaxJsonBody) return too_large();
    Result<AcRequest> request = read_ac_json(body);
    if (!request) return error_reply(400, request.message());
    Result<std::unique_ptr<Signal>> press = ac_press(*request);
    if (!press) return error_reply(press.error());
    // std::function needs a closure that can be copied and a unique_ptr cannot be, hence the
    // shared_ptr around it. The signal is moved out when the job runs, which it does once.
    auto shared = std::make_shared<std::unique_ptr<Signal>>(std::move(*press));
    const Reply reply = on_owner([this, shared](const std::shared_ptr<Completion>& completion) {
      core_.send_owned(std::move(*shared), 0, [completion](const Status& status) {
        completion->finish(status ? json_reply(R"({"IRSend":"Done"})") : error_reply(503, status.message()));
      });
    });
    if (reply.status == 200) events_.publish("sent", dump(json::parse(body, nullptr, false)));
    return reply;
  }

  // A button saved into the remote's file, the file loaded again: the learn's and the air conditioner's answer.
  Reply save_reply(const std::string& remote, const std::string& button, const Signal& signal, bool replace,
                   ButtonOrigin origin, json answer_body) {
    std::string path;
    if (Reply found = changeable_path(remote, path); found.status != 200) return found;
    // Held for the file change alone and released before the wait for the owner's thread, so a
    // slow reload does not block other edits.
    std::unique_lock<std::mutex> editing(edit_mutex_);
    Result<std::string> code = save_button(path, button, signal, replace);
    editing.unlock();
    if (!code) return error_reply(code.error());
    answer_body["Code"] = *code;
    return reload_reply(path, button, origin, json_reply(dump(answer_body)));
  }

  Reply learn_reply(const std::string& body) {
    if (body.size() > kMaxJsonBody) return too_large();
    Result<LearnRequest> request = read_learn_json(body);
    if (!request) return error_reply(400, request.message());
    // Checked before anything waits, so that nobody is asked for a press whose button could not be
    // stored under that name.
    if (Result<std::string> name = remote_file_button_name(request->button, "Button"); !name) return error_reply(name.error());
    std::string path;
    if (Reply found = changeable_path(request->remote, path); found.status != 200) return found;
    // A name that is taken is refused before the press, not after it.
    if (!request->replace) {
      // An early look at the served remote, for the user's sake. The file may change while the
      // press is awaited, so save_button gets the replace flag and decides for good.
      const Reply free = on_owner_now([this, remote_name = request->remote, button = request->button] {
        const ServiceRemote* remote = find_service_remote(core_.remotes(), remote_name);
        if (remote != nullptr && find_service_button(*remote, button) != nullptr)
          return error_reply(409, "Button: " + remote->name + " has a button \"" + button +
                                      "\" already (\"Replace\": true replaces it)");
        return Reply{};
      });
      if (free.status != 200) return free;
    }
    // The next press received is the learn's: on_press puts it here, then finishes the completion.
    auto durations = std::make_shared<std::vector<std::uint32_t>>();
    // The wait is 5 s longer than the learn itself, so the 408 made by handle normally arrives
    // before on_owner's own timeout.
    const Reply waited = on_owner(
        [this, durations](const std::shared_ptr<Completion>& completion) {
          if (learning_) {
            completion->finish(error_reply(409, "another learn waits for its press"));
            return;
          }
          // The job ends here without finishing the completion. on_press does that with the press,
          // or handle when the time is up.
          learning_ = Learning{completion, Clock::now() + kLearnTimeout, durations};
        },
        std::chrono::duration_cast<std::chrono::milliseconds>(kLearnTimeout + std::chrono::seconds(5)));
    if (waited.status != 200) return waited;
    if (durations->empty()) return error_reply(500, "the press was lost");
    // The press as a button: where a protocol explains it, the protocol's own
    // signal (its carrier, its repeat frame); else the press as received.
    Signal received;
    signal_clear(received);
    if (!signal_from_press(*durations, kLearnedCarrierHz, kLearnedDuty, received))
      return error_reply(400, "the press holds no mark");
    ProtocolDecoding decoding;
    // Starts as the press received and is replaced only if the decoded protocol can be coded
    // again, so a protocol that decodes but does not encode still gives a usable button.
    Signal learned = received;
    std::string line;
    if (decode_signal(received, decoding) && decoding.protocol != nullptr) {
      char text[256];
      format_decoding(decoding, text, sizeof text);
      line = text;
      Signal clean;
      signal_clear(clean);
      if (encode_protocol(decoding.protocol, decoding.parameters, clean)) learned = clean;
    } else if (Result<ac::Reading> reading = ac::read_press(received); reading) {
      line = ac::ac_line(*reading);
    } else {
      ServiceButton probe;
      // A throwaway button with no protocol, made so that button_line describes a raw signal here
      // as it does in a remote's listing.
      probe.signal = std::make_unique<Signal>(received);
      probe.decoding.protocol = nullptr;
      line = button_line(probe);
    }
    // The self-check: what the button will send, against the press received.
    const std::vector<std::uint32_t> played = press_durations(learned);
    // The verdict is only reported: a "suspect" button is saved all the same and the user can
    // judge it by the plot. The percentage goes out as a fraction, 12.5 as 0.125, and as 0.0 when
    // no worst place was found.
    const TimingDeviation check = compare_with_press(*durations, played, false, kReceiverTolerance);
    json answer_body{{"Remote", request->remote},
                     {"Button", request->button},
                     {"Line", line},
                     {"Check", {{"Verdict", check.within ? "ok" : "suspect"},
                                {"WorstDeviation", check.worst_index < 0 ? 0.0 : check.worst_percent / 100.0}}},
                     {"Plot", "/api/remotes/" + url_component(request->remote) + "/buttons/" +
                                  url_component(request->button) + "/plot.svg"}};
    Reply saved = save_reply(request->remote, request->button, learned, request->replace, ButtonOrigin::Learned, answer_body);
    if (saved.status == 200) events_.publish("learned", saved.body);
    return saved;
  }

  Reply delete_reply(const std::string& remote, const std::string& button) {
    std::string path;
    if (Reply found = changeable_path(remote, path); found.status != 200) return found;
    Status done;
    {
      std::lock_guard<std::mutex> lock(edit_mutex_);
      done = delete_button(path, button);
    }
    if (!done) return error_reply(done.error());
    return reload_reply(path, {}, ButtonOrigin::Learned, json_reply(dump(json{{"Remote", remote}, {"Deleted", button}})));
  }

  Reply rename_reply(const std::string& remote, const std::string& button, const std::string& body) {
    if (body.size() > kMaxJsonBody) return too_large();
    Result<std::string> to = read_rename_json(body);
    if (!to) return error_reply(400, to.message());
    std::string path;
    if (Reply found = changeable_path(remote, path); found.status != 200) return found;
    // The origin goes with the button under its new name.
    const std::string old_origin = on_owner_now([this, remote, button] {
      const ServiceRemote* served = find_service_remote(core_.remotes(), remote);
      const ServiceButton* found = served == nullptr ? nullptr : find_service_button(*served, button);
      return Reply{200, found == nullptr ? "learned" : origin_name(found->origin), {}};
    }).body;
    Status done;
    {
      std::lock_guard<std::mutex> lock(edit_mutex_);
      done = rename_button(path, button, *to);
    }
    if (!done) return error_reply(done.error());
    // Any other text counts as learned, including the error body of a call that was not answered
    // in time, so losing the origin does not stop the rename.
    const ButtonOrigin origin = old_origin == "built" ? ButtonOrigin::Built
                                : old_origin == "imported" ? ButtonOrigin::Imported
                                                           : ButtonOrigin::Learned;
    return reload_reply(path, *to, origin, json_reply(dump(json{{"Remote", remote}, {"Button", button}, {"To", *to}})));
  }

  Reply ac_save_reply(const std::string& remote, const std::string& button, const std::string& body) {
    if (body.size() > kMaxJsonBody) return too_large();
    Result<AcRequest> request = read_ac_json(body);
    if (!request) return error_reply(400, request.message());
    Result<std::unique_ptr<Signal>> press = ac_press(*request);
    if (!press) return error_reply(press.error());
    json answer_body{{"Remote", remote}, {"Button", button}};
    // The line is read back from the rendered signal, so it tells what the button will really
    // send. If the signal cannot be read back, the answer has no "Line".
    if (Result<ac::Reading> reading = ac::read_press(**press); reading) answer_body["Line"] = ac::ac_line(*reading);
    return save_reply(remote, button, **press, request->replace, ButtonOrigin::Built, answer_body);
  }

  Reply import_reply(const std::string& name, const std::string& body) {
    // The name becomes a file name in the folder, so it is checked before anything else uses it.
    if (Status valid = check_new_remote_name(name); !valid) return error_reply(400, valid.message());
    if (body.empty()) return error_reply(400, "the body is empty: send the file as it is");
    if (folder_.empty()) return error_reply(409, "the service has no folder of remotes");
    // Compares with the names being served; import_remote below refuses a file that exists, which
    // also covers a file in the folder that is not served.
    const Reply free = on_owner_now([this, name] {
      if (find_service_remote(core_.remotes(), name) != nullptr) return error_reply(409, "name: a remote \"" + name + "\" is served already");
      return Reply{};
    });
    if (free.status != 200) return free;
    std::unique_lock<std::mutex> editing(edit_mutex_);
    Result<std::string> path = import_remote(folder_, name, body);
    editing.unlock();
    if (!path) return error_reply(path.error());
    const std::string file = *path;
    return on_owner_now([this, file, name] {
      Result<ServiceRemote> loaded = load_service_remote(file);
      if (!loaded) {
        std::error_code error;
        // A file that cannot be served is taken away again, or a second try under the same name
        // would be refused because the file exists. The error_code form keeps a failed removal
        // from throwing, and the load error is what the client sees.
        std::filesystem::remove(file, error);
        return error_reply(400, loaded.message());
      }
      for (ServiceButton& button : loaded->buttons) button.origin = ButtonOrigin::Imported;
      // Made before loaded is moved into the core, since it reads the name and the number of
      // buttons from it.
      json answer_body{{"name", loaded->name},
                       {"file", std::filesystem::path(file).filename().string()},
                       {"buttons", loaded->buttons.size()}};
      core_.set_remote(core_.remotes().size(), std::move(*loaded));
      events_.publish("changed", dump(json{{"Remote", name}}));
      return json_reply(dump(answer_body));
    });
  }

  // A stream gives no carrier: a learned press that no protocol explains is sent at the common one.
  static constexpr double kLearnedCarrierHz = 38000;
  static constexpr double kLearnedDuty = 0.33;

  HttpOptions options_;
  // Held by reference, so the core must outlive the server.
  ServiceCore& core_;
  HttpServiceInfo info_;
  std::string token_;
  std::string folder_;
  // Read end first, watched by the owner; write end second, used by the handlers. -1 marks an end
  // never opened, which the destructor skips.
  int wake_[2] = {-1, -1};
  int listening_ = -1;  // the library's listening socket (it closes it), kept by the hook that set its options
  httplib::Server server_;
  std::thread listener_;
  std::atomic<bool> stopping_{false};
  std::atomic<int> streams_{0};
  EventHub events_;
  std::mutex mutex_;  // work_
  // Jobs run in the order they were queued.
  std::deque<std::function<void()>> work_;
  std::mutex edit_mutex_;  // one change of a file at a time from this service (the change lock keeps other programs out)
  // The owner's thread only.
  std::optional<Learning> learning_;
};

}  // namespace

Result<std::unique_ptr<HttpServer>> open_http_server(const HttpOptions& options, ServiceCore& core,
                                                     HttpServiceInfo info) {
  auto server = std::make_unique<Server>(options, core, std::move(info));
  // On failure the unique_ptr destroys the half-started server on the way out, which also closes
  // its pipe.
  if (Status started = server->start(); !started) return started.error();
  return std::unique_ptr<HttpServer>(std::move(server));
}
