// Against the private cupsd of the test fixture (CUPS_SERVER points at it): its queues
// write each job as a PDF file into KORVA_CUPSD_OUT.
#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "print/cups_print_system.hpp"
#include "print/print_commands.hpp"
#include "tests/fakes.hpp"
#include "tests/pdf_tools.hpp"

namespace korva::print {
namespace {

namespace fs = std::filesystem;
using testing::close_to;
using testing::InlineMainThread;
using testing::Raster;
using testing::Rgb;

// Queues the fixture's cupsd provides. The second is made to refuse jobs in
// QueueRefusingJobsReportsCancelled.
constexpr const char* kQueue = "korva-it";
constexpr const char* kRejectingQueue = "korva-it-rejecting";

// Without KORVA_CUPSD_OUT the path lies in a directory that does not exist, so the checks fail
// instead of reading some other file.
fs::path output_of(const std::string& queue) {
  const char* dir = std::getenv("KORVA_CUPSD_OUT");
  return fs::path(dir != nullptr ? dir : "/nonexistent") / (queue + ".pdf");
}

// Waits until the queue has no job left that is not finished.
bool wait_for_idle_queue(const char* queue) {
  // Polls every 20 ms for up to 60 seconds. Reaching the deadline returns false and fails the
  // caller's assertion.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    cups_job_t* jobs = nullptr;
    // myjobs is 0, so active jobs from every user on the queue are counted. The list is freed on
    // every pass.
    const int active = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(active, jobs);
    if (active == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// Red, green, blue and black quarters.
std::vector<std::uint8_t> quarters(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const bool right = x >= width / 2;
      const bool bottom = y >= height / 2;
      rgba.push_back(!right && !bottom ? 255 : 0);
      rgba.push_back(right && !bottom ? 255 : 0);
      rgba.push_back(!right && bottom ? 255 : 0);
      rgba.push_back(255);
    }
  }
  return rgba;
}

class CupsPrinting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("CUPS_SERVER"), nullptr) << "run through ctest (print_cupsd fixture)";
  }

  PrintOutcome print(ReceiptBitmap bitmap) {
    // Removes the previous job's PDF so that the checks read this job's output.
    fs::remove(output_of(kQueue));
    return print_receipt_silent(main_thread, *system, std::move(bitmap));
  }

  // Each test gets a new CUPS-backed system and an inline main thread, so the commands run on the
  // calling thread.
  std::unique_ptr<PrintSystem> system = make_cups_print_system();
  InlineMainThread main_thread;
};

TEST_F(CupsPrinting, ListsTheQueuesInCupsOrder) {
  const auto listed = list_printers(main_thread, *system);
  ASSERT_TRUE(listed.ok()) << listed.error();
  // CUPS's own order, including korva-e2e, which the fixture also defines.
  EXPECT_EQ(*listed, (std::vector<std::string>{"korva-e2e", "korva-it", "korva-it-rejecting"}));
}

TEST_F(CupsPrinting, PrintsOnePageOfTheExactSizeWithThePixelsInPlace) {
  // The spaces around the queue name must be trimmed before lookup. The page is 100 mm long.
  const auto outcome = print(ReceiptBitmap{quarters(438, 1200), 438, 1200, 100, " korva-it "});
  ASSERT_EQ(outcome, (PrintOutcome{true, "已发送到打印机"}));
  ASSERT_TRUE(wait_for_idle_queue(kQueue));

  const auto info = testing::pdf_info(output_of(kQueue));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 1);
  // 58 mm is 58 / 25.4 × 72 ≈ 164.41 points wide, and 100 mm is ≈ 283.46 points long.
  EXPECT_NEAR(info->width_pt, 164.41, 0.005);
  EXPECT_NEAR(info->height_pt, 283.46, 0.006);

  // 438 × 1200 pixels shrink by 283.46 / 1200 to 103.46 × 283.46 points, centred across:
  // 30.47 points of paper on either side.
  const auto raster = Raster::render(output_of(kQueue), 144);
  ASSERT_TRUE(raster.has_value());
  struct Probe {
    double x, y;
    Rgb colour;
  };
  // The quarter centres lie at x = 30.47 + 103.46 / 4 ≈ 56.3 and 30.47 + 3 × 103.46 / 4 ≈ 108.1,
  // and at y = 283.46 / 4 ≈ 70.9 and 3 × 283.46 / 4 ≈ 212.6. x = 15 and 150 fall on the white
  // margins. The last two probes sit just inside the image's top-left and bottom-right corners.
  const Probe probes[] = {
      {56.3, 70.9, {255, 0, 0}}, {108.1, 70.9, {0, 255, 0}},     {56.3, 212.6, {0, 0, 255}},
      {108.1, 212.6, {0, 0, 0}}, {15.0, 141.7, {255, 255, 255}}, {150.0, 141.7, {255, 255, 255}},
      {33.0, 5.0, {255, 0, 0}},  {131.5, 278.0, {0, 0, 0}},
  };
  for (const auto& p : probes) {
    const auto seen = raster->at_pt(p.x, p.y);
    EXPECT_TRUE(close_to(seen, p.colour))
        << "at " << p.x << "," << p.y << " saw " << seen.r << "," << seen.g << "," << seen.b;
  }
}

TEST_F(CupsPrinting, ZeroLengthGivesAOneMillimetrePage) {
  ASSERT_EQ(print(ReceiptBitmap{quarters(4, 4), 4, 4, 0, "korva-it"}).ok, true);
  ASSERT_TRUE(wait_for_idle_queue(kQueue));
  const auto info = testing::pdf_info(output_of(kQueue));
  ASSERT_TRUE(info.has_value());
  EXPECT_EQ(info->pages, 1);
  EXPECT_NEAR(info->width_pt, 164.41, 0.005);
  // A 1 mm page is 72 / 25.4 ≈ 2.83 points long.
  EXPECT_NEAR(info->height_pt, 2.83, 0.006);
}

TEST_F(CupsPrinting, UnknownAndImpossibleNamesAreNotFound) {
  // korva-missing is valid but not installed. The others contain '/', a space or '#', which
  // is_valid_queue_name refuses. Each gives the same not-found outcome naming the untrimmed text.
  for (const char* name : {"korva-missing", "korva-it/extra", "korva it", "../korva-it", "#1"}) {
    EXPECT_EQ(
        print(ReceiptBitmap{quarters(2, 3), 2, 3, 10, name}),
        (PrintOutcome{false, std::string("找不到打印机「") + name + "」，请重新选择或刷新列表"}))
        << name;
  }
}

TEST_F(CupsPrinting, QueueRefusingJobsReportsCancelled) {
  // cupsreject makes the queue refuse new jobs. has_value only shows that the command ran.
  ASSERT_TRUE(testing::run_command(std::string("cupsreject ") + kRejectingQueue).has_value());
  EXPECT_EQ(print(ReceiptBitmap{quarters(2, 3), 2, 3, 10, kRejectingQueue}),
            (PrintOutcome{false, "打印任务已取消或打印机无响应"}));
}

// Not part of the CupsPrinting suite: it expects a server with no queues. The list is empty, and
// korva-it is reported as not found.
TEST(CupsWithoutPrinters, ListIsEmpty) {
  auto system = make_cups_print_system();
  InlineMainThread main_thread;
  const auto listed = list_printers(main_thread, *system);
  ASSERT_TRUE(listed.ok());
  EXPECT_TRUE(listed->empty());
  EXPECT_EQ(print_receipt_silent(main_thread, *system,
                                 ReceiptBitmap{{0, 0, 0, 255}, 1, 1, 1, "korva-it"}),
            (PrintOutcome{false, "找不到打印机「korva-it」，请重新选择或刷新列表"}));
}

TEST(QueueNames, OnlyNamesCupsCouldHaveAreLookedUp) {
  // Non-ASCII names are accepted, and 127 characters is the longest allowed. Names that are empty,
  // 128 characters long, or contain a space, tab, DEL, slash, backslash, '?', a quote or '#' are
  // refused.
  EXPECT_TRUE(is_valid_queue_name("korva-it"));
  EXPECT_TRUE(is_valid_queue_name("小票机_58"));
  EXPECT_TRUE(is_valid_queue_name(std::string(127, 'a')));
  const std::vector<std::string> refused = {"",
                                            "a b",
                                            "a/b",
                                            "a\\b",
                                            "a?b",
                                            "a'b",
                                            "a\"b",
                                            "a#b",
                                            "a\x7f",
                                            "a\tb",
                                            std::string(128, 'a')};
  for (const auto& name : refused) {
    EXPECT_FALSE(is_valid_queue_name(name)) << name;
  }
}

}  // namespace
}  // namespace korva::print
