// Money as exact cents and times in the store's zone.
#include <gtest/gtest.h>

#include "core/local_time.hpp"
#include "core/money.hpp"

namespace korva::server {
namespace {

TEST(Money, ParsesDecimalYuan) {
  const struct {
    const char* text;
    std::optional<std::int64_t> cents;
  } cases[] = {
      {"0", 0},        {"12", 1200},    {"12.5", 1250},
      {"12.50", 1250}, {"12.05", 1205}, {"-0.05", -5},
      {"+3", 300},     {".5", 50},      {"1.", 100},
      {"1.230", 123},  {"1.234", {}},   {"1e3", {}},
      {"", {}},        {"-", {}},       {".", {}},
      {"1 2", {}},     {"12.5元", {}},  {"99999999999999999999", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_yuan(c.text), c.cents) << c.text;
}

TEST(Money, WritesYuan) {
  EXPECT_EQ(yuan(1250).dump(), "12.5");
  EXPECT_EQ(yuan(1999).dump(), "19.99");
  EXPECT_EQ(yuan(1200).dump(), "12");
  EXPECT_EQ(yuan(-5).dump(), "-0.05");
  EXPECT_EQ(yuan_text(1250), "12.50");
  EXPECT_EQ(yuan_text(-5), "-0.05");
  EXPECT_EQ(yuan_text(0), "0.00");
  // Every cent amount survives the trip to the wire and back.
  for (std::int64_t cents = -1000; cents <= 100000; cents += 7) {
    ASSERT_EQ(parse_yuan(yuan(cents).dump()), cents) << cents;
  }
}

TEST(LocalTime, FormatsInTheStoreZone) {
  const std::int64_t t = 1'750'000'000;  // 2025-06-15 15:06:40 UTC
  EXPECT_EQ(format_local(t, "Asia/Shanghai"), "2025-06-15 23:06:40");
  EXPECT_EQ(format_local(t, "UTC"), "2025-06-15 15:06:40");
  EXPECT_EQ(format_local(t, "America/New_York"), "2025-06-15 11:06:40");  // summer time
  EXPECT_EQ(format_local(t, "No/Such_Zone"), "2025-06-15 23:06:40");      // falls back to Shanghai
  EXPECT_EQ(format_local_date(t, "Asia/Shanghai"), "2025-06-15");
  EXPECT_TRUE(valid_timezone("Europe/Berlin"));
  EXPECT_FALSE(valid_timezone("Mars/Olympus"));
}

TEST(LocalTime, ParsesLocalText) {
  EXPECT_EQ(parse_local("2025-06-15 23:06:40", "Asia/Shanghai"), 1'750'000'000);
  EXPECT_EQ(parse_local("2025-06-15", "UTC"), 1'749'945'600);
  EXPECT_FALSE(parse_local("2025-06-15 24:00:00", "UTC"));
  EXPECT_FALSE(parse_local("2025-13-01", "UTC"));
  EXPECT_FALSE(parse_local("2025-06-15T10:00:00", "UTC"));
  // 02:30 does not exist in New York on 2025-03-09; it reads as 03:30 EDT.
  EXPECT_EQ(parse_local("2025-03-09 02:30:00", "America/New_York"),
            parse_local("2025-03-09 03:30:00", "America/New_York"));
}

TEST(LocalTime, DaySpanCoversWholeDays) {
  const auto span = local_day_span("2025-06-01", "2025-06-30", "Asia/Shanghai");
  ASSERT_TRUE(span);
  EXPECT_EQ(format_local(span->first, "Asia/Shanghai"), "2025-06-01 00:00:00");
  EXPECT_EQ(format_local(span->second, "Asia/Shanghai"), "2025-06-30 23:59:59");
  EXPECT_FALSE(local_day_span("2025-07-01", "2025-06-30", "Asia/Shanghai"));
}

}  // namespace
}  // namespace korva::server
