// The connection layer under stress: keep-alive requests whose headers and body arrive in
// separate reads on a server with many threads, pipelined requests, bodies announced larger
// than the server takes, and more clients than the server's open-file limit allows.
#include <optional>
#include <thread>

#include "harness.hpp"
#include "raw_http.hpp"

namespace korva::apitest {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kAnswerWait{10'000};

// A server with eight request threads, as a store's machine runs it.
class ManyThreads : public ApiTest {
 protected:
  std::vector<std::string> server_args() const override {
    return {"--threads", "8", "--bench-echo"};
  }
};

struct SplitRun {
  int answered = 0;
  int dropped = 0;  // closed without an answer: the request is lost
  int wrong = 0;    // an answer that is not the echo of this request
};

// `requests` POSTs on keep-alive connections: the headers, a short pause (the gap a browser
// leaves between the two writes), then the body, then the answer. A connection closed without
// an answer is counted and replaced.
SplitRun split_posts(int port, int client, int requests) {
  SplitRun run;
  RawConnection connection(port);
  for (int i = 0; i < requests; ++i) {
    if (!connection.connected()) connection = RawConnection(port);
    const std::string body = nlohmann::json{{"client", client}, {"n", i}}.dump();
    connection.send(json_post_head("/api/common/echo", body.size()));
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    connection.send(body);
    const auto answer = connection.read_response(kAnswerWait);
    if (!answer) {
      ++run.dropped;
      connection.close();
      continue;
    }
    const auto envelope = nlohmann::json::parse(answer->body, nullptr, false);
    if (answer->status == 200 && envelope.is_object() && envelope.value("code", -1) == 0 &&
        envelope["data"] == nlohmann::json::parse(body)) {
      ++run.answered;
    } else {
      ++run.wrong;
    }
  }
  return run;
}

TEST_F(ManyThreads, SplitKeepAlivePostsAreAllAnswered) {
  constexpr int kClients = 8;
  constexpr int kRequests = 500;
  const int port = port_of(server_.base());
  std::vector<SplitRun> runs(kClients);
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] { runs[c] = split_posts(port, c, kRequests); });
  }
  for (auto& client : clients) client.join();
  SplitRun total;
  for (const auto& run : runs) {
    total.answered += run.answered;
    total.dropped += run.dropped;
    total.wrong += run.wrong;
  }
  EXPECT_EQ(total.dropped, 0) << "requests closed without an answer";
  EXPECT_EQ(total.wrong, 0);
  EXPECT_EQ(total.answered, kClients * kRequests);
}

TEST_F(ManyThreads, PipelinedRequestsAreAnsweredInOrder) {
  RawConnection connection(port_of(server_.base()));
  std::string burst;
  for (int i = 0; i < 5; ++i) {
    const std::string body = nlohmann::json{{"n", i}}.dump();
    burst += json_post_head("/api/common/echo", body.size()) + body;
  }
  ASSERT_TRUE(connection.send(burst));
  for (int i = 0; i < 5; ++i) {
    const auto answer = connection.read_response(kAnswerWait);
    ASSERT_TRUE(answer) << "answer " << i << " missing";
    EXPECT_EQ(nlohmann::json::parse(answer->body)["data"]["n"], i);
  }
}

// A body over the server's hard limit (the upload limit plus 64 KB: 5184 KB here) is never
// kept. A very large one is answered from its announced length alone, unread, and the
// connection closes; a moderately large one is read, dropped and answered, and the connection
// stays open.
TEST_F(ManyThreads, BodiesOverTheLimitAreAnsweredNotKept) {
  const auto too_large = [](const std::optional<RawResponse>& answer) {
    if (!answer || answer->status != 200) return false;
    const auto envelope = nlohmann::json::parse(answer->body, nullptr, false);
    return envelope.is_object() && envelope["code"] == 413 &&
           envelope["msg"] == "请求内容过大（上限 5184 KB）";
  };
  {
    RawConnection connection(port_of(server_.base()));
    ASSERT_TRUE(connection.send(json_post_head("/api/store/auth/login", std::size_t{100} << 20)));
    EXPECT_TRUE(too_large(connection.read_response(kAnswerWait))) << "no 413 before the body";
    EXPECT_TRUE(connection.closed_by_peer(kAnswerWait));  // the unread body is never parsed
  }
  {
    RawConnection connection(port_of(server_.base()));
    const std::string body(std::size_t{6} << 20, ' ');
    ASSERT_TRUE(connection.send(json_post_head("/api/store/auth/login", body.size()) + body));
    EXPECT_TRUE(too_large(connection.read_response(kAnswerWait)));
    const std::string next = R"({"after":1})";
    ASSERT_TRUE(connection.send(json_post_head("/api/common/echo", next.size()) + next));
    const auto echoed = connection.read_response(kAnswerWait);
    ASSERT_TRUE(echoed) << "the connection did not stay open";
    EXPECT_EQ(nlohmann::json::parse(echoed->body)["data"]["after"], 1);
  }
}

// Opens connections one after another, each asking once and staying open, until one is not
// answered within `wait`: the server then holds all the connections it can. Answers them
// all, the unanswered one last.
std::vector<RawConnection> fill_up(int port, std::size_t most, milliseconds wait) {
  std::vector<RawConnection> connections;
  const std::string body = R"({"hold":1})";
  while (connections.size() < most) {
    RawConnection connection(port);
    if (!connection.connected()) break;
    connection.send(json_post_head("/api/common/echo", body.size()) + body);
    const bool answered = connection.read_response(wait).has_value();
    connections.push_back(std::move(connection));
    if (!answered) break;
  }
  return connections;
}

// The answer to one echo on a new connection, waiting at most `wait`.
bool answered(int port, milliseconds wait) {
  RawConnection connection(port);
  const std::string body = R"({"ping":1})";
  if (!connection.send(json_post_head("/api/common/echo", body.size()) + body)) return false;
  const auto answer = connection.read_response(wait);
  return answer && answer->status == 200;
}

// A server allowed 64 open files, as after `ulimit -n 64`.
class FewFiles : public ApiTest {
 protected:
  std::vector<std::string> server_launcher() const override {
    return {"/usr/bin/prlimit", "--nofile=64:64", "--"};
  }
  std::vector<std::string> server_args() const override { return {"--bench-echo"}; }
};

// More clients than the open-file limit allows hold connections; once they leave, new
// clients are served again.
TEST_F(FewFiles, ServesAgainAfterMoreClientsThanFilesAllow) {
  const int port = port_of(server_.base());
  {
    const auto held = fill_up(port, 200, milliseconds(1500));
    EXPECT_LT(held.size(), 60u);  // the server stopped taking connections below its limit
  }                               // all of them close here
  EXPECT_TRUE(answered(port, kAnswerWait)) << server_.log();
}

// Clients over the connection cap wait and are served once others close.
class CappedConnections : public FewFiles {
 protected:
  std::vector<std::string> server_args() const override {
    return {"--bench-echo", "--max-connections", "12"};
  }
};

TEST_F(CappedConnections, ClientsOverTheCapAreServedWhenOthersLeave) {
  const int port = port_of(server_.base());
  std::vector<RawConnection> clients;
  const std::string body = R"({"ping":1})";
  for (int i = 0; i < 20; ++i) {
    clients.emplace_back(port);
    ASSERT_TRUE(clients.back().send(json_post_head("/api/common/echo", body.size()) + body));
  }
  for (int i = 0; i < 20; ++i) {
    const auto answer = clients[i].read_response(kAnswerWait);
    ASSERT_TRUE(answer && answer->status == 200) << "client " << i;
    if (i < 12) clients[i].close();  // frees a place for a waiting client
  }
}

// Accepting goes on when the process runs out of descriptors (a cap set above what the
// open-file limit allows).
class CapAboveTheFileLimit : public FewFiles {
 protected:
  std::vector<std::string> server_args() const override {
    return {"--bench-echo", "--max-connections", "500"};
  }
};

TEST_F(CapAboveTheFileLimit, AcceptingSurvivesRunningOutOfDescriptors) {
  const int port = port_of(server_.base());
  {
    const auto held = fill_up(port, 200, milliseconds(1500));
    EXPECT_LT(held.size(), 64u);
  }
  EXPECT_TRUE(answered(port, kAnswerWait)) << server_.log();
  EXPECT_NE(server_.log().find("accepting a connection failed"), std::string::npos);
}

}  // namespace
}  // namespace korva::apitest
