import { describe, expect, it } from 'vitest';
import { centsText, toAmount, toCents, yuanOf } from '@/api/money';
import { formatMoney } from '@/components/useMoney';

describe('amounts', () => {
  it.each<[unknown, number | undefined]>([
    [12, 1200],
    [12.5, 1250],
    ['12.50', 1250],
    [' 12.5 ', 1250],
    ['-0.05', -5],
    ['+3', 300],
    ['.5', 50],
    ['7.', 700],
    [0.1 + 0.2, 30],
    [1.005, 101],
    [-1.005, -101],
    ['2.675', 268],
    ['1.2349', 123],
    [0, 0],
    [-0, 0],
    ['-0.001', 0],
    [1e-7, 0],
    ['90071992547409.91', 9007199254740991],
    ['90071992547409.92', undefined],
    [1e21, undefined],
    ['99999999999999999999', undefined],
    ['1e3', undefined],
    ['1,000', undefined],
    ['12元', undefined],
    ['', undefined],
    ['.', undefined],
    ['-', undefined],
    [NaN, undefined],
    [Infinity, undefined],
    [null, undefined],
    [undefined, undefined],
    [true, undefined],
  ])('%j is %j cents', (value, cents) => {
    expect(toCents(value)).toBe(cents);
  });

  it.each<[unknown, string | undefined]>([
    [0.1 + 0.2, '0.30'],
    [30, '30.00'],
    [9.9, '9.90'],
    ['25.5', '25.50'],
    [-0.05, '-0.05'],
    [0, '0.00'],
    ['abc', undefined],
    [undefined, undefined],
  ])('sends %j as %j', (value, text) => {
    expect(toAmount(value)).toBe(text);
  });

  it('writes cents with two decimals and the sign in front', () => {
    expect([1250, 5, -5, 0, -120000].map(centsText)).toEqual([
      '12.50',
      '0.05',
      '-0.05',
      '0.00',
      '-1200.00',
    ]);
  });

  it('reads yuan for fields and shows amounts with the currency symbol', () => {
    expect(yuanOf('25.50')).toBe(25.5);
    expect(yuanOf('x')).toBe(0);
    expect(formatMoney('120.5', '¥')).toBe('¥120.50');
    expect(formatMoney(1.005, '$')).toBe('$1.01');
    expect(formatMoney(null, '¥')).toBe('¥0.00');
    expect(formatMoney('x', '¥')).toBe('¥0.00');
  });
});
