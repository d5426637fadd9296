/*
 * Validates the body of a hand-made inbound or outbound stock document into a DocumentInput,
 * throwing invalid on the first bad field. The direction picks the labels and the allowed stock
 * kinds, and the timezone interprets the date.
 */
#include "areas/stock/document_input.hpp"

#include "core/api_error.hpp"
#include "core/local_time.hpp"

namespace korva::server::stock {

DocumentInput read_document(const Fields& in, ledger::Direction direction,
                            std::string_view timezone) {
  const bool inbound = direction == ledger::Direction::kIn;
  DocumentInput out;
  out.sub_type = in.required_text(
      "sub_type", TextRule{.max_chars = 30, .label = inbound ? "入库方式" : "出库方式"});
  const auto kind = ledger::stock_kind(out.sub_type);
  // The kind must exist, be marked by_hand and move stock in this document's direction, so an
  // outbound kind is refused on an inbound document.
  if (!kind || !kind->by_hand || kind->direction != direction) {
    throw invalid(inbound ? "入库方式不正确" : "出库方式不正确");
  }
  // An empty or missing date leaves occurred_at unset, meaning now; a 16-character value gains
  // ":00" so both forms reach the 19-character check.
  if (auto date = in.text("date", TextRule{.max_chars = 19, .label = "时间"});
      date && !date->empty()) {
    if (date->size() == 16) *date += ":00";  // "YYYY-MM-DD HH:mm"
    if (date->size() != 19) throw invalid("时间格式不正确");
    out.occurred_at = parse_local(*date, timezone);
    if (!out.occurred_at) throw invalid("时间格式不正确");
  }
  out.remark = in.text("remark", TextRule{.max_chars = kMaxRemark, .label = "备注"}).value_or("");

  const auto lines = in.objects("products", ListRule{.max_items = kMaxLines, .label = "产品"});
  if (!lines || lines->empty()) throw invalid("请添加至少一个产品");
  out.lines.reserve(lines->size());
  for (const auto& line : *lines) {
    DocumentLine read;
    read.product_id = line.required_id("product_id", "产品");
    // Whole units only: stock keeps no fractions (1.5 is refused, 2.0 reads as 2).
    read.quantity = line.required_integer(
        "quantity",
        IntRule{.min = 1, .max = kMaxQuantity, .label = inbound ? "入库数量" : "出库数量"});
    // A missing price is refused here rather than read as 0.
    const auto price = line.money("price", MoneyRule{.label = inbound ? "入库单价" : "出库单价"});
    if (!price) throw invalid(inbound ? "入库单价不能为空" : "出库单价不能为空");
    read.price_cents = *price;
    out.lines.push_back(read);
  }
  return out;
}

}  // namespace korva::server::stock
