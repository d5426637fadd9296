import type { HeldCard, HeldCardItem } from '@/api/card';
import type { UseCardLine } from '@/api/deal';
import { toCents, yuanOf, type Money } from '@/api/money';
import type { Product } from '@/api/product';
import { SERVICE_MAX_QUANTITY } from './quickOrderCart';
import { uuid } from './uuid';

/**
 * "扣卡结账": the member's card choice (a synthetic stored-value row first when the balance is
 * above 0), the item grid of a chosen count, all-purpose or duration card, and the quantity
 * bounds of the cart.
 */

export const STORED_TYPE = 3;
export const STORED_NAME = '储值卡';
export const NO_CARDS = '该会员暂无可用的会员卡';
export const NO_USES = '该项目余次不足';
export const USED = '扣卡成功';
export const NO_CARD_NAME = '会员卡';

/** A row of the card choice. */
export interface CardChoice {
  id: number | string;
  name: string;
  type: number;
  type_name: string;
  current_number?: number;
  products: HeldCardItem[];
  valid_type_name?: string;
  surplus: string;
}

/** The chosen card; `name` is "会员卡" while none is chosen. */
export interface ChosenCard {
  id?: number | string;
  type?: number;
  current_number?: number;
  name: string;
}

const itemName = (item: HeldCardItem): string => item.product?.name ?? '';

/** The `surplus` text of a returned card: count and duration cards spelt out, others as sent. */
export function surplusOf(card: HeldCard): string {
  if (card.type_name === '次卡') {
    return card.products.map((item) => `${itemName(item)} x ${item.current_number} 次`).join(', ');
  }
  if (card.type_name === '时长卡') {
    return card.products
      .map(
        (item) =>
          `${itemName(item)} x ${Number(item.number_type) === 2 ? '不限次数' : `${item.current_number}次`}`,
      )
      .join(', ');
  }
  return card.surplus ?? '';
}

/** The rows of the card choice for a member with `balance` and these usable cards. */
export function cardChoices(
  cards: HeldCard[],
  balance: Money,
  currency: string,
  makeId: () => string = uuid,
): CardChoice[] {
  const rows: CardChoice[] = [];
  if ((toCents(balance) ?? 0) > 0) {
    rows.push({
      id: makeId(),
      name: STORED_NAME,
      type: STORED_TYPE,
      type_name: STORED_NAME,
      products: [],
      surplus: `余额：${currency}${balance}`,
    });
  }
  for (const card of cards) {
    rows.push({
      id: card.id,
      name: card.name,
      type: Number(card.type),
      type_name: card.type_name,
      current_number: card.current_number,
      products: card.products,
      valid_type_name: card.valid_type_name,
      surplus: surplusOf(card),
    });
  }
  return rows;
}

/** An item of the grid of a count-type card. */
export interface CardGridItem {
  id: number;
  name: string;
  images: string[];
  price: Money;
  type: number;
  stock: number;
  card_cost_price: number;
  /** Uses left of the item. */
  number: number;
  number_type: number;
  card_id: number;
}

export function cardGrid(card: CardChoice): CardGridItem[] {
  const cardId = Number(card.id);
  return card.products.map((item) => {
    const product = item.product as Partial<Product> & { id: number; name: string };
    return {
      id: product.id,
      name: product.name,
      images: Array.isArray(product.images) ? product.images : [],
      price: product.price ?? 0,
      type: Number(product.type) || 2,
      stock: Number(product.stock) || 0,
      card_cost_price: yuanOf(item.cost_price),
      number: Number(item.current_number) || 0,
      number_type: Number(item.number_type) || 1,
      card_id: cardId,
    };
  });
}

/** An item can be used when uses are left or its use is unlimited. */
export function usable(item: Pick<CardGridItem, 'number' | 'number_type'>): boolean {
  return item.number > 0 || item.number_type === 2;
}

/** What the grid says of the uses left: "不限次数", "余次：N" or "已用尽". */
export function usesText(item: Pick<CardGridItem, 'number' | 'number_type'>, cardType: number) {
  if (cardType === 4 && item.number_type === 2) return '不限次数';
  return item.number > 0 ? `余次：${item.number}` : '已用尽';
}

/** A cart line of a card item (or, for the stored balance, of a catalogue item). */
export interface UseCartLine extends Omit<UseCardLine, 'staffs'> {
  /** The uses left of the card item (count-type cards). */
  uses_left?: number;
  number_type?: number;
  staffs?: import('@/components/staff-select/useStaffAssignment').LineStaff[];
}

export function cardCartLine(item: CardGridItem, key: string = uuid()): UseCartLine {
  const price = yuanOf(item.price);
  return {
    key,
    id: item.id,
    card_id: item.card_id,
    card_cost_price: item.card_cost_price,
    name: item.name,
    image: item.images[0] ?? '',
    price,
    original_price: price,
    type: item.type,
    stock: item.stock,
    number: 1,
    total: price,
    uses_left: item.number,
    number_type: item.number_type,
  };
}

export function storedCartLine(product: Product, key: string = uuid()): UseCartLine {
  const price = yuanOf(product.price);
  return {
    key,
    id: product.id,
    card_id: 0,
    card_cost_price: 0,
    name: product.name,
    image: product.images?.[0] ?? '',
    price,
    original_price: price,
    type: Number(product.type) || 0,
    stock: Number(product.stock) || 0,
    number: 1,
    total: price,
  };
}

/**
 * The most of a line: for a card item 999 when unlimited, the uses left when above 0, else 1;
 * for the stored balance the product's stock when above 0, else 999.
 */
export function useQuantityMax(line: UseCartLine, stored: boolean): number {
  if (stored) return line.stock > 0 ? Math.floor(line.stock) : SERVICE_MAX_QUANTITY;
  if (line.number_type === 2) return SERVICE_MAX_QUANTITY;
  return (line.uses_left ?? 0) > 0 ? Number(line.uses_left) : 1;
}
