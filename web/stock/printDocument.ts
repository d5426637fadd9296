import type { StockDirection, StockDocument } from '@/api/stock';
import { stockKindName } from '@/api/stock';
import { centsText } from '@/api/money';
import { escapeHtml } from '@/components/escapeHtml';
import { lineCents } from './stockText';

/** The printed stock document: one HTML page, printed from a hidden frame. */

const STYLE = `
body { margin: 0; padding: 24px; color: #1d2129;
  font-family: -apple-system, BlinkMacSystemFont, "Segoe UI", Roboto, "Helvetica Neue", Arial,
  "PingFang SC", "Hiragino Sans GB", "Microsoft YaHei", "Noto Sans CJK SC", sans-serif; }
h1 { font-size: 20px; text-align: center; margin: 0 0 16px; }
.facts { display: flex; flex-wrap: wrap; font-size: 14px; line-height: 1.9; margin-bottom: 12px; }
.facts div { width: 50%; }
table { width: 100%; border-collapse: collapse; font-size: 13px; }
th, td { border: 1px solid #e5e6eb; padding: 6px 8px; text-align: left; }
th { background: #f2f3f5; }
.total { text-align: right; font-size: 15px; font-weight: 600; margin-top: 12px; }
.footer { text-align: center; font-size: 12px; color: #86909c; margin-top: 24px; }
@media print { body { padding: 0; } }
`;

/** The page of `doc`, an inbound ("in") or outbound ("out") document. */
export function documentHtml(direction: StockDirection, doc: Partial<StockDocument>): string {
  const word = direction === 'in' ? '入库' : '出库';
  const heading = `${word}单`;
  const lines = doc.products ?? [];
  let totalCents = 0;
  const rows = lines.map((line, index) => {
    const cents = lineCents(line.quantity, line.price);
    totalCents += cents;
    return (
      `<tr><td>${index + 1}</td><td>${escapeHtml(line.name)}</td>` +
      `<td>${escapeHtml(Number(line.quantity) || 0)}</td>` +
      `<td>${centsText(lineCents(1, line.price))}</td>` +
      `<td>${escapeHtml(centsText(cents))}</td></tr>`
    );
  });
  const body = rows.length ? rows.join('') : '<tr><td colspan="5">无商品明细</td></tr>';
  const facts = [
    ['单据号：', doc.order_no],
    [`${word}方式：`, stockKindName(doc.sub_type)],
    [`${word}时间：`, doc.date],
    ['操作人：', doc.operator],
    ['创建时间：', doc.created_at],
    ['备注：', doc.remark || '-'],
  ]
    .map(([label, value]) => `<div>${escapeHtml(label)}${escapeHtml(value)}</div>`)
    .join('');
  return (
    `<!DOCTYPE html><html><head><meta charset="utf-8"><title>${heading}</title>` +
    `<style>${STYLE}</style></head><body><h1>${heading}</h1>` +
    `<div class="facts">${facts}</div>` +
    `<table><thead><tr><th>序号</th><th>商品名称</th><th>数量</th><th>单价(元)</th><th>小计(元)</th></tr></thead>` +
    `<tbody>${body}</tbody></table>` +
    `<div class="total">合计金额：¥${centsText(totalCents)}</div>` +
    `<div class="footer">本单据由柯沃掌柜自动生成。</div></body></html>`
  );
}

/**
 * Prints `html` through the system print dialog from a hidden, zero-sized frame: once the
 * frame has loaded it takes the focus and prints; the frame is removed 500 ms later.
 */
export function printHtml(html: string, doc: Document = document): HTMLIFrameElement {
  const frame = doc.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.dataset.testid = 'stock-print-frame';
  Object.assign(frame.style, {
    position: 'fixed',
    right: '0',
    bottom: '0',
    width: '0',
    height: '0',
    border: '0',
  });
  frame.onload = () => {
    const view = frame.contentWindow;
    view?.focus();
    view?.print();
    setTimeout(() => frame.remove(), 500);
  };
  frame.srcdoc = html;
  doc.body.appendChild(frame);
  return frame;
}
