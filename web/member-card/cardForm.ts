import { toAmount } from '@/api/money';
import type { FieldRule } from '@arco-design/web-vue';
import type { CardForm, CardItem, CardProduct, CardType, NumberType, ValidType } from '@/api/card';
import type { ChosenItem } from '@/components/pickers/useProductSelection';

/** The card form's record, its rules, and what a save sends. */

export const CARD_NAME_MAX = 50;
export const CARD_REMARK_MAX = 180;
/** The stored amount is typed as text of at most ten characters. */
export const CHARGE_TEXT_MAX = 10;
/** An all-purpose card's uses per consumption: text of at most five characters. */
export const PER_USE_TEXT_MAX = 5;

export interface CardEditorItem {
  product_id: number;
  name: string;
  /** Type 1 and 4: uses (empty while not typed); type 2: the text of uses per consumption. */
  number?: number | string;
  number_type: NumberType;
}

export interface CardEditor {
  id?: number;
  type: CardType;
  name: string;
  products: CardEditorItem[];
  products_count?: number;
  charge_money: string;
  gift_money?: number;
  grade_id?: number;
  price?: number;
  valid_type: ValidType;
  valid_days?: number;
  remark: string;
  sort?: number;
}

/** A new card: type 1, permanent, sort 0. */
export function emptyCardForm(): CardEditor {
  return {
    id: undefined,
    type: 1,
    name: '',
    products: [],
    products_count: undefined,
    charge_money: '',
    gift_money: undefined,
    grade_id: undefined,
    price: undefined,
    valid_type: 1,
    valid_days: undefined,
    remark: '',
    sort: 0,
  };
}

/** Choosing a type; a duration card is always limited in time. */
export function chooseType(form: CardEditor, type: CardType): void {
  form.type = type;
  if (type === 4) form.valid_type = 2;
}

const isBlank = (value: unknown) => value === undefined || value === null || value === '';

const optionalNumber = (value: unknown): number | undefined => {
  if (isBlank(value)) return undefined;
  const n = Number(value);
  return Number.isFinite(n) ? n : undefined;
};

/**
 * The form of a saved card, for viewing: the days only with day-based validity; for a
 * duration card an item without `number_type` is unlimited when its number is 0, and a number
 * of 0 shows empty.
 */
export function cardFormFromRecord(record: CardProduct): CardEditor {
  const type = record.type;
  const validType: ValidType = Number(record.valid_type) === 2 ? 2 : 1;
  const products = (record.products ?? []).map((item: CardItem): CardEditorItem => {
    let numberType: NumberType = Number(item.number_type) === 2 ? 2 : 1;
    let number: number | string | undefined = isBlank(item.number)
      ? undefined
      : (item.number as number | string);
    if (type === 4) {
      if (isBlank(item.number_type)) numberType = Number(item.number) === 0 ? 2 : 1;
      if (Number(number) === 0) number = undefined;
    }
    return {
      product_id: Number(item.product_id ?? item.id),
      name: item.name,
      number,
      number_type: numberType,
    };
  });
  return {
    id: record.id,
    type,
    name: record.name ?? '',
    products,
    products_count: optionalNumber(record.products_count) || undefined,
    charge_money: isBlank(record.charge_money) ? '' : String(record.charge_money),
    gift_money: optionalNumber(record.gift_money),
    grade_id: record.grade_id ?? undefined,
    price: optionalNumber(record.price),
    valid_type: validType,
    valid_days: validType === 2 ? optionalNumber(record.valid_days) : undefined,
    remark: record.remark ?? '',
    sort: optionalNumber(record.sort) ?? 0,
  };
}

/**
 * The content list after the item picker: the chosen items in the order chosen; an item
 * already listed keeps its uses and its kind, a new one starts with one use (text "1" for an
 * all-purpose card) and counted.
 */
export function itemsAfterPicking(
  current: readonly CardEditorItem[],
  chosen: readonly ChosenItem[],
  type: CardType,
): CardEditorItem[] {
  return chosen.map((item) => {
    const before = current.find((entry) => entry.product_id === item.product_id);
    if (before) return { ...before, name: item.name };
    return {
      product_id: item.product_id,
      name: item.name,
      number: type === 2 ? '1' : item.number,
      number_type: 1,
    };
  });
}

/**
 * A duration card's items before the save: `number_type` 2 stays unlimited with number 0,
 * anything else is counted, with 1 when the number is empty or not numeric.
 */
export function normaliseDurationItems(items: CardEditorItem[]): void {
  for (const item of items) {
    item.number_type = Number(item.number_type) === 2 ? 2 : 1;
    if (item.number_type === 2) {
      item.number = 0;
    } else {
      const n = Number(item.number);
      item.number = isBlank(item.number) || !Number.isFinite(n) ? 1 : n;
    }
  }
}

/** The content rule: every type but the stored-value card needs items, counted ones a number. */
export function itemsError(form: CardEditor): string | undefined {
  if (form.type === 3) return undefined;
  if (form.products.length === 0) return '请选择卡项内容';
  if (form.type === 1 && form.products.some((item) => !(Number(item.number) >= 1))) {
    return '请输入次数';
  }
  return undefined;
}

/** Day-based validity (always for a duration card) needs a positive number of days. */
export function validDaysError(form: CardEditor): string | undefined {
  if (form.valid_type !== 2 && form.type !== 4) return undefined;
  return Number(form.valid_days) > 0 ? undefined : '请输入有效天数';
}

const check =
  (test: () => string | undefined): FieldRule['validator'] =>
  (_value, callback) => {
    callback(test());
  };

/** The rules of the form's fields; they read the whole form (type-dependent rules). */
export function cardFormRules(form: CardEditor): Record<string, FieldRule[]> {
  return {
    name: [{ required: true, message: '请输入卡项名称' }],
    products_count: [
      {
        validator: check(() =>
          form.type === 2 && isBlank(form.products_count) ? '请输入包含项目的总次数' : undefined,
        ),
      },
    ],
    products: [{ validator: check(() => itemsError(form)) }],
    charge_money: [
      {
        validator: check(() =>
          form.type === 3 && isBlank(form.charge_money.trim()) ? '请输入储值金额' : undefined,
        ),
      },
    ],
    price: [{ required: true, message: '请输入售价' }],
    valid_days: [{ validator: check(() => validDaysError(form)) }],
  };
}

/**
 * What the save posts. A stored-value card's empty bonus is 0; only the type's own keys are
 * filled, empty ones are left out.
 */
export function cardFormRequest(form: CardEditor): CardForm {
  const request: CardForm = {
    type: form.type,
    name: form.name.trim(),
    products:
      form.type === 3
        ? []
        : form.products.map((item) => ({
            product_id: item.product_id,
            name: item.name,
            number: item.number ?? '',
            number_type: item.number_type,
          })),
    remark: form.remark,
    valid_type: form.type === 4 ? 2 : form.valid_type,
  };
  if (form.id) request.id = form.id;
  if (!isBlank(form.price)) request.price = toAmount(form.price);
  if (form.type === 2 && !isBlank(form.products_count)) {
    request.products_count = Number(form.products_count);
  }
  if (form.type === 3) {
    request.charge_money = form.charge_money.trim();
    request.gift_money = toAmount(isBlank(form.gift_money) ? 0 : form.gift_money);
    if (form.grade_id) request.grade_id = form.grade_id;
  }
  if (request.valid_type === 2 && !isBlank(form.valid_days)) {
    request.valid_days = Number(form.valid_days);
  }
  if (!isBlank(form.sort)) request.sort = Number(form.sort);
  return request;
}
