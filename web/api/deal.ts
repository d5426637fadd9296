import { postData } from './client';
import type { PaymentType } from './common';
import type { Money } from './money';

/**
 * The deal endpoints of the counter. Every change of a trade is priced by the back end with
 * `submit` false; the same request with `submit` true writes the order. A submission carries
 * an `Idempotency-Key` so that a retried confirmation never writes a second order.
 */

/** The customer of a trade as the screen holds and sends it; no `id` for a walk-in. */
export interface TradeMember {
  id?: number;
  name: string;
  avatar?: string;
  /** "-" when there is none. */
  mobile: string;
  balance: Money;
}

/** A staff member credited on a line, as the staff dialog produced it. */
export interface DealLineStaff {
  id: number;
  name: string;
  avatar?: string;
  job_id?: number | null;
  commission: number;
  is_manual: 0 | 1;
  is_appoint: 0 | 1;
}

/** A line of `deal/normal`. */
export interface NormalDealLine {
  id: number;
  price: string;
  number: number;
  staffs: DealLineStaff[];
  is_custom_price: boolean;
}

/** Keys every sale of the counter sends. */
/** The keys every sale request shares: customer, payment, points, coupon, remark, pictures. */
export interface SaleRequest {
  member: TradeMember;
  payment: PaymentType;
  submit: boolean;
  use_integral: 0 | 1;
  coupon_id: number;
  images: string[];
  remark: string;
}

export interface NormalDealRequest extends SaleRequest {
  products: NormalDealLine[];
  change_give: string;
}

export interface FastConsumeRequest extends SaleRequest {
  name: string;
  price: string;
  image: string;
  original_price: string;
  staffs: DealLineStaff[];
}

/** Card opening and top-up ("充值办卡"): "1" a card product, "2" the balance, "3" counts. */
export type ApplyCardMode = '1' | '2' | '3';

/** A service whose counts a count top-up adds. */
export interface CountTopUpItem {
  product_id: number;
  name: string;
  number: number;
}

/** `deal/applyCard`: both forms are always sent, whatever the mode. */
export interface ApplyCardRequest {
  member: TradeMember;
  payment: PaymentType;
  type: ApplyCardMode;
  amount_form: { amount: string; price: string };
  times_form: { price: string; products: CountTopUpItem[] };
  card_id: number;
  pay_amount: string | number;
  staffs?: DealLineStaff[];
  submit: boolean;
  images: string[];
  remark: string;
}

/** A line of `deal/useCard`: an item of the chosen held card. */
export interface UseCardLine {
  key: string;
  id: number;
  card_id: number;
  card_cost_price: number;
  name: string;
  image: string;
  price: Money;
  original_price: Money;
  type: number;
  stock: number;
  number: number;
  total: Money;
  staffs: DealLineStaff[];
}

export interface UseCardRequest {
  member: TradeMember;
  products: UseCardLine[];
  payment: PaymentType;
  card_id: number;
  pay_amount: 0;
  submit: boolean;
  change_give: string;
  images: string[];
  remark: string;
}

/** `deal/exchangeIntegral`: a product for points. */
export interface ExchangeRequest {
  member: { id: number };
  number: number;
  product_id: number;
}

/** A coupon the member may use on the trade. */
export interface DealCoupon {
  id: number;
  name: string;
  value_text?: string;
  threshold_text?: string;
  scope_text?: string;
  validity_text?: string;
  discount: Money;
}

/** The priced trade (and after a submission the order written). */
export interface DealResult {
  pay_amount: Money;
  total_original_price: Money;
  total_price: Money;
  total_deduct_price: Money;
  grade_discount_price: Money;
  balance_deduct: Money;
  card_deduct?: Money;
  integral_cash_enabled: boolean;
  max_deduct_integral: number;
  max_deduct_amount: Money;
  use_integral: number;
  integral_deduct: Money;
  /** Points a points exchange spent. */
  exchange_integral?: number;
  coupons: DealCoupon[];
  coupon_id: number;
  coupon_discount: Money;
  member?: Partial<TradeMember> & { id?: number };
  products?: Record<string, unknown>[];
  order_id?: number;
  order_number?: string;
}

/** What a screen shows before any answer, and after a reset. */
export function emptyDealResult(): DealResult {
  return {
    pay_amount: 0,
    total_original_price: 0,
    total_price: 0,
    total_deduct_price: 0,
    grade_discount_price: 0,
    balance_deduct: 0,
    card_deduct: 0,
    integral_cash_enabled: false,
    max_deduct_integral: 0,
    max_deduct_amount: 0,
    use_integral: 0,
    integral_deduct: 0,
    coupons: [],
    coupon_id: 0,
    coupon_discount: 0,
  };
}

/** The answer as a whole result: keys the back end left out read as their empty value. */
export function dealResultOf(data: unknown): DealResult {
  const answer = (data && typeof data === 'object' ? data : {}) as Partial<DealResult>;
  const result = { ...emptyDealResult(), ...answer };
  result.coupons = Array.isArray(answer.coupons) ? answer.coupons : [];
  result.coupon_id = Number(answer.coupon_id) || 0;
  result.use_integral = Number(answer.use_integral) || 0;
  result.max_deduct_integral = Number(answer.max_deduct_integral) || 0;
  result.integral_cash_enabled = Boolean(answer.integral_cash_enabled);
  return result;
}

/** Headers of a submission: the key that makes a retry answer the order already written. */
function submissionConfig(idempotencyKey?: string) {
  return idempotencyKey ? { headers: { 'Idempotency-Key': idempotencyKey } } : undefined;
}

export type DealPoster<Request> = (body: Request, idempotencyKey?: string) => Promise<DealResult>;

/** Products and services ("项目消费"); also card use paid from the stored balance. */
export const dealNormal: DealPoster<NormalDealRequest> = async (body, idempotencyKey) =>
  dealResultOf(
    await postData<unknown>('/api/store/deal/normal', body, submissionConfig(idempotencyKey)),
  );

/** A typed amount ("快捷收款"). */
export const dealFastConsume: DealPoster<FastConsumeRequest> = async (body, idempotencyKey) =>
  dealResultOf(
    await postData<unknown>('/api/store/deal/fastConsume', body, submissionConfig(idempotencyKey)),
  );

/** Card opening and top-ups ("充值办卡"). */
export const dealApplyCard: DealPoster<ApplyCardRequest> = async (body, idempotencyKey) =>
  dealResultOf(
    await postData<unknown>('/api/store/deal/applyCard', body, submissionConfig(idempotencyKey)),
  );

/** Paying with a held count, all-purpose or duration card ("扣卡结账"). */
export const dealUseCard: DealPoster<UseCardRequest> = async (body, idempotencyKey) =>
  dealResultOf(
    await postData<unknown>('/api/store/deal/useCard', body, submissionConfig(idempotencyKey)),
  );

/** A product for points ("积分兑换"); always submitted. */
export const dealExchangeIntegral = async (body: ExchangeRequest, idempotencyKey?: string) =>
  dealResultOf(
    await postData<unknown>(
      '/api/store/deal/exchangeIntegral',
      body,
      submissionConfig(idempotencyKey),
    ),
  );
