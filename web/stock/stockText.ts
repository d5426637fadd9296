import { centsText, toCents } from '@/api/money';
import type { StockDirection } from '@/api/stock';

/** Texts and figures of the stock screens. */

/** The stock is at or below its warning level (a missing level counts as 0). */
export function isLowStock(stock: unknown, warn: unknown): boolean {
  return (Number(stock) || 0) <= (Number(warn) || 0);
}

/** quantity × unit price in cents, missing values as 0. */
export function lineCents(quantity: unknown, price: unknown): number {
  return Math.round((Number(quantity) || 0) * (toCents(price) ?? 0));
}

/** quantity × unit price with two decimals ("12.50"). */
export function lineTotalText(quantity: unknown, price: unknown): string {
  return centsText(lineCents(quantity, price));
}

/** "+3" for an inbound movement, "-3" for an outbound one. */
export function signedQuantity(direction: StockDirection | string, quantity: unknown): string {
  return `${direction === 'in' ? '+' : '-'}${Number(quantity) || 0}`;
}

/** A remark cut to its first `limit` characters followed by "..."; "-" when empty. */
export function cutRemark(remark: string | null | undefined, limit = 20): string {
  const text = remark ?? '';
  if (!text) return '-';
  const chars = Array.from(text);
  return chars.length > limit ? `${chars.slice(0, limit).join('')}...` : text;
}

/** Now as the document form shows it: "YYYY-MM-DD HH:mm". */
export function minuteNow(now: Date = new Date()): string {
  const p = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${p(now.getMonth() + 1)}-${p(now.getDate())} ${p(now.getHours())}:${p(now.getMinutes())}`;
}
