import dayjs, { type Dayjs } from 'dayjs';
import { toCents } from '@/api/money';
import type { Coupon, CouponForm } from '@/api/coupon';

/** The coupon form as the dialog edits it; the range is the fixed period's two ends. */
export interface CouponFormState {
  id: number;
  name: string;
  type: 1 | 2;
  value: number | undefined;
  min_amount: number | undefined;
  max_discount: number | undefined;
  scope_type: 1 | 2;
  product_ids: number[];
  valid_type: 1 | 2;
  valid_days: number | undefined;
  range: string[];
  per_limit: number | undefined;
  total_count: number | undefined;
  status: 0 | 1;
  remark: string;
}

export const MINUTE_FORMAT = 'YYYY-MM-DD HH:mm';

export function blankCouponForm(): CouponFormState {
  return {
    id: 0,
    name: '',
    type: 2,
    value: 20,
    min_amount: 0,
    max_discount: 0,
    scope_type: 1,
    product_ids: [],
    valid_type: 1,
    valid_days: 7,
    range: [],
    per_limit: 1,
    total_count: 0,
    status: 1,
    remark: '',
  };
}

const numberOr = (value: unknown, fallback: number): number => {
  const n = Number(value);
  return value === null || value === undefined || value === '' || !Number.isFinite(n)
    ? fallback
    : n;
};

/** An existing coupon in the form: defaults where a key is missing. */
export function couponFormOf(row: Partial<Coupon>): CouponFormState {
  const start = row.start_at ?? '';
  const end = row.end_at ?? '';
  return {
    id: Number(row.id) || 0,
    name: row.name ?? '',
    type: Number(row.type) === 1 ? 1 : 2,
    value: numberOr(row.value, 20),
    min_amount: numberOr(row.min_amount, 0),
    max_discount: numberOr(row.max_discount, 0),
    scope_type: Number(row.scope_type) === 2 ? 2 : 1,
    product_ids: Array.isArray(row.product_ids) ? row.product_ids.map(Number) : [],
    valid_type: Number(row.valid_type) === 2 ? 2 : 1,
    valid_days: numberOr(row.valid_days, 7),
    range: start || end ? [start, end] : [],
    per_limit: numberOr(row.per_limit, 1),
    total_count: numberOr(row.total_count, 0),
    status: Number(row.status) === 1 ? 1 : 0,
    remark: row.remark ?? '',
  };
}

/** "固定日期" chosen with an empty range: from now to the end of the day 30 days later. */
export function presetRange(now: Dayjs = dayjs()): string[] {
  return [now.format(MINUTE_FORMAT), now.add(30, 'day').endOf('day').format(MINUTE_FORMAT)];
}

/** The first rule the form breaks, in the order the screen checks them; '' when none. */
export function couponFormError(form: CouponFormState): string {
  if (!form.name.trim()) return '请填写优惠券名称';
  const value = Number(form.value);
  if (form.value === undefined || !Number.isFinite(value) || value <= 0) {
    return form.type === 1 ? '请填写折扣' : '请填写抵扣金额';
  }
  if (form.type === 1 && value >= 10) return '折扣需小于 10 折';
  if (form.scope_type === 2 && !form.product_ids.length) return '请选择适用的项目';
  if (form.valid_type === 2) {
    const [start, end] = form.range;
    if (!end) return '请选择失效时间';
    if (start && !dayjs(end).isAfter(dayjs(start))) return '失效时间需晚于生效时间';
  }
  return '';
}

/** Two decimals at most, as the back end reads amounts (0.1 + 0.2 is sent as 0.3). */
const amount = (value: number | undefined): number => (toCents(value ?? 0) ?? 0) / 100;

/** The request of `save`. */
export function couponRequest(form: CouponFormState): CouponForm {
  const fixed = form.valid_type === 2;
  return {
    id: form.id,
    name: form.name.trim(),
    type: form.type,
    value: form.type === 1 ? Math.round(Number(form.value) * 10) / 10 : amount(form.value),
    min_amount: amount(form.min_amount),
    max_discount: form.type === 1 ? amount(form.max_discount) : 0,
    scope_type: form.scope_type,
    product_ids: form.scope_type === 2 ? [...form.product_ids] : [],
    valid_type: form.valid_type,
    valid_days: Number(form.valid_days) || 7,
    start_at: fixed ? form.range[0] || null : null,
    end_at: fixed ? form.range[1] || null : null,
    per_limit: Number(form.per_limit) || 1,
    total_count: Number(form.total_count) || 0,
    status: form.status === 1 ? 1 : 0,
    remark: form.remark,
  };
}

/** The trend bars: each count as a percentage of the period's largest (at least 1), ≥ 3 %. */
export function trendBars(trend: { date: string; issued: number; used: number }[]) {
  const top = Math.max(
    1,
    ...trend.flatMap((day) => [Number(day.issued) || 0, Number(day.used) || 0]),
  );
  const height = (n: number) => Math.max(3, Math.round(((Number(n) || 0) / top) * 100));
  return trend.map((day) => ({
    date: day.date,
    issued: height(day.issued),
    used: height(day.used),
  }));
}
