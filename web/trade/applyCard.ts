import type { ApplyCardMode, CountTopUpItem, TradeMember } from '@/api/deal';
import type { CardProduct } from '@/api/card';
import { toAmount, toCents, yuanOf } from '@/api/money';
import { NO_MOBILE } from './tradeMember';

/**
 * "充值办卡": the three modes and the one line each builds. "1" sells a card product, "2" tops
 * up the balance by a credited amount against a received one, "3" adds counts of services
 * against a received amount. The screen keeps at most one line.
 */

export const APPLY_CARD_MODES: readonly { value: ApplyCardMode; label: string }[] = [
  { value: '1', label: '办卡' },
  { value: '2', label: '充值' },
  { value: '3', label: '充次' },
];

export const NO_AMOUNTS = '请输入充值金额和实收金额';
export const NO_ITEMS = '请选择充值项目';
export const NO_RECEIVED = '请输入实收金额';
export const NO_MEMBER = '请选择会员';
export const APPLIED = '会员卡办理成功';
export const CARD_GRID_SIZE = 20;

/** The stored mode, "1" unless a valid one was kept. */
export function readMode(stored: unknown): ApplyCardMode {
  return stored === '2' || stored === '3' ? stored : '1';
}

/** The one line of the trade. */
export interface ApplyCardLine {
  key: string;
  /** Mode "1": the card product's id; otherwise 1. */
  id: number;
  name: string;
  /** Mode "1": the price as typed on the line (a number); otherwise the received amount text. */
  price: number | string;
  original_price: number | string;
  type: number;
  number: 1;
  total: number | string;
  staffs?: import('@/components/staff-select/useStaffAssignment').LineStaff[];
}

export function cardLine(card: Pick<CardProduct, 'id' | 'name' | 'price' | 'type'>): ApplyCardLine {
  const price = yuanOf(card.price);
  return {
    key: `card-${card.id}`,
    id: card.id,
    name: card.name,
    price,
    original_price: price,
    type: Number(card.type) || 1,
    number: 1,
    total: price,
  };
}

export interface AmountForm {
  amount: number | undefined;
  price: number | undefined;
}

export interface TimesForm {
  price: number | undefined;
  products: CountTopUpItem[];
}

const positive = (value: unknown): boolean => (toCents(value) ?? 0) > 0;
const text = (value: unknown): string => toAmount(value ?? 0) ?? '0.00';

/** Both amounts above 0. */
export function amountReady(form: AmountForm): boolean {
  return positive(form.amount) && positive(form.price);
}

/** At least one service and a received amount above 0. */
export function timesReady(form: TimesForm): boolean {
  return form.products.length > 0 && positive(form.price);
}

/** Mode "2": "快捷充值" at the received amount; the credited amount is its original price. */
export function amountLine(form: AmountForm): ApplyCardLine {
  return {
    key: 'amount',
    id: 1,
    name: '快捷充值',
    price: text(form.price),
    original_price: text(form.amount),
    type: 3,
    number: 1,
    total: text(form.amount),
  };
}

/** Mode "3": "快捷充次" at the received amount. */
export function timesLine(form: TimesForm): ApplyCardLine {
  const price = text(form.price);
  return {
    key: 'times',
    id: 1,
    name: '快捷充次',
    price,
    original_price: price,
    type: 3,
    number: 1,
    total: price,
  };
}

/** The refusal of "确定" in modes "2" and "3", or undefined when the line can be built. */
export function confirmRefusal(
  mode: ApplyCardMode,
  amount: AmountForm,
  times: TimesForm,
): string | undefined {
  if (mode === '2') return amountReady(amount) ? undefined : NO_AMOUNTS;
  if (mode === '3') {
    if (!times.products.length) return NO_ITEMS;
    if (!positive(times.price)) return NO_RECEIVED;
  }
  return undefined;
}

/** Items picked in the service picker: each once, with 1 use to start. */
export function pickedItems(picked: { product_id: number; name: string }[]): CountTopUpItem[] {
  const seen = new Set<number>();
  const out: CountTopUpItem[] = [];
  for (const item of picked) {
    if (seen.has(item.product_id)) continue;
    seen.add(item.product_id);
    out.push({ product_id: item.product_id, name: item.name, number: 1 });
  }
  return out;
}

/** A picked member, or at least a typed mobile. */
export function hasMember(member: TradeMember): boolean {
  return Boolean(member.id) || Boolean(member.mobile && member.mobile !== NO_MOBILE);
}

/** `pay_amount` of the request: the line's price in mode "1", else 0. */
export function requestPayAmount(mode: ApplyCardMode, line: ApplyCardLine | undefined): string {
  return mode === '1' && line ? text(line.price) : '0';
}

/** The amount the staff dialog's commission is asked with; 0 asks nothing. */
export function commissionAmount(
  mode: ApplyCardMode,
  line: ApplyCardLine | undefined,
  amount: AmountForm,
  times: TimesForm,
): number {
  if (mode === '2') return yuanOf(amount.amount);
  if (mode === '3') return positive(times.price) ? yuanOf(times.price) : yuanOf(line?.price);
  return yuanOf(line?.price);
}
