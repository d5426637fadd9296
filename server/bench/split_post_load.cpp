// Load generator for the keep-alive benchmark (load_bench.sh): N clients, each on its own
// keep-alive connection, send JSON POSTs for a while and read every answer. With --gap-us
// above 0 each POST goes out as two writes, the headers and then (after the gap) the body,
// as browsers may send it. Prints one line of key=value figures:
//   requests answered dropped (closed without an answer) timeouts (no answer in time)
//   refused (connect failed) p50_ms p99_ms max_ms (one request: first byte sent to answer)
//   wait_p99_ms (connect to first answer, which includes waiting to be accepted)
//   probes probe_failures (a new connection once a second, answered or not)
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Command-line settings, read without locking by every client thread and by the prober.
struct Options {
  int port = 8080;
  int clients = 64;
  int seconds = 60;
  // Microseconds between the head write and the body write; 0 sends both in one write.
  int gap_us = 500;
  int reconnect_every = 0;  // 0: one connection for the whole run
  // The deadline for one answer, counted from when its first byte is sent.
  int answer_timeout_ms = 30000;
  bool probe = false;
  std::string path = "/api/common/echo";
};

int connect_to(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return fd;
}

// send may write only part of the buffer, so this loops until all is sent. MSG_NOSIGNAL turns a
// write to a closed peer into an error return instead of a SIGPIPE that ends the process.
bool send_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto sent = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (sent <= 0) return false;
    done += static_cast<std::size_t>(sent);
  }
  return true;
}

// kClosed covers both a lost connection and any answer whose status is not 200.
enum class Answer { kOk, kClosed, kTimeout };

// Reads one Content-Length framed answer; `buffer` keeps bytes of the next one.
Answer read_answer(int fd, std::string& buffer, Clock::time_point deadline) {
  std::array<char, 16384> chunk{};
  // Bytes already buffered are checked first, so an answer that arrived with the previous one
  // needs no recv.
  for (;;) {
    const auto head_end = buffer.find("\r\n\r\n");
    if (head_end != std::string::npos) {
      std::size_t length = 0;
      const auto at = buffer.find("Content-Length:");
      // The header is matched case-sensitively and only inside the head. at + 15 skips the name,
      // and stoul skips the space. If the header is absent, the body length is taken as 0.
      if (at != std::string::npos && at < head_end) length = std::stoul(buffer.substr(at + 15));
      // Example: with the head ending at offset 100 and Content-Length 27, the answer is complete
      // at 131 bytes.
      if (buffer.size() >= head_end + 4 + length) {
        const bool ok = buffer.compare(0, 12, "HTTP/1.1 200") == 0;
        // Only this answer is removed; any bytes of the next one stay in buffer.
        buffer.erase(0, head_end + 4 + length);
        return ok ? Answer::kOk : Answer::kClosed;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return Answer::kTimeout;
    pollfd watch{fd, POLLIN, 0};
    const int ready = ::poll(&watch, 1, static_cast<int>(left));
    if (ready == 0) return Answer::kTimeout;
    const auto got = ::recv(fd, chunk.data(), chunk.size(), 0);
    // A return of 0 means the server closed the connection; below 0 is an error.
    if (got <= 0) return Answer::kClosed;
    buffer.append(chunk.data(), static_cast<std::size_t>(got));
  }
}

// One per client thread, written only by that thread and summed by main after every join, so it
// needs no lock.
struct Tally {
  long requests = 0;
  long answered = 0;
  long dropped = 0;
  long timeouts = 0;
  long refused = 0;
  std::vector<double> latency_ms;
  std::vector<double> wait_ms;
};

// The Content-Length is the exact body size, which lets the server frame the body even when it
// arrives in a later write.
std::string head_for(const Options& options, std::size_t body_size) {
  return "POST " + options.path +
         " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: " +
         std::to_string(body_size) + "\r\n\r\n";
}

void client(const Options& options, int id, Clock::time_point end, Tally& tally) {
  int fd = -1;
  std::string buffer;
  // The number of answers received on the current connection; 0 means the first answer is still
  // pending.
  int on_connection = 0;
  Clock::time_point connected_at{};
  // n counts this client's requests across reconnects and goes into the body.
  for (long n = 0; Clock::now() < end; ++n) {
    if (fd < 0) {
      fd = connect_to(options.port);
      // A refused connect is retried every 10 ms until the run ends and is not counted as a
      // request.
      if (fd < 0) {
        ++tally.refused;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      // Leftover bytes belonged to the old connection, so they are dropped.
      buffer.clear();
      on_connection = 0;
      connected_at = Clock::now();
    }
    const std::string body =
        "{\"client\":" + std::to_string(id) + ",\"n\":" + std::to_string(n) + "}";
    const std::string head = head_for(options, body.size());
    const auto started = Clock::now();
    ++tally.requests;
    bool sent = false;
    if (options.gap_us > 0) {
      sent = send_all(fd, head);
      std::this_thread::sleep_for(std::chrono::microseconds(options.gap_us));
      // The body is not sent if the head write already failed.
      sent = sent && send_all(fd, body);
    } else {
      sent = send_all(fd, head + body);
    }
    const auto answer =
        sent ? read_answer(fd, buffer,
                           started + std::chrono::milliseconds(options.answer_timeout_ms))
             : Answer::kClosed;
    const auto finished = Clock::now();
    if (answer == Answer::kOk) {
      ++tally.answered;
      tally.latency_ms.push_back(
          std::chrono::duration<double, std::milli>(finished - started).count());
      // The first answer on each connection adds its connect-to-answer time, which includes any
      // wait to be accepted.
      if (on_connection == 0)
        tally.wait_ms.push_back(
            std::chrono::duration<double, std::milli>(finished - connected_at).count());
      ++on_connection;
      // Example: with --reconnect-every 100, the connection closes after its 100th answer and the
      // next turn opens a new one.
      if (options.reconnect_every > 0 && on_connection >= options.reconnect_every) {
        ::close(fd);
        fd = -1;
      }
      continue;
    }
    // A request that reached its deadline after the run ended does not count as lost.
    if (answer == Answer::kTimeout) {
      // A deadline passed after the run ended takes the request back out of the count instead of
      // counting a timeout.
      if (finished < end)
        ++tally.timeouts;
      else
        --tally.requests;
    } else {
      ++tally.dropped;
    }
    ::close(fd);
    fd = -1;
  }
  if (fd >= 0) ::close(fd);
}

// Sorts in place and returns the value at floor(p × (n − 1)). Example: 200 values at p = 0.99 give
// index 197. Empty input gives 0.
double percentile(std::vector<double>& values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
  return values[index];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{"split-POST keep-alive load for korva-server"};
  app.add_option("--port", options.port)->required();
  app.add_option("--clients", options.clients)->capture_default_str();
  app.add_option("--seconds", options.seconds)->capture_default_str();
  app.add_option("--gap-us", options.gap_us, "Pause between headers and body; 0: one write")
      ->capture_default_str();
  app.add_option("--reconnect-every", options.reconnect_every,
                 "Requests per connection before a client opens a new one; 0: never")
      ->capture_default_str();
  app.add_option("--answer-timeout-ms", options.answer_timeout_ms)->capture_default_str();
  app.add_option("--path", options.path)->capture_default_str();
  app.add_flag("--probe", options.probe, "Open a new connection once a second and ask once");
  CLI11_PARSE(app, argc, argv);

  // One end time shared by all threads, so every client and the prober stop together.
  const auto end = Clock::now() + std::chrono::seconds(options.seconds);
  // The tallies are sized before any thread starts, so each thread's reference to its own element
  // stays valid.
  std::vector<Tally> tallies(static_cast<std::size_t>(options.clients));
  std::vector<std::thread> threads;
  for (int i = 0; i < options.clients; ++i) {
    threads.emplace_back([&, i] { client(options, i, end, tallies[static_cast<std::size_t>(i)]); });
  }
  std::atomic<long> probes{0};
  std::atomic<long> probe_failures{0};
  std::thread prober;
  if (options.probe) {
    prober = std::thread([&] {
      // The loop stops once less than a second remains, so each probe starts before the run ends.
      while (Clock::now() + std::chrono::seconds(1) < end) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ++probes;
        const int fd = connect_to(options.port);
        std::string buffer;
        const std::string body = "{\"probe\":1}";
        // Short-circuiting skips the send when connect failed and skips the read when the send
        // failed; either counts as a probe failure.
        const bool ok =
            fd >= 0 && send_all(fd, head_for(options, body.size()) + body) &&
            read_answer(fd, buffer,
                        Clock::now() + std::chrono::milliseconds(options.answer_timeout_ms)) ==
                Answer::kOk;
        if (fd >= 0) ::close(fd);
        if (!ok) ++probe_failures;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  if (prober.joinable()) prober.join();

  Tally total;
  for (auto& tally : tallies) {
    total.requests += tally.requests;
    total.answered += tally.answered;
    total.dropped += tally.dropped;
    total.timeouts += tally.timeouts;
    total.refused += tally.refused;
    total.latency_ms.insert(total.latency_ms.end(), tally.latency_ms.begin(),
                            tally.latency_ms.end());
    total.wait_ms.insert(total.wait_ms.end(), tally.wait_ms.begin(), tally.wait_ms.end());
  }
  // The maximum is taken from the merged latencies; the percentile calls below then sort the
  // vectors in place.
  const double max_ms = total.latency_ms.empty()
                            ? 0
                            : *std::max_element(total.latency_ms.begin(), total.latency_ms.end());
  std::printf(
      "requests=%ld answered=%ld dropped=%ld timeouts=%ld refused=%ld p50_ms=%.2f p99_ms=%.2f "
      "max_ms=%.2f wait_p99_ms=%.2f probes=%ld probe_failures=%ld\n",
      total.requests, total.answered, total.dropped, total.timeouts, total.refused,
      percentile(total.latency_ms, 0.5), percentile(total.latency_ms, 0.99), max_ms,
      percentile(total.wait_ms, 0.99), probes.load(), probe_failures.load());
  return 0;
}
