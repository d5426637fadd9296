import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Product } from '@/api/product';
import { stockKindName } from '@/api/stock';
import {
  blankDocument,
  checkDocument,
  documentRequest,
  linesFromPicked,
  outboundMax,
  type DocumentForm,
  type DocumentLineForm,
} from '@/stock/documentForm';
import { escapeHtml } from '@/components/escapeHtml';
import { documentHtml, printHtml } from '@/stock/printDocument';
import { cutRemark, isLowStock, lineTotalText, minuteNow, signedQuantity } from '@/stock/stockText';

const line = (patch: Partial<DocumentLineForm> = {}): DocumentLineForm => ({
  product_id: 1,
  name: '香皂',
  quantity: 1,
  price: 0,
  stock: 0,
  ...patch,
});
const form = (lines: DocumentLineForm[]): DocumentForm => ({
  sub_type: 'purchase',
  date: '2026-12-17 09:30',
  remark: '',
  lines,
});

describe('stock texts', () => {
  it('warns at or below the warning level, a missing level counting as 0', () => {
    expect(isLowStock(3, 5)).toBe(true);
    expect(isLowStock(5, 5)).toBe(true);
    expect(isLowStock(6, 5)).toBe(false);
    expect(isLowStock(0, undefined)).toBe(true);
    expect(isLowStock(1, undefined)).toBe(false);
  });

  it('cuts remarks over 20 characters and shows "-" for none', () => {
    const remark = '一二三四五六七八九十一二三四五六七八九十多出五个字';
    expect(Array.from(remark)).toHaveLength(25);
    expect(cutRemark(remark)).toBe('一二三四五六七八九十一二三四五六七八九十...');
    expect(cutRemark('二十个字以内')).toBe('二十个字以内');
    expect(cutRemark('')).toBe('-');
    expect(cutRemark(undefined)).toBe('-');
  });

  it('signs quantities and multiplies exactly to the cent', () => {
    expect(signedQuantity('in', 3)).toBe('+3');
    expect(signedQuantity('out', 3)).toBe('-3');
    expect(lineTotalText(3, '0.1')).toBe('0.30');
    expect(lineTotalText(7, 19.99)).toBe('139.93');
    expect(lineTotalText(undefined, 5)).toBe('0.00');
  });

  it('names every kind and shows unknown kinds as they are', () => {
    expect(stockKindName('purchase')).toBe('采购入库');
    expect(stockKindName('consume_store')).toBe('销售出库-门店');
    expect(stockKindName('transfer_x')).toBe('transfer_x');
  });

  it('presets the form: first kind and the time to the minute', () => {
    const now = new Date(2026, 0, 5, 8, 7, 59);
    expect(minuteNow(now)).toBe('2026-01-05 08:07');
    expect(blankDocument('in', now)).toEqual({
      sub_type: 'purchase',
      date: '2026-01-05 08:07',
      remark: '',
      lines: [],
    });
    expect(blankDocument('out', now).sub_type).toBe('damage');
  });
});

describe('document lines', () => {
  const products = [
    { id: 1, type: 1, name: '香皂', stock: 2, cost_price: '3.50' },
    { id: 2, type: 1, name: '梳子', stock: 0, cost_price: 1 },
  ] as Product[];
  const picked = [
    { product_id: 2, name: '梳子' },
    { product_id: 1, name: '香皂' },
    { product_id: 9, name: '不在列表里' },
  ];

  it('inbound: every picked product with quantity 1 at price 0, in the order picked', () => {
    expect(linesFromPicked('in', picked, products)).toEqual([
      { product_id: 2, name: '梳子', quantity: 1, price: 0, stock: 0 },
      { product_id: 1, name: '香皂', quantity: 1, price: 0, stock: 0 },
      { product_id: 9, name: '不在列表里', quantity: 1, price: 0, stock: 0 },
    ]);
  });

  it('outbound: the cost as price and the stock, 0 when the product is unknown', () => {
    const lines = linesFromPicked('out', picked, products);
    expect(lines.map((l) => [l.price, l.stock])).toEqual([
      [1, 0],
      ['3.50', 2],
      [0, 0],
    ]);
    expect(lines.map(outboundMax)).toEqual([9999, 2, 9999]);
  });

  it('checks in order and stops at the first failing line', () => {
    const cases: [string, 'in' | 'out', DocumentLineForm[], string | null][] = [
      ['no line', 'in', [], '请添加至少一个产品'],
      ['no quantity', 'in', [line({ quantity: undefined })], '请输入有效的入库数量'],
      ['zero quantity', 'out', [line({ quantity: 0 })], '请输入有效的出库数量'],
      ['over the stock', 'out', [line({ stock: 2, quantity: 3 })], '香皂 库存不足，当前库存: 2'],
      ['stock 0 takes up to 9999', 'out', [line({ stock: 0, quantity: 9999 })], null],
      ['no price', 'in', [line({ price: undefined })], '请输入有效的入库单价'],
      ['negative price', 'out', [line({ price: -1 })], '请输入有效的出库单价'],
      [
        'quantity before price, first line first',
        'in',
        [line({ price: undefined }), line({ quantity: 0 })],
        '请输入有效的入库单价',
      ],
      [
        'a later line',
        'out',
        [line(), line({ name: '梳子', stock: 1, quantity: 2 })],
        '梳子 库存不足，当前库存: 1',
      ],
      ['good', 'in', [line({ quantity: 2, price: '1.50' })], null],
    ];
    for (const [what, direction, lines, expected] of cases) {
      expect(checkDocument(direction, form(lines)), what).toBe(expected);
    }
  });

  it('sends the time with seconds and the signed-in operator', () => {
    const request = documentRequest(
      { ...form([line({ quantity: 2, price: 1.5 })]), remark: '备注' },
      '店长',
    );
    expect(request).toEqual({
      sub_type: 'purchase',
      date: '2026-12-17 09:30:00',
      operator: '店长',
      remark: '备注',
      products: [{ product_id: 1, quantity: 2, price: 1.5 }],
    });
  });
});

describe('printed document', () => {
  afterEach(() => {
    vi.useRealTimers();
    document.body.innerHTML = '';
  });

  it('escapes every value', () => {
    expect(escapeHtml('<a href="x">&</a>')).toBe('&lt;a href=&quot;x&quot;&gt;&amp;&lt;/a&gt;');
    const html = documentHtml('in', {
      order_no: 'RK<1>',
      sub_type: 'purchase',
      remark: '"引号" & <b>',
      products: [{ name: '<script>', quantity: 1, price: 1 }],
    });
    expect(html).toContain('RK&lt;1&gt;');
    expect(html).toContain('&quot;引号&quot; &amp; &lt;b&gt;');
    expect(html).toContain('&lt;script&gt;');
    expect(html).not.toContain('<script>');
  });

  it('lists the lines with running numbers and the total', () => {
    const html = documentHtml('out', {
      order_no: 'CK1',
      sub_type: 'damage',
      date: '2026-12-17 09:30:00',
      operator: '店长',
      created_at: '2026-12-17 09:31:02',
      remark: '',
      products: [
        { name: '香皂', quantity: 3, price: '0.10' },
        { name: '梳子', quantity: 2, price: 19.99 },
      ],
    });
    expect(html).toContain('<h1>出库单</h1>');
    expect(html).toContain('出库方式：报损出库');
    expect(html).toContain('出库时间：2026-12-17 09:30:00');
    expect(html).toContain('备注：-');
    expect(html).toContain('<tr><td>1</td><td>香皂</td><td>3</td><td>0.10</td><td>0.30</td></tr>');
    expect(html).toContain(
      '<tr><td>2</td><td>梳子</td><td>2</td><td>19.99</td><td>39.98</td></tr>',
    );
    expect(html).toContain('合计金额：¥40.28');
    expect(html).toContain('本单据由柯沃掌柜自动生成。');
  });

  it('prints "无商品明细" and a total of 0.00 without lines', () => {
    const html = documentHtml('in', { order_no: 'RK1', sub_type: 'purchase' });
    expect(html).toContain('<h1>入库单</h1>');
    expect(html).toContain('<td colspan="5">无商品明细</td>');
    expect(html).toContain('合计金额：¥0.00');
  });

  it('prints from a hidden frame once it has loaded and removes it 500 ms later', () => {
    vi.useFakeTimers();
    const frame = printHtml('<p>单据</p>');
    expect(frame.isConnected).toBe(true);
    expect(frame.style.width).toBe('0px');
    expect(frame.srcdoc).toBe('<p>单据</p>');
    const print = vi.fn();
    const focus = vi.fn();
    Object.defineProperty(frame, 'contentWindow', { value: { print, focus } });
    frame.onload?.(new Event('load'));
    expect(focus).toHaveBeenCalled();
    expect(print).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(499);
    expect(frame.isConnected).toBe(true);
    vi.advanceTimersByTime(1);
    expect(frame.isConnected).toBe(false);
  });
});
