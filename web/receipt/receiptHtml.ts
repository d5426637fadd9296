import { escapeHtml } from '@/components/escapeHtml';
import { code39Bars, code39Text, code39Width } from './code39';
import type { ReceiptContent } from './receiptContent';
import { qrDataUrl } from './storeQr';

/** The receipt as a small HTML page for the browser's print dialog, 58 mm wide. */

const FONT_FAMILY = '"Microsoft YaHei", "PingFang SC", sans-serif';

const STYLE = `
@page { size: 58mm 180mm; margin: 0; }
html, body { margin: 0; padding: 0; }
body { width: 58mm; background: #fff; color: #000; font-family: ${FONT_FAMILY};
  font-size: 9pt; line-height: 1.45; -webkit-print-color-adjust: exact; print-color-adjust: exact; }
.receipt { padding: 2mm 2mm 4mm; }
.title { text-align: center; font-size: 12pt; font-weight: bold; margin-bottom: 2mm; }
.info { word-break: break-all; margin-bottom: 2mm; }
.divider { border: 0; border-top: 1px dashed #000; margin: 2mm 0; }
table { width: 100%; border-collapse: collapse; font-size: 9pt; }
td { padding: 0; vertical-align: top; }
td.name { word-break: break-all; }
td.num, td.amount { text-align: right; white-space: nowrap; padding-left: 1mm; }
.barcode { height: 15mm; margin-top: 3mm; text-align: center; }
.barcode svg { height: 11mm; max-width: 100%; shape-rendering: crispEdges; }
.barcode-text { font-size: 8pt; letter-spacing: 0.4mm; text-align: center; }
.qr { text-align: center; margin-top: 2mm; }
.qr img { width: 24mm; height: 24mm; filter: grayscale(1) contrast(3); }
.endnote { text-align: center; margin-top: 3mm; }
`;

/** Code 39 bars as an inline vector picture: narrow 1 unit, wide 3, 34 units high. */
export function barcodeSvg(orderNumber: string): string {
  const text = code39Text(orderNumber);
  const width = code39Width(text, 1, 3);
  const rects = code39Bars(text, 1, 3)
    .map((bar) => `<rect x="${bar.x}" y="0" width="${bar.width}" height="34"/>`)
    .join('');
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} 34" ` +
    `preserveAspectRatio="xMidYMid meet">${rects}</svg>`
  );
}

export function receiptHtml(content: ReceiptContent): string {
  const lines = (texts: string[]) => texts.map(escapeHtml).join('<br>');
  const rows = content.products
    .map((product) => {
      const [number, amount] = product.amount.split('  ');
      return (
        `<tr><td class="name">${escapeHtml(product.name)}</td>` +
        `<td class="num">${escapeHtml(number)}</td><td class="amount">${escapeHtml(amount)}</td></tr>`
      );
    })
    .join('');
  let tail = '';
  if (content.barcode) {
    tail +=
      `<div class="barcode">${barcodeSvg(content.barcode)}` +
      `<div class="barcode-text">${escapeHtml(content.barcode)}</div></div>`;
  }
  const qr = content.qrcode ? qrDataUrl(content.qrcode) : '';
  if (qr) {
    tail += `<div class="qr"><img id="receipt-qr" alt="店铺二维码" src="${escapeHtml(qr)}"></div>`;
  }
  if (content.endnote) tail += `<div class="endnote">${escapeHtml(content.endnote)}</div>`;
  return (
    `<!DOCTYPE html><html lang="zh-CN"><head><meta charset="utf-8"><title>小票</title>` +
    `<style>${STYLE}</style></head><body><div class="receipt">` +
    `<div class="title">${escapeHtml(content.title)}</div>` +
    `<div class="info">${lines(content.info)}</div>` +
    `<hr class="divider"><table>${rows}</table><hr class="divider">` +
    `<div class="totals">${lines(content.totals)}</div>${tail}</div></body></html>`
  );
}

/** How long a QR picture still loading may hold up printing. */
export const QR_WAIT_MS = 1500;
/** How long the frame stays after its print dialog was opened. */
export const FRAME_LINGER_MS = 1000;

/**
 * Prints `html` from a hidden frame far off the left edge: once the frame has loaded (and
 * its QR picture has loaded, failed or kept it waiting 1.5 s), focus and print, once; the
 * frame goes 1 s later.
 */
export function printReceiptHtml(html: string, doc: Document = document): HTMLIFrameElement {
  const frame = doc.createElement('iframe');
  frame.setAttribute('aria-hidden', 'true');
  frame.dataset.testid = 'receipt-print-frame';
  Object.assign(frame.style, {
    position: 'fixed',
    left: '-10000px',
    top: '0',
    width: '58mm',
    height: '180mm',
    border: '0',
  });
  let printed = false;
  const print = () => {
    if (printed) return;
    printed = true;
    const view = frame.contentWindow;
    view?.focus();
    view?.print();
    setTimeout(() => frame.remove(), FRAME_LINGER_MS);
  };
  frame.onload = () => {
    const qr = frame.contentDocument?.getElementById('receipt-qr') as HTMLImageElement | null;
    if (qr && !qr.complete) {
      qr.addEventListener('load', print, { once: true });
      qr.addEventListener('error', print, { once: true });
      setTimeout(print, QR_WAIT_MS);
    } else {
      print();
    }
  };
  frame.srcdoc = html;
  doc.body.appendChild(frame);
  return frame;
}
