// The bridge call of print_receipt_silent, from the text the page sends to the outcome, side
// by side with `lp` submitting the same receipt already rendered as a PDF: with the pixels as
// JSON numbers (read as a document, and by the fast reader) and packed as the shell's bridge
// sends them; then the steps of the packed call one by one.
// Needs CUPS_SERVER and the queue name (argument 1); run it through bench-print.sh.
#include <cups/cups.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "bench/receipt_fixture.hpp"
#include "platform/packed_bytes.hpp"
#include "print/bitmap_text.hpp"
#include "print/cups_print_system.hpp"
#include "print/print_commands.hpp"
#include "print/receipt_pdf.hpp"

namespace {

using namespace korva;
using Clock = std::chrono::steady_clock;

// Runs each posted job at once on the calling thread and always claims to be current, so whatever
// the command posts finishes inside the timed call.
class InlineMainThread final : public platform::MainThread {
 public:
  bool post(std::function<void()> job) override {
    job();
    return true;
  }
  [[nodiscard]] bool is_current() const override { return true; }
};

// Keeps the reply as text for comparison; a rejection gets a prefix, so it can never match the
// expected JSON outcome.
class ResultSink final : public platform::ReplySink {
 public:
  std::string text;
  void resolve(std::string json_text) override { text = std::move(json_text); }
  void reject(std::string message) override { text = "rejected: " + message; }
};

// Polls the queue's active jobs every 5 ms, at most 2000 times, so each timed step starts on an
// empty queue; when the limit runs out it returns anyway.
void wait_for_idle(const std::string& queue) {
  for (int i = 0; i < 2000; ++i) {
    cups_job_t* jobs = nullptr;
    const int active =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    if (active == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Sorts its own copy of the samples; an even count averages the two middle values, e.g. 9, 1, 4, 2
// gives 3. Needs at least one value.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const auto n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Starts args[0] found through PATH with standard output sent to /dev/null, waits for it, and
// returns its exit status, or -1 when it could not start or did not exit normally.
int run_lp(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A positive count from the command line, or `fallback` when the text is not a number.
int count_arg(const char* text, int fallback) {
  int value = 0;
  const char* end = text + std::strlen(text);
  const auto [stop, error] = std::from_chars(text, end, value);
  // from_chars must consume the whole text, so "20x" or an empty argument falls back; zero or a
  // negative count becomes 1.
  if (error != std::errc{} || stop != end) return fallback;
  return std::max(1, value);
}

}  // namespace

int main(int argc, char** argv) {
  // Both the queue name and CUPS_SERVER, which libcups and lp read to find the server, are
  // required.
  if (argc < 2 || std::getenv("CUPS_SERVER") == nullptr) {
    std::fprintf(stderr, "usage: CUPS_SERVER=… %s QUEUE [ROUNDS]\n", argv[0]);
    return 2;
  }
  const std::string queue = argv[1];
  const int rounds = argc > 2 ? count_arg(argv[2], 20) : 20;
  constexpr std::uint32_t kWidth = 438;
  constexpr std::uint32_t kHeight = 1200;
  constexpr std::uint32_t kHeightMm = 100;

  const auto pixels = print::bench::receipt_like_bitmap(kWidth, kHeight);
  // The page's whole message with the pixels as JSON numbers, the form a bridge without packing
  // carries; the report prints its size.
  nlohmann::json message = {{"command", "print_receipt_silent"},
                            {"args",
                             {{"pixels", pixels},
                              {"width", kWidth},
                              {"height", kHeight},
                              {"heightMm", kHeightMm},
                              {"printerName", queue}}}};
  const std::string message_text = message.dump();

  // The same receipt, rendered once, for lp.
  const auto page = print::receipt_page(kHeightMm);
  // Rendered once, outside the loop, so the lp timing covers only submitting a finished PDF.
  auto image = print::ReceiptImage::create(pixels, kWidth, kHeight);
  const auto pdf = print::render_receipt_pdf(*image, page);
  const auto pdf_path = std::filesystem::temp_directory_path() / "korva-bench-receipt.pdf";
  std::ofstream(pdf_path, std::ios::binary) << *pdf;
  // PageSize comes from the same page the native submission uses, so both ask CUPS for the same
  // paper.
  const std::vector<std::string> lp = {"lp",
                                       "-d",
                                       queue,
                                       "-o",
                                       "PageSize=" + print::custom_page_size_option(page),
                                       pdf_path.string()};

  InlineMainThread main_thread;
  const std::shared_ptr<print::PrintSystem> system = print::make_cups_print_system();
  const auto handler = print::print_receipt_silent_handler(main_thread, system);

  // The arguments' own text, as a bridge that hands it over unparsed would see it.
  const std::string args_text = message.at("args").dump();
  // Decodes the arguments from their text with the fast reader and runs the command directly; a
  // decoding error becomes the outcome text, so the comparison in the loop fails.
  const auto text_call = [&] {
    auto bitmap = print::decode_receipt_bitmap_text(args_text);
    if (!bitmap) return bitmap.error();
    return print::outcome_json(
               print::print_receipt_silent(main_thread, *system, std::move(*bitmap)))
        .dump();
  };

  // The arguments as the shell's bridge sends them: the pixels packed after the JSON text.
  const std::string packed_text =
      nlohmann::json{
          {"width", kWidth}, {"height", kHeight}, {"heightMm", kHeightMm}, {"printerName", queue}}
          .dump() +
      platform::packed_member_text("pixels", pixels);
  // The same steps, given the packed form whose pixels follow the JSON value as a zlib stream in
  // base64.
  const auto packed_call = [&] {
    auto bitmap = print::decode_receipt_bitmap_text(packed_text);
    if (!bitmap) return bitmap.error();
    return print::outcome_json(
               print::print_receipt_silent(main_thread, *system, std::move(*bitmap)))
        .dump();
  };

  // The outcome is read from the sink as soon as the handler returns, which requires the reply to
  // be complete by then.
  const auto bridge_call = [&] {
    // What the shell does with a page call: parse the message text, take the arguments,
    // run the command, serialise the outcome.
    const auto parsed = nlohmann::json::parse(message_text);
    const nlohmann::json& args = parsed.at("args");
    auto sink = std::make_shared<ResultSink>();
    handler(args, platform::Reply("print_receipt_silent", sink));
    return sink->text;
  };

  std::vector<double> bridge_ms;
  std::vector<double> text_ms;
  std::vector<double> packed_ms;
  std::vector<double> lp_ms;
  std::vector<double> unpack_ms;
  std::vector<double> render_ms;
  std::vector<double> submit_ms;
  for (int round = -2; round < rounds; ++round) {  // two warm-up rounds
    // Each timed step starts on an idle queue, so earlier jobs still being processed do not share
    // the measured time.
    wait_for_idle(queue);
    auto start = Clock::now();
    const auto outcome = bridge_call();
    const double bridge = ms_since(start);
    // The document path must reply exactly with this success text; anything else, a rejection
    // included, stops the bench with exit code 1.
    if (outcome != R"({"ok":true,"message":"已发送到打印机"})") {
      std::fprintf(stderr, "unexpected outcome: %s\n", outcome.c_str());
      return 1;
    }
    wait_for_idle(queue);
    start = Clock::now();
    const auto text_outcome = text_call();
    const double text = ms_since(start);
    // The fast-reader and packed paths must reply with the same text as the document path, or
    // their times would not be comparable.
    if (text_outcome != outcome) {
      std::fprintf(stderr, "unexpected outcome: %s\n", text_outcome.c_str());
      return 1;
    }
    wait_for_idle(queue);
    start = Clock::now();
    const auto packed_outcome = packed_call();
    const double packed = ms_since(start);
    if (packed_outcome != outcome) {
      std::fprintf(stderr, "unexpected outcome: %s\n", packed_outcome.c_str());
      return 1;
    }

    // The packed call's steps: unpack, convert and render, submit.
    wait_for_idle(queue);
    start = Clock::now();
    // Times only reading the packed arguments and unpacking the pixels, apart from building the
    // image.
    auto bitmap = print::read_plain_receipt_bitmap(packed_text);
    const double unpack = ms_since(start);
    start = Clock::now();
    auto own_image =
        print::ReceiptImage::create(std::move(bitmap->pixels), bitmap->width, bitmap->height);
    const auto own_pdf = print::render_receipt_pdf(*own_image, page);
    const double render = ms_since(start);
    start = Clock::now();
    if (!system->print_pdf(queue, *own_pdf, page)) {
      std::fprintf(stderr, "submission failed\n");
      return 1;
    }
    const double submit = ms_since(start);

    wait_for_idle(queue);
    start = Clock::now();
    // lp is timed from spawn to exit, so its figure includes starting the process and reading the
    // PDF from disk.
    if (run_lp(lp) != 0) {
      std::fprintf(stderr, "lp failed\n");
      return 1;
    }
    const double by_lp = ms_since(start);
    // Rounds -2 and -1 are dropped, so each list ends with exactly `rounds` samples, at least one,
    // as median needs.
    if (round >= 0) {
      bridge_ms.push_back(bridge);
      text_ms.push_back(text);
      packed_ms.push_back(packed);
      lp_ms.push_back(by_lp);
      unpack_ms.push_back(unpack);
      render_ms.push_back(render);
      submit_ms.push_back(submit);
    }
  }
  // The last jobs finish before the PDF is deleted and the report printed.
  wait_for_idle(queue);
  std::filesystem::remove(pdf_path);

  // Each ratio divides by the lp median, e.g. 30 ms against lp's 20 ms prints 1.50, the highest
  // value the goal allows.
  const double bridge = median(bridge_ms);
  const double text = median(text_ms);
  const double by_lp = median(lp_ms);
  // Sizes are decimal: an 8,000,000-byte message prints as 8.0 MB, and the packed text below is
  // given in kB.
  std::printf("receipt %ux%u, heightMm %u, %d rounds, JSON message %.1f MB\n", kWidth, kHeight,
              kHeightMm, rounds, static_cast<double>(message_text.size()) / 1e6);
  std::printf("medians:\n");
  std::printf("  command, JSON document of the arguments: %8.2f ms  (ratio to lp %.2f)\n", bridge,
              bridge / by_lp);
  std::printf(
      "  command, fast argument reader:           %8.2f ms  (ratio to lp %.2f, goal <= 1.5)\n",
      text, text / by_lp);
  std::printf(
      "  command, pixels packed (%3.0f kB):        %8.2f ms  (ratio to lp %.2f, goal <= 1.5)\n",
      static_cast<double>(packed_text.size()) / 1e3, median(packed_ms), median(packed_ms) / by_lp);
  std::printf("  lp of the same receipt as PDF:           %8.2f ms\n", by_lp);
  std::printf("steps of the packed command (medians):\n");
  std::printf("  read the arguments, unpack the pixels:   %8.2f ms\n", median(unpack_ms));
  std::printf("  convert to ARGB32 and render the PDF:    %8.2f ms\n", median(render_ms));
  std::printf("  submit the PDF to CUPS:                  %8.2f ms\n", median(submit_ms));
  return 0;
}
