/*
 * Tests run_print_job directly against a fake print system with two printers. It checks that the
 * input checks run in a fixed order and stop the job before any printer lookup, that a passing job
 * submits one PDF page sized from the receipt length, and how a refusal by the system is reported.
 */
#include "print/print_job.hpp"

#include <gtest/gtest.h>

#include "tests/fakes.hpp"

namespace korva::print {
namespace {

using testing::FakePrintSystem;

// Pixel bytes are all 255; the receipt length defaults to 100 mm.
PrintJob job(std::uint32_t width, std::uint32_t height, std::size_t bytes, std::string printer,
             std::uint32_t height_mm = 100) {
  return PrintJob{std::vector<std::uint8_t>(bytes, 255), width, height, height_mm,
                  std::move(printer)};
}

class PrintJobTest : public ::testing::Test {
 protected:
  PrintJobTest() { system.printers = {"Receipt58", "Office"}; }
  FakePrintSystem system;
};

// The order is size, byte count, image creation, printer lookup; `looked_up` shows that only the
// last check asks the system for the printer.
TEST_F(PrintJobTest, ChecksInTheirFixedOrder) {
  struct Case {
    const char* what;
    PrintJob job;
    const char* message;
    bool looked_up;  // whether the printer was asked for
  };
  Case cases[] = {
      // An empty size wins over a wrong length and an unknown printer.
      {"empty size", job(0, 3, 0, "Nowhere"), "小票位图尺寸为空", false},
      {"zero height", job(2, 0, 7, "Nowhere"), "小票位图尺寸为空", false},
      // A wrong length wins over an unknown printer.
      {"short", job(2, 3, 23, "Nowhere"), "小票位图数据不完整：期望 24 字节，实际 23 字节", false},
      // Image creation comes before the printer lookup.
      {"too wide for an image", job(40000, 1, 160000, "Nowhere"), "创建小票图像失败", false},
      {"unknown printer", job(2, 3, 24, "Nowhere"), "找不到打印机「Nowhere」，请重新选择或刷新列表",
       true},
  };
  for (auto& c : cases) {
    // Cleared per case so each case sees only its own lookups.
    system.lookups.clear();
    const auto status = run_print_job(system, std::move(c.job));
    ASSERT_FALSE(status.ok()) << c.what;
    EXPECT_EQ(status.error(), c.message) << c.what;
    EXPECT_EQ(!system.lookups.empty(), c.looked_up) << c.what;
  }
  EXPECT_TRUE(system.submissions.empty());
}

TEST_F(PrintJobTest, SubmitsOnePdfPageOfTheReceiptSize) {
  ASSERT_TRUE(run_print_job(system, job(2, 3, 24, "Receipt58", 100)).ok());
  ASSERT_EQ(system.submissions.size(), 1U);
  const auto& submitted = system.submissions.front();
  EXPECT_EQ(submitted.printer, "Receipt58");
  // 58 mm wide and 100 mm long, in points at 72 per inch.
  EXPECT_DOUBLE_EQ(submitted.page.width_pt, 164.40944881889763);
  EXPECT_DOUBLE_EQ(submitted.page.height_pt, 283.46456692913387);
  EXPECT_TRUE(submitted.pdf.starts_with("%PDF-"));
}

TEST_F(PrintJobTest, ZeroLengthPrintsOnOneMillimetre) {
  // A length of 0 mm prints a page 1 mm long, 72 / 25.4 points.
  ASSERT_TRUE(run_print_job(system, job(1, 1, 4, "Office", 0)).ok());
  ASSERT_EQ(system.submissions.size(), 1U);
  EXPECT_DOUBLE_EQ(system.submissions.front().page.height_pt, 72 / 25.4);
}

TEST_F(PrintJobTest, RefusalBySystemIsReportedAsCancelled) {
  // The system's own error text is replaced by the fixed cancelled message.
  system.submit_error = "client-error-not-possible";
  const auto status = run_print_job(system, job(1, 1, 4, "Office"));
  ASSERT_FALSE(status.ok());
  EXPECT_EQ(status.error(), "打印任务已取消或打印机无响应");
}

}  // namespace
}  // namespace korva::print
