/*
 * Serves HTTP/1 over Asio and Beast with a few I/O threads and a separate pool of workers. An
 * accepted socket that passes the connection caps becomes a Connection on its own strand, which
 * loops through waiting, reading, dispatching and writing, each step started by the completion of
 * the one before. Handlers run on the workers, and their reply posts the write back to the strand.
 * A Connection lives through the shared pointers its pending operations hold, and leaves the
 * counts when destroyed. Handlers are set and Listen called before Run, which returns after Stop
 * once the open connections have finished.
 */
#include "HttpServer.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace rank {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

std::string ErrorBody(const std::string& code, const std::string& message) {
  return nlohmann::json{{"error", {{"code", code}, {"message", message}}}}.dump();
}

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

class Connection;

// Everything the I/O threads, workers and connections share. The handlers are read without a lock,
// so they must be set before Run; the mutex guards only the counts, the connection list and the
// time of the last cap warning.
struct HttpServer::State : std::enable_shared_from_this<HttpServer::State> {
  ConnectionLimits limits;
  ProxyTrust trust;
  asio::io_context io;
  asio::thread_pool workers;
  // The acceptor is used from one strand only: accepts, and the close that stops them.
  asio::strand<asio::io_context::executor_type> acceptStrand = asio::make_strand(io);
  tcp::acceptor acceptor{acceptStrand};
  Handler handler;
  std::function<bool(const HttpRequest&, HttpResponse&)> quickHandler;
  std::atomic<bool> stopping = false;
  // Requests posted to the workers and not yet picked up; one that a handler is working on no
  // longer counts.
  std::atomic<std::size_t> queued = 0;
  int ioThreads = 2;

  std::mutex mutex;  // guards the counts and the list of connections
  std::size_t open = 0;
  std::unordered_map<std::string, std::size_t> perAddress;
  std::unordered_set<Connection*> connections;
  Clock::time_point lastCapLog;

  State(ConnectionLimits l, ProxyTrust t, int workerCount)
      : limits(l), trust(std::move(t)), workers(static_cast<std::size_t>(workerCount)) {}

  // Counts a new connection in; false when a cap refuses it.
  bool Admit(const std::string& peer) {
    std::lock_guard lock(mutex);
    // A trusted proxy carries many clients on one address, so only the total cap applies to it.
    bool exempt = trust.IsTrustedProxy(peer);
    if (open >= limits.maxConnections ||
        (!exempt && perAddress[peer] >= limits.maxConnectionsPerAddress)) {
      if (Clock::now() - lastCapLog > std::chrono::seconds(1)) {
        lastCapLog = Clock::now();
        spdlog::warn("{} connection refused: {} open, {} from this address", LogEscape(peer), open,
                     perAddress[peer]);
      }
      // perAddress[peer] above creates a zero entry for an address it hasn't seen; dropping it
      // keeps the map to addresses with open connections.
      if (perAddress[peer] == 0) perAddress.erase(peer);
      return false;
    }
    ++open;
    ++perAddress[peer];
    return true;
  }

  void Release(const std::string& peer) {
    std::lock_guard lock(mutex);
    --open;
    if (--perAddress[peer] == 0) perAddress.erase(peer);
  }

  void Accept();
  void CloseIdleConnections();
};

// One client connection: reads a request at a time under its deadlines, hands it to a worker,
// writes the answer, and closes after any refusal.
class Connection final : public std::enable_shared_from_this<Connection> {
 public:
  // timer_ takes its executor from socket_, so socket_ must stay declared before it; timer and
  // socket handlers then run on the same strand.
  Connection(std::shared_ptr<HttpServer::State> state, tcp::socket socket, std::string peer)
      : state_(std::move(state)),
        socket_(std::move(socket)),
        timer_(socket_.get_executor()),
        peer_(std::move(peer)) {
    buffer_.max_size(state_->limits.maxHeadBytes + state_->limits.maxBodyBytes + 65536);
  }

  // The inner scope must end before Release, which locks the same mutex; holding it across the
  // call would deadlock.
  ~Connection() {
    {
      std::lock_guard lock(state_->mutex);
      state_->connections.erase(this);
    }
    state_->Release(peer_);
  }

  void Start() {
    {
      std::lock_guard lock(state_->mutex);
      state_->connections.insert(this);
    }
    beast::error_code ignored;
    socket_.set_option(tcp::no_delay(true), ignored);
    WaitForRequest();
  }

  // From the stop: a connection waiting between requests closes now.
  void CloseIfIdle() {
    // idle_ and served_ belong to the strand, so the check is posted there. The cancel makes the
    // pending read fail, which closes the connection; one that hasn't had its first answer is left
    // alone.
    asio::post(socket_.get_executor(), [self = shared_from_this()] {
      if (self->idle_ && self->served_ > 0) self->socket_.cancel();
    });
  }

 private:
  const ConnectionLimits& Limits() const { return state_->limits; }

  void WaitForRequest() {
    if (buffer_.size() > 0) return BeginRequest();
    if (state_->stopping && served_ > 0) return Close();
    idle_ = true;
    Arm(served_ == 0 ? Limits().readTimeout : Limits().keepAliveTimeout);
    socket_.async_read_some(buffer_.prepare(4096),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              self->idle_ = false;
                              self->timer_.cancel();
                              if (ec) return self->Close();  // quiet, closed, or the server stops
                              self->buffer_.commit(n);
                              self->BeginRequest();
                            });
  }

  void BeginRequest() {
    // The clock starts when the first bytes are here, so idle time between requests doesn't count.
    // A Beast parser reads one message, hence a new one each time.
    start_ = Clock::now();
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(Limits().maxHeadBytes));
    parser_->body_limit(Limits().maxBodyBytes);
    headChecked_ = false;
    ReadMore();
  }

  // Makes one read per call and works out the time left again, so slow bytes can't extend a
  // deadline. With a requestTimeout of 10 s and a readTimeout of 5 s, a body still arriving after
  // 8 s gets a wait of 2 s. Until the head is complete, headTimeout counts from the same start.
  void ReadMore() {
    auto deadline = start_ + Limits().requestTimeout;
    if (!parser_->is_header_done()) deadline = std::min(deadline, start_ + Limits().headTimeout);
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0)
      return Refuse(408, "request_timeout", "The request did not arrive in time.");
    Arm(std::min(left, Limits().readTimeout));
    http::async_read_some(
        socket_, buffer_, *parser_,
        [self = shared_from_this()](beast::error_code ec, std::size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    timer_.cancel();
    // Must come before the error tests below: a read cancelled by the timer also reports
    // operation_aborted, which would close the connection without the 408.
    if (ec && timedOut_) {
      return Refuse(408, "request_timeout", "The request did not arrive in time.");
    }
    if (ec == http::error::header_limit) {
      // Without a target read, the request line alone was too long.
      if (parser_->get().target().empty()) {
        return Refuse(414, "uri_too_long", "The request line is too long.");
      }
      return Refuse(431, "headers_too_large", "The request headers are too large.");
    }
    if (ec == http::error::body_limit)
      return Refuse(413, "body_too_large", "The body is too large.");
    if (ec == http::error::end_of_stream || ec == asio::error::eof ||
        ec == asio::error::connection_reset || ec == asio::error::operation_aborted) {
      return Close();
    }
    if (ec) return Refuse(400, "bad_request", "The request cannot be read.");
    // Done once, as soon as the head is complete, so that bad framing is refused before the rest
    // of the body is awaited.
    if (parser_->is_header_done() && !headChecked_) {
      headChecked_ = true;
      if (!CheckHead()) return;
      if (!parser_->is_done() && ExpectsContinue()) return SendContinue();
    }
    if (!parser_->is_done()) return ReadMore();
    Dispatch();
  }

  // Framing the parser allows but we do not: a second Content-Length (even an equal one), a
  // list of them, a transfer coding other than chunked alone; and more header lines than set.
  bool CheckHead() {
    const auto& head = parser_->get();
    std::size_t lines = 0;
    for (auto it = head.begin(); it != head.end(); ++it) ++lines;
    if (lines > Limits().maxHeaderCount) {
      Refuse(431, "headers_too_large", "The request has too many headers.");
      return false;
    }
    // An absent header reads as an empty string and passes. The comma test catches a list in one
    // header, such as "5, 5".
    if (head.count(http::field::content_length) > 1 ||
        head[http::field::content_length].find(',') != beast::string_view::npos) {
      Refuse(400, "bad_request", "The request has more than one Content-Length.");
      return false;
    }
    // The whole value is compared, so "gzip, chunked" is refused while "Chunked" passes.
    if (head.count(http::field::transfer_encoding) > 1 ||
        (head.count(http::field::transfer_encoding) == 1 &&
         !beast::iequals(head[http::field::transfer_encoding], "chunked"))) {
      Refuse(400, "bad_request", "The only transfer coding taken is chunked.");
      return false;
    }
    return true;
  }

  bool ExpectsContinue() const {
    return beast::iequals(parser_->get()[http::field::expect], "100-continue");
  }

  void SendContinue() {
    // Static because the write only refers to the bytes, which must last until it completes.
    static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    Arm(Limits().writeTimeout);
    asio::async_write(socket_, asio::buffer(kContinue),
                      [self = shared_from_this()](beast::error_code ec, std::size_t) {
                        self->timer_.cancel();
                        if (ec) return self->Close();
                        self->ReadMore();
                      });
  }

  void Dispatch() {
    http::request<http::string_body> message = parser_->release();
    parser_.reset();
    auto request = std::make_shared<HttpRequest>();
    request->method = std::string(message.method_string());
    request->target = std::string(message.target());
    request->peerAddress = peer_;
    std::vector<std::string_view> forwarded;
    for (const auto& field : message) {
      std::string name(field.name_string());
      std::transform(name.begin(), name.end(), name.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      request->headers.emplace_back(std::move(name), std::string(field.value()));
    }
    // Collected in a second pass because the views point into request->headers: growing that
    // vector in the loop above could move the strings and leave the views dangling.
    for (const auto& [name, value] : request->headers) {
      if (name == "x-forwarded-for") forwarded.push_back(value);
    }
    request->clientAddress = state_->trust.ClientAddress(peer_, forwarded);
    request->body = std::move(message.body());
    keepAlive_ = message.keep_alive();
    version_ = message.version();

    std::string_view target = request->target;
    auto question = target.find('?');
    auto path = DecodePath(target.substr(0, question));
    auto query = ParseQuery(question == std::string_view::npos ? "" : target.substr(question + 1));
    // The path has to start with a slash, so "*" or a full URL as target is refused, as is a
    // broken escape like "/a%2".
    if (!path || !query || path->empty() || (*path)[0] != '/') {
      return Refuse(400, "bad_request", "The request target cannot be read.", request.get());
    }
    request->path = std::move(*path);
    request->query = std::move(*query);

    auto response = std::make_shared<HttpResponse>();
    // Runs on the I/O thread, so it mustn't block, and it answers even when the queue is full.
    // What it put in the response stays there if it returns false.
    if (state_->quickHandler && state_->quickHandler(*request, *response)) {
      return Write(std::move(request), std::move(response));
    }
    // Unlike Refuse, this goes through Write, so the connection can stay open for another try.
    if (state_->queued >= Limits().maxQueued) {
      response->status = 503;
      response->SetHeader("Retry-After", "1");
      response->SetContent(ErrorBody("unavailable", "The server is busy; try again."),
                           "application/json; charset=utf-8");
      return Write(std::move(request), std::move(response));
    }
    ++state_->queued;
    // The tracked executor keeps the I/O loop running until the answer is written.
    auto back = asio::prefer(socket_.get_executor(), asio::execution::outstanding_work.tracked);
    // The handler and this lambda share response, so a handler must not touch it after Send: Write
    // may already be moving its body out on the strand.
    HttpReply reply([self = shared_from_this(), request, response, back](bool filled) {
      if (!filled) {
        *response = HttpResponse{};
        response->status = 500;
        response->SetContent(ErrorBody("internal", "The server failed to answer."),
                             "application/json; charset=utf-8");
      }
      asio::post(back, [self, request, response] { self->Write(request, response); });
    });
    // The reply is moved into the handler, so no copy stays behind here: when the handler throws
    // or lets go of it unsent, the last copy is destroyed and the 500 goes out.
    asio::post(state_->workers, [state = state_, request, response, reply]() mutable {
      --state->queued;
      try {
        state->handler(*request, *response, std::move(reply));
      } catch (const std::exception& e) {
        // The reply, dropped unsent, answers 500.
        spdlog::error("request failed: {}", e.what());
      }
    });
  }

  void Write(std::shared_ptr<HttpRequest> request, std::shared_ptr<HttpResponse> response) {
    // Counted first so that the limit includes this answer: with a maximum of 100, the hundredth
    // finds 100 < 100 false and announces the close.
    ++served_;
    bool keepAlive = keepAlive_ && !state_->stopping && served_ < Limits().keepAliveMaxCount;
    bool head = request->method == "HEAD";
    auto message = std::make_shared<http::response<http::string_body>>();
    message->version(version_);
    message->result(static_cast<unsigned>(response->status));
    message->set("X-Content-Type-Options", "nosniff");
    for (const auto& [name, value] : response->headers) message->set(name, value);
    std::optional<http::file_body::value_type> file;
    if (response->file) {
      beast::error_code ec;
      file.emplace();
      // Opened before anything is sent, so a file that can't be opened can still become a 404.
      file->open(response->file->c_str(), beast::file_mode::scan, ec);
      if (ec) {
        file.reset();
        message->result(http::status::not_found);
        message->set(http::field::content_type, "application/json; charset=utf-8");
        message->body() = ErrorBody("not_found", "There is nothing here.");
      }
    } else {
      message->body() = std::move(response->body);
    }
    message->keep_alive(keepAlive);
    // Measured before the body is cleared, so a HEAD answer carries the length the GET would have.
    std::uint64_t length = file ? file->size() : message->body().size();
    if (head) message->body().clear();
    message->content_length(length);
    Log(*request, response->status);

    Arm(Limits().writeTimeout);
    auto done = [self = shared_from_this(), keepAlive](beast::error_code ec, std::size_t) {
      self->timer_.cancel();
      if (ec || !keepAlive) return self->Close();
      self->WaitForRequest();
    };
    if (file && !head) {
      auto fileMessage = std::make_shared<http::response<http::file_body>>(
          http::response_header<>(std::move(message->base())), std::move(*file));
      fileMessage->content_length(length);
      // The lambda holds the message, because async_write keeps only a reference to it until the
      // write completes.
      http::async_write(socket_, *fileMessage,
                        [fileMessage, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    } else {
      http::async_write(socket_, *message,
                        [message, done](beast::error_code ec, std::size_t n) { done(ec, n); });
    }
  }

  // Write calls this before sending, so the time runs from the request's first bytes to the
  // finished response and leaves out the transfer.
  void Log(const HttpRequest& request, int status) const {
    spdlog::info("{} {} {} {} {:.2f}ms", LogEscape(request.clientAddress),
                 LogEscape(request.method),
                 LogEscape(request.path.empty() ? request.target : request.path), status,
                 MillisSince(start_));
  }

  // Answers a request the layer will not serve and closes the connection: nothing after a
  // refused request is read as a request.
  void Refuse(int status, const std::string& code, const std::string& message,
              const HttpRequest* request = nullptr) {
    spdlog::info("{} {} {} {} {:.2f}ms {}", LogEscape(request ? request->clientAddress : peer_),
                 request ? LogEscape(request->method) : "-",
                 request ? LogEscape(request->target) : "-", status, MillisSince(start_), code);
    parser_.reset();
    auto response = std::make_shared<http::response<http::string_body>>();
    response->version(11);
    response->result(static_cast<unsigned>(status));
    response->set(http::field::content_type, "application/json");
    response->set("X-Content-Type-Options", "nosniff");
    response->keep_alive(false);
    response->body() = ErrorBody(code, message);
    response->prepare_payload();
    Arm(Limits().writeTimeout);
    http::async_write(socket_, *response,
                      [self = shared_from_this(), response](beast::error_code ec, std::size_t) {
                        self->timer_.cancel();
                        if (ec) return self->Close();
                        self->Linger();
                      });
  }

  // After a refusal the client may still be sending: reading a little before closing lets it
  // see the answer instead of a reset.
  void Linger() {
    beast::error_code ignored;
    socket_.shutdown(tcp::socket::shutdown_send, ignored);
    buffer_.clear();
    // Set once for the whole drain: DrainSome doesn't arm it again, so a client that keeps sending
    // gets one second at most.
    Arm(std::chrono::seconds(1));
    DrainSome();
  }

  void DrainSome() {
    if (drained_ > (1u << 20)) return Close();
    buffer_.clear();
    socket_.async_read_some(buffer_.prepare(16384),
                            [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                              if (ec) return self->Close();
                              self->drained_ += n;
                              self->DrainSome();
                            });
  }

  // Cancelling the timer completes its wait, which lets go of its shared pointer; without that the
  // object and its place in the caps would last until the deadline.
  void Close() {
    beast::error_code ignored;
    timer_.cancel();
    socket_.shutdown(tcp::socket::shutdown_both, ignored);
    socket_.close(ignored);
  }

  // One deadline for the operation about to start: when it passes, the operation is cancelled
  // and ends with timedOut_ set; the socket stays open, so a 408 can still be sent.
  void Arm(std::chrono::milliseconds after) {
    // Arming again cancels the previous wait, whose handler then returns on its error. The flag is
    // cleared here so that an old timeout isn't blamed on the new operation.
    timedOut_ = false;
    timer_.expires_after(after);
    timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec) return;  // cancelled: the operation ended first
      self->timedOut_ = true;
      beast::error_code ignored;
      self->socket_.cancel(ignored);
    });
  }

  std::shared_ptr<HttpServer::State> state_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::string peer_;
  Clock::time_point start_ = Clock::now();
  std::size_t served_ = 0;
  std::size_t drained_ = 0;
  unsigned version_ = 11;
  bool keepAlive_ = false;
  bool headChecked_ = false;
  bool idle_ = false;
  bool timedOut_ = false;
};

void HttpServer::State::Accept() {
  // Each connection gets a strand of its own, so its handlers don't run at the same time even with
  // several I/O threads.
  acceptor.async_accept(asio::make_strand(io), [this](beast::error_code ec, tcp::socket socket) {
    // Stop closes the acceptor; not accepting again is what lets the I/O loop run out of work.
    if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
    if (ec) {
      // Out of file descriptors, say: wait a little rather than spin.
      auto timer =
          std::make_shared<asio::steady_timer>(acceptStrand, std::chrono::milliseconds(50));
      timer->async_wait([this, timer](beast::error_code) { Accept(); });
      return;
    }
    beast::error_code peerError;
    auto endpoint = socket.remote_endpoint(peerError);
    std::string peer = peerError ? "-" : endpoint.address().to_string();
    if (auto canonical = CanonicalAddress(peer)) peer = *canonical;
    if (Admit(peer)) {
      std::make_shared<Connection>(shared_from_this(), std::move(socket), peer)->Start();
    }
    Accept();
  });
}

void HttpServer::State::CloseIdleConnections() {
  // Taken under the lock, used and dropped outside it: dropping the last reference destroys a
  // connection, which takes the lock itself.
  std::vector<std::shared_ptr<Connection>> alive;
  {
    std::lock_guard lock(mutex);
    for (Connection* connection : connections) {
      // lock() gives null for a connection already being destroyed, which may be waiting for this
      // mutex to take itself off the list.
      if (auto held = connection->weak_from_this().lock()) alive.push_back(std::move(held));
    }
  }
  for (auto& connection : alive) connection->CloseIfIdle();
}

// At least one worker is made, whatever the caller asks. For the I/O threads, 4 cores give 1,
// raised to 2; 12 give 3; 64 give 16, cut to 4; an unknown count reads as 0 and gives 2.
HttpServer::HttpServer(ConnectionLimits limits, ProxyTrust trust, int workers)
    : state_(std::make_shared<State>(limits, std::move(trust), std::max(1, workers))) {
  // Two I/O threads carry a small machine; more than four only contend.
  state_->ioThreads = static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 4, 2u, 4u));
}

HttpServer::~HttpServer() {
  state_->workers.join();
}

void HttpServer::SetHandler(Handler handler) {
  state_->handler = std::move(handler);
}

void HttpServer::SetQuickHandler(std::function<bool(const HttpRequest&, HttpResponse&)> handler) {
  state_->quickHandler = std::move(handler);
}

// Takes a numeric address, not a host name. Each step runs only if the ones before it worked, so
// ec holds the first failure. The port returned is the one bound, which with port 0 is the
// system's choice.
int HttpServer::Listen(const std::string& host, int port) {
  beast::error_code ec;
  auto address = asio::ip::make_address(host, ec);
  if (ec) throw std::runtime_error("not an address to listen on: " + host);
  tcp::endpoint endpoint(address, static_cast<unsigned short>(port));
  tcp::acceptor& acceptor = state_->acceptor;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " +
                             ec.message());
  return acceptor.local_endpoint().port();
}

void HttpServer::Run() {
  // Accepting must begin before run, which returns at once when there is no work. The calling
  // thread serves as one of the I/O threads, so one fewer is started.
  state_->Accept();
  std::vector<std::thread> threads;
  for (int i = 1; i < state_->ioThreads; ++i) {
    threads.emplace_back([state = state_] { state->io.run(); });
  }
  state_->io.run();
  for (auto& t : threads) t.join();
  state_->workers.join();
}

void HttpServer::Stop() {
  // Posted, so Stop returns at once and the acceptor stays on its strand. stopping is set before
  // the idle connections are closed, so one that finishes an answer later closes instead of
  // waiting for another request.
  asio::post(state_->acceptStrand, [state = state_] {
    state->stopping = true;
    beast::error_code ignored;
    state->acceptor.close(ignored);
    state->CloseIdleConnections();
  });
}

}  // namespace rank
