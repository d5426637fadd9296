import { calcCommission, calcOpenCardCommission } from '@/api/commission';
import { yuanOf, type Money } from '@/api/money';
import type { AssignableLine, CommissionFetch } from './useStaffAssignment';
import { staffChoices } from './useStaffAssignment';

/**
 * How each trade screen fetches commissions for the line being edited. A fetch answers
 * undefined when there is nothing to ask (a line without an item id, an amount not above 0);
 * a response with a non-zero code or no data is no result.
 */

/** A product or service line of the quick order and card use screens. */
export interface ItemLine extends AssignableLine {
  id?: number;
  type?: number;
  number?: number;
  /** Card use: the value of one use of the card; above 0 it is the line's real price. */
  card_cost_price?: Money;
}

/** Amounts go as numbers exact to the cent (a sum never as 0.30000000000000004). */
const amountOf = (value: unknown): number => yuanOf(value);

function dataOf(res: { code: number; data: unknown }): unknown {
  return res.code === 0 && res.data !== null ? res.data : undefined;
}

/** Quick order (`useCardCost` false) and card use (`useCardCost` true): "consume". */
export function consumeFetch<L extends ItemLine>(
  memberId: () => number,
  appointEnabled: () => boolean,
  useCardCost = false,
): CommissionFetch<L> {
  return async (line, ticked) => {
    if (!line.id) return undefined;
    const price = amountOf(line.price);
    const cardCost = amountOf(line.card_cost_price);
    const realPrice = useCardCost && cardCost > 0 ? cardCost : price;
    const res = await calcCommission({
      type: 'consume',
      member_id: memberId() || 0,
      products: [
        {
          id: line.id,
          type: line.type,
          price,
          real_price: realPrice,
          number: line.number ?? 1,
          is_custom_price: realPrice !== price ? 1 : 0,
          staffs: staffChoices(ticked, appointEnabled()),
        },
      ],
    });
    return dataOf(res);
  };
}

/** Quick amount and the top-ups of the card screen: "fast-stored" with the line's amount. */
export function storedValueFetch<L extends AssignableLine>(
  amount: (line: L) => number,
  appointEnabled: () => boolean,
): CommissionFetch<L> {
  return async (line, ticked) => {
    const value = amountOf(amount(line));
    if (!(value > 0)) return undefined;
    const res = await calcCommission({
      type: 'fast-stored',
      amount: value,
      staffs: staffChoices(ticked, appointEnabled()),
    });
    return dataOf(res);
  };
}

/** Opening a card: the card line's `id` and `price`. */
export function openCardFetch<L extends ItemLine>(
  appointEnabled: () => boolean,
): CommissionFetch<L> {
  return async (line, ticked) => {
    const price = amountOf(line.price);
    if (!line.id || !(price > 0)) return undefined;
    const res = await calcOpenCardCommission({
      card: { id: line.id, price },
      staffs: staffChoices(ticked, appointEnabled()),
    });
    return dataOf(res);
  };
}
