import { postDone, postList, postPage, postSave } from './client';
import type { Money } from './money';
import type { Flag, PageQuery } from './types';

/** Card products ("卡项设置") and the cards members hold. */

/** 1 次卡, 2 通卡, 3 储值卡, 4 时长卡. */
export type CardType = 1 | 2 | 3 | 4;

export const CARD_TYPES: readonly CardType[] = [1, 2, 3, 4];

export const CARD_TYPE_NAMES: Record<CardType, string> = {
  1: '次卡',
  2: '通卡',
  3: '储值卡',
  4: '时长卡',
};

/** The line under each type in the card form. */
export const CARD_TYPE_DESCRIPTIONS: Record<CardType, string> = {
  1: '有限次数享受指定服务',
  2: '不限次数，指定服务',
  3: '预存金额，消费抵扣',
  4: '有效期内，可选不限次',
};

/** 1 permanent, 2 valid for `valid_days` days from the opening. */
export type ValidType = 1 | 2;

/** An item's kind of use: 1 a number of uses, 2 unlimited (`number` 0). */
export type NumberType = 1 | 2;

/** A content item of a card product. */
export interface CardItem {
  /** The product id as the list returns it. */
  id?: number;
  product_id?: number;
  name: string;
  /** Type 1 and 4: uses of the item; type 2: uses taken per consumption (text of the field). */
  number?: number | string | null;
  number_type?: NumberType | number;
}

export interface CardProduct {
  id: number;
  type: CardType;
  type_name?: string;
  name: string;
  price?: Money;
  products?: CardItem[];
  products_count?: number;
  charge_money?: Money;
  gift_money?: Money;
  grade_id?: number | null;
  valid_type?: ValidType | number;
  valid_days?: number;
  remark?: string;
  sort?: number;
  sales_count?: number;
  total_money?: Money | null;
}

export interface CardListQuery extends PageQuery {
  /** 0 every type. */
  type?: CardType | 0;
  /** The card sale screen searches by name instead. */
  keywords?: string;
}

/** What the card form posts: a new card product. */
export interface CardForm {
  id?: number;
  type: CardType;
  name: string;
  products: {
    product_id: number;
    name: string;
    number: number | string;
    number_type: NumberType;
  }[];
  price?: Money;
  charge_money?: Money;
  gift_money?: Money;
  grade_id?: number;
  remark: string;
  products_count?: number;
  valid_type: ValidType;
  valid_days?: number;
  sort?: number;
}

/** An item of a card a member holds. */
export interface HeldCardItem {
  product: { id: number; name: string; [key: string]: unknown };
  current_number: number;
  origin_number?: number;
  number?: number;
  number_type: NumberType;
  cost_price?: Money;
}

/** A card a member holds. */
export interface HeldCard {
  id: number;
  name: string;
  type: CardType;
  type_name: string;
  current_number?: number;
  origin_number?: number;
  products: HeldCardItem[];
  valid: Flag;
  finished: Flag;
  valid_type: ValidType;
  valid_type_name: string;
  valid_time?: string;
  surplus?: string;
}

export const getCardList = (query: CardListQuery) =>
  postPage<CardProduct>('/api/store/card/list', query);

export const saveCard = (form: CardForm) => postSave('/api/store/card/form', form);

export const destroyCard = (id: number) => postDone('/api/store/card/destroy', { id });

/** A member's cards; `consume` 1 for the cards that can pay now. */
export const getMemberCards = (memberId: number, consume?: 1) =>
  postList<HeldCard>('/api/store/member/card/list', {
    member_id: memberId,
    ...(consume ? { consume } : {}),
  });
