import type { DealResult } from '@/api/deal';
import { toCents } from '@/api/money';

export interface PointsRows {
  /** "积分抵现：可用 … 积分，最多抵 …" with its switch. */
  offer: boolean;
  /** "积分抵扣：" with the amount and the points. */
  deduct: boolean;
  amount: unknown;
  points: number;
}

/** The points rows of a sale's confirmation from the priced trade and the switch. */
export function pointsRows(result: DealResult, memberId: unknown, switchOn: boolean): PointsRows {
  const maxAmount = toCents(result.max_deduct_amount) ?? 0;
  const used = Number(result.use_integral) || 0;
  return {
    offer: Boolean(result.integral_cash_enabled) && Boolean(memberId) && maxAmount > 0,
    deduct: used > 0 || (switchOn && maxAmount > 0),
    amount: used > 0 ? result.integral_deduct : result.max_deduct_amount,
    points: used > 0 ? used : Number(result.max_deduct_integral) || 0,
  };
}
