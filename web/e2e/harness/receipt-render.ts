// A page that draws a receipt with the interface's renderer, for the browser tests: the
// test hands over an order and a print configuration and reads the bitmap back.
import type { Order } from '@/api/order';
import { PRINT_CONFIG_DEFAULTS, type PrintConfig } from '@/receipt/printConfig';
import { drawReceipt, estimateHeight, renderReceipt } from '@/receipt/receiptBitmap';
import { receiptContent } from '@/receipt/receiptContent';

declare global {
  interface Window {
    renderReceipt: (
      order: Order,
      config: Partial<PrintConfig>,
      now: string,
    ) => { width: number; height: number; heightMm: number; cursor: number; pixels: string };
  }
}

window.renderReceipt = (order, config, now) => {
  const content = receiptContent(order, { ...PRINT_CONFIG_DEFAULTS, ...config }, new Date(now));
  const bitmap = renderReceipt(content);
  // The cursor the drawing ends on, measured with this browser's fonts.
  const canvas = document.createElement('canvas');
  canvas.width = bitmap.width;
  canvas.height = estimateHeight(content);
  const cursor = drawReceipt(canvas.getContext('2d')!, content, canvas.height);
  let binary = '';
  for (const byte of bitmap.pixels) binary += String.fromCharCode(byte);
  return { ...bitmap, cursor, pixels: btoa(binary) };
};
document.body.dataset.ready = '1';
