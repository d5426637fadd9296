import { describe, expect, it } from 'vitest';
import type { Order } from '@/api/order';
import {
  CODE39_PATTERNS,
  code39Bars,
  code39Text,
  code39Width,
  decodeCode39,
  type Bar,
} from '@/receipt/code39';
import { PRINT_CONFIG_DEFAULTS, type PrintConfig } from '@/receipt/printConfig';
import {
  BAR_HEIGHT,
  BODY_LINE,
  CANVAS_WIDTH,
  MARGIN,
  PX_PER_MM,
  QR_SIDE,
  TEXT_WIDTH,
  drawReceipt,
  estimateHeight,
  namePieces,
  renderReceipt,
  type ReceiptContext,
} from '@/receipt/receiptBitmap';
import { receiptContent } from '@/receipt/receiptContent';
import { barcodeSvg, receiptHtml } from '@/receipt/receiptHtml';
import { qrDataUrl, qrMatrix } from '@/receipt/storeQr';

const NOW = new Date(2026, 11, 17, 9, 5, 3);

/** A 2-D context that records what is drawn; text measures `per(ch)` pixels a character. */
function recordingContext(per: (ch: string) => number = () => 18) {
  const texts: { text: string; x: number; y: number; font: string }[] = [];
  const rects: { x: number; y: number; w: number; h: number }[] = [];
  const ctx = {
    fillStyle: '',
    strokeStyle: '',
    lineWidth: 0,
    font: '',
    textBaseline: 'alphabetic',
    fillRect: (x: number, y: number, w: number, h: number) => rects.push({ x, y, w, h }),
    fillText(text: string, x: number, y: number) {
      texts.push({ text, x, y, font: this.font });
    },
    measureText: (text: string) => ({
      width: Array.from(text).reduce((sum, ch) => sum + per(ch), 0),
    }),
    setLineDash: () => undefined,
    beginPath: () => undefined,
    moveTo: () => undefined,
    lineTo: () => undefined,
    stroke: () => undefined,
    getImageData: (_x: number, _y: number, w: number, h: number) => ({
      data: new Uint8ClampedArray(w * h * 4),
    }),
  };
  return { ctx: ctx as unknown as ReceiptContext, texts, rects };
}

/** Latin letters and digits narrower than Chinese characters, as real fonts draw them. */
const proportional = (ch: string) => (ch.charCodeAt(0) > 0x2e80 ? 18 : 10);

const config = (changes: Partial<PrintConfig> = {}): PrintConfig => ({
  ...PRINT_CONFIG_DEFAULTS,
  name: '柯沃洗车总店',
  endnote: '谢谢惠顾，欢迎再来',
  store_contact_mobile: '021-55550000',
  store_address: '演示路 1 号',
  store_qrcode: 'https://m.example.cn/s/1',
  ...changes,
});

const order = (changes: Partial<Order> = {}): Order => ({
  id: 7,
  order_number: '2612170001',
  created_at: '2026-12-17 09:00:00',
  operator: { name: '店长' },
  member: { name: '张三', mobile: '13700000001' },
  products: [
    {
      id: 1,
      type: 1,
      type_name: '商品',
      product_id: 1,
      product_name: '洗车',
      price: '30',
      number: 2,
      total_price: '60',
    },
  ],
  total_original_price: '60',
  deduct_amount: '5',
  balance: 0,
  pay_amount: '55.00',
  payment: { name: '现金' },
  ...changes,
});

const line = (name: string) => ({
  id: 1,
  type: 1,
  type_name: '商品',
  product_id: 1,
  product_name: name,
  price: 1,
  number: 1,
  total_price: 1,
});

const CASES: { what: string; order: Order; config: PrintConfig }[] = [
  { what: 'a member sale with QR code and closing line', order: order(), config: config() },
  {
    what: 'no member, operator or payment',
    order: order({ member: null, operator: null, payment: null, deduct_amount: 0 }),
    config: config(),
  },
  {
    what: 'product names of 30 characters',
    order: order({ products: [line('超'.repeat(30)), line('A'.repeat(30)), line('')] }),
    config: config(),
  },
  {
    what: 'letters in the order number',
    order: order({ order_number: 'AB12cd34' }),
    config: config(),
  },
  { what: 'no QR text', order: order(), config: config({ store_qrcode: '' }) },
  {
    what: 'a long address and no closing line',
    order: order(),
    config: config({ store_address: '某某省某某市某某区'.repeat(7), endnote: '' }),
  },
  {
    what: 'every switch off and no order number',
    order: order({ order_number: '' }),
    config: config({
      phone: false,
      address: false,
      operator: false,
      qrcode: false,
      barcode: false,
      member_name: false,
      member_mobile: false,
      name: '',
    }),
  },
];

describe('receipt height', () => {
  it.each(CASES)('the estimate holds the drawing exactly: $what', ({ order, config }) => {
    const content = receiptContent(order, config, NOW);
    const height = estimateHeight(content);
    const { ctx, texts } = recordingContext();
    const cursor = drawReceipt(ctx, content, height);
    // With every character as wide as the body font, the estimate's line counts are the
    // drawing's: only the fixed allowances differ (title, margins, dividers, the 80 below,
    // the barcode's and closing line's extra spacing) and the rounding up.
    const allowance =
      80 +
      2 * MARGIN +
      24 +
      2 * PX_PER_MM +
      32 -
      MARGIN -
      32 -
      16 -
      (content.barcode ? 6 : 0) -
      (content.endnote ? 6 : 0);
    expect(height - cursor - allowance).toBeGreaterThanOrEqual(0);
    expect(height - cursor - allowance).toBeLessThan(1);
    for (const text of texts) expect(text.y).toBeLessThan(height - 80);
  });

  it.each(CASES)(
    'narrower characters never need more than the estimate: $what',
    ({ order, config }) => {
      const content = receiptContent(order, config, NOW);
      const height = estimateHeight(content);
      const { ctx } = recordingContext(proportional);
      expect(drawReceipt(ctx, content, height)).toBeLessThanOrEqual(height - 80);
    },
  );

  it('cuts names into pieces of 12 with the amount on the first only', () => {
    expect(namePieces('超'.repeat(30)).map((p) => Array.from(p).length)).toEqual([12, 12, 6]);
    expect(namePieces('')).toEqual(['']);
    expect(namePieces('😀'.repeat(13))).toHaveLength(2);
    const content = receiptContent(order({ products: [line('超'.repeat(30))] }), config(), NOW);
    const { ctx, texts } = recordingContext();
    drawReceipt(ctx, content, estimateHeight(content));
    const pieces = texts.filter((t) => t.text.startsWith('超'));
    expect(pieces.map((t) => t.y)).toEqual([
      pieces[0].y,
      pieces[0].y + BODY_LINE,
      pieces[0].y + 2 * BODY_LINE,
    ]);
    const amount = texts.find((t) => t.text === '1  1.00')!;
    expect(amount.y).toBe(pieces[0].y);
    expect(amount.x + 7 * 18).toBe(CANVAS_WIDTH - MARGIN);
  });

  it('wraps information lines by their measured width', () => {
    const content = receiptContent(order(), config({ store_address: '超'.repeat(30) }), NOW);
    const { ctx, texts } = recordingContext();
    drawReceipt(ctx, content, estimateHeight(content));
    const wrapped = texts.filter((t) => t.text.includes('超'));
    expect(wrapped.map((t) => Array.from(t.text).length)).toEqual([22, 13]);
  });

  it('reports the bitmap and its paper length, or fails without a context', () => {
    const content = receiptContent(order(), config(), NOW);
    const bitmap = renderReceipt(content, () => recordingContext().ctx);
    expect(bitmap.width).toBe(438);
    expect(bitmap.height).toBe(estimateHeight(content));
    expect(bitmap.pixels).toHaveLength(438 * bitmap.height * 4);
    expect(bitmap.heightMm).toBe(Math.ceil(bitmap.height / PX_PER_MM) + 4);
    expect(() => renderReceipt(content, () => null)).toThrow('无法创建 canvas 上下文');
  });
});

describe('receipt content', () => {
  it('leaves out what the order lacks but always dates, totals and the number', () => {
    const content = receiptContent(
      order({ member: null, operator: null, payment: null, deduct_amount: 0, pay_amount: 0 }),
      config({ store_contact_mobile: '', store_address: '' }),
      NOW,
    );
    expect(content.info).toEqual([
      '创单时间：2026-12-17 09:00:00',
      `打印时间：${NOW.toLocaleString('zh-CN', { hour12: false })}`,
    ]);
    expect(content.totals).toEqual(['总计：60.00', '订单号：2612170001']);
  });

  it('prints each block by its switch', () => {
    const content = receiptContent(order({ balance: '10.5' }), config(), NOW);
    expect(content.info.slice(0, 5)).toEqual([
      '会员名：张三',
      '手机号：13700000001',
      '门店电话：021-55550000',
      '门店地址：演示路 1 号',
      '操作人：店长',
    ]);
    expect(content.totals).toEqual([
      '总计：60.00',
      '优惠金额：5.00',
      '余额支付：10.50',
      '实际支付：55.00',
      '支付方式：现金',
      '订单号：2612170001',
    ]);
    expect(content.products).toEqual([{ name: '洗车', amount: '2  60.00' }]);
    const off = receiptContent(order(), config({ qrcode: false, barcode: false }), NOW);
    expect(off.qrcode).toBe('');
    expect(off.barcode).toBe('');
  });

  it('reserves no QR space without QR text', () => {
    const withQr = receiptContent(order(), config(), NOW);
    const without = receiptContent(order(), config({ store_qrcode: '' }), NOW);
    expect(estimateHeight(withQr) - estimateHeight(without)).toBeCloseTo(QR_SIDE + 8, 0);
  });
});

/** The bars drawn in the barcode band, left to right. */
function drawnBars(content: ReturnType<typeof receiptContent>): Bar[] {
  const { ctx, rects } = recordingContext();
  drawReceipt(ctx, content, estimateHeight(content));
  return rects.filter((r) => r.h === BAR_HEIGHT).map((r) => ({ x: r.x, width: r.w }));
}

describe('Code 39', () => {
  it('has nine elements with three wide in every pattern', () => {
    for (const pattern of Object.values(CODE39_PATTERNS)) {
      expect(pattern).toMatch(/^[01]{9}$/);
      expect(pattern.split('').filter((e) => e === '1')).toHaveLength(3);
    }
    expect(new Set(Object.values(CODE39_PATTERNS)).size).toBe(Object.keys(CODE39_PATTERNS).length);
  });

  it.each([
    { number: '2612170001', text: '*2612170001*', width: 382 },
    { number: '', text: '**', width: 62 },
    { number: 'ab-1', text: '*---1*', width: 190 },
    { number: '1*2 $', text: '*1-2 $*', width: 222 },
  ])('encodes "$number" as $text, $width pixels wide', ({ number, text, width }) => {
    expect(code39Text(number)).toBe(text);
    expect(code39Width(text, 2, 6)).toBe(width);
    const bars = code39Bars(text, 2, 6);
    const last = bars[bars.length - 1];
    expect(last.x + last.width).toBe(width);
  });

  it.each([
    { number: '2612170001', decoded: '2612170001', full: true },
    { number: '1', decoded: '1', full: true },
    { number: 'AB12cd34', decoded: '--12--34', full: true },
    { number: '261217000123', decoded: '261217000123', full: false },
    { number: '26121700012345678901', decoded: '26121700012345678901', full: false },
  ])('draws $number inside the paper and reads back as $decoded', ({ number, decoded, full }) => {
    const content = receiptContent(order({ order_number: number }), config(), NOW);
    const bars = drawnBars(content);
    const left = bars[0].x;
    const right = bars[bars.length - 1].x + bars[bars.length - 1].width;
    expect(left).toBeGreaterThanOrEqual(MARGIN);
    expect(right).toBeLessThanOrEqual(CANVAS_WIDTH - MARGIN);
    if (full) {
      expect(right - left).toBe(code39Width(code39Text(number), 2, 6));
      expect(new Set(bars.map((b) => b.width))).toEqual(new Set([2, 6]));
    } else {
      expect(right - left).toBeLessThanOrEqual(TEXT_WIDTH);
    }
    expect(decodeCode39(bars.map((b) => ({ x: b.x - left, width: b.width })))).toBe(decoded);
  });

  it('refuses bars that are not Code 39', () => {
    expect(decodeCode39([])).toBeUndefined();
    expect(decodeCode39(code39Bars('*12', 2, 6))).toBeUndefined();
    const bars = code39Bars('*12*', 2, 6);
    bars[0] = { ...bars[0], width: 6 };
    expect(decodeCode39(bars)).toBeUndefined();
  });
});

describe('store QR code', () => {
  it('is made from the text and reserved only when there is one', () => {
    const matrix = qrMatrix('https://m.example.cn/s/1')!;
    expect(matrix.length).toBeGreaterThanOrEqual(25);
    expect(matrix.every((row) => row.length === matrix.length)).toBe(true);
    expect(qrMatrix('')).toBeUndefined();
    expect(qrDataUrl('')).toBe('');
    expect(qrDataUrl('x')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
  });

  it('is drawn as a centred square of 24 mm below the barcode', () => {
    const content = receiptContent(order(), config(), NOW);
    const { ctx, rects } = recordingContext();
    drawReceipt(ctx, content, estimateHeight(content));
    const modules = rects.filter((r) => r.h !== BAR_HEIGHT && r.w < 20);
    const left = Math.min(...modules.map((r) => r.x));
    const right = Math.max(...modules.map((r) => r.x + r.w));
    const bars = rects.filter((r) => r.h === BAR_HEIGHT);
    expect(Math.min(...modules.map((r) => r.y))).toBeGreaterThan(bars[0].y + BAR_HEIGHT);
    expect((left + right) / 2).toBeCloseTo(CANVAS_WIDTH / 2, 0);
    expect(right - left).toBeLessThanOrEqual(Math.ceil(QR_SIDE));
  });
});

describe('HTML receipt', () => {
  it('escapes every text from the order and the configuration', () => {
    const evil = '<img src=x onerror="alert(1)">&';
    const html = receiptHtml(
      receiptContent(
        order({
          member: { name: evil, mobile: '"1"' },
          products: [line(evil)],
          payment: { name: '</td><script>' },
          order_number: '<b>1</b>',
        }),
        config({ name: evil, endnote: '"尾注"&', store_address: '<地址>' }),
        NOW,
      ),
    );
    expect(html).not.toContain('<img src=x');
    expect(html).not.toContain('<script>');
    expect(html).not.toContain('<b>');
    expect(html).toContain('&lt;img src=x onerror=&quot;alert(1)&quot;&gt;&amp;');
    expect(html).toContain('&quot;尾注&quot;&amp;');
    expect(html).toContain('门店地址：&lt;地址&gt;');
    expect(html).toContain('&lt;b&gt;1&lt;/b&gt;');
  });

  it('is a 58 mm page with bars, QR picture and closing line', () => {
    const html = receiptHtml(receiptContent(order(), config(), NOW));
    expect(html).toContain('<html lang="zh-CN">');
    expect(html).toContain('<title>小票</title>');
    expect(html).toContain('size: 58mm 180mm');
    expect(html).toMatch(/<img id="receipt-qr" alt="店铺二维码" src="data:image\/svg\+xml/);
    expect(html).toContain(barcodeSvg('2612170001'));
    expect(html).toContain('谢谢惠顾，欢迎再来');
    const bare = receiptHtml(
      receiptContent(order({ order_number: '' }), config({ store_qrcode: '', endnote: '' }), NOW),
    );
    expect(bare).not.toContain('receipt-qr');
    expect(bare).not.toContain('<svg');
    expect(bare).not.toContain('class="endnote"');
  });

  it('draws the vector bars with narrow 1 and wide 3 units', () => {
    const svg = barcodeSvg('12');
    expect(svg).toContain('viewBox="0 0 63 34"');
    const widths = [...svg.matchAll(/width="(\d+)" height="34"/g)].map((m) => Number(m[1]));
    expect(widths).toHaveLength(20);
    expect(new Set(widths)).toEqual(new Set([1, 3]));
  });
});
