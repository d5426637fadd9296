import { code39Bars, code39Text, code39Width } from './code39';
import type { ReceiptContent } from './receiptContent';
import { qrMatrix } from './storeQr';

/**
 * The receipt as a bitmap for the desktop shell's silent printing: drawn on a canvas at twice
 * the 96-dpi density, so 58 mm paper is 438 pixels wide. The canvas height is estimated from
 * the content before drawing and never changed afterwards.
 */

export const PX_PER_MM = (96 / 25.4) * 2;
export const CANVAS_WIDTH = 438;
export const MARGIN = 15;
export const TEXT_WIDTH = CANVAS_WIDTH - 2 * MARGIN;
const FONT_FAMILY = '"Microsoft YaHei", "PingFang SC", sans-serif';
export const TITLE_FONT = `bold 24px ${FONT_FAMILY}`;
export const BODY_FONT = `18px ${FONT_FAMILY}`;
export const BARCODE_FONT = `16px ${FONT_FAMILY}`;
export const BAR_HEIGHT = 11 * PX_PER_MM;
export const NARROW = 2;
export const WIDE = 6;
export const QR_SIDE = 24 * PX_PER_MM;
/**
 * The cursor's advance per body line: the 18-pixel body font with 1.45 line spacing (as the
 * HTML receipt), so wrapped lines never overlap. The estimate counts the same advance.
 */
export const BODY_LINE = 26;
/** Information lines are estimated at 22 characters a line, product names cut at 12. */
export const INFO_CHARS = 22;
export const PIECE_CHARS = 12;

/** The bitmap handed to the shell's `print_receipt_silent`. */
export interface ReceiptBitmap {
  width: number;
  height: number;
  heightMm: number;
  pixels: Uint8ClampedArray;
}

/** What the renderer needs of a canvas's 2-D context. */
export type ReceiptContext = Pick<
  CanvasRenderingContext2D,
  | 'fillStyle'
  | 'strokeStyle'
  | 'lineWidth'
  | 'font'
  | 'textBaseline'
  | 'fillRect'
  | 'fillText'
  | 'measureText'
  | 'setLineDash'
  | 'beginPath'
  | 'moveTo'
  | 'lineTo'
  | 'stroke'
  | 'getImageData'
>;

const chars = (text: string) => Array.from(text);

/** The name cut into pieces of 12 characters; at least one piece, also for an empty name. */
export function namePieces(name: string): string[] {
  const all = chars(name);
  const pieces: string[] = [];
  for (let i = 0; i < all.length; i += PIECE_CHARS) {
    pieces.push(all.slice(i, i + PIECE_CHARS).join(''));
  }
  return pieces.length ? pieces : [''];
}

/** The canvas height for `content`, decided before drawing. */
export function estimateHeight(content: ReceiptContent): number {
  const lines = (text: string, per: number) => Math.ceil(chars(text).length / per);
  let height = 2 * MARGIN;
  height += 24 + 2 * PX_PER_MM;
  for (const line of content.info) height += lines(line, INFO_CHARS) * BODY_LINE;
  height += 16;
  for (const product of content.products) {
    height += Math.max(1, lines(product.name, PIECE_CHARS)) * BODY_LINE;
  }
  height += 16;
  height += content.totals.length * BODY_LINE;
  if (content.barcode) height += BAR_HEIGHT + 16;
  if (content.qrcode) height += QR_SIDE + 8;
  if (content.endnote) height += 20;
  return Math.ceil(height) + 80;
}

/** Bars of the order number from x = 0, narrower than 2 and 6 pixels when they would not fit. */
export function barcodeBars(orderNumber: string): {
  bars: { x: number; width: number }[];
  width: number;
} {
  const text = code39Text(orderNumber);
  const full = code39Width(text, NARROW, WIDE);
  if (full <= TEXT_WIDTH) return { bars: code39Bars(text, NARROW, WIDE), width: full };
  // Scale every element alike and snap the edges to whole pixels: the 1:3 ratio survives.
  const scale = TEXT_WIDTH / full;
  const bars = code39Bars(text, NARROW, WIDE).map((bar) => {
    const left = Math.round(bar.x * scale);
    return { x: left, width: Math.max(1, Math.round((bar.x + bar.width) * scale) - left) };
  });
  return { bars, width: TEXT_WIDTH };
}

/** Draws `content`; answers the cursor below the last thing drawn. */
export function drawReceipt(ctx: ReceiptContext, content: ReceiptContent, height: number): number {
  ctx.fillStyle = '#ffffff';
  ctx.fillRect(0, 0, CANVAS_WIDTH, height);
  ctx.fillStyle = '#000000';
  ctx.strokeStyle = '#000000';
  ctx.lineWidth = 2;
  ctx.textBaseline = 'top';
  let y = MARGIN;

  const centred = (text: string) => {
    ctx.fillText(text, (CANVAS_WIDTH - ctx.measureText(text).width) / 2, y);
  };
  const wrapped = (text: string) => {
    let line = '';
    for (const ch of chars(text)) {
      if (line !== '' && ctx.measureText(line + ch).width > TEXT_WIDTH) {
        ctx.fillText(line, MARGIN, y);
        y += BODY_LINE;
        line = '';
      }
      line += ch;
    }
    ctx.fillText(line, MARGIN, y);
    y += BODY_LINE;
  };
  const divider = () => {
    ctx.setLineDash([8, 6]);
    ctx.beginPath();
    ctx.moveTo(MARGIN, y);
    ctx.lineTo(CANVAS_WIDTH - MARGIN, y);
    ctx.stroke();
    ctx.setLineDash([]);
    y += 8;
  };

  ctx.font = TITLE_FONT;
  centred(content.title);
  y += 28;
  y += 4;

  ctx.font = BODY_FONT;
  content.info.forEach(wrapped);
  divider();
  for (const product of content.products) {
    namePieces(product.name).forEach((piece, index) => {
      ctx.fillText(piece, MARGIN, y);
      if (index === 0) {
        const right = CANVAS_WIDTH - MARGIN - ctx.measureText(product.amount).width;
        ctx.fillText(product.amount, right, y);
      }
      y += BODY_LINE;
    });
  }
  divider();
  content.totals.forEach(wrapped);

  if (content.barcode) {
    y += 6;
    const { bars, width } = barcodeBars(content.barcode);
    const left = Math.max(MARGIN, Math.round((CANVAS_WIDTH - width) / 2));
    for (const bar of bars) ctx.fillRect(left + bar.x, y, bar.width, BAR_HEIGHT);
    y += BAR_HEIGHT + 4;
    ctx.font = BARCODE_FONT;
    centred(content.barcode);
    y += 12;
  }

  const qr = content.qrcode ? qrMatrix(content.qrcode) : undefined;
  if (qr) {
    y += 4;
    const module = QR_SIDE / qr.length;
    const left = (CANVAS_WIDTH - QR_SIDE) / 2;
    qr.forEach((row, r) =>
      row.forEach((dark, c) => {
        // Whole-pixel edges so neighbouring modules leave no seams.
        if (!dark) return;
        const x0 = Math.round(left + c * module);
        const y0 = Math.round(y + r * module);
        ctx.fillRect(
          x0,
          y0,
          Math.round(left + (c + 1) * module) - x0,
          Math.round(y + (r + 1) * module) - y0,
        );
      }),
    );
    y += QR_SIDE + 4;
  }

  if (content.endnote) {
    y += 6;
    ctx.font = BODY_FONT;
    centred(content.endnote);
    y += 20;
  }
  return y;
}

/** A canvas of the given size and its 2-D context (null when none can be had). */
export type CanvasMaker = (width: number, height: number) => ReceiptContext | null;

export const documentCanvas: CanvasMaker = (width, height) => {
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  return canvas.getContext('2d');
};

/** The receipt drawn and read back as RGBA bytes, with its paper length in millimetres. */
export function renderReceipt(
  content: ReceiptContent,
  makeCanvas: CanvasMaker = documentCanvas,
): ReceiptBitmap {
  const height = estimateHeight(content);
  const ctx = makeCanvas(CANVAS_WIDTH, height);
  if (!ctx) throw new Error('无法创建 canvas 上下文');
  drawReceipt(ctx, content, height);
  const image = ctx.getImageData(0, 0, CANVAS_WIDTH, height);
  return {
    width: CANVAS_WIDTH,
    height,
    heightMm: Math.ceil(height / PX_PER_MM) + 4,
    pixels: image.data,
  };
}
