#pragma once
// Every text that receipt printing shows to the cashier, in one place.
#include <cstdint>
#include <string>
#include <string_view>

namespace korva::print::messages {

inline constexpr std::string_view kPrinted = "已发送到打印机";
inline constexpr std::string_view kNoPrinterChosen =
    "尚未设置本机打印机，请在「设置 → 打印设置」中选择";
inline constexpr std::string_view kHandOverFailedPrefix = "派发打印任务到主线程失败：";
inline constexpr std::string_view kTimedOut = "打印任务超时（打印机可能离线或未响应）";
inline constexpr std::string_view kEmptyBitmap = "小票位图尺寸为空";
inline constexpr std::string_view kImageNotCreated = "创建小票图像失败";
inline constexpr std::string_view kPrintFailed = "打印任务已取消或打印机无响应";

// "小票位图数据不完整：期望 {expected} 字节，实际 {actual} 字节"
// The expected count comes as decimal text: it can exceed 64 bits.
inline std::string incomplete_bitmap(std::string_view expected, std::uint64_t actual) {
  return "小票位图数据不完整：期望 " + std::string(expected) + " 字节，实际 " +
         std::to_string(actual) + " 字节";
}

// "找不到打印机「{name}」，请重新选择或刷新列表"
inline std::string unknown_printer(std::string_view name) {
  std::string text = "找不到打印机「";
  text.append(name);
  text.append("」，请重新选择或刷新列表");
  return text;
}

}  // namespace korva::print::messages
