import { toAmount, toCents } from '@/api/money';

/** The typed amount of "快捷收款". */

export const AMOUNT_MAX_LENGTH = 12;
export const CURRENCY_CHOICES = ['¥', '$', '€', '£', '₩', '₽', '₫', '฿', '₹'] as const;
export const QUICK_AMOUNT_LINE = '快捷收款';
export const BAD_AMOUNT = '请输入正确的收款金额';
export const NO_PAYMENT = '请选择收款方式';

export interface AmountReading {
  /** What the field keeps. */
  text: string;
  /** The line's price (and original price): the amount with two decimals. */
  price: string;
  /** Above 0: the trade is priced again. */
  positive: boolean;
}

/**
 * A change of the amount field: a text that is not a number above 0 empties the field;
 * otherwise the line takes the amount with two decimals. At most 12 characters are kept.
 */
export function readAmount(typed: string): AmountReading {
  const text = typed.trim().slice(0, AMOUNT_MAX_LENGTH);
  if (!text) return { text: '', price: '0.00', positive: false };
  const cents = toCents(text);
  if (cents === undefined || cents <= 0 || !(Number(text) > 0)) {
    return { text: '', price: '0.00', positive: false };
  }
  return { text, price: toAmount(text) ?? '0.00', positive: true };
}

/** The field's red hint: a text that is there but not an amount above 0. */
export function amountHint(text: string): string {
  return text && !(Number(text) > 0) ? ' 收款金额必须大于 0' : '';
}
