/**
 * "积分兑换": what the member can exchange. A product costs its points price per unit; the
 * quantity runs from 1 to the member's points divided by that price, rounded down (999 for a
 * product that costs no points).
 */

export const EXCHANGE_PAGE_SIZE = 12;
export const FREE_MAX = 999;
export const SHORT_OF_POINTS = '积分不足';
export const EXCHANGED = '兑换成功';
export const EXCHANGE_FAILED = '兑换失败';

const whole = (value: unknown): number => {
  const n = Math.floor(Number(value));
  return Number.isFinite(n) && n > 0 ? n : 0;
};

/** The points price of a product (0 when missing). */
export function pointsPrice(product: { integral?: unknown }): number {
  return whole(product.integral);
}

/** The largest quantity the member's points buy (at least 1 so the field stays usable). */
export function exchangeMax(points: unknown, price: number): number {
  if (price <= 0) return FREE_MAX;
  return Math.max(1, Math.floor(whole(points) / price));
}

export function requiredPoints(price: number, quantity: unknown): number {
  return price * Math.max(1, whole(quantity));
}

/** Points left after the exchange (negative when short). */
export function pointsAfter(points: unknown, price: number, quantity: unknown): number {
  return whole(points) - requiredPoints(price, quantity);
}
