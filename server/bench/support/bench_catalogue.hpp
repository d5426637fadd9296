/*
 * Supplies fixed word lists and two generators that turn a caller's 64-bit Mersenne Twister into
 * random item names and 13-digit codes. Each call draws only from the engine it is passed, so the
 * same seed gives the same sequence of names and codes.
 */
#pragma once
// The made-up catalogue the list benchmarks seed: names built from a brand, a kind of goods
// and a size, and 13-digit bar codes.
#include <random>
#include <string>
#include <vector>

namespace korva::bench {

inline const std::vector<std::string> kBrands = {
    "舒肤佳", "海飞丝",   "飘柔",     "潘婷",   "沙宣",   "清扬",    "多芬",     "力士",
    "欧莱雅", "巴黎世家", "曼秀雷敦", "妮维雅", "佳洁士", "高露洁",  "云南白药", "蓝月亮",
    "立白",   "汰渍",     "奥妙",     "雕牌",   "心相印", "维达",    "清风",     "洁柔",
    "康师傅", "统一",     "农夫山泉", "怡宝",   "百岁山", "可口可乐"};
inline const std::vector<std::string> kGoods = {
    "洗发水",   "护发素", "沐浴露", "洗面奶",   "爽肤水", "精华液", "面霜",     "眼霜",
    "防晒霜",   "身体乳", "牙膏",   "牙刷",     "漱口水", "洗衣液", "洗衣粉",   "柔顺剂",
    "消毒液",   "洗洁精", "抽纸",   "卷纸",     "湿巾",   "方便面", "矿泉水",   "纯净水",
    "苏打水",   "可乐",   "雪碧",   "橙汁",     "绿茶",   "红茶",   "咖啡",     "牛奶",
    "酸奶",     "饼干",   "薯片",   "巧克力",   "口香糖", "面包",   "蛋糕",     "火腿肠",
    "洗车",     "打蜡",   "镀晶",   "内饰清洗", "玻璃水", "剪发",   "烫发",     "染发",
    "头皮护理", "按摩",   "足疗",   "采耳",     "美甲",   "美睫",   "面部护理", "补水面膜",
    "香皂",     "洗手液", "护手霜", "唇膏"};
inline const std::vector<std::string> kSizes = {
    "50ml", "100ml", "200ml", "400ml",  "500ml",  "750ml",  "1L",   "1.5L",
    "小号", "中号",  "大号",  "家庭装", "旅行装", "礼盒装", "单次", "10次卡"};

// Draws three times from the engine: brand, then goods, then size. Each draw is reduced modulo its
// list size (30, 60 and 16 entries), so brand and goods are joined with no space, followed by a
// space and the size.
inline std::string item_name_of(std::mt19937_64& random) {
  return kBrands[random() % kBrands.size()] + kGoods[random() % kGoods.size()] + " " +
         kSizes[random() % kSizes.size()];
}

// Two fixed leading digits plus 11 random ones give 13 characters. Each digit is one engine draw
// modulo 10, so zeros after the prefix are kept.
inline std::string bar_code_of(std::mt19937_64& random) {
  std::string code = "69";
  for (int i = 0; i < 11; ++i) code += static_cast<char>('0' + random() % 10);
  return code;
}

}  // namespace korva::bench
