import type { Money } from './money';
import { postData, postDone, postList, postPage, postSave } from './client';
import type { PageQuery } from './types';

/** A coupon the store defines ("优惠券"). */
export interface Coupon {
  id: number;
  name: string;
  /** 1 discount coupon ("折扣券"), 2 amount coupon ("抵扣券"). */
  type: 1 | 2;
  type_text: string;
  /** Type 1: 折 (7.8); type 2: yuan off. */
  value: Money;
  min_amount: Money;
  max_discount: Money;
  /** 1 every item, 2 chosen items (`product_ids`). */
  scope_type: 1 | 2;
  product_ids: number[];
  /** 1 `valid_days` days from claiming, 2 the fixed period `start_at` … `end_at`. */
  valid_type: 1 | 2;
  valid_days: number;
  start_at: string | null;
  end_at: string | null;
  per_limit: number;
  total_count: number;
  issued_count: number;
  status: 0 | 1;
  remark: string;
  value_text: string;
  threshold_text: string;
  scope_text: string;
  validity_text: string;
  received_count: number;
  used_count_real: number;
}

/** What `save` takes: the whole record, `id` 0 for a new coupon. */
export interface CouponForm {
  id: number;
  name: string;
  type: 1 | 2;
  value: number;
  min_amount: number;
  max_discount: number;
  scope_type: 1 | 2;
  product_ids: number[];
  valid_type: 1 | 2;
  valid_days: number;
  start_at: string | null;
  end_at: string | null;
  per_limit: number;
  total_count: number;
  status: 0 | 1;
  remark: string;
}

export interface CouponListQuery extends PageQuery {
  keyword?: string;
  /** '' every type. */
  type?: '' | 1 | 2;
  state?: 'all' | 'online' | 'offline';
}

/** A coupon a member holds (claim record). */
export interface CouponRecord {
  id: number;
  member_name: string;
  member_mobile: string;
  /** 0 unused, 1 used, 2 expired. */
  status: 0 | 1 | 2;
  status_text: string;
  /** 2 sent by the shop, otherwise claimed by the member. */
  source: number;
  discount_amount: Money;
  received_at: string;
  used_at: string;
  expire_at: string;
}

export interface CouponRecordQuery extends PageQuery {
  coupon_id?: number;
  member_id?: number;
  status?: '' | 0 | 1 | 2;
}

export interface CouponStats {
  coupon_count: number;
  online_count: number;
  issued_count: number;
  used_count: number;
  used_rate: number;
  member_count: number;
  today_issued: number;
  discount_total: Money;
  trend: { date: string; issued: number; used: number }[];
}

export interface CouponMember {
  id: number;
  name: string;
  mobile: string;
}

export interface CouponSend {
  id: number;
  member_ids: number[];
  to_all: 0 | 1;
  count: number;
}

export const getCouponList = (query: CouponListQuery) =>
  postPage<Coupon>('/api/store/marketing/coupon/list', query);

export const saveCoupon = (form: CouponForm) => postSave('/api/store/marketing/coupon/save', form);

export const toggleCoupon = (id: number, status: 0 | 1) =>
  postDone('/api/store/marketing/coupon/toggle', { id, status });

export const deleteCoupon = (id: number) => postDone('/api/store/marketing/coupon/delete', { id });

/** Answers the server's message ("已派发 N 张…"), or "" when it gave none. */
export async function sendCoupon(send: CouponSend): Promise<string> {
  const data = await postData<{ message?: unknown } | null>(
    '/api/store/marketing/coupon/send',
    send,
  );
  return typeof data?.message === 'string' ? data.message : '';
}

export const searchCouponMembers = (keyword: string) =>
  postList<CouponMember>('/api/store/marketing/coupon/members', { keyword });

/** The promotion code image (a data URL), "" when the answer had none. */
export async function getCouponQrcode(id: number): Promise<string> {
  const data = await postData<{ image?: unknown } | null>('/api/store/marketing/coupon/qrcode', {
    id,
  });
  return typeof data?.image === 'string' ? data.image : '';
}

export const getCouponRecords = (query: CouponRecordQuery) =>
  postPage<CouponRecord>('/api/store/marketing/coupon/records', query);

export async function getCouponStats(): Promise<CouponStats> {
  const data = await postData<Partial<CouponStats> | null>('/api/store/marketing/coupon/stats');
  return {
    coupon_count: Number(data?.coupon_count) || 0,
    online_count: Number(data?.online_count) || 0,
    issued_count: Number(data?.issued_count) || 0,
    used_count: Number(data?.used_count) || 0,
    used_rate: Number(data?.used_rate) || 0,
    member_count: Number(data?.member_count) || 0,
    today_issued: Number(data?.today_issued) || 0,
    discount_total: data?.discount_total ?? 0,
    trend: Array.isArray(data?.trend) ? data.trend : [],
  };
}

/** The coupon feature's switch; anything but 0 reads as on. */
export async function getCouponSwitch(): Promise<boolean> {
  const data = await postData<{ enabled?: unknown } | null>(
    '/api/store/marketing/coupon/switchDetail',
  );
  return Number(data?.enabled ?? 1) !== 0;
}

export const saveCouponSwitch = (enabled: boolean) =>
  postDone('/api/store/marketing/coupon/switchForm', { enabled: enabled ? 1 : 0 });
