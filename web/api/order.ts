import { postData, postDone, postPage } from './client';
import type { Money } from './money';
import type { Flag, Paged, PageQuery } from './types';

/** Orders: the list, the detail record, refund, deletion of refunded orders, cloud reprint. */

export type OrderSearchType = 'mobile' | 'name' | 'order_no';

/** The search types of the list, in the order the choice shows them. */
export const ORDER_SEARCH_TYPES: { value: OrderSearchType; label: string }[] = [
  { value: 'mobile', label: '顾客手机号' },
  { value: 'name', label: '顾客姓名' },
  { value: 'order_no', label: '订单号' },
];

/** The order type of a points exchange: every line shows as "积分兑换". */
export const POINTS_EXCHANGE_TYPE = 7;

export interface OrderLineStaff {
  staff_id: number;
  staff_name: string;
  performance: Money;
  commission: Money;
}

export interface OrderLine {
  id: number;
  type: number;
  type_name: string;
  product_id: number;
  product_name: string;
  price: Money;
  number: number;
  total_price: Money;
  staffs?: OrderLineStaff[];
}

export interface RechargeProduct {
  product: { name: string; price: Money };
  number: number;
}

export interface OrderMember {
  id?: number;
  avatar?: string;
  name?: string;
  mobile?: string;
}

/** The order record (`order/detail`); list rows carry the same keys. */
export interface Order {
  id: number;
  order_number?: string;
  type?: number;
  type_name?: string;
  status_name?: string;
  refund?: Flag;
  refund_at?: string;
  created_at?: string;
  operator?: { name?: string } | null;
  member?: OrderMember | null;
  remark?: string;
  images?: string[];
  products?: OrderLine[];
  recharge_products?: RechargeProduct[];
  total_original_price?: Money;
  deduct_amount?: Money;
  grade_discount_price?: Money;
  change_give?: Money;
  card_deduct?: Money;
  integral_deduct?: Money;
  balance?: Money;
  coupon_id?: number;
  coupon_name?: string;
  coupon_discount?: Money;
  pay_amount?: Money;
  payment?: { name?: string } | null;
}

/** The list's filter state as the screen sends it. */
export interface OrderListQuery extends PageQuery {
  searchType?: OrderSearchType;
  words?: string;
  created_at?: string[];
  member_id?: number;
  total?: number;
  showTotal?: boolean;
}

export function getOrderList(query: OrderListQuery): Promise<Paged<Order>> {
  return postPage<Order>('/api/store/order/list', query);
}

export function getOrderDetail(id: number): Promise<Order> {
  return postData<Order>('/api/store/order/detail', { id });
}

export function refundOrder(id: number): Promise<void> {
  return postDone('/api/store/order/refund', { id });
}

export function destroyOrder(id: number): Promise<void> {
  return postDone('/api/store/order/destroy', { id });
}

/** The back end prints the order on the store's cloud printer. */
export function printOrderInCloud(id: number): Promise<void> {
  return postDone('/api/store/order/print', { id });
}
